/*
 * Maps the scripting object model onto the editor: specifier records become chains of
 * ObjectSpecifier, shape classes get four-character codes from a table filled from the class
 * registry, and documents, pages and shapes expose the properties and element lists the commands
 * use. Documents are those with a canvas window, pages are the Compositions those windows show as
 * tabs, and shapes are a page's children without the selection objects. A shape's specifier is
 * built from its page's specifier, which is built from its document's, so the three levels form
 * one chain. Failures come back as ScriptCommandError values built by ScriptError::make, and
 * changes to page lists or shape order register as single undo steps.
 */
#include "app/ScriptingObjectModel.h"

#include "app/Document.h"
#include "geometry/QVColor.h"
#include "model/Composition.h"
#include "model/CompositionDelegate.h"
#include "model/Group.h"
#include "model/Shape.h"
#include "model/ShapeClass.h"
#include "model/StickyDefaults.h"
#include "platform/docs/DocumentController.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/UndoManager.h"
#include "platform/text/AttributedString.h"
#include "shell/CanvasWindowController.h"

#include <QCoreApplication>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

namespace {

// Every message goes through the "Scripting" translation context, except the two fixed messages in
// ScriptError::make.
QString tr(const char* text) { return QCoreApplication::translate("Scripting", text); }

// The outermost record parses at depth 0 and each "from" adds one, so a chain of up to 17 records
// is accepted and a deeper one fails with BadKeyForm.
constexpr int maxSpecifierDepth = 16;

// Writes a code as its string form, which codeFromValue reads back as a string.
QVariant codeValue(pf::FourCharCode code) { return pf::stringFromFourCharCode(code); }

std::optional<pf::FourCharCode> codeFromValue(const QVariant& value)
{
    // A string is read as four-character code text; any other value must convert to an unsigned
    // integer. Bools are refused even though they convert, and a number past the code type's
    // largest value is refused rather than cut down.
    if (value.typeId() == QMetaType::QString)
        return pf::fourCharCodeFromString(value.toString());
    bool ok = false;
    const qulonglong number = value.toULongLong(&ok);
    if (value.typeId() == QMetaType::Bool || !ok || number > std::numeric_limits<pf::FourCharCode>::max())
        return std::nullopt;
    return pf::FourCharCode(number);
}

// Scripting changes the selection only by clearing it, before a geometry edit.
void selectNoneFor(Shape& shape)
{
    // Does nothing when the shape's composition is not a Composition or has no delegate.
    auto* page = dynamic_cast<Composition*>(shape.composition());
    if (page && page->compositionDelegate())
        page->compositionDelegate()->compositionWantsSelectNone(*page);
}

Composition* pageOf(const Shape& shape)
{
    // Only a shape whose parent is the page itself gets its page; any other shape gets nullptr and
    // with it no specifier and ordered index 0.
    auto* page = dynamic_cast<Composition*>(shape.composition());
    return page && shape.parent() == page ? page : nullptr;
}

pf::Point displayOrigin(const Shape& shape)
{
    // The frame origin after the page's ruler-origin adjustment; with no composition the raw frame
    // origin is used.
    const pf::Point origin = shape.frame().origin;
    const auto* page = shape.composition();
    return page ? page->rulerOriginAdjustedPoint(origin) : origin;
}

// A number for a message, every digit the script gave: whole numbers in full, others in the fewest digits
// that read back the same (so 10000001 stays 10000001, not 1e+07).
QString numberAsGiven(double value)
{
    // Whole values below 1e15 fit a qlonglong exactly and print without an exponent; 0.1 takes the
    // shortest-digits path and prints as "0.1".
    if (value == std::trunc(value) && std::fabs(value) < 1.0e15)
        return QString::number(qlonglong(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

std::int64_t rounded(double value)
{
    // NaN and infinities give 0; the clamp to ±9e18 keeps llround inside the int64 range. Halves
    // round away from zero: 2.5 gives 3 and -2.5 gives -3.
    if (!std::isfinite(value))
        return 0;
    return std::int64_t(std::llround(std::clamp(value, -9.0e18, 9.0e18)));
}

} // namespace

// ---- errors ----

ScriptCommandError ScriptError::make(int number, const QString& detail)
{
    QString message;
    switch (number) {
    // These two cases return a fixed, untranslated message and ignore the detail.
    case PageIndexOutOfBounds:
        return {number, QStringLiteral("The specified page index is out of bounds.")};
    case OnlyPage:
        return {number, QStringLiteral("Can't remove only page in a document.")};
    case CoercionFailed:
        message = tr("Can't make the data into the expected type.");
        break;
    case ParameterMissing:
        message = tr("A required parameter is missing.");
        break;
    case EventNotHandled:
        message = tr("The command is not understood.");
        break;
    case BadKeyForm:
        message = tr("Invalid key form.");
        break;
    case NoSuchObject:
        message = tr("Can't get the object.");
        break;
    case NotModifiable:
        message = tr("Can't set a read-only property.");
        break;
    case CantHandleClass:
        message = tr("Can't make objects of that class.");
        break;
    default:
        message = tr("The command failed.");
        break;
    }
    // The detail follows the base message after one space: NoSuchObject with detail "x" reads
    // "Can't get the object. x".
    return {number, detail.isEmpty() ? message : message + u' ' + detail};
}

// ---- specifiers ----

QVariantMap ObjectSpecifier::toRecord() const
{
    // The inverse of fromRecord: codes go out as strings, and "from" is added recursively only
    // when there is a container.
    QVariantMap record{{QStringLiteral("want"), codeValue(want)},
                       {QStringLiteral("form"), codeValue(form)},
                       {QStringLiteral("seld"), seld}};
    if (from)
        record.insert(QStringLiteral("from"), from->toRecord());
    return record;
}

std::optional<ObjectSpecifier> ObjectSpecifier::fromRecord(const QVariant& record, ScriptCommandError* error)
{
    // The lambda takes itself as a parameter so that it can recurse. On each nullopt path the
    // error has been filled in first, so callers must pass a non-null error.
    const auto parse = [error](const auto& self, const QVariant& value, int depth) -> std::optional<ObjectSpecifier> {
        if (value.typeId() != QMetaType::QVariantMap || depth > maxSpecifierDepth) {
            *error = ScriptError::make(ScriptError::BadKeyForm, tr("An object specifier is a record of want, form, seld and from."));
            return std::nullopt;
        }
        const QVariantMap map = value.toMap();
        // A key outside the four is a mistake in the script, not something to pass over.
        for (auto it = map.keyBegin(); it != map.keyEnd(); ++it) {
            if (*it != u"want" && *it != u"form" && *it != u"seld" && *it != u"from") {
                *error = ScriptError::make(ScriptError::BadKeyForm, tr("An object specifier has no key \"%1\".").arg(*it));
                return std::nullopt;
            }
        }
        ObjectSpecifier specifier;
        const auto want = codeFromValue(map.value(QStringLiteral("want")));
        const auto form = codeFromValue(map.value(QStringLiteral("form")));
        // Only index, name and unique-ID forms are accepted; any want code that reads as a code
        // passes here.
        if (!want || !form || (*form != formIndex && *form != formName && *form != formUniqueID)) {
            *error = ScriptError::make(ScriptError::BadKeyForm, tr("The want or form is not understood."));
            return std::nullopt;
        }
        specifier.want = *want;
        specifier.form = *form;
        specifier.seld = map.value(QStringLiteral("seld"));
        // A missing seld reports ParameterMissing rather than BadKeyForm; a present seld is kept
        // with whatever type it has.
        if (!specifier.seld.isValid()) {
            *error = ScriptError::make(ScriptError::ParameterMissing, tr("The specifier has no seld."));
            return std::nullopt;
        }
        // An absent or null "from" leaves the specifier without a container. Otherwise the
        // container is parsed one level deeper, and its failure passes up with the error it
        // already set.
        if (const QVariant from = map.value(QStringLiteral("from")); from.isValid() && !pf::isNullValue(from)) {
            auto container = self(self, from, depth + 1);
            if (!container)
                return std::nullopt;
            // Held as shared const, so copies of a specifier share the rest of the chain.
            specifier.from = std::make_shared<const ObjectSpecifier>(std::move(*container));
        }
        return specifier;
    };
    return parse(parse, record, 0);
}

// ---- the class table ----

const std::vector<ScriptableClass>& ScriptingClasses::allConcreateObjectClasses()
{
    // name is the registry class name to look up, code is four characters plus the terminator, and
    // plural becomes the element key after "script".
    struct Row {
        const char* name;
        const char code[5];
        const char* plural;
    };
    // Row order is the table's order, so it is also the order in which objectClassForCode and
    // rowFor scan for a match.
    static constexpr Row rows[] = {
        {"Group", "sGrp", "Groups"},
        {"Bezier", "sBez", "Beziers"},
        {"Brush", "sBru", "Brushes"},
        {"ResizeText", "sTxt", "ResizeTexts"},
        {"Line", "sLin", "Lines"},
        {"SegmentedLine", "sSeg", "SegmentedLines"},
        {"Path", "sPth", "Paths"},
        {"Pointer", "sPtr", "Pointers"},
        {"Image", "sImg", "Images"},
        {"Rectangle", "sRct", "Rectangles"},
        {"RoundRectangle", "sRRt", "RoundRectangles"},
        {"Ellipse", "sElp", "Ellipses"},
        {"Triangle", "sTri", "Triangles"},
        {"RightTriangle", "sRTr", "RightTriangles"},
        {"Diamond", "sDia", "Diamonds"},
        {"PolygonShape", "sPly", "Polygons"},
        {"Star", "sStr", "Stars"},
        {"Arrow", "sArr", "Arrows"},
        {"DoubleArrow", "sDAr", "DoubleArrows"},
        {"Cloud", "sCld", "Clouds"},
        {"TitleBox", "sTBx", "TitleBoxes"},
        {"Redact", "sRdt", "Redacts"},
        {"Loupe", "sLup", "Loupes"},
        {"Bracket", "sBkt", "Brackets"},
        {"Man", "sMan", "Mans"},
        {"Arc", "sArc", "Arcs"},
        {"Blob", "sBlb", "Blobs"},
        {"Callout", "sCOt", "Callouts"},
        {"Cylinder", "sCyl", "Cylinders"},
        {"Pie", "sPie", "Pies"},
        {"Fan", "sFan", "Fans"},
        {"Box", "sBox", "Boxes"},
        {"Note", "sNot", "Notes"},
        {"Folder", "sFdr", "Folders"},
        {"Swoosh", "sSwo", "Swooshes"},
        {"Tearaway", "sTrw", "Tearaways"},
        {"DoubleTearaway", "sDTw", "DoubleTearaways"},
        {"Home", "sHom", "Homes"},
        {"Parallelogram", "sPrg", "Parallelograms"},
        {"Input", "sIpt", "Inputs"},
        {"DoubleInput", "sDIt", "DoubleInputs"},
    };
    // Made once all the kinds are registered; a lookup before that (nothing in the program does one)
    // answers what is there and tries again next time, so the table is never kept short.
    static std::mutex lock;
    // The table and its completeness flag are function statics, shared by every caller and guarded
    // by the mutex below.
    static std::vector<ScriptableClass> classes;
    static bool complete = false;
    std::lock_guard guard(lock);
    if (complete)
        return classes;
    // Until complete, each call rebuilds the table from scratch, keeping only the rows whose class
    // the registry knows at that moment.
    classes.clear();
    const pf::ClassRegistry& registry = pf::ClassRegistry::shared();
    for (const Row& row : rows)
        if (const auto* shapeClass = registry.lookup<ShapeClass>(QLatin1String(row.name)))
            classes.push_back({shapeClass, pf::fourCharCode(row.code), QLatin1String(row.plural)});
    // Complete only when every row found its class; after that the built table is returned
    // unchanged.
    complete = classes.size() == std::size(rows);
    return classes;
}

namespace {

// The class's own row, or its nearest listed ancestor's; none for Shape and kinds outside the table.
const ScriptableClass* rowFor(const pf::ClassObject& shapeClass)
{
    // Walks from the class up through its superclasses, scanning the whole table at each level, so
    // the nearest listed ancestor wins. The result points into the static table.
    const auto& classes = ScriptingClasses::allConcreateObjectClasses();
    for (const pf::ClassObject* cls = &shapeClass; cls; cls = cls->superclass())
        for (const ScriptableClass& row : classes)
            if (row.shapeClass == cls)
                return &row;
    return nullptr;
}

} // namespace

// A linear scan by code; an unknown code gives nullptr.
const ShapeClass* ScriptingClasses::objectClassForCode(pf::FourCharCode code)
{
    for (const ScriptableClass& row : allConcreateObjectClasses())
        if (row.code == code)
            return row.shapeClass;
    return nullptr;
}

// An exact match only: a null class, or a subclass that has no row of its own, cannot be created,
// unlike the ancestor walk in rowFor.
bool ScriptingClasses::canHandleCreateCommandForClass(const pf::ClassObject* shapeClass)
{
    const auto& classes = allConcreateObjectClasses();
    return shapeClass && std::any_of(classes.begin(), classes.end(),
                                     [shapeClass](const ScriptableClass& row) { return row.shapeClass == shapeClass; });
}

// Deletion is allowed for any code that names a row in the table.
bool ScriptingClasses::canHandleDeleteCommandForCode(pf::FourCharCode code) { return objectClassForCode(code) != nullptr; }

pf::FourCharCode ScriptingClasses::classCode(const pf::ClassObject& shapeClass)
{
    const ScriptableClass* row = rowFor(shapeClass);
    // Kinds with no listed ancestor report the generic shape code.
    return row ? row->code : shapeCode;
}

QString ScriptingClasses::scriptPluralClassName(const pf::ClassObject& shapeClass)
{
    const ScriptableClass* row = rowFor(shapeClass);
    // The "Shapes" fallback makes elementKey give "scriptShapes", which elementsForKey answers
    // with all scripted shapes.
    return row ? row->plural : QStringLiteral("Shapes");
}

QString ScriptingClasses::elementKey(const pf::ClassObject& shapeClass)
{
    // An Ellipse gives "scriptEllipses"; elementsForKey matches on the same text.
    return QStringLiteral("script") + scriptPluralClassName(shapeClass);
}

// ---- documents ----

CanvasWindowController* DocumentScripting::windowController(Document& document)
{
    // nullptr when the document has no window controller or one of another kind; scriptDocuments
    // leaves such documents out.
    return dynamic_cast<CanvasWindowController*>(document.canvasWindowController().get());
}

std::vector<std::shared_ptr<Composition>> DocumentScripting::orderedRepresentedObjects(Document& document)
{
    // Pages follow tab order. Tabs whose represented object is not a Composition are skipped, so a
    // position in this list can differ from the tab index.
    std::vector<std::shared_ptr<Composition>> pages;
    if (CanvasWindowController* window = windowController(document))
        for (const auto& model : window->tabModels())
            if (auto page = std::dynamic_pointer_cast<Composition>(model->representedObject()))
                pages.push_back(std::move(page));
    return pages;
}

void DocumentScripting::setOrderedRepresentedObjects(Document& document,
                                                     const std::vector<std::shared_ptr<Composition>>& pages)
{
    CanvasWindowController* window = windowController(document);
    if (!window)
        return;
    // The current pages are captured before any tab is removed, for the undo step registered
    // below.
    const auto old = orderedRepresentedObjects(document);
    pf::UndoManager* undo = window->undoManager();
    // Registration is off while the tabs are torn down and rebuilt, so the removals and additions
    // register no steps of their own; one step restoring the old list is registered afterwards.
    if (undo)
        undo->disableUndoRegistration();
    while (window->numberOfTabs() > 0)
        window->removeTabModelAtIndex(window->numberOfTabs() - 1);
    for (const auto& page : pages) {
        QString error;
        // A page that cannot be added is logged and skipped, and the rest are still added.
        if (!window->addTabWithRepresentedObject(page, window->defaultType(), &error))
            qWarning("scripting: a page could not be added: %s", qPrintable(error));
    }
    // With no undo manager no step is registered, and registration was never disabled.
    if (!undo)
        return;
    undo->enableUndoRegistration();
    // The step holds only a weak pointer, so it does not keep a closed document alive. Undoing
    // calls this function again, which registers the opposite step.
    undo->registerUndo([weak = std::weak_ptr<pf::Document>(document.shared_from_this()), old] {
        if (auto alive = std::dynamic_pointer_cast<Document>(weak.lock()))
            setOrderedRepresentedObjects(*alive, old);
    });
    // From 2 pages to 3, added is 1: "Add" with the singular tab name. From 2 to 5, added is 3:
    // the plural. Any removal makes added negative, so the singular name is used.
    const auto added = std::ptrdiff_t(pages.size()) - std::ptrdiff_t(old.size());
    const QString verb = pages.size() > old.size() ? pf::localized("Add") : pf::localized("Remove");
    undo->setActionName(QStringLiteral("%1 %2").arg(verb, added < 2 ? window->localizedDisplayNameForTab()
                                                                     : window->localizedDisplayNameForTabPlural()));
}

std::shared_ptr<Composition> DocumentScripting::scriptSelectedRepresentedObject(Document& document)
{
    CanvasWindowController* window = windowController(document);
    // No window or no selected tab gives nullptr.
    const auto& model = window ? window->selectedTabModel() : nullptr;
    return model ? std::dynamic_pointer_cast<Composition>(model->representedObject()) : nullptr;
}

void DocumentScripting::setScriptSelectedRepresentedObject(Document& document, const std::shared_ptr<Composition>& page)
{
    CanvasWindowController* window = windowController(document);
    if (!window || !page)
        return;
    // A page that is not among the window's tabs leaves the selection unchanged.
    const std::size_t index = window->indexOfTabModelWithRepresentedObject(page.get());
    if (index != pf::NotFound)
        window->setSelectedTabIndex(index);
}

std::shared_ptr<Composition> DocumentScripting::handleCreateScriptCommand(Document& document, bool isSelected)
{
    CanvasWindowController* window = windowController(document);
    if (!window)
        return nullptr;
    // A selected new tab is found again as the selected page.
    if (isSelected) {
        window->newTab();
        return scriptSelectedRepresentedObject(document);
    }
    // A background tab does not change the selection, so the page of the last tab is returned.
    window->newBackgroundTab();
    const auto& models = window->tabModels();
    return models.empty() ? nullptr : std::dynamic_pointer_cast<Composition>(models.back()->representedObject());
}

std::optional<ScriptCommandError> DocumentScripting::handleDeleteScriptCommand(Document& document, const Composition* page)
{
    CanvasWindowController* window = windowController(document);
    // No window or a null page gives NotFound, which the next test catches before the window is
    // used.
    const std::size_t index = window && page ? window->indexOfTabModelWithRepresentedObject(page) : pf::NotFound;
    // A page that is not found reports out of bounds, even in a one-page document.
    if (index == pf::NotFound || index >= window->numberOfTabs())
        return ScriptError::make(ScriptError::PageIndexOutOfBounds);
    // The last remaining tab is never removed.
    if (window->numberOfTabs() <= 1)
        return ScriptError::make(ScriptError::OnlyPage);
    window->removeTabModelAtIndex(index);
    return std::nullopt;
}

std::vector<Document*> DocumentScripting::scriptDocuments(const pf::DocumentController& controller)
{
    std::vector<Document*> documents;
    // Controller order is kept; only app Documents that have a canvas window are scriptable.
    for (const auto& candidate : controller.documents())
        if (auto* document = dynamic_cast<Document*>(candidate.get()); document && windowController(*document))
            documents.push_back(document);
    return documents;
}

ObjectSpecifier DocumentScripting::objectSpecifier(Document& document)
{
    ObjectSpecifier specifier;
    specifier.want = ScriptingClasses::documentCode;
    const QString name = document.displayName();
    const auto documents = document.controller() ? scriptDocuments(*document.controller()) : std::vector<Document*>();
    const bool nameIsShared = std::any_of(documents.begin(), documents.end(), [&](const Document* other) {
        return other != &document && other->displayName() == name;
    });
    // Two open documents both named "Untitled" are each named by unique ID; a name held by only
    // one document is used as is.
    if (nameIsShared) {
        specifier.form = ObjectSpecifier::formUniqueID;
        specifier.seld = document.uniqueID();
    } else {
        specifier.form = ObjectSpecifier::formName;
        specifier.seld = name;
    }
    return specifier;
}

// ---- pages ----

Document* CompositionScripting::owningDocument(const Composition& page)
{
    // Searches the shared controller's documents, not a controller passed in, and answers the
    // first document whose window has a tab for the page; with no shared controller, nullptr.
    pf::DocumentController* controller = pf::DocumentController::shared();
    if (!controller)
        return nullptr;
    for (const auto& candidate : controller->documents()) {
        auto* document = dynamic_cast<Document*>(candidate.get());
        CanvasWindowController* window = document ? DocumentScripting::windowController(*document) : nullptr;
        if (window && window->indexOfTabModelWithRepresentedObject(&page) != pf::NotFound)
            return document;
    }
    return nullptr;
}

std::optional<ObjectSpecifier> CompositionScripting::objectSpecifier(Composition& page)
{
    Document* document = owningDocument(page);
    const std::int64_t index = orderedIndex(page);
    // Index 0 means the delegate could not place the page. Pages are named by their 1-based index,
    // so a page's specifier changes when tabs are reordered.
    if (!document || index == 0)
        return std::nullopt;
    ObjectSpecifier specifier;
    specifier.want = ScriptingClasses::pageCode;
    specifier.form = ObjectSpecifier::formIndex;
    specifier.seld = qlonglong(index);
    specifier.from = std::make_shared<const ObjectSpecifier>(DocumentScripting::objectSpecifier(*document));
    return specifier;
}

std::int64_t CompositionScripting::orderedIndex(Composition& page)
{
    // The delegate's 0-based index is shifted to 1-based: delegate index 2 gives 3. No delegate or
    // NotFound gives 0.
    CompositionDelegate* delegate = page.compositionDelegate();
    const std::size_t index = delegate ? delegate->indexOfComposition(page) : pf::NotFound;
    return index == pf::NotFound ? 0 : std::int64_t(index) + 1;
}

std::vector<std::shared_ptr<Shape>> CompositionScripting::scriptShapes(const Composition& page)
{
    // Keeps child order, so ordered indexes and scripted positions count within this list.
    std::vector<std::shared_ptr<Shape>> shapes;
    for (const auto& child : page.children())
        if (!child->isManipulator() && !child->isLasso())
            shapes.push_back(child);
    return shapes;
}

void CompositionScripting::setScriptShapes(Composition& page, const std::vector<std::shared_ptr<Shape>>& shapes)
{
    pf::UndoManager* undo = page.undoManager();
    // All removals and moves below form one undo group.
    const pf::UndoGroupToken group = undo ? undo->beginUndoGrouping() : pf::UndoGroupToken();
    // Shapes that are not wanted any more leave through the ordinary removal.
    for (const auto& shape : scriptShapes(page))
        if (std::find(shapes.begin(), shapes.end(), shape) == shapes.end())
            page.removeShape(shape);
    // Then each wanted shape takes its place among the scripted ones, the selection objects left where
    // they are.
    for (std::size_t wanted = 0; wanted < shapes.size(); ++wanted) {
        const auto& shape = shapes[wanted];
        // Null entries are skipped, and a repeated shape is placed only at its first position.
        if (!shape || std::find(shapes.begin(), shapes.begin() + std::ptrdiff_t(wanted), shape) != shapes.begin() + std::ptrdiff_t(wanted))
            continue;
        const auto& children = page.children();
        // The child index of the scripted position `wanted` (past the last scripted child when at the end).
        std::size_t target = children.size();
        // With children [A, M, B, C], where M is a manipulator, and wanted 1: A is scripted
        // position 0, M is skipped, and B is position 1, so target is 2.
        std::size_t seen = 0;
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i]->isManipulator() || children[i]->isLasso())
                continue;
            if (seen++ == wanted) {
                target = i;
                break;
            }
        }
        const auto current = std::find(children.begin(), children.end(), shape);
        if (current == children.end()) {
            // A shape not yet on the page is inserted at the target; one already there moves only
            // when it is somewhere else.
            page.insertShapeAtIndex(shape, target);
        } else {
            const auto from = std::size_t(current - children.begin());
            if (from != target)
                page.moveShapeAtIndexToIndex(from, target);
        }
    }
    if (undo)
        undo->endUndoGrouping(group);
    // After the grouping closes, the whole page frame is reported as edited.
    page.notifyDelegateEditedInRect(page.frame());
}

