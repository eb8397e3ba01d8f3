// What scripts see of the editor: the class table, pages and shapes of a real document window, colours and
// coordinates as scripts read and write them, the page list's undo, the refusals, and the generic commands
// the D-Bus bridge calls (specifier records in, specifier records out).
#include "app/AppDelegate.h"
#include "app/AppWindowController.h"
#include "app/Document.h"
#include "app/DocumentFixture.h"
#include "app/ScriptingBridge.h"
#include "app/ScriptingObjectModel.h"
#include "canvas/Canvas.h"
#include "canvas/CanvasViewController.h"
#include "platform/kit/ScrollView.h"
#include "model/Composition.h"
#include "model/Shape.h"
#include "model/ShapeClass.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/docs/Document.h"
#include "platform/kit/Services.h"
#include "shapes/Text.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <chrono>
#include <filesystem>
#include <set>
#include <tuple>

#include <gtest/gtest.h>

namespace {

using pf::fourCharCode;

// Each test opens the fixture document's window. Event grouping is turned off, so an undo here
// reverses the group the scripting code made itself; the last test turns it back on.
class ScriptingTest : public DocumentWindowFixture {
protected:
    void SetUp() override
    {
        DocumentWindowFixture::SetUp();
        std::tie(document, window) = openFixtureWindow();
        ASSERT_NE(window, nullptr);
        undo = window->windowUndoManager();
        undo->setGroupsByEvent(false);
    }

    // Index counts from 0 in the document's page order; at() throws when the page is not there.
    std::shared_ptr<Composition> page(std::size_t index) { return DocumentScripting::orderedRepresentedObjects(*document).at(index); }

    // Makes a shape on the page through its script create command, from a four-character code
    // string; the code must be readable, since the optional is dereferenced. A failure is reported
    // with the command's own message.
    std::shared_ptr<Shape> makeShape(const char* code, Composition& on)
    {
        ScriptCommandError error;
        auto shape = CompositionScripting::handleCreateScriptCommand(on, ScriptingClasses::objectClassForCode(*pf::fourCharCodeFromString(code)), &error);
        EXPECT_TRUE(shape) << error.message.toStdString();
        return shape;
    }

    // A specifier record for a page of this document, found by its display name; the index counts
    // as scripts do, from 1, so pageRecord(1) names page(0).
    QVariantMap pageRecord(int index)
    {
        return QVariantMap{{"want", "cTab"}, {"form", "indx"}, {"seld", index},
                           {"from", QVariantMap{{"want", "docu"}, {"form", "name"}, {"seld", document->displayName()}}}};
    }

