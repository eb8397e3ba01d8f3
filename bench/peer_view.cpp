// A Qt-only peer of the editor for bench/freeze.py: a Graphics View scene of a generated page (the list
// bench/large_page.py writes), an outline list kept in step with its selection, an undo stack, and the
// editor's keys for the commands the bench times. A bus call (com.thistlewick.QuorvelPeer, Ping) is
// answered from the main thread as the editor answers its own, so both are timed alike.
//
// Usage: peer_view PAGE_DESCRIPTION
#include <QAbstractListModel>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDockWidget>
#include <QFile>
#include <QGraphicsItemGroup>
#include <QGraphicsLineItem>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHash>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListView>
#include <QMainWindow>
#include <QPainter>
#include <QSet>
#include <QSignalBlocker>
#include <QStyleOptionGraphicsItem>
#include <QTextStream>
#include <QTimer>
#include <QUndoStack>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

// Custom type ids let cloneOf, nameOf and lockedItem tell shapes and connectors apart through
// type() and then static_cast; any other item reaching them is handled as a group.
constexpr int ShapeType = QGraphicsItem::UserType + 1;
constexpr int ConnectorType = QGraphicsItem::UserType + 2;
const QColor Stroke(0, 0, 0);
// The shadow is drawn this far right and down in item coordinates; boundingRect() widens by it,
// plus 2 on each side for the shadow's 3-wide pen.
const QPointF ShadowOffset(2, 2);