std::vector<std::shared_ptr<Shape>> CompositionScripting::scriptChildrenOfClass(const Composition& page,
                                                                                const pf::ClassObject& shapeClass)
{
    auto shapes = scriptShapes(page);
    // The Shape class answers every scripted shape. Any other class keeps only exact matches, so
    // subclasses are left out, unlike the ancestor walk in rowFor.
    if (&shapeClass == &Shape::staticClass())
        return shapes;
    std::erase_if(shapes, [&shapeClass](const auto& shape) { return &shape->classObject() != &shapeClass; });
    return shapes;
}

std::optional<std::vector<std::shared_ptr<Shape>>> CompositionScripting::elementsForKey(const Composition& page,
                                                                                       const QString& key)
{
    // "scriptShapes" or "script" plus a listed plural; an unknown key gives nullopt, which differs
    // from an empty list.
    if (key == QLatin1String("scriptShapes"))
        return scriptShapes(page);
    for (const ScriptableClass& row : ScriptingClasses::allConcreateObjectClasses())
        if (key == QStringLiteral("script") + row.plural)
            return scriptChildrenOfClass(page, *row.shapeClass);
    return std::nullopt;
}

std::shared_ptr<Shape> CompositionScripting::handleCreateScriptCommand(Composition& page, const pf::ClassObject* shapeClass,
                                                                       ScriptCommandError* error)
{
    // The same exact-class test as for a creatable row; a null class fails here too. The error
    // must be non-null.
    if (!ScriptingClasses::canHandleCreateCommandForClass(shapeClass)) {
        *error = ScriptError::make(ScriptError::CantHandleClass);
        return nullptr;
    }
    // A group comes from grouping shapes: made empty, it would draw nothing and nothing could select it.
    if (shapeClass->isSubclassOf(Group::staticClass())) {
        *error = ScriptError::make(ScriptError::CantHandleClass, tr("A group is made by grouping shapes."));
        return nullptr;
    }
    // The new shape is built from its class's plist and added by the page; a null result reports
    // CantHandleClass with the class name.
    auto shape = page.addShapeFromPlist(static_cast<const ShapeClass*>(shapeClass)->plist());
    if (!shape)
        *error = ScriptError::make(ScriptError::CantHandleClass, tr("No %1 could be made.").arg(shapeClass->className()));
    return shape;
}

