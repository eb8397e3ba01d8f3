// Ties one end of a connector to a point on the edge of another shape of the same page, so that the end
// follows the shape. The page, the shape and the connector each keep the connection; the connection refers
// to the shape and the connector weakly, so none of them keeps another alive.
#pragma once

#include "model/ShapeConnection.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

class Composition;

// A connection as the file keeps it, taken on the main thread and made a value on any (a save's writer
// makes it as it reaches it). An identifier is absent when its shape has gone.
struct StoredConnection {
    std::optional<QString> shapeIdentifier;
    std::optional<QString> pointerIdentifier;
    std::int64_t pointerCorner = 0;
    std::int64_t shapeEdge = 0;
    double shapeRatio = 0;

    pf::Value asPlist() const;
    // The file's order: by shape, then by connector.
    friend bool operator<(const StoredConnection& a, const StoredConnection& b);
};

class Connection : public pf::Object, public ShapeConnection {
public:
    Connection() = default;

    static const pf::ClassObject& staticClass();
    const pf::ClassObject& classObject() const override { return staticClass(); }

    // Being made: not committed, edge None, ratio 0.5.
    static std::shared_ptr<Connection> make(Composition* page);

    bool isCommitted() const override { return committed_; }
    void setCommitted(bool committed) { committed_ = committed; }
    std::shared_ptr<Shape> shape() const { return shape_.lock(); }
    std::shared_ptr<Shape> attachedShape() const override { return shape(); }
    // Offers the connection to the new shape as its provisional one (shown while it is being made).
    void setShape(const std::shared_ptr<Shape>& shape);
    Shape* pointer() const override;
    void setPointer(const std::shared_ptr<Shape>& pointer) { pointer_ = pointer; }
    QVRectCorner pointerCorner() const override { return pointerCorner_; }
    void setPointerCorner(QVRectCorner corner) { pointerCorner_ = corner; }
    QVRectEdge shapeEdge() const override { return shapeEdge_; }
    void setShapeEdge(QVRectEdge edge) { shapeEdge_ = edge; }
    double shapeRatio() const { return shapeRatio_; }
    void setShapeRatio(double ratio) { shapeRatio_ = ratio; }
    Composition* composition() const { return composition_; }
    void setComposition(Composition* page) { composition_ = page; }

    // The point on the shape's edge (its centre when the shape is rotated), rounded; the zero point
    // without a shape or edge.
    pf::Point locationInComposition() const override;

    // Committed, same shape, connector, corner, edge and ratio; no page.
    std::shared_ptr<Connection> copy() const;
    QString description() const;

    StoredConnection stored() const;
    pf::Value asPlist() const { return stored().asPlist(); }
    // Resolves the identifiers on page. A stored connection joins the page only as the tools make one: both
    // identifiers name shapes of the page, the connector is one and the shape is not, the corner is an end of
    // the connector, the edge one of the shape's five, the ratio a number within 0…1 (at the centre, where it
    // is not used, one out of range reads as 0.5), and the end is tied nowhere yet. Anything else is dropped
    // (null, logged, the reason in refusal when given). The input is not changed.
    static std::shared_ptr<Connection> fromPlist(const pf::Value& plist, Composition& page, QString* refusal = nullptr);

private:
    bool committed_ = false;
    std::weak_ptr<Shape> shape_;
    std::weak_ptr<Shape> pointer_;
    QVRectCorner pointerCorner_ = 0;
    QVRectEdge shapeEdge_ = QVRectEdgeNone;
    double shapeRatio_ = 0.5;
    Composition* composition_ = nullptr;
};
