/*
 * Exposes open documents, their pages and their shapes to scripts over the D-Bus session bus. A
 * virtual object at ObjectPath answers five methods. handleMessage checks each call's signature,
 * turns the D-Bus arguments into plain values and passes each one through the event-descriptor
 * layer before handing it to ScriptingCommands. Each command resolves an object-specifier record
 * into a Target by walking its container chain outward-in, reads or changes that target, and runs
 * any change as one undo group. A failing command fills a ScriptCommandError, whose non-null
 * message marks the failure, and the bus reply turns it into a named error. start registers the
 * object and then the service name; stop releases both.
 */
#include "app/ScriptingBridge.h"

#include "app/Document.h"
#include "app/EditorBusObject.h"
#include "manipulators/Manipulator.h"
#include "model/Composition.h"
#include "model/CompositionDelegate.h"
#include "model/Shape.h"
#include "model/ShapeClass.h"
#include "platform/docs/DocumentController.h"
#include "platform/foundation/EventDescriptor.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Services.h"
#include "platform/kit/View.h"
#include "shell/CanvasWindowController.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Strings here are translated under the "Scripting" context.
QString tr(const char* text) { return QCoreApplication::translate("Scripting", text); }

// ---- resolving specifiers ----

struct Target {
    // Fields fill in as the chain resolves: each level copies its container's target, so a shape
    // target also carries its document and page.
    enum Kind { Application, DocumentKind, Page, ShapeKind };
    Kind kind = Application;
    Document* document = nullptr;
    std::shared_ptr<Composition> page;
    std::shared_ptr<Shape> shape;
};

// A class code as a script gave it: its four characters when they are printable, else the number (a
// code of control characters would cut the message short where it holds a NUL).
QString describeCode(pf::FourCharCode code)
{
    const QString text = pf::stringFromFourCharCode(code);
    const bool printable = text.size() == 4
        && std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x20 && c.unicode() < 0x7f; });
    // E.g. a code reading abcd becomes 'abcd' in quotes; one holding control characters is given
    // as its decimal number.
    return printable ? u'\'' + text + u'\'' : QString::number(code);
}

QString describe(const ObjectSpecifier& specifier)
{
    // Names the asked-for class and key in the messages for NoSuchObject and BadKeyForm.
    return QStringLiteral("%1 %2").arg(describeCode(specifier.want), specifier.seld.toString());
}

// A seld that is a whole number of the integer types; nothing for text, truth values, fractions, and an
// unsigned number past the signed range (read as signed it would wrap round to a negative one).
std::optional<qlonglong> integerSeld(const QVariant& seld)
{
    // Strings are refused even when numeric, so "3" does not count as an index.
    const int type = seld.typeId();
    if (type == QMetaType::QString || type == QMetaType::Bool || type == QMetaType::Double || type == QMetaType::Float)
        return std::nullopt;
    if ((type == QMetaType::ULongLong || type == QMetaType::ULong)
        && seld.toULongLong() > qulonglong(std::numeric_limits<qlonglong>::max()))
        return std::nullopt;
    bool ok = false;
    // The remaining types must convert to a signed 64-bit number, or nothing is returned.
    const qlonglong number = seld.toLongLong(&ok);
    return ok ? std::optional(number) : std::nullopt;
}

// An index from 1 (negative from the end) into count items; nothing when it names none.
std::optional<std::size_t> indexInto(const QVariant& seld, std::size_t count)
{
    // Example with count 5: 1 gives 0, 5 gives 4, -1 gives 4, -5 gives 0; 0, 6 and -6 give
    // nothing.
    const auto number = integerSeld(seld);
    if (!number || *number == 0)
        return std::nullopt;
    const qlonglong index = *number;
    const qlonglong size = qlonglong(count);
    if (index > size || index < -size)
        return std::nullopt;
    return std::size_t(index > 0 ? index - 1 : size + index);
}

// The shape kind a class code names for elements: Shape for "sObj", a listed kind, else none.
const pf::ClassObject* shapeClassForCode(pf::FourCharCode code)
{
    // The general shape code selects every shape; other codes come from ScriptingClasses' list,
    // which gives null for an unknown code.
    if (code == ScriptingClasses::shapeCode)
        return &Shape::staticClass();
    return ScriptingClasses::objectClassForCode(code);
}