// Builds the outline for a look name inside r; any look not matched below, "text" included, gets a
// plain rectangle. ShapeItem passes r at the origin, so paths are in item coordinates and moving
// an item only changes its pos.
QPainterPath outlineOf(const QString& look, const QRectF& r)
{
    QPainterPath p;
    const auto polygon = [&p](std::initializer_list<QPointF> points) {
        p.addPolygon(QPolygonF(QList<QPointF>(points)));
        p.closeSubpath();
    };
    if (look == QLatin1String("ellipse")) {
        p.addEllipse(r);
    } else if (look == QLatin1String("round")) {
        p.addRoundedRect(r, 6, 6);
    } else if (look == QLatin1String("diamond")) {
        polygon({{r.center().x(), r.top()}, {r.right(), r.center().y()}, {r.center().x(), r.bottom()}, {r.left(), r.center().y()}});
    } else if (look == QLatin1String("triangle")) {
        polygon({{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()});
    } else if (look == QLatin1String("star")) {
        // Ten points 36 degrees apart alternate between the full half sides (k 1.0) and 0.4 of
        // them; the start angle of -pi/2 puts the first tip straight up, so i = 0 gives (centre x,
        // top).
        QPolygonF star;
        for (int i = 0; i < 10; ++i) {
            const double a = std::numbers::pi * (i / 5.0 - 0.5), k = i % 2 ? 0.4 : 1.0;
            star << r.center() + QPointF(std::cos(a) * k * r.width() / 2, std::sin(a) * k * r.height() / 2);
        }
        p.addPolygon(star);
        p.closeSubpath();
    } else if (look == QLatin1String("arrow")) {
        // The shaft spans 30 % to 70 % of the height and the head starts at 60 % of the width: for
        // r 0,0,30,20 this gives x 18, t 6 and b 14.
        const double x = r.left() + r.width() * 0.6, t = r.top() + r.height() * 0.3, b = r.top() + r.height() * 0.7;
        polygon({{r.left(), t}, {x, t}, {x, r.top()}, {r.right(), r.center().y()}, {x, r.bottom()}, {x, b}, {r.left(), b}});
    } else if (look == QLatin1String("callout")) {
        QPainterPath bubble, tail;
        bubble.addEllipse(r);
        // The tail is a thin triangle from beside the centre to just past the bottom-right corner;
        // united() merges it with the ellipse into one outline, so a single stroke goes round
        // both.
        tail.addPolygon(QPolygonF({r.center() + QPointF(-3, 0), r.bottomRight() + QPointF(2, 4), r.center() + QPointF(3, 0)}));
        tail.closeSubpath();
        p = bubble.united(tail);
    } else {
        p.addRect(r);
    }
    return p;
}

// A shape: its outline filled and stroked, its texts centred in it.
class ShapeItem : public QGraphicsPathItem {
public:
    // frame gives the scene position and the size; the path is built at the origin. A "text" look
    // gets neither pen nor brush, so only its texts are painted.
    ShapeItem(const QString& look, const QRectF& frame, const QColor& fill, bool shadow, const QStringList& texts)
        : look_(look), size_(frame.size()), fill_(fill), shadow_(shadow), texts_(texts)
    {
        setPos(frame.topLeft());
        setPath(outlineOf(look, QRectF(QPointF(), frame.size())));
        const bool bare = look == QLatin1String("text");
        setPen(bare ? Qt::NoPen : QPen(Stroke, 1));
        setBrush(bare ? Qt::NoBrush : QBrush(fill));
        setFlags(ItemIsSelectable | ItemIsMovable);
    }

    // The shadow is the outline again, offset and a little blurred by a wider translucent pen: a drop
    // shadow effect would paint each shadowed item through a picture of its own.
    QRectF boundingRect() const override
    {
        const QRectF r = QGraphicsPathItem::boundingRect();
        // With a shadow, a 0,0,30,20 rect unites with itself moved by 2,2 and grown by 2 each
        // side, giving 0,0,34,24.
        return shadow_ ? r.united(r.translated(ShadowOffset).adjusted(-2, -2, 2, 2)) : r;
    }
    // shape() stays the outline's own, so clicks and rubber-band selection ignore the extra shadow
    // area in boundingRect().
    QPainterPath shape() const override { return QGraphicsPathItem::shape(); }

    int type() const override { return ShapeType; }
    bool locked = false;

    // The copy is built from the current pos and size, so it lands on the original until the
    // caller moves it; locked carries over, and the movable flag is set from it.
    ShapeItem* clone() const
    {
        auto* copy = new ShapeItem(look_, QRectF(pos(), size_), fill_, shadow_, texts_);
        copy->locked = locked;
        copy->setFlag(ItemIsMovable, !locked);
        return copy;
    }

    // The outline row's label: the first text, or the look name when there is none.
    QString name() const { return texts_.isEmpty() ? look_ : texts_.front(); }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override
    {
        // The shadow is painted first so that the filled outline covers the part under it.
        if (shadow_) {
            static const QPen blur(QColor(0, 0, 0, 40), 3);
            painter->setPen(blur);
            painter->setBrush(QColor(0, 0, 0, 64));
            painter->drawPath(path().translated(ShadowOffset));
        }
        QGraphicsPathItem::paint(painter, option, widget);
        if (texts_.isEmpty())
            return;
        // Built once on the first paint and shared by every shape.
        static const QFont font = [] {
            QFont f(QStringLiteral("Helvetica"));
            f.setPointSizeF(8);
            return f;
        }();
        painter->setFont(font);
        painter->setPen(Stroke);
        const QRectF r(QPointF(), size_);
        // With two or more texts, the top third gets a divider and texts_[0], the rest texts_[1];
        // later texts are not drawn. For a height of 30 the bands are 0 to 10 and 10 to 30.
        if (texts_.size() > 1) {
            const QRectF top(r.topLeft(), QSizeF(r.width(), r.height() / 3));
            painter->drawLine(top.bottomLeft(), top.bottomRight());
            painter->drawText(top, Qt::AlignCenter, texts_[0]);
            painter->drawText(r.adjusted(0, r.height() / 3, 0, 0), Qt::AlignCenter, texts_[1]);
        } else {
            painter->drawText(r, Qt::AlignCenter, texts_[0]);
        }
    }

private:
    QString look_;
    QSizeF size_;
    QColor fill_;
    bool shadow_;
    QStringList texts_;
};

// A connector: a line whose ends follow the shapes it ties, at a fixed height ratio of their sides.
class ConnectorItem : public QGraphicsLineItem {
public:
    ConnectorItem()
    {
        setPen(QPen(Stroke, 1));
        setFlags(ItemIsSelectable | ItemIsMovable);
    }
    int type() const override { return ConnectorType; }
    ShapeItem* from = nullptr;
    ShapeItem* to = nullptr;
    double fromRatio = 0.5, toRatio = 0.5;
    bool locked = false;

    // The start sits on the right edge of from's scene bounding rect at fromRatio of its height,
    // the end on the left edge of to at toRatio; both are mapped into the connector's own
    // coordinates because its pos is left as it is. Nothing happens while an end is unset or off
    // the scene, as after a delete.
    void follow()
    {
        if (!from || !to || !from->scene() || !to->scene())
            return;
        const QRectF a = from->sceneBoundingRect(), b = to->sceneBoundingRect();
        const QPointF start(a.right(), a.top() + fromRatio * a.height()), end(b.left(), b.top() + toRatio * b.height());
        setLine(QLineF(mapFromScene(start), mapFromScene(end)));
    }

    // Only position and line are copied; with from and to null, the copy's follow() returns at
    // once, so the copy stays where it was drawn.
    ConnectorItem* clone() const
    {
        auto* copy = new ConnectorItem;
        copy->setPos(pos());
        copy->setLine(line());
        return copy;
    }
};

// A recursive deep copy: anything that is neither a shape nor a connector is rebuilt as a
// selectable, movable group holding copies of its children at the same child positions, which are
// relative to the group.
QGraphicsItem* cloneOf(const QGraphicsItem* item)
{
    if (item->type() == ShapeType)
        return static_cast<const ShapeItem*>(item)->clone();
    if (item->type() == ConnectorType)
        return static_cast<const ConnectorItem*>(item)->clone();
    auto* group = new QGraphicsItemGroup;
    group->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
    group->setPos(item->pos());
    for (const QGraphicsItem* child : item->childItems()) {
        QGraphicsItem* copy = cloneOf(child);
        copy->setPos(child->pos());
        copy->setParentItem(group);
    }
    return group;
}

QString nameOf(const QGraphicsItem* item)
{
    if (item->type() == ShapeType)
        return static_cast<const ShapeItem*>(item)->name();
    if (item->type() == ConnectorType)
        return QStringLiteral("line");
    // Counts direct children only, so nested groups count as one each.
    return QStringLiteral("group of %1").arg(item->childItems().size());
}

bool lockedItem(const QGraphicsItem* item)
{
    if (item->type() == ShapeType)
        return static_cast<const ShapeItem*>(item)->locked;
    if (item->type() == ConnectorType)
        return static_cast<const ConnectorItem*>(item)->locked;
    // A group has no locked field: it counts as locked when it is not movable, which setLocked()
    // keeps in step with the field for shapes and connectors.
    return !(item->flags() & QGraphicsItem::ItemIsMovable);
}

void setLocked(QGraphicsItem* item, bool locked)
{
    if (item->type() == ShapeType)
        static_cast<ShapeItem*>(item)->locked = locked;
    else if (item->type() == ConnectorType)
        static_cast<ConnectorItem*>(item)->locked = locked;
    item->setFlag(QGraphicsItem::ItemIsMovable, !locked);
    // Repaints the item after its flag changes.
    item->update();
}

// The outline: the page's top-level items in order, one row each.
class Outline : public QAbstractListModel {
public:
    // A flat list: any valid parent has no rows.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : int(items_.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || index.row() >= int(items_.size()))
            return {};
        return nameOf(items_[size_t(index.row())]);
    }
    // Every change resets the whole model; rows_ maps each item to its row so the selection sync
    // finds a row by hash lookup instead of scanning items_.
    void reset(std::vector<QGraphicsItem*> items)
    {
        beginResetModel();
        items_ = std::move(items);
        rows_.clear();
        rows_.reserve(qsizetype(items_.size()));
        for (size_t i = 0; i < items_.size(); ++i)
            rows_.insert(items_[i], int(i));
        endResetModel();
    }
    // -1 for items without a row, such as members of a group.
    int rowOf(QGraphicsItem* item) const { return rows_.value(item, -1); }
    const std::vector<QGraphicsItem*>& items() const { return items_; }

private:
    std::vector<QGraphicsItem*> items_;
    QHash<QGraphicsItem*, int> rows_;
};