    Document* document = nullptr;
    AppWindowController* window = nullptr;
    pf::UndoManager* undo = nullptr;
};

TEST_F(ScriptingTest, TheClassTableGivesEveryKindOneCodeAndPlural)
{
    const auto& classes = ScriptingClasses::allConcreateObjectClasses();
    // The table has 41 rows, and the set below checks their codes are all different.
    ASSERT_EQ(classes.size(), 41u);
    QSet<pf::FourCharCode> codes;
    for (const ScriptableClass& row : classes) {
        codes.insert(row.code);
        // Each row must round-trip: code to class, class to code, class to the element key
        // "script" plus its plural, and the class must be creatable.
        EXPECT_EQ(ScriptingClasses::objectClassForCode(row.code), row.shapeClass) << row.plural.toStdString();
        EXPECT_EQ(ScriptingClasses::classCode(*row.shapeClass), row.code);
        EXPECT_EQ(ScriptingClasses::elementKey(*row.shapeClass), "script" + row.plural);
        EXPECT_TRUE(ScriptingClasses::canHandleCreateCommandForClass(row.shapeClass));
    }
    EXPECT_EQ(codes.size(), 41);
    EXPECT_EQ(classes.front().code, fourCharCode("sGrp"));
    EXPECT_EQ(classes.back().code, fourCharCode("sDIt"));
    EXPECT_EQ(ScriptingClasses::scriptPluralClassName(*ScriptingClasses::objectClassForCode(fourCharCode("sPly"))), "Polygons");
    EXPECT_EQ(ScriptingClasses::scriptPluralClassName(*ScriptingClasses::objectClassForCode(fourCharCode("sSwo"))), "Swooshes");
    EXPECT_EQ(ScriptingClasses::pageCode, 0x63546162u);

    // Shape itself and kinds outside the table answer the nearest listed ancestor's code, and are not made.
    EXPECT_EQ(ScriptingClasses::classCode(Shape::staticClass()), fourCharCode("sObj"));
    EXPECT_EQ(ScriptingClasses::classCode(Text::staticClass()), fourCharCode("sObj"));
    EXPECT_EQ(ScriptingClasses::scriptPluralClassName(Text::staticClass()), "Shapes");
    // sObj is only answered for kinds outside the table; it names no class that can be made.
    EXPECT_EQ(ScriptingClasses::objectClassForCode(fourCharCode("sObj")), nullptr);
    EXPECT_EQ(ScriptingClasses::objectClassForCode(fourCharCode("zzzz")), nullptr);
    EXPECT_FALSE(ScriptingClasses::canHandleCreateCommandForClass(&Text::staticClass()));
    // Deletion by code is allowed for a listed kind, not for sObj.
    EXPECT_FALSE(ScriptingClasses::canHandleDeleteCommandForCode(fourCharCode("sObj")));
    EXPECT_TRUE(ScriptingClasses::canHandleDeleteCommandForCode(fourCharCode("sRRt")));
}

TEST_F(ScriptingTest, PagesListTheirShapesByExactKindWithIndexesFromOne)
{
    // The fixture's first page already holds one rectangle; a round rectangle is added beside it.
    auto home = page(0);
    auto round = makeShape("sRRt", *home);
    const auto rectangles = CompositionScripting::elementsForKey(*home, "scriptRectangles");
    const auto rounds = CompositionScripting::elementsForKey(*home, "scriptRoundRectangles");
    const auto all = CompositionScripting::elementsForKey(*home, "scriptShapes");
    ASSERT_TRUE(rectangles && rounds && all);
    // Lists go by exact kind: the rectangle list holds the fixture's rectangle only, not the round
    // one.
    EXPECT_EQ(rectangles->size(), 1u);
    EXPECT_NE(rectangles->front(), round);
    EXPECT_EQ(*rounds, std::vector<std::shared_ptr<Shape>>{round});
    EXPECT_EQ(all->size(), 2u);
    // A key with no list answers nothing at all, not an empty list.
    EXPECT_FALSE(CompositionScripting::elementsForKey(*home, "scriptTexts"));

    // A selection's manipulator is on the page but is no shape of the script's.
    window->canvasView()->replaceSelectionWithShape(round);
    const auto& children = home->children();
    EXPECT_TRUE(std::any_of(children.begin(), children.end(), [](const auto& c) { return c->isManipulator(); }));
    // The script's shape list skips the manipulator: still two shapes.
    EXPECT_EQ(CompositionScripting::scriptShapes(*home).size(), 2u);
    // Shape indexes count from 1 in the page's order, and so do page indexes.
    EXPECT_EQ(ShapeScripting::orderedIndex(*all->front()), 1);
    EXPECT_EQ(ShapeScripting::orderedIndex(*round), 2);
    EXPECT_EQ(CompositionScripting::orderedIndex(*page(1)), 2);
    EXPECT_EQ(ShapeScripting::classCode(*round), fourCharCode("sRRt"));
}

TEST_F(ScriptingTest, ColoursAreReadAndWrittenAsHexStringsOrRefusedWithNothingChanged)
{
    auto shape = CompositionScripting::scriptShapes(*page(0)).front();
    // Kept to check at the end that no scripted colour changes the style new shapes start with.
    const auto stickyBefore = shape->shapeClass().stickyObjectForKey("fillColor");
    // The setter answers an error or nothing; nothing means it was accepted.
    ASSERT_FALSE(ShapeScripting::setScriptColorForKey(*shape, "#FFFFFFFF", "fillColor"));
    EXPECT_EQ(ShapeScripting::scriptFillColor(*shape), "#FFFFFFFF");

    // #RRGGBBAA: FF gives red 1.0 and 80 gives alpha 128/255.
    ASSERT_FALSE(ShapeScripting::setScriptColorForKey(*shape, "#FF000080", "fillColor"));
    ASSERT_TRUE(shape->fillColor());
    EXPECT_DOUBLE_EQ(shape->fillColor()->red, 1.0);
    EXPECT_NEAR(shape->fillColor()->alpha, 128.0 / 255.0, 1e-12);
    EXPECT_EQ(ShapeScripting::scriptFillColor(*shape), "#FF000080");
    // Six lowercase digits are accepted with alpha FF, and read back as eight uppercase digits.
    ASSERT_FALSE(ShapeScripting::setScriptColorForKey(*shape, "#ff0000", "fillColor"));
    EXPECT_EQ(ShapeScripting::scriptFillColor(*shape), "#FF0000FF");

    // Anything else fails and leaves the colour as it was.
    for (const char* bad : {"FF0000", "#GGGGGGGG", "#FF00", "#FF0000801", "# FF000", "#+F0000", "", "#"}) {
        const auto error = ShapeScripting::setScriptColorForKey(*shape, bad, "fillColor");
        ASSERT_TRUE(error) << bad;
        // Each refusal is a coercion failure, and the colour stays as the previous step left it.
        EXPECT_EQ(error->number, ScriptError::CoercionFailed);
        EXPECT_EQ(ShapeScripting::scriptFillColor(*shape), "#FF0000FF") << bad;
    }
    // A scripted colour never becomes the style of new shapes.
    EXPECT_EQ(shape->shapeClass().stickyObjectForKey("fillColor"), stickyBefore);

    shape->setStrokeColor(std::nullopt);
    // A shape with no stroke colour reads as an empty string.
    EXPECT_EQ(ShapeScripting::scriptStrokeColor(*shape), "");
}

TEST_F(ScriptingTest, GeometryIsInDisplayCoordinatesForGettingAndSettingAlike)
{
    auto home = page(0);
    auto shape = CompositionScripting::scriptShapes(*home).front();
    // Only a turned shape keeps a frame off whole points.
    shape->setRotationAngle(45);
    shape->setFrame(pf::Rect(10.5, 20.25, 100, 80));
    ASSERT_EQ(shape->frame().x(), 10.5);
    // X and Y read rounded to whole numbers (10.5 to 11, 20.25 to 20), while location and frame
    // keep the exact values.
    EXPECT_EQ(ShapeScripting::scriptX(*shape), 11);
    EXPECT_EQ(ShapeScripting::scriptY(*shape), 20);
    EXPECT_EQ(ShapeScripting::scriptLocation(*shape).value("x").toDouble(), 10.5);
    EXPECT_EQ(ShapeScripting::scriptFrame(*shape).value("height").toDouble(), 80.0);

    // With the ruler origin in the page's middle, what is set is what is read.
    home->setRulerOriginCorner(QVRectCornerMidMid);
    ShapeScripting::setScriptX(*shape, 40);
    ShapeScripting::setScriptY(*shape, -30);
    EXPECT_EQ(ShapeScripting::scriptX(*shape), 40);
    EXPECT_EQ(ShapeScripting::scriptY(*shape), -30);
    EXPECT_GT(shape->frame().x(), 40.0);
    // Setting a location answers no error and reads back exactly.
    ASSERT_FALSE(ShapeScripting::setScriptLocation(*shape, {{"x", 5.0}, {"y", 6.0}}));
    EXPECT_EQ(ShapeScripting::scriptLocation(*shape), (QVariantMap{{"x", 5.0}, {"y", 6.0}}));

    // A component that is not a number refuses the whole request.
    const pf::Rect before = shape->frame();
    // A non-number width, a NaN and an unknown component each refuse the whole request, and the
    // frame stays as it was.
    EXPECT_TRUE(ShapeScripting::setScriptFrame(*shape, {{"x", 1.0}, {"width", "wide"}}));
    EXPECT_TRUE(ShapeScripting::setScriptSize(*shape, {{"width", std::nan("")}}));
    EXPECT_TRUE(ShapeScripting::setScriptSize(*shape, {{"depth", 3.0}}));
    EXPECT_EQ(shape->frame(), before);
}

TEST_F(ScriptingTest, ReplacingThePagesIsOneUndoStepNamedByTheCountAdded)
{
    // The fixture document starts with two pages; adding one to the list gives three tabs.
    const auto original = DocumentScripting::orderedRepresentedObjects(*document);
    auto three = original;
    three.push_back(Composition::make());
    DocumentScripting::setOrderedRepresentedObjects(*document, three);
    ASSERT_EQ(window->numberOfTabs(), 3u);

    auto five = three;
    five.push_back(Composition::make());
    five.push_back(Composition::make());
    // Adding two pages at once is one undo step, named with the plural tab name.
    DocumentScripting::setOrderedRepresentedObjects(*document, five);
    EXPECT_EQ(DocumentScripting::orderedRepresentedObjects(*document), five);
    EXPECT_EQ(undo->undoActionName(), "Add " + window->localizedDisplayNameForTabPlural());

    // Going from five back to three is named with the singular tab name.
    DocumentScripting::setOrderedRepresentedObjects(*document, three);
    EXPECT_EQ(undo->undoActionName(), "Remove " + window->localizedDisplayNameForTab());
    // The first undo puts back the two removed pages; the second undoes the add, leaving three.
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(DocumentScripting::orderedRepresentedObjects(*document), five);
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(DocumentScripting::orderedRepresentedObjects(*document), three);
    // Every page shown has this window's delegate again.
    for (const auto& shown : three)
        EXPECT_EQ(shown->compositionDelegate(), static_cast<CompositionDelegate*>(window->canvasViewController()));

    // A page of the document can be selected; a page from outside is ignored and the selection
    // stays.
    DocumentScripting::setScriptSelectedRepresentedObject(*document, three[1]);
    EXPECT_EQ(DocumentScripting::scriptSelectedRepresentedObject(*document), three[1]);
    DocumentScripting::setScriptSelectedRepresentedObject(*document, Composition::make());
    EXPECT_EQ(DocumentScripting::scriptSelectedRepresentedObject(*document), three[1]);
}

TEST_F(ScriptingTest, DeletingAPageRefusesAStrangerAndTheOnlyPage)
{
    const auto stranger = Composition::make();
    // A page from outside the document is refused with 100 and the out-of-bounds message.
    auto refused = DocumentScripting::handleDeleteScriptCommand(*document, stranger.get());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number, 100);
    EXPECT_EQ(refused->message, "The specified page index is out of bounds.");

