#include "palettes/FacetControls.h"

#include "canvas/Canvas.h"
#include "model/Composition.h"
#include "manipulators/Manipulator.h"
#include "palettes/ColorButton.h"
#include "palettes/Facet.h"
#include "palettes/InspectorCells.h"
#include "palettes/InspectorViewController.h"
#include "platform/foundation/LocalNumbers.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/View.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSlider>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <utility>

namespace facetcontrols {

namespace {

QRect qRect(const pf::Rect& r)
{
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

std::optional<double> number(const pf::Variant& v)
{
    if (const auto d = v.get<double>(); d && std::isfinite(*d))
        return d;
    return std::nullopt;
}

// A stepping field whose lowest value, one step below the range, stands for "no value": it shows nothing,
// and so does the field while disabled for a reason of its own (a value that does not apply). Disabled by
// the panel's lock rule it still shows the locked selection's value.
class SteppingField final : public QDoubleSpinBox {
public:
    SteppingField(const Facet& facet, QWidget* parent, const NumberFormat& format)
        : QDoubleSpinBox(parent), facet_(facet), scale_(format.scale), lowest_(format.minimum),
          positive_(format.positive)
    {
        setDecimals(format.decimals);
        setRange(format.minimum - format.step, format.maximum);
        setSingleStep(format.step);
        setSuffix(format.suffix);
        setSpecialValueText(QStringLiteral(" "));
        setKeyboardTracking(false);
        setAlignment(Qt::AlignRight);
        setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    }
    bool isEmptyValue(double v) const { return v <= minimum(); }
    bool showsValue() const { return isEnabled() || !facet_.isSelectionEditable(); }
    QString textFromValue(double v) const override
    {
        const QString text = pf::localNumberString(v, decimals(), decimals());
        return ZeroEmptyTextFieldCell::attributedStringValue(showsValue(), text).value_or(QString());
    }
    double valueFromText(const QString& text) const override
    {
        return typedValue(text).value_or(value());
    }
    QValidator::State validate(QString& input, int&) const override
    {
        // Anything may be typed on the way to a number; only a number in range is taken, at Return or
        // when the field is left (otherwise the field goes back to its value: a typed "90.5" with a comma
        // for the mark is refused, never read as 905).
        return typedValue(input) ? QValidator::Acceptable : QValidator::Intermediate;
    }
    void fixup(QString&) const override {}
    double modelValue(double v) const { return v / scale_; }
    void show(std::optional<double> v)
    {
        shown_ = v;
        // What the user is typing stays until Return takes it or Escape gives it up: a reload of the panel
        // (another shape changed meanwhile) must not type over it.
        if (!isTyping())
            showShown();
    }
    void stepBy(int steps) override
    {
        // No common value: there is nothing to step from.
        if (isEmptyValue(value()))
            return;
        const double next = std::clamp(value() + steps * singleStep(), lowest_, maximum());
        if (next == value() || (positive_ && next <= 0))
            return;
        setValue(next);
        selectAll();
    }

protected:
    StepEnabled stepEnabled() const override
    {
        if (isReadOnly() || !isEnabled() || isEmptyValue(value()))
            return StepNone;
        StepEnabled enabled = StepNone;
        if (value() < maximum())
            enabled |= StepUpEnabled;
        if (value() > lowest_ && !(positive_ && value() - singleStep() <= 0))
            enabled |= StepDownEnabled;
        return enabled;
    }
    bool event(QEvent* e) override
    {
        // The line edit claims the undo keys for its typing; once the value is committed they are the
        // document's, as Edit > Undo is.
        if (e->type() == QEvent::ShortcutOverride && isCommitted()) {
            auto* key = static_cast<QKeyEvent*>(e);
            if (key->matches(QKeySequence::Undo) || key->matches(QKeySequence::Redo)
                || key->keyCombination() == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
                e->ignore();
                return false;
            }
        }
        return QDoubleSpinBox::event(e);
    }
    void focusInEvent(QFocusEvent* e) override
    {
        typingKeptWhileHidden_ = false;
        QDoubleSpinBox::focusInEvent(e);
    }
    // Hidden with its panel while the inspector reloads its rows, the field neither takes nor drops what was
    // typed: the inspector gives the keys back in the same turn. Otherwise it is dropped then.
    void hideEvent(QHideEvent* e) override
    {
        if (!isTyping()) {
            QDoubleSpinBox::hideEvent(e);
            return;
        }
        typingKeptWhileHidden_ = true;
        QWidget::hideEvent(e);
        QTimer::singleShot(0, this, [this] {
            if (typingKeptWhileHidden_ && !hasFocus()) {
                typingKeptWhileHidden_ = false;
                showShown();
            }
        });
    }
    void showEvent(QShowEvent* e) override
    {
        if (typingKeptWhileHidden_)
            QWidget::showEvent(e);
        else
            QDoubleSpinBox::showEvent(e);
    }
    void focusOutEvent(QFocusEvent* e) override
    {
        if (!typingKeptWhileHidden_) {
            QDoubleSpinBox::focusOutEvent(e);
            return;
        }
        static_cast<QObject*>(lineEdit())->event(e);
        QWidget::focusOutEvent(e);
    }
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier && !isCommitted()) {
            revert();
            e->accept();
            return;
        }
        QDoubleSpinBox::keyPressEvent(e);
    }
    void changeEvent(QEvent* e) override
    {
        QDoubleSpinBox::changeEvent(e);
        if (e->type() == QEvent::EnabledChange)
            show(shown_);
    }

private:
    void showShown()
    {
        const double next = shown_ && showsValue() ? std::max(*shown_ * scale_, minimum() + singleStep()) : minimum();
        // A frame's change tells every field of it: those it left as they were are not laid out again.
        if (next == value() && isCommitted())
            return;
        const QSignalBlocker quiet(this);
        setValue(next);
    }
    bool isTyping() const { return (hasFocus() || typingKeptWhileHidden_) && !isCommitted(); }
    // Shows the selection's value again over what was typed.
    void revert()
    {
        showShown();
        selectAll();
    }
    // The text shows the field's value: nothing typed since the value was shown or committed.
    bool isCommitted() const
    {
        const QString shown = isEmptyValue(value()) ? specialValueText() : prefix() + textFromValue(value()) + suffix();
        return lineEdit()->text() == shown;
    }
    // The number typed, suffix and spaces aside, when it is one the field takes.
    std::optional<double> typedValue(QString text) const
    {
        // The field keeps its unit after the number while the number is typed over, and the user may
        // type the unit too.
        text = text.trimmed();
        const QString unit = suffix().trimmed();
        while (!unit.isEmpty() && text.endsWith(unit))
            text = text.chopped(unit.size()).trimmed();
        const std::optional<double> typed = pf::localNumberFromString(text);
        if (!typed || *typed < lowest_ || *typed > maximum() || (positive_ && *typed <= 0))
            return std::nullopt;
        return typed;
    }