class Page {
public:
    QGraphicsScene scene;
    Outline outline;
    QUndoStack undo;
    // The outline's rows; each command edits it and then calls changed().
    std::vector<QGraphicsItem*> order; // top-level items, back to front
    std::vector<ConnectorItem*> connectors;
    // Every group made: off the page, a group is owned here (on it, by the scene as well, so that one
    // taken apart while on the page is not deleted twice).
    std::vector<std::unique_ptr<QGraphicsItemGroup>> groups;
    // The body runs before any member is destroyed, and groups is destroyed before scene: each
    // group still on the scene is released here so that only the scene deletes it, while groups
    // off the page are deleted by their unique_ptr.
    ~Page()
    {
        for (auto& group : groups)
            if (group->scene())
                (void)group.release();
    }
    // For each shape, the connectors with an end on it, filled by load(); value() on an untied
    // item yields an empty list.
    QHash<const QGraphicsItem*, std::vector<ConnectorItem*>> ties;

    // Rebuilds the outline from order; the modelReset handler in main then re-emits
    // selectionChanged so the list's selection is restored.
    void changed() { outline.reset(order); }

    // The connectors tied to the moved items (or the shapes in moved groups) follow them.
    void follow(const QList<QGraphicsItem*>& moved)
    {
        // Depth first over the moved items and all their descendants, so a shape inside a group
        // moved as a whole still drags its connectors along.
        std::vector<const QGraphicsItem*> pending(moved.begin(), moved.end());
        while (!pending.empty()) {
            const QGraphicsItem* item = pending.back();
            pending.pop_back();
            for (ConnectorItem* c : ties.value(item))
                c->follow();
            for (const QGraphicsItem* child : item->childItems())
                pending.push_back(child);
        }
    }