std::optional<ScriptCommandError> CompositionScripting::handleDeleteScriptCommand(Composition& page)
{
    // A page that no document owns reports out of bounds, the same as a page that is not found.
    Document* document = owningDocument(page);
    if (!document)
        return ScriptError::make(ScriptError::PageIndexOutOfBounds);
    return DocumentScripting::handleDeleteScriptCommand(*document, &page);
}

// ---- shapes ----

pf::FourCharCode ShapeScripting::classCode(const Shape& shape) { return ScriptingClasses::classCode(shape.classObject()); }

QString ShapeScripting::scriptPluralClassName(const Shape& shape)
{
    return ScriptingClasses::scriptPluralClassName(shape.classObject());
}

std::optional<ObjectSpecifier> ShapeScripting::objectSpecifier(Shape& shape)
{
    // A shape that is not a direct child of an indexed page in a scripted document gets no
    // specifier.
    Composition* page = pageOf(shape);
    auto container = page ? CompositionScripting::objectSpecifier(*page) : std::nullopt;
    if (!container)
        return std::nullopt;
    ObjectSpecifier specifier;
    specifier.want = classCode(shape);
    specifier.from = std::make_shared<const ObjectSpecifier>(std::move(*container));
    const QString& name = shape.title();
    const auto shapes = CompositionScripting::scriptShapes(*page);
    // The count includes the shape itself, so 1 means the title is unique. Two shapes titled "Box"
    // are both named by unique ID, and so is any untitled shape.
    const auto sameName = std::count_if(shapes.begin(), shapes.end(), [&name](const auto& s) { return s->title() == name; });
    if (!name.isEmpty() && sameName == 1) {
        specifier.form = ObjectSpecifier::formName;
        specifier.seld = name;
    } else {
        specifier.form = ObjectSpecifier::formUniqueID;
        specifier.seld = shape.identifier();
    }
    return specifier;
}