    const Facet& facet_;
    double scale_ = 1;
    double lowest_ = 0;
    bool positive_ = false;
    std::optional<double> shown_;
    bool typingKeptWhileHidden_ = false;
};

// Passes the wheel on to the control's parents (the palette's scroll view) while the control lacks focus.
class WheelWithFocusOnly final : public QObject {
public:
    static WheelWithFocusOnly& shared()
    {
        static auto* filter = new WheelWithFocusOnly();
        return *filter;
    }
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() != QEvent::Wheel)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        if (!control || control->hasFocus())
            return false;
        // Ignored, the event goes up the parent chain as a plain widget's would.
        e->ignore();
        return true;
    }
};

bool editsByWheel(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget))
        return false;
    return qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget)
           || qobject_cast<const QAbstractSlider*>(widget);
}

void guardWheel(QWidget* control)
{
    if (!editsByWheel(control))
        return;
    // Installing twice keeps one entry: Qt moves a filter already installed to the front.
    control->installEventFilter(&WheelWithFocusOnly::shared());
    if (control->focusPolicy() == Qt::WheelFocus)
        control->setFocusPolicy(Qt::StrongFocus);
}

// A control's edit through its binding, when allowed (mayEdit); refused, the control shows the
// selection's value again.
void edit(Facet& facet, const QWidget& control, pf::Binding& binding, const pf::Variant& value)
{
    if (mayEdit(facet, control)) {
        facet.selectionWillBeEdited();
        binding.write(value);
    } else {
        binding.refresh();
    }
}

} // namespace

bool mayEdit(const Facet& facet, const QWidget& control)
{
    return control.isEnabled() && facet.isSelectionEditable();
}

void takeWheelOnlyWithFocus(QWidget* root)
{
    if (!root)
        return;
    guardWheel(root);
    for (QWidget* child : root->findChildren<QWidget*>())
        guardWheel(child);
}

QString selected(const char* key) { return QStringLiteral("selectedObject.") + QString::fromLatin1(key); }

pf::View* makePanel(double height) { return new pf::View(pf::Rect(0, 0, panelWidth, height)); }

