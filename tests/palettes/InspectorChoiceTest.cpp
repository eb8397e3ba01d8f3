// Which panels the inspector shows for a selection, and how its rows are measured, toggled and drawn.
#include "InspectorFixture.h"

#include "model/ShapeClass.h"
#include "platform/foundation/ClassRegistry.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "shell/IDEPaletteListView.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

class InspectorChoiceTest : public InspectorFixture {};

// Each case selects its shapes through the fixture and compares the shown panel names, top to
// bottom and joined by spaces, so a missing, extra or misplaced panel fails the case and names it
// by its what label.
TEST_F(InspectorChoiceTest, SelectionsChooseTheirPanels)
{
    const auto polygon = addShape("PolygonShape", pf::Rect(300, 300, 80, 80));
    const auto text = addShape("Text", pf::Rect(400, 100, 120, 40));
    const auto arc = addShape("Arc", pf::Rect(100, 400, 80, 60));
    const auto rectangle2 = addShape("Rectangle", pf::Rect(500, 400, 40, 40));

    // One row of the table: what labels the failure, shapes is the whole selection, and expected
    // lists the panels in the order the inspector must show them.
    struct Case {
        const char* what;
        std::vector<std::shared_ptr<Shape>> shapes;
        QStringList expected;
    };
    const Case cases[] = {
        {"a rectangle", {rectangle},
         {"OpacityFacet", "FilterFacet", "GeometryFacet", "FillFacet", "StrokeFacet", "TextFacet", "ImageFacet"}},
        {"two rectangles", {rectangle, rectangle2},
         {"OpacityFacet", "GeometryFacet", "FillFacet", "StrokeFacet", "TextFacet", "ImageFacet"}},
        // Mixed: the polygon's own geometry panel needs one kind, so the rectangle's wins; the image
        // panel needs one kind too.
        {"a rectangle and a polygon", {rectangle, polygon},
         {"OpacityFacet", "GeometryFacet", "FillFacet", "StrokeFacet", "TextFacet"}},
        {"a polygon", {polygon},
         {"OpacityFacet", "FilterFacet", "PolygonGeometryFacet", "FillFacet", "StrokeFacet", "TextFacet",
          "ImageFacet"}},
        // Both kinds' geometry panels drop out: the rotation-free one stands in.
        {"a text box and a polygon", {text, polygon},
         {"OpacityFacet", "GeometryNoConstrainNoRotationFacet", "FillFacet", "StrokeFacet", "TextFacet"}},
        // The text box's own text panel sorts above the fill.
        {"a text box", {text},
         {"OpacityFacet", "TextGeometryFacet", "TextTextFacet", "FillFacet", "StrokeFacet"}},
        {"a line and an arc", {line, arc},
         {"OpacityFacet", "GeometryNoConstrainNoRotationFacet", "StrokeFacet", "ArrowFacet", "TextFacet"}},
        // A line in the selection: no geometry panel that needs no lines; a shape in it: no arrow.
        {"a rectangle and a line", {rectangle, line},
         {"OpacityFacet", "GeometryNoConstrainNoRotationFacet", "FillFacet", "StrokeFacet", "TextFacet"}},
        {"a group", {group}, {"OpacityFacet", "GeometryFacet", "FillFacet", "StrokeFacet", "TextFacet"}},
    };
    for (const Case& c : cases) {
        select(c.shapes);
        // Both lists become std::string so that a failure prints each of them whole, rather than a
        // list of QString elements.
        EXPECT_EQ(shownFacetNames().join(' ').toStdString(), c.expected.join(' ').toStdString()) << c.what;
    }
}

TEST_F(InspectorChoiceTest, NothingSelectedShowsTheHint)
{
    select({rectangle});
    ASSERT_FALSE(shownFacetNames().isEmpty());
    // The selection is cleared through the canvas rather than through the fixture's select, so
    // feed() runs before the checks to let the inspector take in the empty selection.
    canvas->selectNone();
    feed();
    EXPECT_TRUE(shownFacetNames().isEmpty());
    EXPECT_EQ(inspector->listView()->hintText(), QStringLiteral("Inspector"));
    EXPECT_TRUE(inspector->listView()->items().empty());

    select({rectangle});
    EXPECT_EQ(inspector->listView()->hintText(), QString());
    // Seven rows, one for each panel that the first test expects for a single rectangle.
    EXPECT_EQ(inspector->listView()->items().size(), 7u);

    // No selection object at all (no canvas yet) is as normal as an empty one.
    inspector->setSelectedObject(nullptr);
    // A null object and a null composition, followed by a direct update, must give the same hint
    // as an empty selection, and facets() then returns nothing.
    inspector->setSelectedComposition(nullptr);
    inspector->update();
    EXPECT_FALSE(inspector->facets());
    EXPECT_EQ(inspector->listView()->hintText(), QStringLiteral("Inspector"));
    // With no selection at all, a panel still reports it as completely unlocked.
    EXPECT_TRUE(facet("FillFacet").isSelectionCompletelyUnlocked());
}