std::optional<Target> resolve(pf::DocumentController& controller, const ObjectSpecifier* specifier,
                              ScriptCommandError* error)
{
    // A null specifier is the end of the chain: the application itself.
    if (!specifier)
        return Target{};
    // Resolves the container first, recursing through from, so an error in an outer level stops
    // the walk and keeps that level's message.
    const auto container = resolve(controller, specifier->from.get(), error);
    if (!container)
        return std::nullopt;
    const auto noSuch = [&] {
        *error = ScriptError::make(ScriptError::NoSuchObject, describe(*specifier));
        return std::nullopt;
    };
    const auto badForm = [&] {
        *error = ScriptError::make(ScriptError::BadKeyForm, describe(*specifier));
        return std::nullopt;
    };
    Target target = *container;
    if (specifier->want == ScriptingClasses::documentCode) {
        // Documents exist only directly in the application.
        if (container->kind != Target::Application)
            return noSuch();
        const auto documents = DocumentScripting::scriptDocuments(controller);
        if (specifier->form == ObjectSpecifier::formIndex) {
            const auto index = indexInto(specifier->seld, documents.size());
            if (!index)
                return noSuch();
            target.document = documents[*index];
        } else if (specifier->form == ObjectSpecifier::formName) {
            const QString name = specifier->seld.toString();
            const auto found = std::find_if(documents.begin(), documents.end(),
                                            [&name](Document* d) { return d->displayName() == name; });
            if (found == documents.end())
                return noSuch();
            target.document = *found;
        } else {
            // Any form other than index or name matches on unique ID; a seld that is not an
            // integer matches no document.
            const auto id = integerSeld(specifier->seld);
            const auto found = std::find_if(documents.begin(), documents.end(),
                                            [&id](Document* d) { return id && d->uniqueID() == *id; });
            if (found == documents.end())
                return noSuch();
            target.document = *found;
        }
        target.kind = Target::DocumentKind;
        return target;
    }
    if (specifier->want == ScriptingClasses::pageCode) {
        if (container->kind != Target::DocumentKind)
            return noSuch();
        const auto pages = DocumentScripting::orderedRepresentedObjects(*container->document);
        if (specifier->form == ObjectSpecifier::formIndex) {
            const auto index = indexInto(specifier->seld, pages.size());
            if (!index) {
                *error = ScriptError::make(ScriptError::PageIndexOutOfBounds);
                return std::nullopt;
            }
            target.page = pages[*index];
        } else if (specifier->form == ObjectSpecifier::formName) {
            const QString name = specifier->seld.toString();
            const auto found = std::find_if(pages.begin(), pages.end(), [&name](const auto& p) { return p->title() == name; });
            if (found == pages.end())
                return noSuch();
            target.page = *found;
        } else {
            // Pages are found only by index or name; other forms give BadKeyForm.
            return badForm();
        }
        target.kind = Target::Page;
        return target;
    }
    const pf::ClassObject* shapeClass = shapeClassForCode(specifier->want);
    // The class is checked before the container, so an unknown class reports CantHandleClass even
    // when it sits in the wrong container.
    if (!shapeClass) {
        *error = ScriptError::make(ScriptError::CantHandleClass,
                                   tr("There is no class %1.").arg(describeCode(specifier->want)));
        return std::nullopt;
    }
    if (container->kind != Target::Page)
        return noSuch();
    // Only children of the requested class are counted, so an index counts shapes of that class
    // alone.
    const auto shapes = CompositionScripting::scriptChildrenOfClass(*container->page, *shapeClass);
    std::shared_ptr<Shape> found;
    if (specifier->form == ObjectSpecifier::formIndex) {
        if (const auto index = indexInto(specifier->seld, shapes.size()))
            found = shapes[*index];
    } else {
        // Name matches the title; any other form compares the identifier. The first match wins, so
        // a duplicate title resolves to the earlier shape.
        const bool byName = specifier->form == ObjectSpecifier::formName;
        const QString key = specifier->seld.toString();
        for (const auto& shape : shapes) {
            if ((byName ? shape->title() : shape->identifier()) == key) {
                found = shape;
                break;
            }
        }
    }
    if (!found)
        return noSuch();
    target.kind = Target::ShapeKind;
    target.shape = std::move(found);
    return target;
}

std::optional<Target> resolveRecord(pf::DocumentController& controller, const QVariant& record, ScriptCommandError* error)
{
    // An empty record is the application.
    if (record.typeId() == QMetaType::QVariantMap && record.toMap().isEmpty())
        return Target{};
    const auto specifier = ObjectSpecifier::fromRecord(record, error);
    if (!specifier)
        return std::nullopt;
    return resolve(controller, &*specifier, error);
}

QVariant recordOf(const std::optional<ObjectSpecifier>& specifier)
{
    // No specifier gives the null value rather than an empty record.
    return specifier ? QVariant(specifier->toRecord()) : pf::nullValue();
}

// ---- one change request, one undo step ----

