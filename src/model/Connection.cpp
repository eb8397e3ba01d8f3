#include "model/Connection.h"

#include "model/Composition.h"
#include "model/Shape.h"
#include "model/StoredNumbers.h"

#include <QLoggingCategory>

#include <cmath>
#include <limits>
#include <optional>

namespace {
Q_LOGGING_CATEGORY(lcConnection, "quorvel.model.connection")
}

const pf::ClassObject& Connection::staticClass()
{
    static const pf::ClassObject c(QStringLiteral("Connection"), &pf::Object::staticClass());
    return c;
}

std::shared_ptr<Connection> Connection::make(Composition* page)
{
    auto connection = std::make_shared<Connection>();
    connection->composition_ = page;
    return connection;
}

void Connection::setShape(const std::shared_ptr<Shape>& shape)
{
    if (shape_.lock() == shape)
        return;
    shape_ = shape;
    if (shape)
        shape->setProvisionalConnection(std::static_pointer_cast<Connection>(shared_from_this()));
}

Shape* Connection::pointer() const { return pointer_.lock().get(); }

pf::Point Connection::locationInComposition() const
{
    const auto shape = shape_.lock();
    const pf::Rect r = shape ? QVRectGetNormalizedRect(shape->snapRect()) : pf::Rect::zero();
    pf::Point p;
    if (shape && shape->rotationAngle() != 0) {
        p = pf::Point(r.midX(), r.midY());
    } else {
        switch (shapeEdge_) {
        case QVRectEdgeLeft: p = pf::Point(r.x(), r.y() + shapeRatio_ * r.height()); break;
        case QVRectEdgeRight: p = pf::Point(r.maxX(), r.y() + shapeRatio_ * r.height()); break;
        case QVRectEdgeTop: p = pf::Point(r.x() + shapeRatio_ * r.width(), r.y()); break;
        case QVRectEdgeBottom: p = pf::Point(r.x() + shapeRatio_ * r.width(), r.maxY()); break;
        case QVRectEdgeMid: p = pf::Point(r.midX(), r.midY()); break;
        default: break;
        }
    }
    return QVPointRound(p);
}

std::shared_ptr<Connection> Connection::copy() const
{
    auto c = std::make_shared<Connection>();
    c->committed_ = true;
    c->shape_ = shape_;
    c->pointer_ = pointer_;
    c->pointerCorner_ = pointerCorner_;
    c->shapeEdge_ = shapeEdge_;
    c->shapeRatio_ = shapeRatio_;
    return c;
}

QString Connection::description() const
{
    return QStringLiteral("<Connection %1 (%2 %3)>")
        .arg(QString::number(reinterpret_cast<quintptr>(this), 16), QVRectEdgeGetDescription(shapeEdge_).value_or(QString()),
             QString::number(shapeRatio_, 'g', 6));
}

StoredConnection Connection::stored() const
{
    StoredConnection c;
    if (const auto shape = shape_.lock())
        c.shapeIdentifier = shape->identifier();
    if (const auto pointer = pointer_.lock())
        c.pointerIdentifier = pointer->identifier();
    c.pointerCorner = static_cast<std::int64_t>(pointerCorner_);
    c.shapeEdge = static_cast<std::int64_t>(shapeEdge_);
    c.shapeRatio = finiteOrZero(shapeRatio_);
    return c;
}

pf::Value StoredConnection::asPlist() const
{
    pf::Value d = pf::Value::dictionary();
    if (shapeIdentifier)
        d.set(QStringLiteral("shapeIdentifier"), *shapeIdentifier);
    if (pointerIdentifier)
        d.set(QStringLiteral("pointerIdentifier"), *pointerIdentifier);
    d.set(QStringLiteral("pointerCorner"), pointerCorner);
    d.set(QStringLiteral("shapeEdge"), shapeEdge);
    d.set(QStringLiteral("shapeRatio"), shapeRatio);
    return d;
}

bool operator<(const StoredConnection& a, const StoredConnection& b)
{
    // An absent identifier sorts as an empty one.
    const QString& sa = a.shapeIdentifier ? *a.shapeIdentifier : QString();
    const QString& sb = b.shapeIdentifier ? *b.shapeIdentifier : QString();
    if (sa != sb)
        return sa < sb;
    return (a.pointerIdentifier ? *a.pointerIdentifier : QString()) < (b.pointerIdentifier ? *b.pointerIdentifier : QString());
}