void useSmallFont(QWidget& widget)
{
    QFont font = widget.font();
    font.setPixelSize(11);
    widget.setFont(font);
}

QLabel* label(QWidget* parent, const QString& text, const pf::Rect& frame)
{
    auto* made = new QLabel(text, parent);
    made->setGeometry(qRect(frame));
    useSmallFont(*made);
    return made;
}

QDoubleSpinBox* numberField(Facet& facet, QWidget* parent, const pf::Rect& frame, const QString& keyPath,
                            const NumberFormat& format)
{
    auto* field = new SteppingField(facet, parent, format);
    field->setGeometry(qRect(frame));
    QPointer<SteppingField> guard(field);
    pf::Binding& binding = facet.bindings().bind(facet, keyPath, [guard](const pf::Variant& v) {
        if (guard)
            guard->show(number(v));
    });
    QObject::connect(field, &QDoubleSpinBox::valueChanged, field, [&facet, field, &binding](double v) {
        if (!field->isEmptyValue(v))
            edit(facet, *field, binding, pf::Variant(field->modelValue(v)));
    });
    return field;
}

QComboBox* popUp(Facet& facet, QWidget* parent, const pf::Rect& frame, const QString& keyPath,
                 std::initializer_list<std::pair<const char*, int>> items)
{
    auto* box = new QComboBox(parent);
    box->setGeometry(qRect(frame));
    for (const auto& [title, tag] : items)
        box->addItem(QString::fromUtf8(title), tag);
    QPointer<QComboBox> guard(box);
    pf::Binding& binding = facet.bindings().bind(facet, keyPath, [guard](const pf::Variant& v) {
        if (!guard)
            return;
        const QSignalBlocker quiet(guard.data());
        const auto value = v.get<std::int64_t>();
        const int index = value ? guard->findData(int(*value)) : -1;
        guard->setCurrentIndex(std::max(index, 0));
    });
    QObject::connect(box, &QComboBox::activated, box, [&facet, box, &binding](int index) {
        edit(facet, *box, binding, pf::Variant(std::int64_t(box->itemData(index).toInt())));
    });
    return box;
}

QCheckBox* checkBox(Facet& facet, QWidget* parent, const pf::Rect& frame, const QString& title,
                    const QString& keyPath, bool inverted)
{
    auto* box = new QCheckBox(title, parent);
    box->setGeometry(qRect(frame));
    QPointer<QCheckBox> guard(box);
    pf::Binding& binding = facet.bindings().bind(facet, keyPath, [guard, inverted](const pf::Variant& v) {
        if (!guard)
            return;
        const auto flag = v.get<bool>();
        const Qt::CheckState state = !flag ? Qt::PartiallyChecked : (*flag != inverted ? Qt::Checked : Qt::Unchecked);
        // Every change of the selection tells the panel: a box that shows the state already is not drawn again.
        if (guard->isTristate() == !flag && guard->checkState() == state)
            return;
        const QSignalBlocker quiet(guard.data());
        guard->setTristate(!flag);
        guard->setCheckState(state);
    });
    QObject::connect(box, &QCheckBox::clicked, box, [&facet, box, &binding, inverted](bool checked) {
        box->setTristate(false);
        edit(facet, *box, binding, pf::Variant(checked != inverted));
    });
    return box;
}

QSlider* unitSlider(Facet& facet, QWidget* parent, const pf::Rect& frame, const QString& keyPath, int steps,
                    QSlider* made)
{
    QSlider* slider = made ? made : new QSlider(Qt::Horizontal, parent);
    slider->setParent(parent);
    slider->setGeometry(qRect(frame));
    slider->setRange(0, steps);
    QPointer<QSlider> guard(slider);
    pf::Binding& binding = facet.bindings().bind(facet, keyPath, [guard, steps](const pf::Variant& v) {
        if (!guard)
            return;
        const QSignalBlocker quiet(guard.data());
        guard->setValue(int(std::lround(std::clamp(number(v).value_or(1.0), 0.0, 1.0) * steps)));
    });
    // Every step of a drag is a change of the same turn's group only while the turn lasts; the value is
    // written when the slider moves, as the field beside it shows.
    QObject::connect(slider, &QSlider::valueChanged, slider, [&facet, slider, &binding, steps](int value) {
        edit(facet, *slider, binding, pf::Variant(double(value) / steps));
    });
    return slider;
}