// The shape's 1-based position among the page's scripted shapes; 0 when the shape is not top-level
// or not found.
std::int64_t ShapeScripting::orderedIndex(const Shape& shape)
{
    const Composition* page = pageOf(shape);
    if (!page)
        return 0;
    const auto shapes = CompositionScripting::scriptShapes(*page);
    const auto found = std::find_if(shapes.begin(), shapes.end(), [&shape](const auto& s) { return s.get() == &shape; });
    return found == shapes.end() ? 0 : std::int64_t(found - shapes.begin()) + 1;
}

QString ShapeScripting::scriptName(const Shape& shape) { return shape.title(); }

void ShapeScripting::setScriptName(Shape& shape, const QString& name) { shape.setGivenTitle(name); }

QString ShapeScripting::scriptText(const Shape& shape)
{
    const pf::AttributedString* text = shape.attributedText();
    return text ? text->string() : QString();
}

void ShapeScripting::setScriptText(Shape& shape, const QString& text)
{
    // The new text takes the attributes of the current text's first character, so a replacement
    // keeps its look. When there is no text or it is empty, the shape's text attributes are used.
    const pf::AttributedString* current = shape.attributedText();
    const pf::TextAttributes attributes =
        current && !current->string().isEmpty() ? current->attributesAtIndex(0) : shape.textAttributes();
    // The whole new string carries one set of attributes.
    const pf::AttributedString replacement(text, attributes);
    shape.setAttributedText(&replacement);
    shape.setNeedsDisplay();
}