namespace {

// An integer field: absent reads as 0, as stored forms of every version write it; another kind of value,
// or one past 32 bits, is no field of a connection.
std::optional<int> storedInteger(const pf::Value& plist, const char* key)
{
    const pf::Value& v = plist.objectForKey(key);
    if (v.isNull())
        return 0;
    if (!v.isInteger() || v.integerValue() < std::numeric_limits<int>::min() || v.integerValue() > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(v.integerValue());
}

// The ends a connector kind has: a line's two frame corners, or a path's point indexes (any index past the
// first names its last point, as the path's own ends do once points are taken away).
bool isEndOf(const Shape& pointer, QVRectCorner corner)
{
    if (pointer.isPath())
        return corner >= 0;
    return corner == QVRectCornerTopLef || corner == QVRectCornerBotRit;
}

// A stored connection's fields as the page takes them, or why it may not join the page.
struct ReadConnection {
    std::shared_ptr<Shape> shape;
    std::shared_ptr<Shape> pointer;
    QVRectCorner corner = 0;
    QVRectEdge edge = QVRectEdgeNone;
    double ratio = 0.5;
    QString refusal;
};

ReadConnection readStoredConnection(const pf::Value& plist, const Composition& page)
{
    ReadConnection read;
    const auto refused = [&read](const char* why) {
        read.refusal = QString::fromLatin1(why);
        return read;
    };
    read.shape = page.shapeForIdentifier(plist.stringForKey("shapeIdentifier"));
    read.pointer = page.shapeForIdentifier(plist.stringForKey("pointerIdentifier"));
    if (!read.shape || !read.pointer)
        return refused("names no shape on the page");
    // The user's tools tie only a connector's end, and only to a shape that is none: any other pair would
    // make the hit test or the move of one ask the other about itself.
    if (read.shape == read.pointer || !read.pointer->isPointer() || read.shape->isPointer())
        return refused("does not tie a connector to a shape");
    const std::optional<int> corner = storedInteger(plist, "pointerCorner");
    if (!corner || !isEndOf(*read.pointer, *corner))
        return refused("names no end of its connector");
    read.corner = *corner;
    const std::optional<int> edge = storedInteger(plist, "shapeEdge");
    if (!edge || *edge < QVRectEdgeLeft || *edge > QVRectEdgeMid)
        return refused("names no edge of its shape");
    read.edge = *edge;
    const pf::Value& stored = plist.objectForKey("shapeRatio");
    if (!stored.isNull() && !stored.isNumber())
        return refused("has a ratio that is no number");
    const double r = plist.doubleForKey("shapeRatio");
    // Along an edge the ratio places the end; the tools make it 0…1 (beyond, the end leaves the shape by
    // as many times its size). At the centre it is not used: any number is taken as the middle.
    if (read.edge == QVRectEdgeMid)
        read.ratio = (std::isfinite(r) && r >= 0 && r <= 1) ? r : 0.5;
    else if (!(r >= 0 && r <= 1))
        return refused("has a ratio outside its edge");
    else
        read.ratio = r;
    // An end is tied to one place: a second connection of it would pull it back and forth.
    for (const auto& c : read.pointer->connections())
        if (c && c->pointer() == read.pointer.get() && c->pointerCorner() == read.corner)
            return refused("ties an end that is tied already");
    return read;
}

} // namespace

std::shared_ptr<Connection> Connection::fromPlist(const pf::Value& plist, Composition& page, QString* why)
{
    const ReadConnection read = readStoredConnection(plist, page);
    if (!read.refusal.isEmpty()) {
        if (why)
            *why = read.refusal;
        qCWarning(lcConnection, "Connection: the connection of %s and %s %s; dropped",
                  qUtf8Printable(plist.stringForKey("pointerIdentifier").left(64)),
                  qUtf8Printable(plist.stringForKey("shapeIdentifier").left(64)), qUtf8Printable(read.refusal));
        return nullptr;
    }
    auto c = make(&page);
    c->committed_ = true;
    c->setShape(read.shape);
    c->setPointer(read.pointer);
    c->pointerCorner_ = read.corner;
    c->shapeEdge_ = read.edge;
    c->shapeRatio_ = read.ratio;
    page.addConnection(c);
    return c;
}