    // Deleting the second page succeeds and leaves one tab.
    EXPECT_FALSE(DocumentScripting::handleDeleteScriptCommand(*document, page(1).get()));
    ASSERT_EQ(window->numberOfTabs(), 1u);
    // The last page cannot be removed, by the document's delete nor by the page's own: both answer
    // 200.
    refused = DocumentScripting::handleDeleteScriptCommand(*document, page(0).get());
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number, 200);
    EXPECT_EQ(refused->message, "Can't remove only page in a document.");
    // The page's own delete refuses alike.
    refused = CompositionScripting::handleDeleteScriptCommand(*page(0));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number, 200);
    EXPECT_EQ(window->numberOfTabs(), 1u);

    // A new page through the document's create command: selected, or in the background.
    auto made = DocumentScripting::handleCreateScriptCommand(*document, true);
    EXPECT_EQ(made, DocumentScripting::scriptSelectedRepresentedObject(*document));
    auto background = DocumentScripting::handleCreateScriptCommand(*document, false);
    EXPECT_EQ(background, page(2));
}

TEST_F(ScriptingTest, SettingTheShapesEditsTheDifferenceAsOneStepKeepingTheSelection)
{
    auto home = page(0);
    // The fixture's shape plus two new ones, with the first new one selected so a manipulator
    // leads the page's children.
    auto old = CompositionScripting::scriptShapes(*home).front();
    auto first = makeShape("sElp", *home);
    auto second = makeShape("sStr", *home);
    window->canvasView()->replaceSelectionWithShape(first);
    const auto manipulator = home->children().front();
    ASSERT_TRUE(manipulator->isManipulator());

    // Setting the list to {second, old} removes first and reorders, in one undo step; the
    // manipulator stays in front, and one undo restores all three in their old order.
    CompositionScripting::setScriptShapes(*home, {second, old});
    EXPECT_EQ(CompositionScripting::scriptShapes(*home), (std::vector<std::shared_ptr<Shape>>{second, old}));
    EXPECT_EQ(home->children().front(), manipulator);
    EXPECT_FALSE(home->isShapeRegistered(*first));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(CompositionScripting::scriptShapes(*home), (std::vector<std::shared_ptr<Shape>>{old, first, second}));
    EXPECT_TRUE(home->isShapeRegistered(*first));
}