    // Members of groups are dropped: only items with no parent are moved, copied, grouped or
    // locked as units.
    QList<QGraphicsItem*> selectedTopLevel() const
    {
        QList<QGraphicsItem*> items = scene.selectedItems();
        items.erase(std::remove_if(items.begin(), items.end(), [](QGraphicsItem* i) { return i->parentItem(); }), items.end());
        return items;
    }
};

class MoveCommand : public QUndoCommand {
public:
    // done is true when the move has already happened (a mouse drag): QUndoStack::push() calls
    // redo() at once, and that first call must not move the items a second time.
    MoveCommand(Page& page, QList<QGraphicsItem*> items, QPointF by, bool done)
        : page_(page), items_(std::move(items)), by_(by), done_(done) {}
    void redo() override
    {
        // std::exchange clears the flag, so every later redo moves again.
        if (std::exchange(done_, false))
            return;
        apply(by_);
    }
    void undo() override { apply(-by_); }

private:
    void apply(QPointF by)
    {
        for (QGraphicsItem* item : items_)
            item->moveBy(by.x(), by.y());
        // Connectors follow only after every item has moved, so each one sees both of its ends in
        // their final place.
        page_.follow(items_);
    }
    Page& page_;
    QList<QGraphicsItem*> items_;
    QPointF by_;
    bool done_;
};

// Items added to the page (a duplicate, a paste) or taken away (a delete): the command owns them while
// they are off the page.
class PresenceCommand : public QUndoCommand {
public:
    // adding decides which of add() and remove() is the redo and which the undo.
    PresenceCommand(Page& page, QList<QGraphicsItem*> items, bool adding) : page_(page), items_(std::move(items)), adding_(adding) {}
    ~PresenceCommand() override
    {
        // Items on the page belong to the scene; only items this command took off are deleted.
        if (off_)
            qDeleteAll(items_);
    }
    void redo() override { adding_ ? add() : remove(); }
    void undo() override { adding_ ? remove() : add(); }

private:
    void add()
    {
        off_ = false;
        // After an add, the added items are the whole selection.
        page_.scene.clearSelection();
        {
            // The scene says each item's selection on its own: changed() says all of it once.
            const QSignalBlocker once(page_.scene);
            for (QGraphicsItem* item : items_) {
                page_.scene.addItem(item);
                item->setSelected(true);
                // New items go to the end of order, the last rows of the outline.
                page_.order.push_back(item);
            }
        }
        page_.changed();
    }
    void remove()
    {
        off_ = true;
        // A set makes the filter of order one pass, not a search of items_ for each row.
        QSet<QGraphicsItem*> gone(items_.begin(), items_.end());
        {
            const QSignalBlocker once(page_.scene);
            for (QGraphicsItem* item : items_)
                page_.scene.removeItem(item);
        }
        page_.order.erase(std::remove_if(page_.order.begin(), page_.order.end(), [&](QGraphicsItem* i) { return gone.contains(i); }),
                          page_.order.end());
        page_.changed();
    }
    Page& page_;
    QList<QGraphicsItem*> items_;
    bool adding_;
    // Whether this command took the items off the page last: then it owns them (another command may take
    // the same items off later, after this one was undone).
    bool off_ = false;
};

