// Every panel against a locked selection: each control is disabled, still shows the shape, and an edit
// sent through it anyway (as its signal, its model or its action would carry one) changes neither the
// shape, nor the defaults for new shapes, nor the undo stack.
#include "ItemPanelFixture.h"

#include "model/FilterSpec.h"
#include "palettes/QVGradientControl.h"
#include "platform/foundation/UserDefaultsStore.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QButtonGroup>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QScrollBar>
#include <QSet>
#include <QTableView>

#include <gtest/gtest.h>

namespace {

class LockedPanelsTest : public ItemPanelFixture {
protected:
    // A control of a panel: what takes input there.
    static bool isControl(const QWidget* w)
    {
        if (qobject_cast<const QScrollBar*>(w))
            return false;
        // The line edit inside a field or pop-up is the field's.
        if (qobject_cast<const QLineEdit*>(w) && (qobject_cast<const QAbstractSpinBox*>(w->parentWidget())
                                                  || qobject_cast<const QComboBox*>(w->parentWidget())))
            return false;
        return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w)
               || qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSlider*>(w)
               || qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QLineEdit*>(w)
               || dynamic_cast<const ColorButton*>(w) || dynamic_cast<const QVGradientControl*>(w);
    }

    // An edit through the control, whatever its enabled state: what its signal, model or action carries
    // when the user edits it.
    static void sendEdit(QWidget* w)
    {
        if (auto* field = qobject_cast<QDoubleSpinBox*>(w)) {
            const double step = 3 * field->singleStep();
            field->setValue(field->value() + step <= field->maximum() ? field->value() + step : field->value() - step);
        } else if (auto* popUp = qobject_cast<QComboBox*>(w)) {
            if (popUp->count() < 2)
                return;
            const int index = (popUp->currentIndex() + 1) % popUp->count();
            popUp->setCurrentIndex(index);
            emit popUp->activated(index);
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (QButtonGroup* group = button->group())
                emit group->idClicked(group->id(button));
            else
                emit button->clicked(!button->isChecked());
        } else if (auto* slider = qobject_cast<QAbstractSlider*>(w)) {
            const bool high = slider->value() > (slider->minimum() + slider->maximum()) / 2;
            slider->setValue(high ? slider->minimum() : slider->maximum());
        } else if (auto* table = qobject_cast<QTableView*>(w)) {
            QAbstractItemModel* model = table->model();
            for (int row = 0; row < model->rowCount(); ++row)
                for (int column = 0; column < model->columnCount(); ++column) {
                    const QModelIndex cell = model->index(row, column);
                    const QVariant checked = cell.data(Qt::CheckStateRole);
                    if (checked.isValid())
                        model->setData(cell, checked.toInt() == Qt::Checked ? Qt::Unchecked : Qt::Checked,
                                       Qt::CheckStateRole);
                    else if (cell.data(Qt::EditRole).typeId() == QMetaType::QString)
                        model->setData(cell, QStringLiteral("edited"), Qt::EditRole);
                    else
                        model->setData(cell, cell.data(Qt::EditRole).toLongLong() + 1, Qt::EditRole);
                }
        } else if (auto* text = qobject_cast<QLineEdit*>(w)) {
            text->setText(QStringLiteral("edited"));
            emit text->editingFinished();
            emit text->returnPressed();
        } else if (auto* color = dynamic_cast<ColorButton*>(w)) {
            color->performClick();
            InspectorColorPanel::shared().userDidChooseColor(pf::Color(0.1, 0.9, 0.2, 1));
        } else if (auto* gradient = dynamic_cast<QVGradientControl*>(w)) {
            gradient->addElementFromMenuPoint(pf::Point(60, 5));
            gradient->removeSelectedElement();
        }
    }
};

TEST_F(LockedPanelsTest, EveryControlOfEveryPanelLeavesALockedShapeAsItIs)
{
    // The detectors see an edit: the angle of a linear gradient, typed into an unlocked shape, changes it,
    // its undo stack and the defaults for new shapes.
    rectangle->setFillType(1);
    select({rectangle});
    undo.removeAllActions();
    std::uint64_t settings = pf::UserDefaultsStore::generation();
    QDoubleSpinBox* angle = field("FillFacet", "fillAngleField");
    ASSERT_TRUE(angle && angle->isEnabled());
    type(angle, 45);
    EXPECT_EQ(rectangle->fillAngle(), 45);
    EXPECT_NE(pf::UserDefaultsStore::generation(), settings);
    EXPECT_TRUE(undo.canUndo());

    // One shape of each kind whose panels, together, are every panel of the inspector.
    const char* kinds[] = {"Rectangle", "PolygonShape", "Text", "ResizeText", "Line", "Arc", "SegmentedLine", "Path",
                           "Image", "Loupe", "Redact", "TitleBox", "UITableView", "UISwitch", "UIStatusBar",
                           "UIAlertDialog", "UIToolbar", "UITabBar", "UISegmentedControl", "UIButton", "UIIcon",
                           "UISearchField", "UIActivityIndicator", "UIKeyboard", "UIActionSheet"};
    // Tall enough for every row: the list hands the selection to the rows it lays out.
    inspector->view()->window()->resize(250, 4000);
    inspector->view()->setFrame(pf::Rect(0, 0, 250, 4000));
    QSet<QString> covered;
    for (const char* kind : kinds) {
        SCOPED_TRACE(kind);
        const auto shape = addShape(kind, pf::Rect(120, 420, 200, 80));
        ASSERT_TRUE(shape);
        // A linear gradient (its angle field is enabled for an unlocked shape) and a filter to show rows.
        shape->setFillType(1);
        shape->setContentFilterSpecs({spec(1, 0.5)});
        shape->setLocked(true);
        select({shape});
        endTurn();
        undo.removeAllActions();
        const pf::Value before = shape->asPlist();
        settings = pf::UserDefaultsStore::generation();

        ASSERT_TRUE(inspector->facets());
        for (const auto& shown : *inspector->facets()) {
            SCOPED_TRACE(shown->facetName().toStdString());
            pf::View* panel = shown->contentView();
            if (!panel)
                continue;
            covered << shown->facetName();
            for (QWidget* w : panel->findChildren<QWidget*>()) {
                if (!isControl(w))
                    continue;
                EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className() << " " << w->objectName().toStdString();
                // Disabled by the lock, a field still shows the shape's value.
                if (auto* number = qobject_cast<QDoubleSpinBox*>(w)) {
                    EXPECT_FALSE(number->text().trimmed().isEmpty());
                }
                sendEdit(w);
            }
        }
        drainTurn();
        EXPECT_EQ(shape->asPlist(), before);
        EXPECT_EQ(pf::UserDefaultsStore::generation(), settings);
        EXPECT_FALSE(undo.canUndo());
        shape->setLocked(false);
        canvas->selectNone();
    }
    for (const QString& name : FacetRegistry::inspectorFacetNames()) {
        if (!FacetRegistry::classInfo(name)->nibName.isEmpty()) {
            EXPECT_TRUE(covered.contains(name)) << name.toStdString() << " is shown by none of the kinds";
        }
    }
}

} // namespace