TEST_F(ScriptingTest, SpecifiersHandedOutFindTheirShapeEvenWhenNamesRepeat)
{
    ScriptingCommands commands(controller);
    ScriptCommandError error;
    // Two shapes of one kind on the first page; only the second gets a green fill.
    const QVariantMap a = commands.make(pageRecord(1), "sElp", {}, &error);
    const QVariantMap b = commands.make(pageRecord(1), "sElp", {{"fillColor", "#00FF00"}}, &error);
    ASSERT_FALSE(a.isEmpty() || b.isEmpty()) << error.message.toStdString();
    // Both bear their kind's name: the second's specifier goes by identifier, and finds the second.
    EXPECT_EQ(b.value("form").toString(), "ID  ");
    // The second's fill reads back with alpha FF, and the first's is not green, so the ID
    // specifier found the right one.
    EXPECT_EQ(commands.get(b, "fillColor", &error).toString(), "#00FF00FF");
    EXPECT_NE(commands.get(a, "fillColor", &error).toString(), "#00FF00FF");
    // Setting the text twice through the same specifier shows it still finds the shape after a
    // change.
    ASSERT_TRUE(commands.set(b, "text", "Hello", &error));
    EXPECT_EQ(commands.get(b, "text", &error).toString(), "Hello");
    ASSERT_TRUE(commands.set(b, "text", "Bye", &error));
    EXPECT_EQ(commands.get(b, "text", &error).toString(), "Bye");
    // Once renamed to a unique name, the shape's own specifier goes by name.
    ASSERT_TRUE(commands.set(b, "name", "Lime", &error));
    const auto specifier = ShapeScripting::objectSpecifier(*CompositionScripting::scriptShapes(*page(0)).back());
    ASSERT_TRUE(specifier);
    EXPECT_EQ(specifier->form, ObjectSpecifier::formName);
    EXPECT_EQ(specifier->seld.toString(), "Lime");
}

// Two open documents of one name: each is handed out by an ID that finds it, and so are its pages and
// shapes; a name still finds the first. Once the name is unique again it is handed out, the survivor's ID
// still finds it and the closed one's finds nothing.
TEST_F(ScriptingTest, SpecifiersHandedOutFindEachOfTwoDocumentsOfOneName)
{
    ScriptingCommands commands(controller);
    ScriptCommandError error;
    // A copy of the fixture package in its own folder gives a second open document with the same
    // display name.
    ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
    const QString otherPath = dir.filePath("other/Fixture.quorveldoc");
    std::filesystem::copy(QUORVEL_TEST_DATA "/package/Fixture.quorveldoc", otherPath.toStdString(),
                          std::filesystem::copy_options::recursive);
    QString why;
    auto other = controller.openDocumentAtPath(otherPath, &why);
    ASSERT_TRUE(other) << why.toStdString();
    // Drains the main queue so work queued by the open is done before the documents are counted.
    pf::drainMainQueue();
    const auto documents = DocumentScripting::scriptDocuments(controller);
    ASSERT_EQ(documents.size(), 2u);
    // The order of scriptDocuments is not assumed; both documents are compared as a set.
    ASSERT_EQ((std::set<pf::Document*>{documents[0], documents[1]}), (std::set<pf::Document*>{document, other.get()}));
    ASSERT_EQ(document->displayName(), other->displayName());

    // Both documents are listed, each by a record of its own.
    const QVariantList records = commands.elements(QVariantMap(), "docu", &error);
    ASSERT_EQ(records.size(), 2);
    EXPECT_NE(records[0], records[1]);
    const char* names[] = {"InFirst", "InSecond"};
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i]);
        const QVariantMap record = records[qsizetype(i)].toMap();
        EXPECT_EQ(record.value("form").toString(), "ID  ");
        // A first-page specifier built on each document's record, so the shape must land in that
        // document.
        const QVariantMap firstPage{{"want", "cTab"}, {"form", "indx"}, {"seld", 1}, {"from", record}};
        const QVariantMap made = commands.make(firstPage, "sElp", {{"name", names[i]}}, &error);
        ASSERT_FALSE(made.isEmpty()) << error.message.toStdString();
        EXPECT_EQ(CompositionScripting::scriptShapes(*DocumentScripting::orderedRepresentedObjects(*documents[i]).front())
                      .back()->title(), names[i]);
        // The new shape's specifier and the document's selected page go through this document.
        EXPECT_EQ(commands.get(made, "name", &error).toString(), names[i]);
        EXPECT_EQ(commands.get(record, "selectedPage", &error).toMap().value("from"), record);
    }
    // A name specifier still finds the first of the two.
    const QVariantMap byName{{"want", "docu"}, {"form", "name"}, {"seld", "Fixture"}};
    EXPECT_EQ(commands.get(byName, "selectedPage", &error).toMap().value("from"), records[0]);

    // Which of the two records belongs to the document about to be closed.
    const qsizetype closed = documents[0] == other.get() ? 0 : 1;
    other->close();
    other.reset();
    // Drains the queue again so the close has finished before the documents are listed.
    pf::drainMainQueue();
    ASSERT_EQ(DocumentScripting::scriptDocuments(controller), std::vector<Document*>{document});
    // With the name unique again, the survivor is listed by name.
    EXPECT_EQ(commands.elements(QVariantMap(), "docu", &error), QVariantList{byName});
    // The survivor's old ID record still finds it, and its selected page now hangs off the name
    // record.
    EXPECT_EQ(commands.get(records[1 - closed], "selectedPage", &error).toMap().value("from"), byName);
    ScriptCommandError gone;
    // The closed document's ID finds nothing and says so.
    EXPECT_FALSE(commands.get(records[closed], "name", &gone).isValid());
    EXPECT_EQ(gone.number, ScriptError::NoSuchObject);
}