// A group made of items, or (ungrouping) an existing group taken apart: the one is the other's undo.
class GroupCommand : public QUndoCommand {
public:
    // The first constructor groups items; the second takes an existing group apart, and apart_
    // swaps which of join() and split() is redo.
    GroupCommand(Page& page, QList<QGraphicsItem*> items) : page_(page), items_(std::move(items)) {}
    explicit GroupCommand(Page& page, QGraphicsItemGroup* group)
        : page_(page), items_(group->childItems()), group_(group), apart_(true) {}
    void redo() override { apart_ ? split() : join(); }
    void undo() override { apart_ ? join() : split(); }

private:
    // The same group object comes and goes, so that the command that made it and one that took it apart
    // (or their undos) name the same group; the page owns it.
    void join()
    {
        // Members keep a selection of their own inside a group, which the scene no longer lists: they are
        // deselected before they join, and the group before it is taken apart.
        page_.scene.clearSelection();
        // The group is created on the first join only and handed to page.groups; later joins and
        // undos of an ungroup reuse the same object.
        if (!group_) {
            group_ = new QGraphicsItemGroup;
            group_->setFlags(QGraphicsItem::ItemIsSelectable | QGraphicsItem::ItemIsMovable);
            page_.groups.emplace_back(group_);
        }
        page_.scene.addItem(group_);
        for (QGraphicsItem* item : items_)
            group_->addToGroup(item);
        QSet<QGraphicsItem*> members(items_.begin(), items_.end());
        // The group takes the row of its first member: order A,B,C,D grouping B and D gives at 1,
        // erasing leaves A,C, and the group goes in at 1, giving A,G,C. If no member is found, at
        // equals the old size and min() puts the group last.
        const auto first = std::find_if(page_.order.begin(), page_.order.end(), [&](QGraphicsItem* i) { return members.contains(i); });
        const size_t at = size_t(first - page_.order.begin());
        page_.order.erase(std::remove_if(page_.order.begin(), page_.order.end(), [&](QGraphicsItem* i) { return members.contains(i); }),
                          page_.order.end());
        page_.order.insert(page_.order.begin() + qsizetype(std::min(at, page_.order.size())), group_);
        group_->setSelected(true);
        page_.changed();
    }
    void split()
    {
        // The group's row is replaced by its members, in the order items_ holds them.
        const auto at = std::find(page_.order.begin(), page_.order.end(), group_);
        const auto place = page_.order.erase(at);
        page_.order.insert(place, items_.begin(), items_.end());
        page_.scene.clearSelection();
        // Straight to the page, last first (each leaves the end of the group's list of children): the
        // group's own removeFromGroup() measures all the members left each time. Only a group's position
        // is ever changed, so a member's scene position is all it keeps.
        for (auto item = items_.rbegin(); item != items_.rend(); ++item) {
            // setParentItem() keeps pos as it was, relative to the group, so the scene position
            // read beforehand is set back.
            const QPointF at = (*item)->scenePos();
            (*item)->setParentItem(nullptr);
            (*item)->setPos(at);
        }
        // Off the scene the group is still owned by page.groups, ready for a later join.
        page_.scene.removeItem(group_);
        {
            // With signals blocked, selecting members emits nothing per item; changed() below
            // leads to one resync of the list.
            const QSignalBlocker once(page_.scene);
            for (QGraphicsItem* item : items_)
                item->setSelected(true);
        }
        page_.changed();
    }

    Page& page_;
    QList<QGraphicsItem*> items_;
    QGraphicsItemGroup* group_ = nullptr;
    bool apart_ = false;
};

class LockCommand : public QUndoCommand {
public:
    // Each item's lock state is recorded when the command is made, so undo restores a mixed
    // selection item by item.
    LockCommand(QList<QGraphicsItem*> items, bool lock) : items_(std::move(items)), lock_(lock)
    {
        for (QGraphicsItem* item : items_)
            was_.push_back(lockedItem(item));
    }
    void redo() override
    {
        for (QGraphicsItem* item : items_)
            setLocked(item, lock_);
    }
    void undo() override
    {
        for (qsizetype i = 0; i < items_.size(); ++i)
            setLocked(items_[i], was_[size_t(i)]);
    }

private:
    QList<QGraphicsItem*> items_;
    // Parallel to items_, index for index.
    std::vector<bool> was_;
    bool lock_;
};

