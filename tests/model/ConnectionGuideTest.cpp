// Connections: where they put a connector's end, how the page keeps them. Guides: orientation, redisplay
// band, stored form and undoable moves.
#include "CompositionTestSupport.h"

#include "model/Connection.h"
#include "model/Guide.h"

#include <limits>
#include <optional>

namespace {

// The three objects connectBoxToConnector builds, held together so each test can unpack them with
// structured bindings.
struct Connected {
    std::shared_ptr<Rectangle> shape;
    std::shared_ptr<TestConnector> connector;
    std::shared_ptr<Connection> connection;
};

// A box on the page with a connector attached to its right edge.
Connected connectBoxToConnector(Composition& page)
{
    // The box spans x 10 to 110 and y 20 to 70. The connector is a flat 50 by 1 frame well clear
    // of it, so any point the connection reports comes from the box's edges.
    auto shape = Shape::make<Rectangle>(pf::Rect(10, 20, 100, 50));
    auto connector = Shape::make<TestConnector>(pf::Rect(200, 200, 50, 1));
    page.addShape(shape);
    page.addShape(connector);
    // The connection is tied to the box, then to the connector's end, then to the right edge. It
    // is handed to the page last, and addConnection is what lists it on both ends and clears the
    // box's provisional slot, as the next test checks.
    auto c = Connection::make(&page);
    c->setShape(shape);
    c->setPointer(connector);
    c->setShapeEdge(QVRectEdgeRight);
    page.addConnection(c);
    return {shape, connector, c};
}

} // namespace

TEST_F(CompositionTest, ConnectionLocatesOnTheEdgeOfItsShape)
{
    auto shape = Shape::make<Rectangle>(pf::Rect(10, 20, 100, 50));
    page->addShape(shape);
    // Each point is traced from the box at ratio 0.25. Top runs x 10 to 110, so 10 + 0.25·100 = 35
    // at y 20. Left and right run y 20 to 70, so 20 + 0.25·50 = 32.5, expected as 33. Bottom is at
    // y 70. Mid is the centre, (60, 45), whatever the ratio. None gives the origin.
    const std::pair<QVRectEdge, pf::Point> edges[] = {
        {QVRectEdgeTop, {35, 20}}, {QVRectEdgeLeft, {10, 33}} /* 32.5 rounded */, {QVRectEdgeRight, {110, 33}},
        {QVRectEdgeBottom, {35, 70}}, {QVRectEdgeMid, {60, 45}}, {QVRectEdgeNone, {0, 0}},
    };
    auto c = Connection::make(page.get());
    // A connection made but not yet added to the page is uncommitted. setShape alone registers it
    // as the shape's provisional connection.
    EXPECT_FALSE(c->isCommitted());
    c->setShape(shape);
    EXPECT_EQ(shape->provisionalConnection(), c);
    c->setShapeRatio(0.25);
    for (auto [edge, point] : edges) {
        c->setShapeEdge(edge);
        EXPECT_EQ(c->locationInComposition(), point) << edge;
    }
    // Once the box is turned 30 degrees, the top edge at ratio 0.25 is expected to report the
    // box's centre rather than a point on the edge.
    shape->setRotationAngle(30);
    c->setShapeEdge(QVRectEdgeTop);
    EXPECT_EQ(c->locationInComposition(), pf::Point(60, 45));
    // A connection with no shape at all reports the origin.
    EXPECT_EQ(Connection::make(page.get())->locationInComposition(), pf::Point(0, 0));
}

TEST_F(CompositionTest, PageKeepsConnectionsWithBothEnds)
{
    auto [shape, connector, c] = connectBoxToConnector(*page);
    // After the page adds the connection, the provisional slot is empty and each end lists the
    // connection exactly once.
    EXPECT_EQ(shape->provisionalConnection(), nullptr);
    EXPECT_EQ(shape->connections().size(), 1u);
    EXPECT_EQ(connector->connections().size(), 1u);
    EXPECT_TRUE(shape->isConnectedToPointer(connector.get()));

    // The stored record names both ends by identifier and keeps the edge as an integer.
    const pf::Value stored = c->asPlist();
    EXPECT_EQ(stored.stringForKey("shapeIdentifier"), shape->identifier());
    EXPECT_EQ(stored.stringForKey("pointerIdentifier"), connector->identifier());
    EXPECT_EQ(stored.integerForKey("shapeEdge"), QVRectEdgeRight);
    // The end is tied already: the same connection read again is refused.
    EXPECT_EQ(Connection::fromPlist(stored, *page), nullptr);
    // Removing the connection frees the connector's end, so the same record now reads back as a
    // committed connection on the page.
    page->removeConnection(c);
    auto read = Connection::fromPlist(stored, *page);
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->isCommitted());
    EXPECT_EQ(read->shape(), shape);
    // The original never had a ratio set, and the connection read from its record reports 0.5.
    EXPECT_EQ(read->shapeRatio(), 0.5);
    EXPECT_EQ(page->pageConnections().size(), 1u);

    // Removing the shape detaches its connections from the connector and the page.
    page->removeShape(shape);
    // Removing the shape is expected to leave nothing on the page and nothing on the connector,
    // with no separate call to removeConnection.
    EXPECT_TRUE(page->pageConnections().empty());
    EXPECT_TRUE(connector->connections().empty());
}