QString ShapeScripting::scriptColorForKey(const Shape& shape, const QString& key)
{
    // A missing colour is read as a default OptionalColor; when no hex string comes back, the
    // answer is an empty string rather than a "#" form.
    const pf::Variant value = shape.valueForKey(key);
    const auto hex = QVHexaStringFromColor(value.get<pf::OptionalColor>().value_or(pf::OptionalColor()));
    return hex ? u'#' + *hex : QStringLiteral("");
}

std::optional<pf::Color> ShapeScripting::colorFromScriptString(const QString& color)
{
    if (!color.startsWith(u'#'))
        return std::nullopt;
    // "#FF8000" has 6 digits and goes through QVHexColor; "#FF800080" has 8 and goes through
    // QVHexaColor.
    const QStringView digits = QStringView(color).mid(1);
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    // Every character a hex digit: no sign, space or prefix that a number reading would let through.
    const auto isHex = [](QChar c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); };
    if (!std::all_of(digits.begin(), digits.end(), isHex))
        return std::nullopt;
    bool ok = false;
    // Eight hex digits at most, so the value fits in 32 bits.
    const std::uint32_t value = digits.toUInt(&ok, 16);
    if (!ok)
        return std::nullopt;
    return digits.size() == 8 ? QVHexaColor(value) : QVHexColor(value);
}

