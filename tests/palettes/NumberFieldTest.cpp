// The inspector's number fields under the keyboard: stepping keys on a field with no common value, typed
// numbers under a locale whose decimal mark is a comma, the undo keys once a value is committed, and the
// focus kept when a choice rebuilds the panel list.
#include "PanelFixture.h"

#include "platform/foundation/UndoManager.h"
#include "shapes/AbstractPointer.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

class NumberFieldTest : public PanelFixture {
protected:
    void TearDown() override
    {
        QLocale::setDefault(previousLocale_);
        PanelFixture::TearDown();
    }
    void useLocale(const QLocale& locale) { QLocale::setDefault(locale); }

private:
    QLocale previousLocale_;
};

// Up, Down and the page keys in a field that shows nothing (the selected shapes differ) change no shape
// and record nothing.
TEST_F(NumberFieldTest, SteppingKeysInAFieldWithoutACommonValueChangeNothing)
{
    const auto other = addShape("Rectangle", pf::Rect(300, 300, 80, 40));
    struct Case {
        const char* facetName;
        const char* outlet;
        std::function<void()> makeDifferent;
        std::function<double(const Shape&)> read;
    };
    const Case cases[] = {
        {"GeometryFacet", "widthField", [&] { other->setFrame(pf::Rect(300, 300, 80, 40)); },
         [](const Shape& s) { return s.frame().width(); }},
        {"GeometryFacet", "heightField", [&] { other->setFrame(pf::Rect(300, 300, 80, 40)); },
         [](const Shape& s) { return s.frame().height(); }},
        {"GeometryFacet", "rotationField", [&] { other->setRotationAngle(30); },
         [](const Shape& s) { return double(s.rotationAngle()); }},
        {"OpacityFacet", "opacityField", [&] { other->setOpacity(0.5); },
         [](const Shape& s) { return s.opacity(); }},
        {"StrokeFacet", "strokeLineWidthField", [&] { other->setStrokeLineWidth(3); },
         [](const Shape& s) { return s.strokeLineWidth(); }},
    };
    const Qt::Key keys[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown};
    for (const Case& c : cases) {
        c.makeDifferent();
        select({rectangle, other});
        QDoubleSpinBox* f = field(c.facetName, c.outlet);
        ASSERT_TRUE(f) << c.outlet;
        ASSERT_TRUE(f->text().trimmed().isEmpty()) << c.outlet;
        const double first = c.read(*rectangle);
        const double second = c.read(*other);
        ASSERT_NE(first, second) << c.outlet;
        undo.removeAllActions();
        focus(f);
        for (const Qt::Key key : keys) {
            SCOPED_TRACE(QStringLiteral("%1 key %2").arg(QString::fromLatin1(c.outlet)).arg(int(key)).toStdString());
            QTest::keyClick(f, key);
            endTurn();
            EXPECT_EQ(c.read(*rectangle), first);
            EXPECT_EQ(c.read(*other), second);
            EXPECT_FALSE(undo.canUndo());
            EXPECT_TRUE(f->text().trimmed().isEmpty());
        }
    }
}

TEST_F(NumberFieldTest, SteppingKeysStepACommonValueAndASizeNeverReachesZero)
{
    rectangle->setFrame(pf::Rect(100, 100, 2, 60));
    select({rectangle});
    QDoubleSpinBox* width = field("GeometryFacet", "widthField");
    focus(width);
    QTest::keyClick(width, Qt::Key_Up);
    endTurn();
    EXPECT_DOUBLE_EQ(rectangle->frame().width(), 3);
    for (int i = 0; i < 4; ++i)
        QTest::keyClick(width, Qt::Key_Down);
    endTurn();
    EXPECT_DOUBLE_EQ(rectangle->frame().width(), 1);
}