// A stored or pasted connection joins the page only as the user's tools make one: a connector's end (a
// line's two frame corners) tied to an edge of a shape that is no connector, at a ratio along it.
TEST_F(CompositionTest, ConnectionRecordsAreCheckedFieldByField)
{
    // The helper's connection is removed so every case starts with no connection. plain is a
    // second, non-connector shape and other a second connector, both on the page, so ends of every
    // kind are available.
    auto [shape, connector, made] = connectBoxToConnector(*page);
    page->removeConnection(made);
    auto plain = Shape::make<Rectangle>(pf::Rect(300, 20, 40, 40));
    auto other = Shape::make<TestConnector>(pf::Rect(0, 300, 50, 1));
    page->addShape(plain);
    page->addShape(other);
    // Builds a record from two shapes' identifiers plus up to three fields. A null Value leaves
    // its key out entirely, which is how the absent-numbers case is written.
    const auto record = [&](const Shape& tied, const Shape& end, pf::Value corner, pf::Value edge, pf::Value ratio) {
        pf::Value d = pf::Value::dictionary();
        d.set("shapeIdentifier", tied.identifier());
        d.set("pointerIdentifier", end.identifier());
        for (auto [key, value] : {std::pair<const char*, pf::Value>{"pointerCorner", corner}, {"shapeEdge", edge}, {"shapeRatio", ratio}})
            if (!value.isNull())
                d.set(key, value);
        return d;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const pf::Value none;
    struct Case {
        const char* what;
        pf::Value record;
        std::optional<double> ratio; // read, or refused
    };
    // Accepted records are corners 0 and 8, edges 0, 1 and 2, and edge 4 with any ratio. Refused
    // are corners 4, 99 and -5, edges 99 and -1, ratios 1e12, -0.01 and NaN, any field of the
    // wrong type even when its value looks valid, and an identifier for a shape that was never
    // added to the page.
    const Case cases[] = {
        {"an end on an edge", record(*shape, *connector, 8, 1, 0.25), 0.25},
        {"absent numbers read as 0", record(*shape, *connector, none, none, none), 0.0},
        {"at the centre an unused ratio out of range reads as the middle", record(*shape, *connector, 0, 4, 1e300), 0.5},
        {"shape and connector swapped", record(*connector, *shape, 0, 4, 0.5), std::nullopt},
        {"a connector tied to a connector", record(*other, *connector, 0, 4, 0.5), std::nullopt},
        {"a shape tied to a shape", record(*plain, *shape, 0, 1, 0.5), std::nullopt},
        {"a connector tied to itself", record(*connector, *connector, 0, 1, 0.5), std::nullopt},
        {"corner 99", record(*shape, *connector, 99, 1, 0.5), std::nullopt},
        {"corner -5", record(*shape, *connector, -5, 1, 0.5), std::nullopt},
        {"a corner that is no end of a line", record(*shape, *connector, 4, 1, 0.5), std::nullopt},
        {"a corner that is text", record(*shape, *connector, QStringLiteral("0"), 1, 0.5), std::nullopt},
        {"edge 99", record(*shape, *connector, 0, 99, 0.5), std::nullopt},
        {"edge None", record(*shape, *connector, 0, -1, 0.5), std::nullopt},
        {"an edge that is no integer", record(*shape, *connector, 0, 1.0, 0.5), std::nullopt},
        {"ratio 1e12", record(*shape, *connector, 0, 0, 1e12), std::nullopt},
        {"ratio below 0", record(*shape, *connector, 0, 0, -0.01), std::nullopt},
        {"ratio NaN", record(*shape, *connector, 0, 2, nan), std::nullopt},
        {"a ratio that is text", record(*shape, *connector, 0, 2, QStringLiteral("0.5")), std::nullopt},
        {"a shape not on the page", record(*Shape::make<Rectangle>(pf::Rect()), *connector, 0, 1, 0.5), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QString refusal;
        // The refusal text is filled only when reading fails. Each case checks that it is empty
        // exactly when a connection came back, and prints it when the outcome is wrong.
        const auto read = Connection::fromPlist(c.record, *page, &refusal);
        EXPECT_EQ(read != nullptr, c.ratio.has_value()) << qPrintable(refusal);
        EXPECT_EQ(refusal.isEmpty(), c.ratio.has_value());
        if (read) {
            EXPECT_EQ(read->shapeRatio(), *c.ratio);
            // An accepted record joins the page. The second read is refused because the end is
            // taken, and the removal lets the next case start clean.
            EXPECT_EQ(page->pageConnections().size(), 1u);
            // The same again: its end is tied already.
            EXPECT_EQ(Connection::fromPlist(c.record, *page), nullptr);
            page->removeConnection(read);
        }
        // Whether a record is accepted or refused, nothing may stay attached to the page or to any
        // of the four shapes. A refused record must not leave a half-made attachment behind.
        EXPECT_TRUE(page->pageConnections().empty());
        for (const Shape* s : {static_cast<const Shape*>(shape.get()), static_cast<const Shape*>(connector.get()),
                               static_cast<const Shape*>(plain.get()), static_cast<const Shape*>(other.get())})
            EXPECT_TRUE(s->connections().empty());
    }
}

// Undoing a delete brings the attachments back, whichever end went first; redoing detaches them again.
TEST_F(CompositionTest, UndoingARemovalRestoresItsConnections)
{
    // Both removal orders run in turn on the same page. Each pass builds a fresh box and
    // connector.
    for (const bool shapeFirst : {true, false}) {
        SCOPED_TRACE(shapeFirst ? "shape removed first" : "connector removed first");
        auto [shape, connector, c] = connectBoxToConnector(*page);
        // Clearing the stack leaves the two removals as the only steps to undo.
        owner.undo.removeAllActions();

        // The connector is converted to std::shared_ptr<Shape> so both branches of the conditional
        // have the same type.
        page->removeShape(shapeFirst ? shape : std::shared_ptr<Shape>(connector));
        page->removeShape(shapeFirst ? std::shared_ptr<Shape>(connector) : shape);
        ASSERT_TRUE(page->pageConnections().empty());
        // The first undo brings back only the shape removed last. The connection needs both ends,
        // so it stays off the page until the second undo.
        ASSERT_TRUE(owner.undo.undo());
        EXPECT_TRUE(page->pageConnections().empty()); // one end is still gone
        ASSERT_TRUE(owner.undo.undo());
        EXPECT_EQ(page->pageConnections().size(), 1u);
        EXPECT_TRUE(shape->isConnectedToPointer(connector.get()));
        EXPECT_EQ(connector->connections().size(), 1u);

        ASSERT_TRUE(owner.undo.redo());
        EXPECT_TRUE(page->pageConnections().empty());
        EXPECT_TRUE(shape->connections().empty());
        EXPECT_TRUE(connector->connections().empty());
        // The second redo removes the other end as well, and clearing the stack leaves nothing for
        // the next pass to undo.
        ASSERT_TRUE(owner.undo.redo());
        owner.undo.removeAllActions();
    }
}

TEST_F(CompositionTest, GuidesAreVerticalOrHorizontalAndRedrawABandByZoom)
{
    // These guides have no page. The flat guide's ends differ by 1 in y, yet it is expected to be
    // horizontal, with a zero-height frame at p1's y of 100.
    EXPECT_TRUE(Guide::make(nullptr, 0, pf::Point(100, 0), pf::Point(100, 500))->isVertical());
    auto flat = Guide::make(nullptr, 0, pf::Point(0, 100), pf::Point(500, 101));
    EXPECT_FALSE(flat->isVertical());
    // Without a page the guide's scale is 1.
    EXPECT_EQ(flat->currentScale(), 1.0);
    EXPECT_EQ(flat->frame(), pf::Rect(0, 100, 500, 0));

    // At zoom index 2, the redraw band around y 100 is expected to run from 98.5 to 101.5. Hit
    // testing is narrower: it accepts 100.7 but not 101.
    page->setZoomScaleIndex(2);
    auto guide = Guide::make(page.get(), Guide::UserGuide, pf::Point(0, 100), pf::Point(600, 100));
    EXPECT_EQ(guide->dirtyRect().y(), 98.5);
    EXPECT_EQ(guide->dirtyRect().maxY(), 101.5);
    EXPECT_TRUE(guide->containsPoint(pf::Point(300, 100.7)));
    EXPECT_FALSE(guide->containsPoint(pf::Point(300, 101)));
    // A user guide has this colour, while an unknown kind such as 7 has none.
    EXPECT_EQ(guide->color(), pf::OptionalColor(pf::Color{0, 1, 1, 1}));
    EXPECT_FALSE(Guide::make(nullptr, 7, {}, {})->color());

    // The stored form keeps geometry and kind, but a guide read from it belongs to no page.
    auto back = Guide::fromPlist(guide->asPlist());
    EXPECT_TRUE(back->isEqualToGuide(*guide));
    EXPECT_EQ(back->composition(), nullptr);
}

TEST_F(CompositionTest, GuideMovesAreUndoable)
{
    auto guide = Guide::make(page.get(), Guide::UserGuide, pf::Point(100, 0), pf::Point(100, 400));
    EXPECT_FALSE(owner.undo.canUndo()); // placing it is not a move
    // Each move is its own undo step named "Move Guide", and each undo steps back one position.
    guide->moveToP1P2(pf::Point(150, 0), pf::Point(150, 400));
    guide->moveToP1P2(pf::Point(200, 0), pf::Point(200, 400));
    EXPECT_EQ(owner.undo.undoActionName(), "Move Guide");
    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(guide->p1(), pf::Point(150, 0));
    ASSERT_TRUE(owner.undo.undo());
    EXPECT_EQ(guide->p1(), pf::Point(100, 0));
    EXPECT_FALSE(owner.undo.canUndo());
    ASSERT_TRUE(owner.undo.redo());
    EXPECT_EQ(guide->p1(), pf::Point(150, 0));
}