// The view: arrows move the selection by a point; a mouse drag of the selection is one undoable move.
class View : public QGraphicsView {
public:
    View(Page& page) : QGraphicsView(&page.scene), page_(page)
    {
        // A press on empty canvas draws a rubber band that selects the items inside it.
        setDragMode(QGraphicsView::RubberBandDrag);
        setRenderHint(QPainter::Antialiasing);
    }

    // Arrows move the unlocked top-level selection by one point through a pushed command, whose
    // first redo does the move; other keys go to the base class.
    void keyPressEvent(QKeyEvent* event) override
    {
        QPointF by;
        switch (event->key()) {
        case Qt::Key_Left: by = {-1, 0}; break;
        case Qt::Key_Right: by = {1, 0}; break;
        case Qt::Key_Up: by = {0, -1}; break;
        case Qt::Key_Down: by = {0, 1}; break;
        default: QGraphicsView::keyPressEvent(event); return;
        }
        QList<QGraphicsItem*> items = page_.selectedTopLevel();
        items.erase(std::remove_if(items.begin(), items.end(), lockedItem), items.end());
        if (!items.isEmpty())
            page_.undo.push(new MoveCommand(page_, items, by, false));
    }

    // The base class updates the selection first, so dragged_ records the items this drag will
    // move and where each started.
    void mousePressEvent(QMouseEvent* event) override
    {
        QGraphicsView::mousePressEvent(event);
        dragged_.clear();
        for (QGraphicsItem* item : page_.selectedTopLevel())
            dragged_.append({item, item->pos()});
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        QGraphicsView::mouseMoveEvent(event);
        // The first item's position stands for the whole drag: once it has moved, the connectors
        // of every dragged item follow.
        if (!dragged_.isEmpty() && dragged_.front().first->pos() != dragged_.front().second) {
            QList<QGraphicsItem*> items;
            for (const auto& [item, from] : dragged_)
                items.append(item);
            page_.follow(items);
        }
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QGraphicsView::mouseReleaseEvent(event);
        if (dragged_.isEmpty())
            return;
        // The offset is measured on the first item; the command is pushed as done because the drag
        // already moved everything.
        const QPointF by = dragged_.front().first->pos() - dragged_.front().second;
        if (!by.isNull()) {
            QList<QGraphicsItem*> items;
            for (const auto& [item, from] : dragged_)
                items.append(item);
            page_.undo.push(new MoveCommand(page_, items, by, true));
        }
        dragged_.clear();
    }

    // The editor's zoom steps around 100 %: 1/2, 1/3, 1/4, 1/5 below it.
    void zoomTo(int step)
    {
        // Steps are clamped to -4 through 0, so the view never zooms past 100 %; the scale is 1/(1
        // - step), so step -3 gives 1/4.
        step_ = std::clamp(step, -4, 0);
        const double scale = 1.0 / (1 - step_);
        setTransform(QTransform::fromScale(scale, scale));
    }
    int step() const { return step_; }

private:
    Page& page_;
    QList<QPair<QGraphicsItem*, QPointF>> dragged_;
    int step_ = 0;
};

class Ping : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override
    {
        // The introspection data: one interface with one method that returns a string.
        return QStringLiteral("<interface name=\"com.thistlewick.QuorvelPeer\"><method name=\"Ping\">"
                              "<arg type=\"s\" direction=\"out\"/></method></interface>");
    }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Only Ping is answered; returning false leaves every other member to the bus's default
        // handling.
        if (message.member() != QLatin1String("Ping"))
            return false;
        connection.send(message.createReply(QStringLiteral("pong")));
        return true;
    }
};