std::optional<ScriptCommandError> ShapeScripting::setScriptColorForKey(Shape& shape, const QString& color, const QString& key)
{
    const auto parsed = colorFromScriptString(color);
    if (!parsed)
        return ScriptError::make(ScriptError::CoercionFailed,
                                 tr("\"%1\" is not a colour of the form #RRGGBB or #RRGGBBAA.").arg(color));
    StickyDefaults::doWithoutStickySetting([&] { shape.setValueForKey(pf::Variant(*parsed), key); });
    return std::nullopt;
}

QString ShapeScripting::scriptFillColor(const Shape& shape) { return scriptColorForKey(shape, QStringLiteral("fillColor")); }

QString ShapeScripting::scriptStrokeColor(const Shape& shape) { return scriptColorForKey(shape, QStringLiteral("strokeColor")); }

// The integer getters round: an x of 10.6 reads as 11. The location, size and frame records below
// keep the unrounded doubles.
std::int64_t ShapeScripting::scriptX(const Shape& shape) { return rounded(displayOrigin(shape).x); }
std::int64_t ShapeScripting::scriptY(const Shape& shape) { return rounded(displayOrigin(shape).y); }
std::int64_t ShapeScripting::scriptWidth(const Shape& shape) { return rounded(shape.frame().width()); }
std::int64_t ShapeScripting::scriptHeight(const Shape& shape) { return rounded(shape.frame().height()); }