void groupSliderDrags(Facet& facet, QSlider* slider)
{
    auto group = std::make_shared<std::optional<std::pair<pf::UndoManager*, pf::UndoGroupToken>>>();
    QObject::connect(slider, &QSlider::sliderPressed, slider, [&facet, group] {
        if (pf::UndoManager* undo = undoManagerOf(facet))
            *group = {{undo, undo->beginUndoGrouping()}};
    });
    QObject::connect(slider, &QSlider::sliderReleased, slider, [group] {
        if (auto open = std::exchange(*group, std::nullopt))
            open->first->endUndoGrouping(open->second);
    });
}

QWidget* segments(Facet& facet, QWidget* parent, const pf::Rect& frame, const QString& keyPath,
                  std::initializer_list<std::pair<const char*, int>> items, const SegmentPainter& painter)
{
    auto* strip = new QWidget(parent);
    strip->setGeometry(qRect(frame));
    auto* group = new QButtonGroup(strip);
    group->setExclusive(false);
    const double width = frame.width() / double(items.size());
    double x = 0;
    for (const auto& [title, value] : items) {
        QToolButton* button = painter ? new DrawnSegmentButton(value, painter, strip) : new QToolButton(strip);
        button->setText(QString::fromUtf8(title));
        if (painter)
            button->setToolTip(button->text());
        button->setCheckable(true);
        button->setGeometry(qRect(pf::Rect(x, 0, width, frame.height())));
        group->addButton(button, value);
        x += width;
    }
    QPointer<QButtonGroup> guard(group);
    const auto show = [guard](std::optional<std::int64_t> value) {
        if (!guard)
            return;
        for (QAbstractButton* button : guard->buttons()) {
            const QSignalBlocker quiet(button);
            button->setChecked(value && guard->id(button) == *value);
        }
    };
    pf::Binding& binding =
        facet.bindings().bind(facet, keyPath, [show](const pf::Variant& v) { show(v.get<std::int64_t>()); });
    QObject::connect(group, &QButtonGroup::idClicked, group, [&facet, strip, show, &binding](int id) {
        show(id);
        edit(facet, *strip, binding, pf::Variant(std::int64_t(id)));
    });
    return strip;
}

pf::UndoManager* undoManagerOf(const Facet& facet)
{
    const InspectorViewController* inspector = facet.inspector();
    const Canvas* canvas = inspector ? inspector->canvas() : nullptr;
    const auto page = canvas ? canvas->composition() : nullptr;
    return page ? page->undoManager() : nullptr;
}

void enableWith(Facet& facet, const QString& keyPath, std::initializer_list<QWidget*> controls)
{
    for (QWidget* control : controls)
        facet.bindings().bindEnabled(*control, facet, keyPath);
}

// ---- colour buttons ----

ColorButton* colorButton(Facet& facet, QWidget* parent, const pf::Rect& frame, int tag, const char* outlet)
{
    auto* button = new ColorButton(frame, parent);
    button->setTag(tag);
    button->setAction([&facet](ColorButton& b) { facet.showColorPanel(b); });
    facet.setOutlet(QString::fromLatin1(outlet), button);
    return button;
}

void shadowRow(Facet& facet, QWidget* parent, double y, const char* hiddenKey, int colorTag)
{
    checkBox(facet, parent, pf::Rect(10, y, 120, 22), QStringLiteral("Shadow"), selected(hiddenKey), true);
    colorButton(facet, parent, pf::Rect(164, y, 44, 22), colorTag, "shadowColorButton");
}

void clearColorButtons(Facet& facet)
{
    facet.setCurrentColorPanelKey({});
    for (ColorButton* button : facet.allColorButtons()) {
        button->setState(false);
        button->setEnabled(false);
        button->setColor(std::nullopt);
    }
}

void turnOff(Facet& facet, ColorButton& button)
{
    if (facet.colorKeyForButton(button) != facet.currentColorPanelKey())
        button.setState(false);
}

void showColor(Facet& facet, const QString& key)
{
    if (ColorButton* button = facet.colorButtonForKey(key))
        button->setColor(facet.selectedObject()->valueForKeyPath(key).get<pf::OptionalColor>().value_or(std::nullopt));
}

void showShadowHidden(Facet& facet, const QString& hiddenKey)
{
    auto* button = dynamic_cast<ColorButton*>(facet.outlet(QStringLiteral("shadowColorButton")));
    if (!button)
        return;
    const bool hidden = facet.selectedObject()->valueForKeyPath(hiddenKey).get<bool>().value_or(false);
    turnOff(facet, *button);
    button->setEnabled(!hidden);
}

} // namespace facetcontrols