// A scripted Make is offered back in the Edit menu as the adding of its shape, as drawing one is, whatever
// properties it set; Undo from the menu takes the shape and all it set away.
TEST_F(ScriptingTest, TheEditMenuOffersAScriptedMakeBackByItsShape)
{
    showForInput(*window);
    ScriptingCommands commands(controller);
    // Validates the menu items first, so the texts read reflect the current undo state.
    const auto editMenu = [&] {
        window->validateMenuItems();
        return QStringList{window->menuAction("undo")->text(), window->menuAction("redo")->text()};
    };
    struct Case {
        const char* code;
        QVariantMap properties;
        const char* step;
    };
    // Properties set during the make never change the step's name.
    const Case cases[] = {
        {"sRct", {}, "Add Rectangle"},
        {"sRct", {{"name", "Badge"}, {"fillColor", "#FF000080"}, {"x", 40}, {"y", 40}}, "Add Rectangle"},
        {"sElp", {{"text", "Hi"}, {"frame", QVariantMap{{"width", 30.0}, {"height", 20.0}}}}, "Add Ellipse"},
    };
    const auto before = CompositionScripting::scriptShapes(*page(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptCommandError error;
        ASSERT_FALSE(commands.make(pageRecord(1), c.code, c.properties, &error).isEmpty()) << error.message.toStdString();
        // Drains the queue so work queued by the make is done before the menu is read.
        pf::drainMainQueue();
        EXPECT_EQ(editMenu(), (QStringList{QStringLiteral("Undo ") + c.step, "Redo"}));
        QAction* undoItem = window->menuAction("undo");
        ASSERT_TRUE(undoItem->isEnabled());
        // Undo from the menu takes the shape and everything set on it away, and Redo is offered
        // under the same name.
        undoItem->trigger();
        pf::drainMainQueue();
        EXPECT_EQ(CompositionScripting::scriptShapes(*page(0)), before);
        EXPECT_EQ(editMenu().back(), QStringLiteral("Redo ") + c.step);
    }
}

TEST_F(ScriptingTest, CommandsAnswerTheirErrorsAndChangeNothing)
{
    ScriptingCommands commands(controller);
    const auto shapesBefore = CompositionScripting::scriptShapes(*page(0));
    // The fixture's first shape, found by its own specifier; its fill and frame are kept to show
    // that no failing command changed them.
    const auto rectangle = ShapeScripting::objectSpecifier(*shapesBefore.front())->toRecord();
    const QString fill = ShapeScripting::scriptFillColor(*shapesBefore.front());
    const QVariantMap frameBefore = ShapeScripting::scriptFrame(*shapesBefore.front());

    struct Case {
        const char* what;
        std::function<bool(ScriptCommandError*)> run;
        int number;
    };
    // Each run returns true only if its command succeeded, so every case must answer false with
    // its error. In the last case, removing page 2 succeeds and removing page 1, now the only
    // page, fails with 200.
    const Case cases[] = {
        {"unknown class", [&](auto* e) { return !commands.make(pageRecord(1), "sZzz", {}, e).isEmpty(); }, ScriptError::CantHandleClass},
        {"Text is no listed class", [&](auto* e) { return !commands.make(pageRecord(1), "sObj", {}, e).isEmpty(); }, ScriptError::CantHandleClass},
        {"page 3", [&](auto* e) { return commands.get(pageRecord(3), "index", e).isValid(); }, 100},
        {"page 0", [&](auto* e) { return commands.get(pageRecord(0), "index", e).isValid(); }, 100},
        {"colour without #", [&](auto* e) { return commands.set(rectangle, "fillColor", "FF0000", e); }, ScriptError::CoercionFailed},
        {"colour of a number", [&](auto* e) { return commands.set(rectangle, "fillColor", 7, e); }, ScriptError::CoercionFailed},
        {"read-only index", [&](auto* e) { return commands.set(rectangle, "index", 2, e); }, ScriptError::NotModifiable},
        {"unknown property", [&](auto* e) { return commands.get(rectangle, "colour", e).isValid(); }, ScriptError::EventNotHandled},
        {"bad property on make", [&](auto* e) { return !commands.make(pageRecord(1), "sRct", {{"x", "left"}}, e).isEmpty(); }, ScriptError::CoercionFailed},
        {"not a record", [&](auto* e) { return commands.get(QVariant(5), "name", e).isValid(); }, ScriptError::BadKeyForm},
        {"bad form", [&](auto* e) { return commands.get(QVariantMap{{"want", "docu"}, {"form", "what"}, {"seld", 1}}, "name", e).isValid(); }, ScriptError::BadKeyForm},
        {"no such shape", [&](auto* e) { return commands.remove(QVariantMap{{"want", "sRct"}, {"form", "name"}, {"seld", "None"}, {"from", pageRecord(1)}}, e); }, ScriptError::NoSuchObject},
        // Sizes below what resizing allows, coordinates and sizes beyond any page, non-numbers.
        {"negative width", [&](auto* e) { return commands.set(rectangle, "width", -50, e); }, ScriptError::CoercionFailed},
        {"negative size", [&](auto* e) { return commands.set(rectangle, "size", QVariantMap{{"width", 50.0}, {"height", -1.0}}, e); }, ScriptError::CoercionFailed},
        {"huge x", [&](auto* e) { return commands.set(rectangle, "x", 1e308, e); }, ScriptError::CoercionFailed},
        {"huge location", [&](auto* e) { return commands.set(rectangle, "location", QVariantMap{{"x", -1e308}}, e); }, ScriptError::CoercionFailed},
        {"NaN frame", [&](auto* e) { return commands.set(rectangle, "frame", QVariantMap{{"x", 1.0}, {"height", std::nan("")}}, e); }, ScriptError::CoercionFailed},
        {"width past the limit", [&](auto* e) { return commands.set(rectangle, "frame", QVariantMap{{"width", 2e7}}, e); }, ScriptError::CoercionFailed},
        {"location of a list", [&](auto* e) { return commands.set(rectangle, "location", QVariantList{1, 2}, e); }, ScriptError::CoercionFailed},
        {"unknown component", [&](auto* e) { return commands.set(rectangle, "size", QVariantMap{{"depth", 3.0}}, e); }, ScriptError::CoercionFailed},
        {"empty frame", [&](auto* e) { return commands.set(rectangle, "frame", QVariantMap(), e); }, ScriptError::CoercionFailed},
        {"width of text", [&](auto* e) { return commands.set(rectangle, "width", "wide", e); }, ScriptError::CoercionFailed},
        // An unsigned index past the signed range names nothing: it does not wrap round to the last one.
        {"document 2^64 - 1", [&](auto* e) { return commands.get(QVariantMap{{"want", "docu"}, {"form", "indx"}, {"seld", QVariant::fromValue(~qulonglong(0))}}, "name", e).isValid(); }, ScriptError::NoSuchObject},
        {"page 2^64 - 1", [&](auto* e) { auto p = pageRecord(1); p["seld"] = QVariant::fromValue(~qulonglong(0)); return commands.get(p, "index", e).isValid(); }, ScriptError::PageIndexOutOfBounds},
        {"unknown specifier key", [&](auto* e) { auto p = pageRecord(1); p["zzz"] = 1; return commands.get(p, "index", e).isValid(); }, ScriptError::BadKeyForm},
        {"unknown key in a container", [&](auto* e) { auto r = rectangle; auto from = r["from"].toMap(); from["zzz"] = 1; r["from"] = from; return commands.get(r, "name", e).isValid(); }, ScriptError::BadKeyForm},
        {"an empty group", [&](auto* e) { return !commands.make(pageRecord(1), "sGrp", {}, e).isEmpty(); }, ScriptError::CantHandleClass},
        {"only page", [&](auto* e) { return commands.remove(pageRecord(2), e) && commands.remove(pageRecord(1), e); }, 200},
    };
    // Every failure gives its number, a message, and an error name with a fixed prefix.
    for (const Case& c : cases) {
        ScriptCommandError error;
        EXPECT_FALSE(c.run(&error)) << c.what;
        EXPECT_EQ(error.number, c.number) << c.what;
        EXPECT_FALSE(error.message.isEmpty()) << c.what;
        EXPECT_TRUE(scriptErrorName(error.number).startsWith("com.thistlewick.Quorvel.Error.")) << c.what;
    }
    // A class code of control characters is named by its number, not cut short at its NUL.
    ScriptCommandError numeric;
    // A class code given as the number 7 is refused and named by that number.
    EXPECT_FALSE(commands.get(QVariantMap{{"want", 7}, {"form", "indx"}, {"seld", 1}, {"from", pageRecord(1)}}, "name", &numeric).isValid());
    EXPECT_EQ(numeric.number, ScriptError::CantHandleClass);
    EXPECT_TRUE(numeric.message.endsWith("There is no class 7.")) << numeric.message.toStdString();
    EXPECT_FALSE(numeric.message.contains(QChar(0)));
    // A refused number is quoted with every digit it was given.
    for (const auto& [property, value, quoted] : {std::tuple<const char*, QVariant, const char*>{"width", 10000001, "The width 10000001 is"},
                                                  {"location", QVariantMap{{"x", -10000001.5}}, "The x -10000001.5 is"},
                                                  {"frame", QVariantMap{{"height", 12345678.0}}, "The height 12345678 is"}}) {
        ScriptCommandError refused;
        EXPECT_FALSE(commands.set(rectangle, property, value, &refused)) << property;
        EXPECT_EQ(refused.number, ScriptError::CoercionFailed) << property;
        EXPECT_TRUE(refused.message.contains(QString::fromLatin1(quoted))) << refused.message.toStdString();
    }

    // The last case took one of the two pages; nothing else changed.
    EXPECT_EQ(window->numberOfTabs(), 1u);
    // The failing cases left the frame, the shape list and the fill as they were.
    EXPECT_EQ(ShapeScripting::scriptFrame(*shapesBefore.front()), frameBefore);
    EXPECT_EQ(CompositionScripting::scriptShapes(*page(0)), shapesBefore);
    EXPECT_EQ(ShapeScripting::scriptFillColor(*shapesBefore.front()), fill);
    // Codes 100 and 200 map to different error names.
    EXPECT_NE(scriptErrorName(100), scriptErrorName(200));
}

TEST_F(ScriptingTest, EveryShapePropertySetIsReadBack)
{
    ScriptingCommands commands(controller);
    ScriptCommandError error;
    const QVariantMap shape = commands.make(pageRecord(1), "sRct", {}, &error);
    ASSERT_FALSE(shape.isEmpty()) << error.message.toStdString();
    // The same record found by the new name instead; the first row renames the shape, so every
    // later row must use this one.
    QVariantMap renamed = shape;
    renamed.insert("form", "name");
    renamed.insert("seld", "Badge");
    // Each row sets one property and reads it back; later rows find the shape by its new name.
    struct Row {
        const char* property;
        QVariant value;
        QVariant readBack;
    };
    // Six hex digits read back with FF added; a height of 0 is accepted; a frame holding only a
    // width keeps the previous row's x, y and height; a width of 1e7 is accepted, where 2e7 was
    // refused.
    const Row rows[] = {
        {"name", "Badge", "Badge"},
        {"text", "Hello", "Hello"},
        {"fillColor", "#FF000080", "#FF000080"},
        {"strokeColor", "#00FF00", "#00FF00FF"},
        {"x", 40, 40},
        {"y", -12, -12},
        {"width", 120, 120},
        {"height", 0, 0},
        {"location", QVariantMap{{"x", 10.0}, {"y", 20.0}}, QVariantMap{{"x", 10.0}, {"y", 20.0}}},
        {"size", QVariantMap{{"width", 50.0}, {"height", 40.0}}, QVariantMap{{"width", 50.0}, {"height", 40.0}}},
        {"frame", QVariantMap{{"x", 1.0}, {"y", 2.0}, {"width", 3.0}, {"height", 4.0}},
         QVariantMap{{"x", 1.0}, {"y", 2.0}, {"width", 3.0}, {"height", 4.0}}},
        {"frame", QVariantMap{{"width", 1e7}}, QVariantMap{{"x", 1.0}, {"y", 2.0}, {"width", 1e7}, {"height", 4.0}}},
    };
    for (const Row& row : rows) {
        // Only the name row goes through the original specifier; every read uses the new name.
        const QVariantMap target = QLatin1String(row.property) == QLatin1String("name") ? shape : renamed;
        ASSERT_TRUE(commands.set(target, row.property, row.value, &error)) << row.property << ": " << error.message.toStdString();
        EXPECT_EQ(commands.get(renamed, row.property, &error), row.readBack) << row.property;
    }
}

TEST_F(ScriptingTest, AShapeDeleteIsOneUndoStepAndKeepsAnotherSelection)
{
    ScriptingCommands commands(controller);
    ScriptCommandError error;
    auto home = page(0);
    const auto old = CompositionScripting::scriptShapes(*home).front();
    const QVariantMap made = commands.make(pageRecord(1), "sRct", {{"fillColor", "#FF000080"}, {"x", 50}}, &error);
    ASSERT_FALSE(made.isEmpty()) << error.message.toStdString();
    // The x given in the make reads back as 50.
    EXPECT_EQ(commands.get(made, "x", &error).toLongLong(), 50);
    // Making the shape and setting its properties undo together.
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(CompositionScripting::scriptShapes(*home).size(), 1u);
    ASSERT_TRUE(undo->redo());
    const auto added = CompositionScripting::scriptShapes(*home).back();
    EXPECT_EQ(ShapeScripting::scriptFillColor(*added), "#FF000080");

    // With the fixture's shape selected, deleting the made one and undoing the delete keep the
    // manipulator in front.
    window->canvasView()->replaceSelectionWithShape(old);
    const auto manipulator = home->children().front();
    ASSERT_TRUE(manipulator->isManipulator());
    ASSERT_TRUE(commands.remove(ShapeScripting::objectSpecifier(*added)->toRecord(), &error));
    EXPECT_EQ(CompositionScripting::scriptShapes(*home), std::vector<std::shared_ptr<Shape>>{old});
    EXPECT_EQ(home->children().front(), manipulator);
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(CompositionScripting::scriptShapes(*home).back(), added);
    EXPECT_EQ(home->children().front(), manipulator);

    // The selected page, read and set by specifier; a new page in the background.
    const QVariant documentRecord = pageRecord(1).value("from");
    // The document's selected page reads as index 1; setting it to page record 2 selects page(1).
    EXPECT_EQ(commands.get(documentRecord, "selectedPage", &error).toMap().value("seld").toLongLong(), 1);
    ASSERT_TRUE(commands.set(documentRecord, "selectedPage", pageRecord(2), &error));
    EXPECT_EQ(DocumentScripting::scriptSelectedRepresentedObject(*document), page(1));
    // A page made with isSelected false is appended as index 3, then removed again.
    const QVariantMap third = commands.make(documentRecord, "cTab", {{"isSelected", false}}, &error);
    EXPECT_EQ(third.value("seld").toLongLong(), 3);
    ASSERT_TRUE(commands.remove(third, &error));

    // The elements of the document and the application.
    const QVariantList pages = commands.elements(pageRecord(1).value("from"), "cTab", &error);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages[1].toMap().value("seld").toLongLong(), 2);
    EXPECT_EQ(commands.elements(QVariantMap(), "docu", &error).size(), 1);
    EXPECT_EQ(commands.elements(pageRecord(1), "sRct", &error).size(), 2);
    EXPECT_EQ(commands.elements(pageRecord(2), "sObj", &error).size(), 0);
}