void ShapeScripting::setScriptX(Shape& shape, std::int64_t x)
{
    selectNoneFor(shape);
    shape.setDisplayFrameX(double(x));
}

void ShapeScripting::setScriptY(Shape& shape, std::int64_t y)
{
    selectNoneFor(shape);
    shape.setDisplayFrameY(double(y));
}

void ShapeScripting::setScriptWidth(Shape& shape, std::int64_t width)
{
    selectNoneFor(shape);
    shape.setDisplayFrameWidth(double(width));
}

void ShapeScripting::setScriptHeight(Shape& shape, std::int64_t height)
{
    selectNoneFor(shape);
    shape.setDisplayFrameHeight(double(height));
}

QVariantMap ShapeScripting::scriptLocation(const Shape& shape)
{
    const pf::Point origin = displayOrigin(shape);
    // The record holds the adjusted origin as doubles, the same point scriptX and scriptY round.
    return {{QStringLiteral("x"), origin.x}, {QStringLiteral("y"), origin.y}};
}

QVariantMap ShapeScripting::scriptSize(const Shape& shape)
{
    return {{QStringLiteral("width"), shape.frame().width()}, {QStringLiteral("height"), shape.frame().height()}};
}

QVariantMap ShapeScripting::scriptFrame(const Shape& shape)
{
    // The frame is one record of four keys: x and y from the location, width and height from the
    // size.
    QVariantMap frame = scriptLocation(shape);
    frame.insert(scriptSize(shape));
    return frame;
}