TEST_F(InspectorChoiceTest, EveryFacetNamedByAKindResolves)
{
    const QStringList shown = FacetRegistry::inspectorFacetNames();
    EXPECT_EQ(shown.size(), 39);
    // The inspector holds one facet for each of the 39 registered names, so the two counts must
    // agree.
    EXPECT_EQ(inspector->allFacets().size(), 39u);
    // Every shape class's named panels must resolve to a facet of this inspector; a failure names
    // both the class and the panel.
    for (const ShapeClass* kind : pf::ClassRegistry::shared().classesOfKind<ShapeClass>())
        for (const QString& name : kind->facetClassNames())
            EXPECT_TRUE(inspector->facetNamed(name)) << kind->className().toStdString() << " names " << name.toStdString();
    // The registry's inheritance: the panel classes of one family share their base's collapsed key.
    for (const QString& name : FacetRegistry::allClassNames()) {
        const FacetClassInfo& info = *FacetRegistry::classInfo(name);
        // Classes whose base is Facet itself are the roots; every other class must share its
        // direct base's key, so a whole family ends up with its root's key.
        if (info.base != QLatin1String("Facet")) {
            EXPECT_EQ(info.collapsedKey, FacetRegistry::classInfo(info.base)->collapsedKey) << name.toStdString();
        }
    }
}

TEST_F(InspectorChoiceTest, RowsMeasureAndToggleTheirOwnFacetOnly)
{
    // The image panel has no content of its own here.
    pf::ScopedViewBuilder noImagePanel(QStringLiteral("ImageFacet"), [](pf::Responder*) { return nullptr; });
    // The inspector is rebuilt while the builder is in scope, so its ImageFacet is made without a
    // content view.
    inspector = makeInspector();
    select({rectangle});
    auto* list = inspector->listView();
    const auto& facets = *inspector->facets();
    // Indices in a rectangle's list: Opacity 0, Filter 1, Geometry 2, Fill 3, Stroke 4, Text 5,
    // Image 6.
    const std::size_t fill = 3, image = 6;
    ASSERT_EQ(facets[fill]->facetName(), QStringLiteral("FillFacet"));
    ASSERT_EQ(facets[image]->facetName(), QStringLiteral("ImageFacet"));
    // An expanded panel with content takes its 16-point header plus panelHeight; the contentless
    // image panel takes only the header.
    EXPECT_EQ(inspector->listViewExtentForItemAtIndex(*list, fill), 16 + panelHeight);
    EXPECT_EQ(inspector->listViewExtentForItemAtIndex(*list, image), 16);

    // A panel without content: a header with its title at 6 and no triangle.
    InspectorListItem* imageRow = rowOf(*facets[image]);
    ASSERT_TRUE(imageRow);
    EXPECT_EQ(imageRow->titleRectForBounds(imageRow->layoutBounds()).x(), 6);
    EXPECT_FALSE(imageRow->disclosureButton()->isVisibleTo(imageRow));
    InspectorListItem* fillRow = rowOf(*facets[fill]);
    ASSERT_TRUE(fillRow);
    // Starting the title at 14 rather than 6 leaves 8 points for the disclosure triangle, which
    // only panels with content show.
    EXPECT_EQ(fillRow->titleRectForBounds(fillRow->layoutBounds()).x(), 14);
    EXPECT_TRUE(fillRow->disclosureButton()->isVisibleTo(fillRow));
    EXPECT_TRUE(fillRow->disclosureButton()->state());

    fillRow->disclosureButton()->performClick();
    auto& defaults = pf::UserDefaultsStore::standard();
    // The key is built as Inspector, then the facet name, then Collapsed; collapsing Fill must
    // leave Stroke's key untouched.
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("InspectorFillFacetCollapsed")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("InspectorStrokeFacetCollapsed")));
    EXPECT_EQ(inspector->listViewExtentForItemAtIndex(*list, fill), 16);
    // The next row, Stroke, keeps its full height after Fill collapses.
    EXPECT_EQ(inspector->listViewExtentForItemAtIndex(*list, fill + 1), 16 + panelHeight);
    fillRow = rowOf(*facets[fill]);
    ASSERT_TRUE(fillRow);
    EXPECT_EQ(fillRow->frame().height(), 16);
    EXPECT_FALSE(fillRow->disclosureButton()->state());

    rowOf(*facets[fill])->disclosureButton()->performClick();
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("InspectorFillFacetCollapsed")));
    EXPECT_EQ(rowOf(*facets[fill])->frame().height(), 16 + panelHeight);
}