// An image shape made without its picture asks for one once; deleting it and undoing, by script or from the
// canvas, puts it back without asking again.
TEST_F(ScriptingTest, AnUndoneDeleteOfAnImageWithoutItsPictureAsksForNothing)
{
    // The virtual clock lets settle advance time by a second before draining, so any delayed
    // request for the picture has run before it is counted.
    pf::VirtualClock clock;
    int asked = 0;
    // Counts each time an open panel is shown and answers with no files, so the image stays
    // without its picture.
    pf::ScopedOpenPanelSink panel([&](const QStringList&) {
        ++asked;
        return QStringList();
    });
    const auto settle = [&clock] {
        clock.advance(std::chrono::seconds(1));
        pf::drainMainQueue();
    };
    ScriptingCommands commands(controller);
    ScriptCommandError error;
    const QVariantMap made = commands.make(pageRecord(1), "sImg", {{"name", "Frame"}}, &error);
    ASSERT_FALSE(made.isEmpty()) << error.message.toStdString();
    settle();
    // The new image shape asks once and stays missing its picture.
    ASSERT_EQ(asked, 1) << "the new shape asks for its picture";
    const auto image = CompositionScripting::scriptShapes(*page(0)).back();
    ASSERT_TRUE(image->isMissingImage());

    // A scripted delete and its undo bring the same shape back without asking again.
    ASSERT_TRUE(commands.remove(made, &error));
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(CompositionScripting::scriptShapes(*page(0)).back(), image);
    settle();
    EXPECT_EQ(asked, 1) << "undoing a scripted delete";

    Canvas* canvas = window->canvasView();
    canvas->replaceSelectionWithShape(image);
    // Grouping is explicit here because event grouping is off; the removal then undoes as one
    // step.
    const pf::UndoGroupToken step = undo->beginUndoGrouping();
    canvas->removeSelection();
    undo->endUndoGrouping(step);
    // Undo, redo and undo again must still ask for nothing.
    ASSERT_TRUE(undo->undo());
    ASSERT_TRUE(undo->redo());
    ASSERT_TRUE(undo->undo());
    EXPECT_EQ(CompositionScripting::scriptShapes(*page(0)).back(), image);
    settle();
    EXPECT_EQ(asked, 1) << "undoing and redoing the canvas's delete";
}