pf::UndoManager* undoManagerOf(const Target& target)
{
    // Null for application targets and for documents without a window controller; asOneUndoStep
    // then runs the change without a group.
    CanvasWindowController* window = target.document ? DocumentScripting::windowController(*target.document) : nullptr;
    return window ? window->undoManager() : nullptr;
}

// A change a script asks for while the user drags runs after the drag, which ends first as its own step.
template <class F>
auto asOneUndoStep(pf::UndoManager* undo, F&& change)
{
    pf::View::endHeldGesture();
    // With no undo manager the token is default-built and never ended.
    const pf::UndoGroupToken group = undo ? undo->beginUndoGrouping() : pf::UndoGroupToken();
    // The change runs exactly once, and its result is handed back unchanged.
    auto result = std::forward<F>(change)();
    if (undo)
        undo->endUndoGrouping(group);
    return result;
}

// ---- properties ----

using Setter = std::function<void()>;

std::optional<qlonglong> integerOf(const QVariant& value)
{
    // Strings and truth values are refused even when they would convert.
    const int type = value.typeId();
    if (type == QMetaType::QString || type == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    // Fractions are rounded half away from zero (2.5 gives 3, -2.5 gives -3); infinities, NaN and
    // magnitudes past 1e15 are refused, which keeps the conversion in range.
    if (!ok || !std::isfinite(number) || std::fabs(number) > 1.0e15)
        return std::nullopt;
    return qlonglong(std::llround(number));
}

std::optional<QString> stringOf(const QVariant& value)
{
    // No conversion: only a value that is already text is accepted.
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

QVariant getShapeProperty(Shape& shape, const QString& property, ScriptCommandError* error)
{
    // Names are matched exactly and case-sensitively; an unknown name sets EventNotHandled and
    // returns an invalid value.
    if (property == QLatin1String("name"))
        return ShapeScripting::scriptName(shape);
    if (property == QLatin1String("text"))
        return ShapeScripting::scriptText(shape);
    if (property == QLatin1String("fillColor"))
        return ShapeScripting::scriptFillColor(shape);
    if (property == QLatin1String("strokeColor"))
        return ShapeScripting::scriptStrokeColor(shape);
    if (property == QLatin1String("x"))
        return qlonglong(ShapeScripting::scriptX(shape));
    if (property == QLatin1String("y"))
        return qlonglong(ShapeScripting::scriptY(shape));
    if (property == QLatin1String("width"))
        return qlonglong(ShapeScripting::scriptWidth(shape));
    if (property == QLatin1String("height"))
        return qlonglong(ShapeScripting::scriptHeight(shape));
    if (property == QLatin1String("location"))
        return ShapeScripting::scriptLocation(shape);
    if (property == QLatin1String("size"))
        return ShapeScripting::scriptSize(shape);
    if (property == QLatin1String("frame"))
        return ShapeScripting::scriptFrame(shape);
    if (property == QLatin1String("index"))
        return qlonglong(ShapeScripting::orderedIndex(shape));
    if (property == QLatin1String("class"))
        return pf::stringFromFourCharCode(ShapeScripting::classCode(shape));
    if (property == QLatin1String("id"))
        return shape.identifier();
    *error = ScriptError::make(ScriptError::EventNotHandled, tr("A shape has no property \"%1\".").arg(property));
    return {};
}

// Checks the value first, so that a request either changes everything it names or nothing.
Setter shapeSetter(const std::shared_ptr<Shape>& shape, const QString& property, const QVariant& value,
                   ScriptCommandError* error)
{
    // Reports the property with CoercionFailed and returns an empty setter, which callers read as
    // failure.
    const auto wrongType = [&] {
        *error = ScriptError::make(ScriptError::CoercionFailed, tr("The value for \"%1\" is not of the expected kind.").arg(property));
        return Setter();
    };
    if (property == QLatin1String("name") || property == QLatin1String("text")) {
        const auto text = stringOf(value);
        if (!text)
            return wrongType();
        if (property == QLatin1String("name"))
            return [shape, text = *text] { ShapeScripting::setScriptName(*shape, text); };
        return [shape, text = *text] { ShapeScripting::setScriptText(*shape, text); };
    }
    if (property == QLatin1String("fillColor") || property == QLatin1String("strokeColor")) {
        const auto text = stringOf(value);
        // The colour text is parsed here only to check it; the setter stores the text itself under
        // the property's key.
        if (!text || !ShapeScripting::colorFromScriptString(*text)) {
            *error = ScriptError::make(ScriptError::CoercionFailed,
                                       tr("\"%1\" is not a colour of the form #RRGGBB or #RRGGBBAA.").arg(value.toString()));
            return {};
        }
        return [shape, text = *text, property] { ShapeScripting::setScriptColorForKey(*shape, text, property); };
    }
    using IntegerSetter = void (*)(Shape&, std::int64_t);
    // Each geometry name maps to its setter, so one loop handles all four.
    const std::pair<const char*, IntegerSetter> integers[] = {{"x", &ShapeScripting::setScriptX},
                                                              {"y", &ShapeScripting::setScriptY},
                                                              {"width", &ShapeScripting::setScriptWidth},
                                                              {"height", &ShapeScripting::setScriptHeight}};
    for (const auto& [name, set] : integers) {
        if (property != QLatin1String(name))
            continue;
        const auto number = integerOf(value);
        if (!number)
            return wrongType();
        // ShapeScripting::componentError can refuse a number for that component; its error is
        // passed on as it stands.
        if (auto refused = ShapeScripting::componentError(property, double(*number))) {
            *error = *refused;
            return {};
        }
        return [shape, set, number = *number] { set(*shape, number); };
    }
    using MapSetter = std::optional<ScriptCommandError> (*)(Shape&, const QVariantMap&);
    const std::tuple<const char*, MapSetter, std::span<const char* const>> maps[] = {
        {"location", &ShapeScripting::setScriptLocation, ShapeScripting::locationKeys},
        {"size", &ShapeScripting::setScriptSize, ShapeScripting::sizeKeys},
        {"frame", &ShapeScripting::setScriptFrame, ShapeScripting::frameKeys}};
    for (const auto& [name, set, keys] : maps) {
        if (property != QLatin1String(name))
            continue;
        if (value.typeId() != QMetaType::QVariantMap)
            return wrongType();
        // frameComponents checks the map against the property's allowed keys and fills the error
        // itself on failure.
        if (!ShapeScripting::frameComponents(value.toMap(), keys, error))
            return {};
        // The map is copied into the setter, so it outlives the request value.
        return [shape, set, map = value.toMap()] { set(*shape, map); };
    }
    // Read-only properties give NotModifiable, while an unknown name gives EventNotHandled.
    if (property == QLatin1String("index") || property == QLatin1String("class") || property == QLatin1String("id")) {
        *error = ScriptError::make(ScriptError::NotModifiable, property);
        return {};
    }
    *error = ScriptError::make(ScriptError::EventNotHandled, tr("A shape has no property \"%1\".").arg(property));
    return {};
}

} // namespace

// ---- the commands ----

QVariant ScriptingCommands::get(const QVariant& specifier, const QString& property, ScriptCommandError* error)
{
    const auto target = resolveRecord(controller_, specifier, error);
    if (!target)
        return {};
    // The application has no readable properties, so it, and every unmatched name, falls through
    // to the error below.
    switch (target->kind) {
    case Target::ShapeKind:
        return getShapeProperty(*target->shape, property, error);
    case Target::Page:
        if (property == QLatin1String("index"))
            return qlonglong(CompositionScripting::orderedIndex(*target->page));
        if (property == QLatin1String("class"))
            return pf::stringFromFourCharCode(ScriptingClasses::pageCode);
        break;
    case Target::DocumentKind:
        if (property == QLatin1String("name"))
            return target->document->displayName();
        if (property == QLatin1String("class"))
            return pf::stringFromFourCharCode(ScriptingClasses::documentCode);
        if (property == QLatin1String("selectedPage")) {
            const auto page = DocumentScripting::scriptSelectedRepresentedObject(*target->document);
            // The selected page comes back as a specifier record, or the null value when there is
            // none.
            return page ? recordOf(CompositionScripting::objectSpecifier(*page)) : pf::nullValue();
        }
        break;
    case Target::Application:
        break;
    }
    *error = ScriptError::make(ScriptError::EventNotHandled, tr("There is no property \"%1\" here.").arg(property));
    return {};
}

bool ScriptingCommands::set(const QVariant& specifier, const QString& property, const QVariant& value,
                            ScriptCommandError* error)
{
    const auto target = resolveRecord(controller_, specifier, error);
    if (!target)
        return false;
    Setter setter;
    if (target->kind == Target::ShapeKind) {
        setter = shapeSetter(target->shape, property, value, error);
    } else if (target->kind == Target::DocumentKind && property == QLatin1String("selectedPage")) {
        const auto page = resolveRecord(controller_, value, error);
        if (!page)
            return false;
        if (page->kind != Target::Page || page->document != target->document) {
            *error = ScriptError::make(ScriptError::PageIndexOutOfBounds);
            return false;
        }
        setter = [document = target->document, selected = page->page] {
            DocumentScripting::setScriptSelectedRepresentedObject(*document, selected);
        };
    } else {
        *error = ScriptError::make(target->kind == Target::Application ? ScriptError::EventNotHandled : ScriptError::NotModifiable,
                                   property);
    }
    // Every check has run before this point, so a refused request never opens an undo group.
    if (!setter)
        return false;
    asOneUndoStep(undoManagerOf(*target), [&setter] {
        setter();
        return true;
    });
    return true;
}

QVariantList ScriptingCommands::elements(const QVariant& container, const QString& classCode, ScriptCommandError* error)
{
    const auto target = resolveRecord(controller_, container, error);
    if (!target)
        return {};
    // The code converts to an optional; a string that is not a code fails every comparison below
    // and reaches the error.
    const auto code = pf::fourCharCodeFromString(classCode);
    QVariantList out;
    if (target->kind == Target::Application && code == ScriptingClasses::documentCode) {
        for (Document* document : DocumentScripting::scriptDocuments(controller_))
            out.append(DocumentScripting::objectSpecifier(*document).toRecord());
        return out;
    }
    if (target->kind == Target::DocumentKind && code == ScriptingClasses::pageCode) {
        for (const auto& page : DocumentScripting::orderedRepresentedObjects(*target->document))
            out.append(recordOf(CompositionScripting::objectSpecifier(*page)));
        return out;
    }
    const pf::ClassObject* shapeClass = code ? shapeClassForCode(*code) : nullptr;
    if (target->kind == Target::Page && shapeClass) {
        for (const auto& shape : CompositionScripting::scriptChildrenOfClass(*target->page, *shapeClass))
            out.append(recordOf(ShapeScripting::objectSpecifier(*shape)));
        return out;
    }
    *error = code && (*code == ScriptingClasses::documentCode || *code == ScriptingClasses::pageCode || shapeClass)
                 ? ScriptError::make(ScriptError::NoSuchObject, tr("There are no '%1' elements here.").arg(classCode))
                 : ScriptError::make(ScriptError::CantHandleClass, tr("There is no class '%1'.").arg(classCode));
    return {};
}

QVariantMap ScriptingCommands::make(const QVariant& container, const QString& classCode, const QVariantMap& properties,
                                    ScriptCommandError* error)
{
    const auto target = resolveRecord(controller_, container, error);
    if (!target)
        return {};
    const auto code = pf::fourCharCodeFromString(classCode);
    if (target->kind == Target::DocumentKind && code == ScriptingClasses::pageCode) {
        // A new page is selected unless isSelected says otherwise; any other key, or a value that
        // is not a truth value, fails before anything is made.
        bool selected = true;
        for (auto it = properties.begin(); it != properties.end(); ++it) {
            if (it.key() != QLatin1String("isSelected") || it.value().typeId() != QMetaType::Bool) {
                *error = ScriptError::make(ScriptError::CoercionFailed, tr("A new page takes only \"isSelected\"."));
                return {};
            }
            selected = it.value().toBool();
        }
        const auto page = asOneUndoStep(undoManagerOf(*target), [&] {
            return DocumentScripting::handleCreateScriptCommand(*target->document, selected);
        });
        const auto specifier = page ? CompositionScripting::objectSpecifier(*page) : std::nullopt;
        if (!specifier) {
            *error = ScriptError::make(ScriptError::CantHandleClass, tr("No page could be made."));
            return {};
        }
        return specifier->toRecord();
    }
    // Only the listed kinds can be made, and only on a page.
    const ShapeClass* shapeClass = code ? ScriptingClasses::objectClassForCode(*code) : nullptr;
    if (!shapeClass) {
        *error = ScriptError::make(ScriptError::CantHandleClass, tr("There is no class '%1' to make.").arg(classCode));
        return {};
    }
    if (target->kind != Target::Page) {
        *error = ScriptError::make(ScriptError::CantHandleClass, tr("Shapes are made on a page."));
        return {};
    }
    // The properties are checked against a shape of the kind before anything is made.
    const auto probe = shapeClass->newShape();
    // The probe shape is only a target for the checks; its setters are thrown away, so a bad
    // property fails with nothing made.
    for (auto it = properties.begin(); it != properties.end(); ++it)
        if (!shapeSetter(probe, it.key(), it.value(), error))
            return {};
    pf::UndoManager* undo = undoManagerOf(*target);
    const auto shape = asOneUndoStep(undo, [&] {
        // When creation fails, no properties are set and the null result ends the request.
        auto made = CompositionScripting::handleCreateScriptCommand(*target->page, shapeClass, error);
        if (!made)
            return made;
        // The setters are built again for the real shape; one that is refused now is skipped
        // rather than ending the request.
        for (auto it = properties.begin(); it != properties.end(); ++it)
            if (Setter set = shapeSetter(made, it.key(), it.value(), error))
                set();
        // The step is the new shape, as when it is drawn, not the last property set on it.
        if (undo)
            undo->setActionName(actionNameForShape("Add %@", *made));
        return made;
    });
    if (!shape)
        return {};
    const auto specifier = ShapeScripting::objectSpecifier(*shape);
    // A shape without a specifier is returned as an empty map, which still counts as success.
    return specifier ? specifier->toRecord() : QVariantMap();
}

bool ScriptingCommands::remove(const QVariant& specifier, ScriptCommandError* error)
{
    const auto target = resolveRecord(controller_, specifier, error);
    if (!target)
        return false;
    if (target->kind == Target::Page) {
        // A returned error means the delete was refused; it is copied out and the call reports
        // failure.
        const auto refused = asOneUndoStep(undoManagerOf(*target), [&] {
            return DocumentScripting::handleDeleteScriptCommand(*target->document, target->page.get());
        });
        if (refused)
            *error = *refused;
        return !refused;
    }
    if (target->kind == Target::ShapeKind) {
        asOneUndoStep(undoManagerOf(*target), [&] {
            // A selected shape leaves the selection first, as the canvas's own delete does; any other
            // selection stays.
            const auto& children = target->page->children();
            const bool selected = std::any_of(children.begin(), children.end(), [&](const auto& child) {
                const auto* manipulator = dynamic_cast<const Manipulator*>(child.get());
                return manipulator && manipulator->containsShape(target->shape.get());
            });
            if (CompositionDelegate* delegate = target->page->compositionDelegate(); delegate && selected)
                delegate->compositionWantsSelectNone(*target->page);
            // The shape is removed by writing back the whole list without it; std::erase drops
            // every entry equal to the shared pointer.
            auto shapes = CompositionScripting::scriptShapes(*target->page);
            std::erase(shapes, target->shape);
            CompositionScripting::setScriptShapes(*target->page, shapes);
            return true;
        });
        // Shape deletion always reports success once the target has resolved.
        return true;
    }
    *error = ScriptError::make(ScriptError::EventNotHandled, tr("Only pages and shapes can be deleted."));
    return false;
}

// ---- values, errors, the dictionary ----

std::optional<QVariant> throughDescriptors(const QVariant& value)
{
    // Empty lists and records have no descriptor of their own; they stand as they are.
    if ((value.typeId() == QMetaType::QVariantMap && value.toMap().isEmpty()) ||
        (value.typeId() == QMetaType::QVariantList && value.toList().isEmpty()))
        return value;
    // Round-trips the value through an event descriptor, so only values the descriptor layer can
    // carry pass; a refusal becomes CoercionFailed at the caller.
    const auto descriptor = pf::EventDescriptor::descriptorWithObject(value);
    if (!descriptor)
        return std::nullopt;
    return descriptor->objectValue();
}

QString scriptErrorName(int number)
{
    // Numbers not listed get the name Failed, under the same prefix.
    const char* name = "Failed";
    switch (number) {
    case ScriptError::PageIndexOutOfBounds: name = "PageIndexOutOfBounds"; break;
    case ScriptError::OnlyPage: name = "OnlyPage"; break;
    case ScriptError::CoercionFailed: name = "CoercionFailed"; break;
    case ScriptError::ParameterMissing: name = "ParameterMissing"; break;
    case ScriptError::EventNotHandled: name = "EventNotHandled"; break;
    case ScriptError::BadKeyForm: name = "BadKeyForm"; break;
    case ScriptError::NoSuchObject: name = "NoSuchObject"; break;
    case ScriptError::NotModifiable: name = "NotModifiable"; break;
    case ScriptError::CantHandleClass: name = "CantHandleClass"; break;
    default: break;
    }
    return QStringLiteral("com.thistlewick.Quorvel.Error.") + QLatin1String(name);
}

QString scriptingDictionary()
{
    // Read from the application's resources; if it cannot be opened the result is empty, and
    // introspection then shows nothing of the interface.
    QFile file(QStringLiteral(":/scripting/com.thistlewick.Quorvel.Scripting.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

// ---- the bus ----

namespace {

// D-Bus arguments as plain values: structures and arrays as lists, dictionaries as maps, variants unwrapped.
QVariant fromDBus(const QVariant& value, int depth = 0)
{
    // Nesting deeper than 32 gives an invalid value rather than recursing further.
    if (depth > 32)
        return {};
    if (value.userType() == qMetaTypeId<QDBusVariant>())
        return fromDBus(value.value<QDBusVariant>().variant(), depth + 1);
    if (value.userType() == qMetaTypeId<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.userType() == qMetaTypeId<QDBusSignature>())
        return value.value<QDBusSignature>().signature();
    // Values that are already plain still have their map and list entries converted, since those
    // can hold D-Bus types.
    if (value.userType() != qMetaTypeId<QDBusArgument>()) {
        if (value.typeId() == QMetaType::QVariantMap) {
            QVariantMap map = value.toMap();
            for (auto it = map.begin(); it != map.end(); ++it)
                *it = fromDBus(*it, depth + 1);
            return map;
        }
        if (value.typeId() == QMetaType::QVariantList) {
            QVariantList list = value.toList();
            for (QVariant& item : list)
                item = fromDBus(item, depth + 1);
            return list;
        }
        return value;
    }
    const auto argument = value.value<QDBusArgument>();
    switch (argument.currentType()) {
    case QDBusArgument::MapType: {
        QVariantMap map;
        argument.beginMap();
        while (!argument.atEnd()) {
            argument.beginMapEntry();
            const QVariant key = fromDBus(argument.asVariant(), depth + 1);
            const QVariant item = fromDBus(argument.asVariant(), depth + 1);
            argument.endMapEntry();
            // Keys are turned to strings; a repeated key keeps the later entry.
            map.insert(key.toString(), item);
        }
        argument.endMap();
        return map;
    }
    case QDBusArgument::ArrayType:
    case QDBusArgument::StructureType: {
        // A structure reads as the list of its fields.
        const bool array = argument.currentType() == QDBusArgument::ArrayType;
        QVariantList list;
        array ? argument.beginArray() : argument.beginStructure();
        while (!argument.atEnd())
            list.append(fromDBus(argument.asVariant(), depth + 1));
        array ? argument.endArray() : argument.endStructure();
        return list;
    }
    default:
        // Basic types are read as a variant and converted again.
        return fromDBus(argument.asVariant(), depth + 1);
    }
}

// Plain values as D-Bus arguments: null becomes the empty string (D-Bus has no null), maps a{sv}, lists av
// (their entries go as variants by themselves).
QVariant toDBus(const QVariant& value)
{
    // Invalid values also become the empty string, so every reply argument has a D-Bus type.
    if (pf::isNullValue(value) || !value.isValid())
        return QString();
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            *it = toDBus(*it);
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        QVariantList list = value.toList();
        for (QVariant& item : list)
            item = toDBus(item);
        return list;
    }
    if (value.typeId() == qMetaTypeId<pf::EventDescriptor>())
        return QString::fromLatin1(value.value<pf::EventDescriptor>().flattenedData().toBase64());
    return value;
}

} // namespace

class ScriptingBridge::Object : public QDBusVirtualObject {
public:
    // The commands object and its controller reference live as long as this object does.
    explicit Object(pf::DocumentController& controller) : commands_(controller) {}

    QString introspect(const QString& path) const override
    {
        // Only the scripting path is described; other paths get an empty description.
        if (path != QLatin1String(ObjectPath))
            return {};
        // The description's interface element; the bus adds the standard ones.
        const QString description = scriptingDictionary();
        const qsizetype start = description.indexOf(QLatin1String("<interface"));
        const qsizetype end = description.lastIndexOf(QLatin1String("</interface>"));
        // Takes from the first "<interface" through the end of the last "</interface>", whose
        // length is sizeof minus its NUL, 12. E.g. start 10 and end 50 give mid(10, 52).
        return start < 0 || end < start ? QString() : description.mid(start, end - start + qsizetype(sizeof("</interface>") - 1));
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves messages for other interfaces or paths to other handlers; every
        // later path returns true because a reply has been sent.
        if (message.interface() != QLatin1String(InterfaceName) || message.path() != QLatin1String(ObjectPath))
            return false;
        // The bus does not check a virtual object's arguments: each call's signature is checked here.
        static const QHash<QString, QString> signatures{{QStringLiteral("Get"), QStringLiteral("a{sv}s")},
                                                        {QStringLiteral("Set"), QStringLiteral("a{sv}sv")},
                                                        {QStringLiteral("Elements"), QStringLiteral("a{sv}s")},
                                                        {QStringLiteral("Make"), QStringLiteral("a{sv}sa{sv}")},
                                                        {QStringLiteral("Delete"), QStringLiteral("a{sv}")}};
        const auto expected = signatures.constFind(message.member());
        if (expected == signatures.constEnd()) {
            // An unknown method gets EventNotHandled named by the method.
            reply(message, connection, ScriptError::make(ScriptError::EventNotHandled, message.member()));
            return true;
        }
        // An exact signature match fixes the argument count, so the indexed reads below stay in
        // range (Set's a{sv}sv gives three arguments).
        if (message.signature() != *expected) {
            reply(message, connection,
                  ScriptError::make(ScriptError::CoercionFailed, tr("%1 takes (%2).").arg(message.member(), *expected)));
            return true;
        }
        QVariantList arguments;
        for (const QVariant& argument : message.arguments()) {
            // Every value the script sends is read through the descriptor layer.
            const auto carried = throughDescriptors(fromDBus(argument));
            if (!carried) {
                reply(message, connection, ScriptError::make(ScriptError::CoercionFailed));
                return true;
            }
            arguments.append(*carried);
        }
        // A command that fails fills the error in (its message is never null).
        ScriptCommandError error;
        // Get, Elements and Make are judged by the error, since an empty answer can be valid; Set
        // and Delete by their returned flag.
        const auto succeeded = [&error] { return error.message.isNull(); };
        std::optional<QVariant> answer;
        const QString member = message.member();
        if (member == QLatin1String("Get")) {
            const QVariant value = commands_.get(arguments[0], arguments[1].toString(), &error);
            if (succeeded())
                answer = value;
        } else if (member == QLatin1String("Set")) {
            if (commands_.set(arguments[0], arguments[1].toString(), arguments[2], &error))
                answer = QVariant();
        } else if (member == QLatin1String("Elements")) {
            const QVariantList elements = commands_.elements(arguments[0], arguments[1].toString(), &error);
            if (succeeded())
                answer = elements;
        } else if (member == QLatin1String("Make")) {
            const QVariantMap made = commands_.make(arguments[0], arguments[1].toString(), arguments[2].toMap(), &error);
            if (succeeded())
                answer = made;
        } else {
            // After the signature check the only member left is Delete.
            if (commands_.remove(arguments[0], &error))
                answer = QVariant();
        }
        if (!answer) {
            reply(message, connection, error);
            return true;
        }
        // And every value it gets back.
        const auto carried = throughDescriptors(*answer);
        if (!carried) {
            reply(message, connection, ScriptError::make(ScriptError::CoercionFailed));
            return true;
        }
        QDBusMessage out = message.createReply();
        // Get answers with a variant; Elements and Make answer with the plain value; Set and
        // Delete send an empty reply.
        if (member == QLatin1String("Get"))
            out << QVariant::fromValue(QDBusVariant(toDBus(*carried)));
        else if (member == QLatin1String("Elements") || member == QLatin1String("Make"))
            out << toDBus(member == QLatin1String("Make") && !carried->isValid() ? QVariant(QVariantMap()) : *carried);
        connection.send(out);
        return true;
    }

private:
    static void reply(const QDBusMessage& message, const QDBusConnection& connection, const ScriptCommandError& error)
    {
        // The error number picks the D-Bus error name, and its message becomes the error text.
        connection.send(message.createErrorReply(scriptErrorName(error.number), error.message));
    }

    ScriptingCommands commands_;
};

// The virtual object is made once and reused across every start and stop.
ScriptingBridge::ScriptingBridge(pf::DocumentController& controller) : object_(std::make_unique<Object>(controller)) {}

// Leaving the bus on destruction, so no registration outlives the object it points at.
ScriptingBridge::~ScriptingBridge() { stop(); }

bool ScriptingBridge::start()
{
    // A second start while running does nothing and succeeds.
    if (running_)
        return true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        pf::logMessage(tr("Scripting is off: there is no session bus (%1).").arg(bus.lastError().message()));
        return false;
    }
    // The path is shared with the launch hand-over, which may hold it (and the name) since main began.
    if (!editorBusObject::add(bus, object_.get())) {
        pf::logMessage(tr("Scripting is off: the object %1 could not be registered.").arg(QLatin1String(ObjectPath)));
        return false;
    }
    if (!bus.registerService(QLatin1String(ServiceName))) {
        // The object is removed again when the name cannot be taken, so a failed start leaves
        // nothing registered.
        editorBusObject::remove(bus, object_.get());
        pf::logMessage(tr("Scripting is off: the name %1 is taken.").arg(QLatin1String(ServiceName)));
        return false;
    }
    running_ = true;
    return true;
}

void ScriptingBridge::stop()
{
    if (!running_)
        return;
    // Cleared first, so a repeated stop returns at once; the name is released before the object is
    // removed.
    running_ = false;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(QLatin1String(ServiceName));
    editorBusObject::remove(bus, object_.get());
}