// The first line is the page side; each later line is tab separated: kind, x, y, width, height,
// fill colour, shadow flag "1", for a "line" the indexes of its two ends in fields 7 and 8, and
// texts from field 9 on. A line with fewer than nine fields makes the whole load fail.
bool load(const QString& path, Page& page, double* side)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    *side = in.readLine().toDouble();
    std::vector<QGraphicsItem*> items;
    std::vector<std::pair<ConnectorItem*, std::pair<int, int>>> pending;
    while (!in.atEnd()) {
        const QStringList f = in.readLine().split(QLatin1Char('\t'));
        if (f.size() < 9)
            return false;
        const QRectF frame(f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble());
        if (f[0] == QLatin1String("line")) {
            auto* c = new ConnectorItem;
            c->setPos(frame.topLeft());
            c->setLine(QLineF(QPointF(), QPointF(frame.width(), frame.height())));
            // Ends are resolved after all lines are read, since a connector may name a shape on a
            // later line.
            pending.push_back({c, {f[7].toInt(), f[8].toInt()}});
            page.connectors.push_back(c);
            items.push_back(c);
        } else {
            items.push_back(new ShapeItem(f[0], frame, QColor(f[5]), f[6] == QLatin1String("1"), f.mid(9)));
        }
    }
    for (auto& [c, ends] : pending) {
        // Both end indexes must be within the items read.
        if (ends.first < 0 || ends.second < 0 || size_t(std::max(ends.first, ends.second)) >= items.size())
            return false;
        c->from = static_cast<ShapeItem*>(items[size_t(ends.first)]);
        c->to = static_cast<ShapeItem*>(items[size_t(ends.second)]);
        const QRectF a = c->from->sceneBoundingRect(), b = c->to->sceneBoundingRect();
        // The ratio is the connector's start height within the shape: a pos y of 110 on a shape
        // with top 100 and height 20 gives 0.5.
        c->fromRatio = (c->pos().y() - a.top()) / a.height();
        c->toRatio = (c->pos().y() - b.top()) / b.height();
        page.ties[c->from].push_back(c);
        page.ties[c->to].push_back(c);
    }
    // Items join the scene, and order, in file order.
    for (QGraphicsItem* item : items)
        page.scene.addItem(item);
    page.order = std::move(items);
    page.changed();
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Exit code 2 for a missing argument, 1 for a page that cannot be read.
    if (argc < 2) {
        std::fprintf(stderr, "usage: peer_view PAGE_DESCRIPTION\n");
        return 2;
    }
    Page page;
    double side = 0;
    if (!load(QString::fromLocal8Bit(argv[1]), page, &side)) {
        std::fprintf(stderr, "peer_view: cannot read the page %s\n", argv[1]);
        return 1;
    }
    // The scene is a square of the page's side, starting at the origin.
    page.scene.setSceneRect(0, 0, side, side);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Peer"));
    auto* view = new View(page);
    window.setCentralWidget(view);
    auto* list = new QListView;
    list->setModel(&page.outline);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list->setUniformItemSizes(true);
    auto* dock = new QDockWidget(QStringLiteral("Outline"));
    dock->setWidget(list);
    window.addDockWidget(Qt::LeftDockWidgetArea, dock);

    // The list shows the scene's selection: one selection of row ranges, not a call a row.
    QObject::connect(&page.scene, &QGraphicsScene::selectionChanged, list, [&page, list] {
        std::vector<int> rows;
        for (QGraphicsItem* item : page.selectedTopLevel())
            if (const int row = page.outline.rowOf(item); row >= 0)
                rows.push_back(row);
        // Rows are sorted and runs of consecutive rows merged into ranges: rows 2, 3, 4 and 7 give
        // two ranges, 2 to 4 and 7 to 7. ClearAndSelect replaces the list's selection in one call.
        std::sort(rows.begin(), rows.end());
        QItemSelection selection;
        for (size_t i = 0; i < rows.size();) {
            size_t j = i;
            while (j + 1 < rows.size() && rows[j + 1] == rows[j] + 1)
                ++j;
            selection.select(page.outline.index(rows[i]), page.outline.index(rows[j]));
            i = j + 1;
        }
        list->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    });
    // A model reset clears the list's selection, so the scene's selection is sent again to restore
    // it.
    QObject::connect(&page.outline, &QAbstractItemModel::modelReset, list,
                     [&page] { Q_EMIT page.scene.selectionChanged(); });

    // The clipboard owns copies kept off any scene; each paste copies them again, so one copy can
    // be pasted many times.
    std::vector<std::unique_ptr<QGraphicsItem>> clipboard;
    const auto command = [&window](QKeySequence keys, auto&& run) {
        auto* action = new QAction(&window);
        action->setShortcut(keys);
        // Application-wide shortcuts fire whichever widget has focus, the outline list included.
        action->setShortcutContext(Qt::ApplicationShortcut);
        QObject::connect(action, &QAction::triggered, &window, run);
        window.addAction(action);
    };
    command(QKeySequence::SelectAll, [&page] {
        QPainterPath everything;
        // A rect one point wider than all items on each side, with IntersectsItemBoundingRect,
        // selects every item the scene holds.
        everything.addRect(page.scene.itemsBoundingRect().adjusted(-1, -1, 1, 1));
        page.scene.setSelectionArea(everything, Qt::ReplaceSelection, Qt::IntersectsItemBoundingRect);
    });
    command(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [&page] { page.scene.clearSelection(); });
    command(QKeySequence(Qt::CTRL | Qt::Key_Z), [&page] { page.undo.undo(); });
    command(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), [&page] { page.undo.redo(); });
    // Each item is cloned and then moved by the offset; the caller takes ownership of the results.
    const auto copies = [](const QList<QGraphicsItem*>& items, QPointF by) {
        QList<QGraphicsItem*> made;
        for (const QGraphicsItem* item : items) {
            QGraphicsItem* copy = cloneOf(item);
            copy->moveBy(by.x(), by.y());
            made.append(copy);
        }
        return made;
    };
    command(QKeySequence(Qt::CTRL | Qt::Key_D), [&page, copies] {
        if (const auto items = page.selectedTopLevel(); !items.isEmpty())
            page.undo.push(new PresenceCommand(page, copies(items, {10, 10}), true));
    });
    command(QKeySequence(Qt::Key_Delete), [&page] {
        if (const auto items = page.selectedTopLevel(); !items.isEmpty())
            page.undo.push(new PresenceCommand(page, items, false));
    });
    command(QKeySequence(Qt::CTRL | Qt::Key_C), [&page, &clipboard, copies] {
        clipboard.clear();
        // A copy keeps the original position; paste adds the offset later.
        for (QGraphicsItem* copy : copies(page.selectedTopLevel(), {}))
            clipboard.emplace_back(copy);
    });
    command(QKeySequence(Qt::CTRL | Qt::Key_V), [&page, &clipboard, copies] {
        QList<QGraphicsItem*> kept;
        for (const auto& item : clipboard)
            kept.append(item.get());
        if (!kept.isEmpty())
            page.undo.push(new PresenceCommand(page, copies(kept, {10, 10}), true));
    });
    command(QKeySequence(Qt::CTRL | Qt::Key_G), [&page] {
        if (const auto items = page.selectedTopLevel(); items.size() > 1)
            page.undo.push(new GroupCommand(page, items));
    });
    command(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G), [&page] {
        const auto items = page.selectedTopLevel();
        // Ungroup runs only when at least one selected item is a group; the macro makes one undo
        // rebuild every group taken apart.
        if (std::none_of(items.begin(), items.end(), [](QGraphicsItem* i) { return i->type() == QGraphicsItemGroup::Type; }))
            return;
        page.undo.beginMacro(QStringLiteral("Ungroup"));
        for (QGraphicsItem* item : items)
            if (item->type() == QGraphicsItemGroup::Type)
                page.undo.push(new GroupCommand(page, static_cast<QGraphicsItemGroup*>(item)));
        page.undo.endMacro();
    });
    command(QKeySequence(Qt::CTRL | Qt::Key_L), [&page] {
        if (const auto items = page.selectedTopLevel(); !items.isEmpty())
            page.undo.push(new LockCommand(items, true));
    });
    command(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L), [&page] {
        if (const auto items = page.selectedTopLevel(); !items.isEmpty())
            page.undo.push(new LockCommand(items, false));
    });
    // Ctrl+0 returns to step 0, which is 100 %.
    command(QKeySequence(Qt::CTRL | Qt::Key_0), [view] { view->zoomTo(0); });
    command(QKeySequence::ZoomOut, [view] { view->zoomTo(view->step() - 1); });
    command(QKeySequence::ZoomIn, [view] { view->zoomTo(view->step() + 1); });

    QDBusConnection bus = QDBusConnection::sessionBus();
    Ping ping;
    // The peer needs both the object path and its bus name; if either is refused it exits with
    // code 1.
    if (!bus.registerVirtualObject(QStringLiteral("/"), &ping) || !bus.registerService(QStringLiteral("com.thistlewick.QuorvelPeer"))) {
        std::fprintf(stderr, "peer_view: the session bus refused the peer's name\n");
        return 1;
    }
    // The window opens at step -3, a quarter of full size.
    view->zoomTo(-3);
    window.resize(1400, 900);
    window.show();
    view->setFocus();
    // Once the window is laid out: before, the view has no size to centre in.
    QTimer::singleShot(0, view, [view, side] { view->centerOn(side / 2, side / 2); });
    return app.exec();
}