TEST_F(ScriptingTest, EveryScriptedChangeAndItsUndoAndRedoMarkTheDocumentEdited)
{
    // As in the running editor: a change is one step when its event ends.
    undo->setGroupsByEvent(true);
    ScriptingCommands commands(controller);
    // Found afresh on each use, since earlier cases rename and delete shapes.
    const auto rectangle = [&] { return ShapeScripting::objectSpecifier(*CompositionScripting::scriptShapes(*page(0)).front())->toRecord(); };
    struct Case {
        const char* what;
        std::function<bool(ScriptCommandError*)> change;
    };
    const Case cases[] = {
        {"name", [&](auto* e) { return commands.set(rectangle(), "name", "Renamed", e); }},
        {"frame", [&](auto* e) { return commands.set(rectangle(), "frame", QVariantMap{{"x", 7.0}, {"width", 33.0}}, e); }},
        {"make a shape", [&](auto* e) { return !commands.make(pageRecord(1), "sElp", {{"x", 5}}, e).isEmpty(); }},
        // The fixture's rectangle shows a picture: its count goes and comes back with it.
        {"delete a picture shape", [&](auto* e) { return commands.remove(rectangle(), e); }},
        {"make a page", [&](auto* e) { return !commands.make(pageRecord(1).value("from"), "cTab", {}, e).isEmpty(); }},
        {"delete a page", [&](auto* e) { return commands.remove(pageRecord(2), e); }},
    };
    for (const Case& c : cases) {
        // Saves and checks the document is clean, so each edited check afterwards stands on a
        // change made after a save.
        const auto saveClean = [&] {
            ASSERT_TRUE(document->saveDocument()) << c.what;
            ASSERT_FALSE(document->isDocumentEdited()) << c.what;
        };
        saveClean();
        ScriptCommandError error;
        ASSERT_TRUE(c.change(&error)) << c.what << ": " << error.message.toStdString();
        // Drains the queue so the change's event ends before edited is checked.
        pf::drainMainQueue();
        EXPECT_TRUE(document->isDocumentEdited()) << c.what;
        saveClean();
        // Undo after a save marks it edited again, and so does redo after another save.
        ASSERT_TRUE(undo->undo()) << c.what;
        EXPECT_TRUE(document->isDocumentEdited()) << c.what << " undone";
        saveClean();
        ASSERT_TRUE(undo->redo()) << c.what;
        EXPECT_TRUE(document->isDocumentEdited()) << c.what << " redone";
    }
}