std::optional<ScriptCommandError> ShapeScripting::componentError(const QString& key, double value)
{
    const double limit = Shape::displayFrameLimit;
    const bool size = key == QLatin1String("width") || key == QLatin1String("height");
    // Non-finite values are refused first; then width and height must be in 0..limit and x and y
    // in -limit..limit, with the limit printed without decimals.
    if (!std::isfinite(value))
        return ScriptError::make(ScriptError::CoercionFailed, tr("The %1 is not a number.").arg(key));
    if (size && (value < 0 || value > limit))
        return ScriptError::make(ScriptError::CoercionFailed,
                                 tr("The %1 %2 is not between 0 and %3.").arg(key, numberAsGiven(value)).arg(limit, 0, 'f', 0));
    if (!size && std::fabs(value) > limit)
        return ScriptError::make(ScriptError::CoercionFailed,
                                 tr("The %1 %2 is not between -%3 and %3.").arg(key, numberAsGiven(value)).arg(limit, 0, 'f', 0));
    return std::nullopt;
}

std::optional<std::vector<std::pair<QString, double>>> ShapeScripting::frameComponents(
    const QVariantMap& map, std::span<const char* const> keys, ScriptCommandError* error)
{
    // Every key in the record must be one of the allowed keys; the first unknown key ends the
    // parse.
    for (const QString& key : map.keys()) {
        if (std::none_of(keys.begin(), keys.end(), [&key](const char* k) { return key == QLatin1String(k); })) {
            *error = ScriptError::make(ScriptError::CoercionFailed, tr("Unknown field \"%1\".").arg(key));
            return std::nullopt;
        }
    }
    std::vector<std::pair<QString, double>> values;
    // Values are collected in the order of the key list, not the record's order, and absent keys
    // are skipped.
    for (const char* key : keys) {
        const auto found = map.constFind(QLatin1String(key));
        if (found == map.constEnd())
            continue;
        const int type = found->typeId();
        bool ok = false;
        const double value = found->toDouble(&ok);
        // Strings and bools are refused even when they would convert, so "12" or true is never
        // taken as a number.
        if (type == QMetaType::QString || type == QMetaType::Bool || !ok) {
            *error = ScriptError::make(ScriptError::CoercionFailed, tr("The %1 is not a number.").arg(QLatin1String(key)));
            return std::nullopt;
        }
        if (auto refused = componentError(QLatin1String(key), value)) {
            *error = *refused;
            return std::nullopt;
        }
        values.emplace_back(QLatin1String(key), value);
    }
    // A record with none of the keys, such as an empty one, is refused instead of changing
    // nothing.
    if (values.empty()) {
        *error = ScriptError::make(ScriptError::CoercionFailed, tr("The record names none of its fields."));
        return std::nullopt;
    }
    return values;
}

namespace {

std::optional<ScriptCommandError> setComponents(Shape& shape, const QVariantMap& map, std::span<const char* const> keys)
{
    ScriptCommandError error;
    // Every value is checked before anything changes, so a bad record leaves the shape and the
    // selection untouched.
    const auto values = ShapeScripting::frameComponents(map, keys, &error);
    if (!values)
        return error;
    selectNoneFor(shape);
    // Applied in the key list's order; each component goes to its own display-frame setter.
    for (const auto& [key, value] : *values) {
        if (key == QLatin1String("x"))
            shape.setDisplayFrameX(value);
        else if (key == QLatin1String("y"))
            shape.setDisplayFrameY(value);
        else if (key == QLatin1String("width"))
            shape.setDisplayFrameWidth(value);
        else
            shape.setDisplayFrameHeight(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<ScriptCommandError> ShapeScripting::setScriptLocation(Shape& shape, const QVariantMap& location)
{
    // Each record setter differs only in the list of keys it accepts.
    return setComponents(shape, location, locationKeys);
}

std::optional<ScriptCommandError> ShapeScripting::setScriptSize(Shape& shape, const QVariantMap& size)
{
    return setComponents(shape, size, sizeKeys);
}

std::optional<ScriptCommandError> ShapeScripting::setScriptFrame(Shape& shape, const QVariantMap& frame)
{
    return setComponents(shape, frame, frameKeys);
}