TEST_F(InspectorChoiceTest, ACollapsedPanelIsOnDiskAsSoonAsItIsClicked)
{
    // onDisk builds a fresh store from the settings file on each call, so it sees only what has
    // already been written there.
    const QString settings = keepSettingsInAFile();
    select({rectangle});
    const auto onDisk = [&settings] {
        return pf::UserDefaultsStore(settings).boolForKey(QStringLiteral("InspectorFillFacetCollapsed"));
    };
    // Fill starts expanded, so the first click collapses it and the second expands it;
    // SCOPED_TRACE tells the two passes apart.
    for (const bool collapsed : {true, false}) {
        SCOPED_TRACE(collapsed);
        InspectorListItem* row = rowOf(facet("FillFacet"));
        ASSERT_TRUE(row);
        QWidget* triangle = row->disclosureButton();
        QTest::mouseClick(triangle, Qt::LeftButton, {}, triangle->rect().center());
        EXPECT_EQ(facet("FillFacet").isCollapsed(), collapsed);
        EXPECT_EQ(onDisk(), collapsed);
    }
}

TEST_F(InspectorChoiceTest, FacetsOfOneKeyCollapseTogetherInEveryInspector)
{
    auto second = makeInspector();
    // Loupe and Redact share one collapsed key, and Path and Curve share another, so collapsing
    // one panel collapses its partner in this inspector and in the second one too.
    Facet& loupe = facet("LoupeFacet");
    Facet& redaction = facet("RedactFacet");
    Facet& path = facet("PathFacet");
    loupe.setCollapsed(true);
    EXPECT_TRUE(redaction.isCollapsed());
    EXPECT_TRUE(second->facetNamed(QStringLiteral("RedactFacet"))->isCollapsed());
    EXPECT_FALSE(path.isCollapsed());
    second->facetNamed(QStringLiteral("CurveFacet"))->setCollapsed(true);
    EXPECT_TRUE(path.isCollapsed());
}

TEST_F(InspectorChoiceTest, RowsAreLaidOutAtLeast220Wide)
{
    // The frame is 150 wide: the row's bounds follow the frame, but layout bounds and content are
    // held at 220, so the panel is not squeezed.
    inspector->view()->setFrame(pf::Rect(0, 0, 150, 600));
    select({rectangle});
    InspectorListItem* row = rowOf(facet("FillFacet"));
    ASSERT_TRUE(row);
    EXPECT_LT(row->bounds().width(), 220);
    EXPECT_EQ(row->layoutBounds().width(), 220);
    EXPECT_EQ(facet("FillFacet").contentView()->frame().width(), 220);
}

TEST_F(InspectorChoiceTest, ACollapsedFacetIsHandedNothingNew)
{
    select({rectangle});
    Facet& fill = facet("FillFacet");
    Facet& stroke = facet("StrokeFacet");
    EXPECT_EQ(fill.selectedObject(), canvas->manipulator().get());
    fill.setCollapsed(true);
    Manipulator* before = fill.selectedObject();
    // A collapsed panel keeps its earlier selection object, while the expanded Stroke panel is
    // handed the new one.
    select({ellipse});
    EXPECT_EQ(fill.selectedObject(), before);
    EXPECT_EQ(stroke.selectedObject(), canvas->manipulator().get());
    // The collapsed panel's selection stays a live object after its shapes are deleted.
    canvas->selectAll();
    // All shapes are deleted; the collapsed panel's old selection must still answer, and either
    // outcome is accepted: no fill colour, or a single child still held.
    canvas->remove();
    feed();
    ASSERT_TRUE(fill.selectedObject());
    EXPECT_TRUE(fill.selectedObject()->valueForKeyPath(QStringLiteral("fillColor")).isNull()
                || fill.selectedObject()->children().size() == 1);
    // Expanded again, it is handed the selection of the day.
    const auto fresh = addShape("Rectangle", pf::Rect(10, 10, 50, 50));
    select({fresh});
    // Expanding the panel alone is not enough here: the list is reloaded too, and after that the
    // panel holds the current selection.
    fill.setCollapsed(false);
    inspector->listView()->reloadData();
    EXPECT_EQ(fill.selectedObject(), canvas->manipulator().get());
}

TEST_F(InspectorChoiceTest, AFacetWithoutItsInterfaceFileRaises)
{
    // An empty builder for OpacityFacet makes contentView throw a FacetException carrying this
    // reason; the test fails if nothing is thrown.
    pf::ScopedViewBuilder none(QStringLiteral("OpacityFacet"), {});
    try {
        facet("OpacityFacet").contentView();
        FAIL() << "no FacetException";
    } catch (const FacetException& e) {
        EXPECT_EQ(e.reason(), QStringLiteral("Could not load nib named OpacityFacet in -[Facet loadContentView]"));
    }
}

} // namespace