TEST_F(ScriptingTest, TheDictionaryListsEveryClassOfTheTable)
{
    const QString dictionary = scriptingDictionary();
    ASSERT_FALSE(dictionary.isEmpty());
    // The dictionary names the bridge's interface.
    EXPECT_TRUE(dictionary.contains(QLatin1String(ScriptingBridge::InterfaceName)));
    // Each row of the table must appear with its code, class name and element key.
    for (const ScriptableClass& row : ScriptingClasses::allConcreateObjectClasses())
        EXPECT_TRUE(dictionary.contains(QStringLiteral("Class.%1\" value=\"%2; element key script%3\"")
                                            .arg(pf::stringFromFourCharCode(row.code), row.shapeClass->className(), row.plural)))
            << row.plural.toStdString();

    // The Help menu's command writes it where the desktop can open it.
    const QByteArray cacheBefore = qgetenv("XDG_CACHE_HOME");
    // Points the cache directory into the test's folder for the write, and sets the old value back
    // after.
    qputenv("XDG_CACHE_HOME", dir.filePath("cache").toUtf8());
    QUrl opened;
    {
        // Records the URL asked for instead of opening it.
        ScopedDesktopOpenSink sink([&opened](const QUrl& url) {
            opened = url;
            return true;
        });
        DocumentController application;
        // A new DocumentController writes the dictionary and asks for it to be opened.
        application.openScriptingDictionary();
    }
    qputenv("XDG_CACHE_HOME", cacheBefore);
    ASSERT_TRUE(opened.isLocalFile());
    QFile written(opened.toLocalFile());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The written file holds exactly the dictionary text.
    EXPECT_EQ(QString::fromUtf8(written.readAll()), dictionary);
}

} // namespace