// Under a German locale the comma is the decimal mark and the point a grouping mark: a field reads only
// the comma, and refuses (shows its value again) what it cannot read, a grouping mark included. The page
// keeps frames on whole points, so a typed width arrives rounded; the stroke width keeps its tenths.
TEST_F(NumberFieldTest, TypedNumbersUnderAGermanLocale)
{
    useLocale(QLocale(QLocale::German, QLocale::Germany));
    struct Case {
        const char* outlet;
        const char* typed;
        std::optional<double> value; // none: refused
    };
    const Case cases[] = {
        {"widthField", "80,4", 80},     {"widthField", "120", 120},    {"widthField", " 64,6 ", 65},
        {"widthField", "90.5", {}},     {"widthField", "1.234", {}},   {"widthField", "1.234,5", {}},
        {"widthField", "12,3,4", {}},   {"widthField", "1e3", {}},     {"widthField", "abc", {}},
        {"widthField", "", {}},         {"widthField", "0", {}},       {"widthField", "-50", {}},
        {"widthField", "0,0", {}},      {"xField", "-12,4", -12},      {"xField", "1.000", {}},
        {"strokeLineWidthField", "2,5", 2.5}, {"strokeLineWidthField", "2.5", {}},
        {"strokeLineWidthField", "2,5 pt", 2.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(c.outlet), QString::fromUtf8(c.typed)).toStdString());
        rectangle->setFrame(pf::Rect(100, 100, 100, 60));
        rectangle->setStrokeLineWidth(1);
        select({rectangle});
        const char* facetName = QByteArray(c.outlet).startsWith("stroke") ? "StrokeFacet" : "GeometryFacet";
        QDoubleSpinBox* f = field(facetName, c.outlet);
        const QString before = f->text();
        const auto read = [&] {
            const QByteArray outlet(c.outlet);
            return outlet == "widthField" ? rectangle->frame().width()
                 : outlet == "xField"     ? rectangle->frame().x()
                                          : rectangle->strokeLineWidth();
        };
        const double old = read();
        typeText(f, QString::fromUtf8(c.typed));
        EXPECT_DOUBLE_EQ(read(), c.value.value_or(old));
        if (!c.value) {
            EXPECT_EQ(f->text(), before);
        }
    }
    rectangle->setFrame(pf::Rect(100, 100, 100, 60));
    rectangle->setStrokeLineWidth(1);
    select({rectangle});
    EXPECT_EQ(field("GeometryFacet", "widthField")->text(), QStringLiteral("100,0"));
    EXPECT_EQ(field("StrokeFacet", "strokeLineWidthField")->text(), QStringLiteral("1,0 pt"));
}

TEST_F(NumberFieldTest, TypedNumbersUnderAnEnglishLocaleReadNoGroupingMark)
{
    useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    const std::pair<const char*, double> cases[] = {{"2.5", 2.5}, {"1,234", 1}, {"1,234.5", 1}, {"7", 7}, {"80,5", 1}};
    for (const auto& [typed, expected] : cases) {
        SCOPED_TRACE(typed);
        rectangle->setStrokeLineWidth(1);
        select({rectangle});
        typeText(field("StrokeFacet", "strokeLineWidthField"), QString::fromLatin1(typed));
        EXPECT_DOUBLE_EQ(rectangle->strokeLineWidth(), expected);
    }
}

// Ctrl+Z and Ctrl+Shift+Z reach the window's Undo and Redo once the field's value is committed; while the
// user is typing they stay the field's own.
TEST_F(NumberFieldTest, UndoKeysGoToTheDocumentOnceTheValueIsCommitted)
{
    select({rectangle});
    QDoubleSpinBox* width = field("GeometryFacet", "widthField");
    QWidget* top = width->window();
    int undos = 0;
    int redos = 0;
    auto* undoItem = new QAction(top);
    undoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QObject::connect(undoItem, &QAction::triggered, top, [&] { ++undos; });
    auto* redoItem = new QAction(top);
    redoItem->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QObject::connect(redoItem, &QAction::triggered, top, [&] { ++redos; });
    top->addAction(undoItem);
    top->addAction(redoItem);

    typeText(width, QStringLiteral("150"));
    ASSERT_DOUBLE_EQ(rectangle->frame().width(), 150);
    QTest::keyClick(width, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);
    QTest::keyClick(width, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(redos, 1);

    // Typing not yet committed: the keys undo the typing.
    QTest::keyClicks(width, QStringLiteral("7"));
    QTest::keyClick(width, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(undos, 1);
    delete undoItem;
    delete redoItem;
}

// A choice that rebuilds the panel list (an arrowhead, Swap, a gradient fill) leaves the keyboard focus
// on the control the user was using.
TEST_F(NumberFieldTest, AChoiceThatReloadsThePanelsKeepsTheFocus)
{
    auto* pointer = dynamic_cast<AbstractPointer*>(line.get());
    ASSERT_TRUE(pointer);
    pointer->setArrowTypeA(0);
    pointer->setArrowTypeB(3);
    select({line});
    auto* arrowA = outletOf<QComboBox>("ArrowFacet", "arrowPopUpButtonA");
    focus(arrowA);
    choose(arrowA, arrowA->itemData(2).toInt());
    drainTurn();
    EXPECT_EQ(QApplication::focusWidget(), arrowA);
    auto* swap = outletOf<QPushButton>("ArrowFacet", "swapButton");
    focus(swap);
    swap->click();
    drainTurn();
    EXPECT_EQ(QApplication::focusWidget(), swap);

    rectangle->setFillType(0);
    select({rectangle});
    auto* fillType = outletOf<QComboBox>("FillFacet", "fillTypePopUpButton");
    focus(fillType);
    choose(fillType, 1);
    drainTurn();
    drainTurn();
    EXPECT_EQ(rectangle->fillType(), 1u);
    EXPECT_EQ(QApplication::focusWidget(), fillType);
}

} // namespace
