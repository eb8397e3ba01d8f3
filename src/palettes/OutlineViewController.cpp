/*
 * Shows a page's selectable top-level shapes as a tree in a palette and keeps the tree in step
 * with the canvas. The controller gathers the page's children, and its catch-up spreads an update
 * over turns: entries are made ahead in batches, the model takes a snapshot (inserting and
 * removing top rows in place when few places change, resetting otherwise), titles and visibility
 * are read again, and the canvas selection is found and then shown as merged row ranges. The model
 * keeps one entry per listed shape, keyed by address, and its indexes carry that address with a
 * mark for top rows. The view turns clicks, delete keys and drags into calls on the controller,
 * which moves or copies children within one parent as one undo step and sends outline selections
 * back to the canvas. Expanded groups are remembered by identifier in user defaults.
 */
#include "palettes/OutlineViewController.h"

#include "canvas/Canvas.h"
#include "geometry/QVColor.h"
#include "model/Composition.h"
#include "model/Parent.h"
#include "model/Shape.h"
#include "platform/foundation/NotFound.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "platform/kit/Menu.h"
#include "platform/kit/Responder.h"
#include "platform/kit/ViewBuilders.h"
#include "platform/kit/Window.h"
#include "shell/QVHintView.h"
#include "shell/QVView.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDrag>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace {

// Looks the text up under this palette's translation context; the hint text is the one string that
// goes through it.
QString tr(const char* text)
{
    return QCoreApplication::translate("OutlineViewController", text);
}

// Column identifiers: objectValueForColumn and setObjectValueForColumn compare against these two,
// and treat any other identifier as a key path on the shape.
const QString hiddenIdentifier = QStringLiteral("hidden");
const QString titleIdentifier = QStringLiteral("title");

// Grows every cell by the view's intercell spacing.
class SpacedItemDelegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the view, so Qt deletes it with the view; it reads the spacing
    // on every hint, so a later setIntercellSpacing takes effect without a new delegate.
    explicit SpacedItemDelegate(CompositionOutlineView& view) : QStyledItemDelegate(&view), view_(view) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The spacing is rounded to whole pixels and added to both sides of the hint; with the 4
        // by 4 that viewDidLoad sets, a 100 by 18 hint becomes 104 by 22.
        const QSizeF spacing = view_.intercellSpacing();
        return QStyledItemDelegate::sizeHint(option, index) +
               QSize(int(std::lround(spacing.width())), int(std::lround(spacing.height())));
    }

private:
    CompositionOutlineView& view_;
};

// The palette's top view: the tree and the hint over the whole of it.
class OutlinePaletteView : public QVViewControllerView {
public:
    using QVViewControllerView::QVViewControllerView;
    // Guarded pointers: layoutSubviews skips either child once it has been deleted.
    QPointer<CompositionOutlineView> tree;
    QPointer<QVHintView> hint;

    void layoutSubviews() override
    {
        // Both children always get the whole area; which one is on top is decided by
        // beginCatchingUp, which raises or lowers the hint.
        const QRect all(0, 0, width(), height());
        if (tree)
            tree->setGeometry(all);
        if (hint)
            hint->setFrame(pf::Rect(0, 0, width(), height()));
    }
};

} // namespace

// The runner startDrag uses: it runs Qt's blocking drag loop with Move as the default action. It
// is a static returned by reference, so a caller can replace it before a drag starts.
template <>
CompositionOutlineView::DragRunner& pf::sinkOf<CompositionOutlineView::DragRunner>()
{
    static CompositionOutlineView::DragRunner runner = [](QDrag& drag, Qt::DropActions offered) {
        return drag.exec(offered, Qt::MoveAction);
    };
    return runner;
}

// ---- the model ----

const QStringList& CompositionOutlineModel::columnIdentifiers()
{
    // HiddenColumn and TitleColumn are used as positions in this list (readValues, setData), so
    // the order here has to match them.
    static const QStringList identifiers{hiddenIdentifier, titleIdentifier};
    return identifiers;
}

// Brings the entries in line with the controller's items and returns whether group rows may have
// come, which reloadTree uses to reapply remembered expansion. Unchanged top list and subtrees:
// false with no notice. A change changeTopRows can express as row removals and insertions: its
// answer. Anything else: a full reset, answered true.
bool CompositionOutlineModel::takeSnapshot()
{
    // Rows made ahead that the tree does not take now are of shapes gone since.
    const auto dropAhead = qScopeGuard([this] { ahead_.clear(); });
    // rowsChanged_ counts the rows removed, inserted or rebuilt by this snapshot; catchUp compares
    // it with a turn's budget and uses it to decide whether a layout is owed.
    rowsChanged_ = 0;
    const Shapes& items = controller_.items();
    // The fast path needs the same top shapes in the same order and every one of their subtrees as
    // last shown.
    const bool sameTop = items.size() == shown_.top.size() &&
                         std::equal(items.begin(), items.end(), shown_.top.begin(),
                                    [](const auto& item, const Shape* shown) { return item.get() == shown; });
    if (sameTop && std::all_of(items.begin(), items.end(), [this](const auto& item) { return subtreeUnchanged(*item); }))
        return false;
    // No value means the change was too scattered or irregular for row notices, so the code falls
    // through to a reset.
    if (const std::optional<bool> groupCame = changeTopRows(items))
        return *groupCame;
    beginResetModel();
    // The old entries are moved aside rather than dropped: addEntries takes back those of shapes
    // still listed, keeping their observations and read values.
    Entries before;
    before.swap(shown_.entries);
    // The new map is at least as large as the top list and usually about as large as before.
    shown_.entries.reserve(std::max(before.size(), items.size()));
    shown_.top.clear();
    shown_.top.reserve(items.size());
    for (const auto& item : items)
        shown_.top.push_back(item.get());
    // Rebuilds every entry from the top down, taking entries from `before` first and from the rows
    // made ahead second.
    addEntries(nullptr, items, 0, items.size(), before);
    endResetModel();
    // After a reset every row counts as changed, so large pages spread the following steps over
    // turns.
    rowsChanged_ = shown_.entries.size();
    // `before` lets the shapes no longer listed go now, with their observers.
    return true;
}

// Makes entries for at most `most` shapes of `items`, starting at `from`, that have no entry yet,
// and returns where it stopped; shapes already shown or made ahead are passed without counting.
// With five items, 0 and 1 shown, from 0 and most 2: makes 2 and 3, stops at 4 and returns 4. A
// return of items.size() means every shape has an entry.
std::size_t CompositionOutlineModel::makeRowsAhead(const Shapes& items, std::size_t from, std::size_t most)
{
    for (; from < items.size(); ++from) {
        Shape* item = items[from].get();
        if (shown_.entries.count(item) || ahead_.count(item))
            continue;
        if (most == 0)
            break;
        --most;
        // ahead_[item] creates the empty entry in place; takeSnapshot's guard clears whatever
        // addEntries does not take.
        makeEntry(ahead_[item], items[from]);
    }
    return from;
}

// The entry holds the shape itself and an observation of its display title: each completed change
// asks the controller for an update, whose values step reads the title again.
void CompositionOutlineModel::makeEntry(Entry& entry, const std::shared_ptr<Shape>& shape)
{
    entry.shape = shape;
    entry.titleObservation =
        shape->addObserver(QStringLiteral("displayTitle"), [this](pf::Object&, const QString&, pf::ChangePhase phase) {
            if (phase == pf::ChangePhase::Did)
                controller_.setNeedsUpdate();
        });
    readValues(entry, *shape);
}

// True when the shape has an entry whose expandable flag matches isGroup and whose children match
// the group's current children one for one, recursively. A shape with no entry counts as changed;
// a non-group's entry must list no children.
bool CompositionOutlineModel::subtreeUnchanged(const Shape& shape) const
{
    const auto it = shown_.entries.find(&shape);
    if (it == shown_.entries.end() || it->second.expandable != shape.isGroup())
        return false;
    const Entry& entry = it->second;
    // A shape that says it is a group but is not a Parent is treated as having no children.
    const auto* group = entry.expandable ? dynamic_cast<const Parent*>(&shape) : nullptr;
    if (!group)
        return entry.children.empty();
    const Shapes& children = group->children();
    if (children.size() != entry.children.size())
        return false;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i].get() != entry.children[i])
            return false;
        // A child listed elsewhere first (a shape in two places) is left to a reset.
        const auto child = shown_.entries.find(children[i].get());
        if (child == shown_.entries.end() || child->second.parent != &shape || !subtreeUnchanged(*children[i]))
            return false;
    }
    return true;
}

// Tries to express the new top list as runs of removed rows followed by runs of inserted rows. A
// kept row is an old top-level shape whose subtree is unchanged; every other item is coming. No
// value means the caller resets: a shape listed twice, a kept row that moved relative to the
// others, a coming shape still held inside a kept group, or more than mostPlaces runs. Otherwise
// the answer is whether any coming shape is a group.
std::optional<bool> CompositionOutlineModel::changeTopRows(const Shapes& items)
{
    // Each place where rows come or go costs the view a pass over its rows: more than this resets it.
    constexpr std::size_t mostPlaces = 32;
    // The kept flag set on entries here is cleared on every return, so it has meaning only inside
    // this call.
    std::vector<Entry*> marked;
    const auto unmark = qScopeGuard([&marked] {
        for (Entry* entry : marked)
            entry->kept = false;
    });
    std::vector<const Shape*> kept;
    std::unordered_set<const Shape*> coming;
    std::size_t places = 0;
    bool groupCame = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
        Shape* shape = items[i].get();
        const auto it = shown_.entries.find(shape);
        // Only a top-level entry can be kept; a shape promoted out of a group, or whose children
        // changed, is treated as coming and gets fresh entries.
        if (it != shown_.entries.end() && !it->second.parent && subtreeUnchanged(*shape)) {
            if (it->second.kept)
                return std::nullopt; // listed twice
            it->second.kept = true;
            marked.push_back(&it->second);
            kept.push_back(shape);
            continue;
        }
        // A coming shape listed twice cannot get one row per place.
        if (!coming.insert(shape).second)
            return std::nullopt;
        groupCame = groupCame || shape->isGroup();
        // Each run of coming shapes is one place: items [A, x, y, B, z] with A and B kept count
        // two places, one for x and y and one for z.
        if ((i == 0 || coming.count(items[i - 1].get()) == 0) && ++places > mostPlaces)
            return std::nullopt;
    }
    // A shape coming from inside a group must leave with that group's row.
    for (const Shape* shape : coming) {
        // Walks up to the top-level row holding the coming shape's entry; if that row is kept, the
        // entry stays with it and the shape cannot be inserted as a top row as well.
        auto it = shown_.entries.find(shape);
        while (it != shown_.entries.end() && it->second.parent)
            it = shown_.entries.find(it->second.parent);
        if (it != shown_.entries.end() && it->second.kept)
            return std::nullopt;
    }
    // Reads the flag set in the first loop; a shape with no entry is never kept.
    const auto isKept = [this](const Shape* shape) {
        const auto it = shown_.entries.find(shape);
        return it != shown_.entries.end() && it->second.kept;
    };
    // The kept shapes must appear in the old top list in the same order as in items, and each run
    // of rows that are not kept is a further place against the same limit.
    std::size_t next = 0;
    for (std::size_t i = 0; i < shown_.top.size(); ++i) {
        if (isKept(shown_.top[i])) {
            if (next == kept.size() || kept[next++] != shown_.top[i])
                return std::nullopt; // moved
        } else if ((i == 0 || isKept(shown_.top[i - 1])) && ++places > mostPlaces) {
            return std::nullopt;
        }
    }
    // Every kept shape must have been matched in the old top list.
    if (next != kept.size())
        return std::nullopt;

    // Rows going, from the last, then rows coming, from the first: each notice sees the rows as they are.
    Entries gone;
    // Walks back from the end, removing each maximal run of rows that are not kept, [begin, end),
    // with a single notice; working from the end leaves the row numbers before the run valid for
    // the next notice.
    for (std::size_t end = shown_.top.size(); end > 0;) {
        if (isKept(shown_.top[end - 1])) {
            --end;
            continue;
        }
        std::size_t begin = end - 1;
        while (begin > 0 && !isKept(shown_.top[begin - 1]))
            --begin;
        // Removals are notified with no parent index, so they are always top-level rows.
        beginRemoveRows({}, int(begin), int(end - 1));
        rowsChanged_ += end - begin;
        for (std::size_t i = begin; i < end; ++i)
            takeEntries(shown_.top[i], gone);
        shown_.top.erase(shown_.top.begin() + std::ptrdiff_t(begin), shown_.top.begin() + std::ptrdiff_t(end));
        // Rows after the removed run move up, and their entries' row numbers are rewritten before
        // the notice ends so index() and parent() agree with the view.
        numberTopRowsFrom(begin);
        endRemoveRows();
        end = begin;
    }
    // Inserts each run of coming shapes at its place in items. Runs earlier in items are already
    // in place, so `begin` is the right row in shown_.top each time: items [x, A, y] with A kept
    // insert x at row 0, then y at row 2.
    for (std::size_t begin = 0; begin < items.size();) {
        if (!coming.count(items[begin].get())) {
            ++begin;
            continue;
        }
        std::size_t end = begin + 1;
        while (end < items.size() && coming.count(items[end].get()))
            ++end;
        beginInsertRows({}, int(begin), int(end - 1));
        rowsChanged_ += end - begin;
        std::vector<Shape*> run;
        run.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i)
            run.push_back(items[i].get());
        shown_.top.insert(shown_.top.begin() + std::ptrdiff_t(begin), run.begin(), run.end());
        // Entries of the rows just removed are offered for reuse, so a top-level shape whose
        // subtree changed keeps its observation and values.
        addEntries(nullptr, items, begin, end, gone);
        // Rows after the inserted run move down and are renumbered before the notice ends.
        numberTopRowsFrom(end);
        endInsertRows();
        begin = end;
    }
    return groupCame;
}

// Moves the shape's entry and those of its descendants out of the shown entries into `into`
// without copying them. A child whose entry names another parent is listed elsewhere and stays
// where it is.
void CompositionOutlineModel::takeEntries(const Shape* shape, Entries& into)
{
    auto node = shown_.entries.extract(shape);
    if (node.empty())
        return;
    for (const Shape* child : node.mapped().children)
        if (const auto it = shown_.entries.find(child); it != shown_.entries.end() && it->second.parent == shape)
            takeEntries(child, into);
    into.insert(std::move(node));
}

// Rows before `first` keep their numbers; rows of shapes listed inside a group are left alone.
void CompositionOutlineModel::numberTopRowsFrom(std::size_t first)
{
    for (std::size_t i = first; i < shown_.top.size(); ++i)
        if (const auto it = shown_.entries.find(shown_.top[i]); it != shown_.entries.end() && !it->second.parent)
            it->second.row = int(i);
}

// Reads visibility and title again for at most `most` entries whose readIn is not the current
// reading_, sending dataChanged only for rows whose values changed, and returns how many it read.
// catchUp calls it again on a later turn while that count is over its row budget.
std::size_t CompositionOutlineModel::readValuesOwed(std::size_t most)
{
    std::size_t read = 0;
    for (auto& [shape, entry] : shown_.entries) {
        // Rows made or listed since the reading began (a paste of thousands) were read as they came.
        if (entry.readIn == reading_)
            continue;
        if (read == most)
            break;
        ++read;
        // The old values are kept to compare, so an unchanged row sends no notice.
        const bool visible = entry.visible;
        const QString title = entry.title;
        readValues(entry, *shape);
        if (entry.visible == visible && entry.title == title)
            continue;
        // The notice spans the row from the first column to the last.
        const QModelIndex row = indexForShape(shape);
        emit dataChanged(row, row.siblingAtColumn(columnCount() - 1));
    }
    return read;
}


// Goes through the controller's column values, so the model shows exactly what
// objectValueForColumn reports, where visible is the negation of hidden.
void CompositionOutlineModel::readValues(Entry& entry, const Shape& shape) const
{
    entry.readIn = reading_;
    entry.visible = controller_.objectValueForColumn(columnIdentifiers().at(HiddenColumn), shape).toBool();
    entry.title = controller_.objectValueForColumn(columnIdentifiers().at(TitleColumn), shape).toString();
}

void CompositionOutlineModel::addEntries(Shape* parent, const Shapes& children, std::size_t first, std::size_t last,
                                         Entries& reusable)
{
    for (std::size_t row = first; row < last; ++row) {
        Shape* child = children[row].get();
        // A shape listed twice (or a group inside itself) would give one item two places: the first wins.
        if (shown_.entries.count(child))
            continue;
        auto node = reusable.extract(child);
        if (node.empty())
            node = ahead_.extract(child);
        const bool fresh = node.empty();
        Entry& entry = fresh ? shown_.entries[child] : shown_.entries.insert(std::move(node)).position->second;
        if (fresh)
            makeEntry(entry, children[row]);
        entry.parent = parent;
        entry.row = int(row);
        entry.expandable = child->isGroup();
        entry.children.clear();
        const auto* group = entry.expandable ? dynamic_cast<const Parent*>(child) : nullptr;
        if (!group)
            continue;
        for (const auto& grandchild : group->children())
            entry.children.push_back(grandchild.get());
        addEntries(child, group->children(), 0, group->children().size(), reusable);
    }
}

namespace {

// A top-level row's index carries a mark in the lowest bit of its shape's address (shapes are aligned), so
// that parent() answers it without a look-up: a tree view painting asks whether each visible row is
// selected, and that asks the parent of every selected range (a duplicated page's selection is one range a
// row, thousands of them).
constexpr quintptr topRowMark = 1;

} // namespace

// Clears the mark to get the shape's address back; an invalid index (the root) gives null, which
// childrenOf reads as the top level.
Shape* CompositionOutlineModel::shapeForIndex(const QModelIndex& index) const
{
    return index.isValid() ? reinterpret_cast<Shape*>(index.internalId() & ~topRowMark) : nullptr;
}

// The mark is set only for rows directly under the root.
QModelIndex CompositionOutlineModel::rowIndex(int row, int column, const Shape* shape, bool top) const
{
    return createIndex(row, column, reinterpret_cast<quintptr>(shape) | (top ? topRowMark : 0));
}

QModelIndex CompositionOutlineModel::indexForShape(const Shape* shape, int column) const
{
    // A null or unlisted shape gives the invalid index; otherwise the stored row is used, so
    // entries' row numbers must be current (addEntries and numberTopRowsFrom keep them so).
    const auto it = shape ? shown_.entries.find(shape) : shown_.entries.end();
    if (it == shown_.entries.end())
        return {};
    return rowIndex(it->second.row, column, shape, !it->second.parent);
}

// Null stands for the root and answers the top list. An unlisted shape answers a static empty
// list, so the reference stays valid after the call.
const std::vector<Shape*>& CompositionOutlineModel::childrenOf(const Shape* shape) const
{
    static const std::vector<Shape*> none;
    if (!shape)
        return shown_.top;
    const auto it = shown_.entries.find(shape);
    return it == shown_.entries.end() ? none : it->second.children;
}

Shape* CompositionOutlineModel::parentOf(const Shape* shape) const
{
    const auto it = shape ? shown_.entries.find(shape) : shown_.entries.end();
    return it == shown_.entries.end() ? nullptr : it->second.parent;
}

// Calls `row` for each visible row in display order with a running number, going into a group only
// when the view shows it expanded. Each call bumps walk_ and stamps every entry it reaches, so a
// shape met twice is reported once and numbers stay consecutive.
void CompositionOutlineModel::forEachShownRow(const QTreeView& view,
                                              const std::function<void(const Shape*, int)>& row) const
{
    ++walk_;
    int number = 0;
    // An explicit stack of (child list, next position) pairs stands in for recursion, so deeply
    // nested groups cost heap and not call stack.
    std::vector<std::pair<const std::vector<Shape*>*, std::size_t>> stack{{&shown_.top, 0}};
    while (!stack.empty()) {
        auto& [children, next] = stack.back();
        if (next == children->size()) {
            stack.pop_back();
            continue;
        }
        const Shape* shape = (*children)[next++];
        const auto it = shown_.entries.find(shape);
        if (it == shown_.entries.end() || it->second.walkedIn == walk_)
            continue;
        it->second.walkedIn = walk_;
        row(shape, number++);
        // A group is entered only when it has listed children and the view shows it expanded.
        if (!it->second.children.empty() && view.isExpanded(indexForShape(shape)))
            stack.emplace_back(&it->second.children, 0);
    }
}

// Only column 0 has children; a parent in another column gives no index. Under the root the index
// carries the top-row mark.
QModelIndex CompositionOutlineModel::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columnCount() || (parent.isValid() && parent.column() != 0))
        return {};
    const std::vector<Shape*>& children = childrenOf(shapeForIndex(parent));
    if (row < 0 || std::size_t(row) >= children.size())
        return {};
    return rowIndex(row, column, children[std::size_t(row)], !parent.isValid());
}

// A top row answers from the mark alone, without a look-up; other rows look up their entry's
// parent and build that parent's index from its own stored row.
QModelIndex CompositionOutlineModel::parent(const QModelIndex& child) const
{
    if (!child.isValid() || (child.internalId() & topRowMark))
        return {};
    return indexForShape(parentOf(shapeForIndex(child)));
}

int CompositionOutlineModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() && parent.column() != 0)
        return 0;
    return int(childrenOf(shapeForIndex(parent)).size());
}

int CompositionOutlineModel::columnCount(const QModelIndex&) const
{
    return int(columnIdentifiers().size());
}

// A group's row shows a disclosure even when it has no children, since expandable follows isGroup.
bool CompositionOutlineModel::hasChildren(const QModelIndex& parent) const
{
    if (!parent.isValid())
        return !shown_.top.empty();
    if (parent.column() != 0)
        return false;
    const auto it = shown_.entries.find(shapeForIndex(parent));
    return it != shown_.entries.end() && it->second.expandable;
}

QVariant CompositionOutlineModel::data(const QModelIndex& index, int role) const
{
    const Shape* shape = shapeForIndex(index);
    if (!shape)
        return {};
    const auto it = shown_.entries.find(shape);
    if (it == shown_.entries.end())
        return {};
    // The hidden column shows only a check box, checked when the shape is visible.
    if (index.column() == HiddenColumn) {
        if (role == Qt::CheckStateRole)
            return it->second.visible ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    // The title also serves as the edit text and the tooltip.
    if (role == Qt::DisplayRole || role == Qt::EditRole || role == Qt::ToolTipRole)
        return it->second.title;
    return {};
}

// Writes through the controller, which also marks the shape for display, then reads the entry
// again at once, so the row shows the new value before the next update.
bool CompositionOutlineModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    Shape* shape = shapeForIndex(index);
    if (!shape)
        return false;
    const QString& identifier = columnIdentifiers().at(index.column());
    if (index.column() == HiddenColumn && role == Qt::CheckStateRole)
        controller_.setObjectValueForColumn(pf::Variant(value.toInt() == Qt::Checked), identifier, *shape);
    else if (index.column() == TitleColumn && role == Qt::EditRole)
        controller_.setObjectValueForColumn(pf::Variant(value.toString()), identifier, *shape);
    else
        return false;
    // A shape without an entry is still written; only its row's cache is skipped.
    if (const auto it = shown_.entries.find(shape); it != shown_.entries.end())
        readValues(it->second, *shape);
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(columnCount() - 1));
    return true;
}

Qt::ItemFlags CompositionOutlineModel::flags(const QModelIndex& index) const
{
    // Drops go between rows (judged by the controller), never onto one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    // Every cell can be selected and dragged; only the check box column can be checked and only
    // the title can be edited.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    if (index.column() == HiddenColumn)
        flags |= Qt::ItemIsUserCheckable;
    else if (index.column() == TitleColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

// ---- the view ----

CompositionOutlineView::CompositionOutlineView(QWidget* parent) : QTreeView(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHeaderHidden(true);
    // One height for every row lets the view lay out rows without asking each one for its size.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Selections are whole rows; rowRanges builds ranges spanning every column to match.
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A double click hands the keys to the canvas; a title is edited by a click on a selected row or F2.
    setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    setExpandsOnDoubleClick(false);
    setDragEnabled(true);
    setAcceptDrops(true);
    // Drag events arrive at the viewport, so it has to accept drops too, not just the view.
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(false); // drawn here, where the controller's drop would go
    setDragDropMode(QAbstractItemView::DragDrop);
    // The delegate adds the intercell spacing to every cell.
    setItemDelegate(new SpacedItemDelegate(*this));
}

// The indentation grows by the same width (spacing 4 gives 24), and the items are laid out again
// so the larger hints take effect.
void CompositionOutlineView::setIntercellSpacing(const QSizeF& spacing)
{
    intercellSpacing_ = spacing;
    setIndentation(20 + int(std::lround(spacing.width())));
    scheduleDelayedItemsLayout();
}

// Counts visible rows by stepping down with indexBelow from the first, so children of collapsed
// groups do not count; the cost grows with the rows shown.
int CompositionOutlineView::numberOfRows() const
{
    int rows = 0;
    for (QModelIndex i = model() ? model()->index(0, 0) : QModelIndex(); i.isValid(); i = indexBelow(i))
        ++rows;
    return rows;
}

// The visible row number of the index, or -1 when it is invalid or lies inside a collapsed group.
// Each call walks the visible rows from the top.
int CompositionOutlineView::rowForIndex(const QModelIndex& index) const
{
    if (!index.isValid() || !model())
        return -1;
    const QModelIndex target = index.siblingAtColumn(0);
    for (QModelIndex p = target.parent(); p.isValid(); p = p.parent())
        if (!isExpanded(p))
            return -1;
    int row = 0;
    for (QModelIndex i = model()->index(0, 0); i.isValid(); i = indexBelow(i), ++row)
        if (i == target)
            return row;
    return -1;
}

// Steps down from the first row; a row past the last gives the invalid index.
QModelIndex CompositionOutlineView::indexForRow(int row) const
{
    if (row < 0 || !model())
        return {};
    QModelIndex i = model()->index(0, 0);
    for (; i.isValid() && row > 0; --row)
        i = indexBelow(i);
    return i;
}

int CompositionOutlineView::rowAtPoint(const QPoint& viewportPoint) const
{
    return rowForIndex(indexAt(viewportPoint));
}

// Answers the parent and child position a drop at `p` would take, with -1 as the position meaning
// onto the row. On a 20-pixel group row: y above 5 and below 15 is onto the group; y up to 5 is
// before it; y from 15 is before its first child if it is expanded, else after it. Other rows
// split at 10: before above, after below.
std::pair<QModelIndex, int> CompositionOutlineView::dropTargetAt(const QPoint& p) const
{
    if (!model())
        return {QModelIndex(), 0};
    const QModelIndex at = indexAt(p).siblingAtColumn(0);
    // Below the last row, a drop goes to the end of the top level.
    if (!at.isValid())
        return {QModelIndex(), model()->rowCount()};
    const QRect r = visualRect(at);
    const double y = p.y() - r.top();
    // A height of at least one keeps the quarter marks meaningful for an empty rectangle.
    const double h = std::max(1, r.height());
    const bool expandable = model()->hasChildren(at);
    if (expandable && y > h / 4 && y < h * 3 / 4)
        return {at, -1};
    if (y < h / 2)
        return {at.parent(), at.row()};
    if (expandable && isExpanded(at))
        return {at, 0};
    return {at.parent(), at.row() + 1};
}

void CompositionOutlineView::keyPressEvent(QKeyEvent* event)
{
    const pf::Event e = pf::Event::fromKey(*event);
    // While a title is being edited, delete keys reach the editor through the base class.
    if (!isEditing() && e.isDeleteKeyDown()) {
        // To this view's window (which hands it on to the canvas) whether or not the view has the keys;
        // without a window that takes it, along the responder chain.
        const QString remove = QStringLiteral("remove:");
        // The nearest enclosing responder that takes "remove:" gets it, starting from this view
        // itself.
        pf::Responder* target = nullptr;
        for (QWidget* w = this; w && !target; w = w->parentWidget())
            if (auto* responder = dynamic_cast<pf::Responder*>(w); responder && responder->respondsToAction(remove))
                target = responder;
        if (target)
            target->tryToPerform(remove, nullptr);
        else
            pf::sendAction(remove);
        // Accepted whichever way it went, so the key does not reach the base class's handling.
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void CompositionOutlineView::mousePressEvent(QMouseEvent* event)
{
    const bool meta = event->modifiers() & Qt::MetaModifier;
    if (event->button() == Qt::RightButton || (event->button() == Qt::LeftButton && meta)) {
        // The click extends the selection by its row on the next turn, then asks for the menu; Qt's own
        // handling would replace the selection first.
        event->accept();
        rightMouseDown(pf::Event::fromMouseButton(*event, 1));
        return;
    }
    // Remembers whether the press landed on a row of a selection of several rows; edit() then
    // refuses the rename a click on a selected row would start, so such a click can begin a drag
    // of all of them.
    const QModelIndex pressed = indexAt(event->position().toPoint());
    pressedInSeveral_ = selectionModel() && pressed.isValid()
                        && selectionModel()->isRowSelected(pressed.row(), pressed.parent())
                        && selectionModel()->selectedRows().size() > 1;
    QTreeView::mousePressEvent(event);
}

// Only the click-on-selected trigger is refused, and only after a press inside a selection of
// several rows; F2 still edits.
bool CompositionOutlineView::edit(const QModelIndex& index, EditTrigger trigger, QEvent* event)
{
    if (trigger == SelectedClicked && pressedInSeveral_)
        return false;
    return QTreeView::edit(index, trigger, event);
}

// The base class handles the click first, then the canvas is told on the next turn; double clicks
// with Meta are left out, as a left click with Meta counts as a right click.
void CompositionOutlineView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QTreeView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton && !(event->modifiers() & Qt::MetaModifier))
        leftDoubleMouseDown(pf::Event::fromMouseButton(*event, 2));
}

void CompositionOutlineView::rightMouseDown(const pf::Event& event)
{
    reportClickOnNextTurn(event, true);
}

void CompositionOutlineView::leftDoubleMouseDown(const pf::Event& event)
{
    reportClickOnNextTurn(event, false);
}

// Deferred with no delay: when the call runs, the row under the click's screen position is found,
// added to the selection, and only then is the delegate told. A click outside every visible row
// does nothing, not even select.
void CompositionOutlineView::reportClickOnNextTurn(const pf::Event& event, bool rightClick)
{
    delayedCalls_.performAfterDelay(
        [this, event, rightClick] {
            // The position is taken from the event's screen location, so a scroll before the
            // deferred call runs changes which row is found.
            const QPoint at = viewport()->mapFromGlobal(event.screenLocation.toQt().toPoint());
            const QModelIndex index = indexAt(at);
            const int row = rowForIndex(index);
            if (row < 0)
                return;
            if (selectionModel())
                selectionModel()->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
            // The row is selected even without a delegate.
            if (!delegate_)
                return;
            if (rightClick)
                delegate_->compositionOutlineViewDidReceiveRightClickOnRow(*this, row, event);
            else
                delegate_->compositionOutlineViewDidReceiveLeftDoubleClickOnRow(*this, row, event);
        },
        pf::Nanoseconds(0));
}

// Starts the outline's own drag: the controller writes the selected rows' child indexes to the
// pasteboard or refuses, the image is the selected rows' visible area, and the drag loop runs here
// until it ends. outgoing_ marks this drag's data so dropFor can name the source when Qt gives
// none.
void CompositionOutlineView::startDrag(Qt::DropActions)
{
    auto* controller = dynamic_cast<OutlineViewController*>(delegate_);
    if (!controller)
        return;
    // The content is limited to the shape index type, so nothing else is written into the drag's
    // data.
    pf::PasteboardContent content({QString::fromLatin1(OutlineViewController::ShapeIndexType)});
    if (!controller->writeItemsToPasteboard(controller->selectedItems(), content))
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(content.makeMimeData().release());
    outgoing_ = drag->mimeData();
    // The image spans, for each selected row, its first column and its title cell, clipped to the
    // part in sight.
    QRect rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows |= visualRect(index) | visualRect(index.siblingAtColumn(CompositionOutlineModel::TitleColumn));
    rows &= viewport()->rect();
    if (!rows.isEmpty()) {
        drag->setPixmap(viewport()->grab(rows));
        drag->setHotSpot(viewport()->mapFromGlobal(QCursor::pos()) - rows.topLeft());
    }
    // The controller's mask within the program decides the actions offered; it allows copy and
    // move.
    Qt::DropActions offered;
    const pf::DragOperation mask =
        controller->sourceOperationMaskForDraggingContext(pf::DraggingContext::WithinApplication);
    if (mask & pf::DragOp::Copy)
        offered |= Qt::CopyAction;
    if (mask & pf::DragOp::Move)
        offered |= Qt::MoveAction;
    // The drag is read through a QPointer, so its target is read only if the object still exists
    // after the loop, and it is then deleted later rather than now.
    const QPointer<QDrag> guard(drag);
    const Qt::DropAction action = pf::sinkOf<DragRunner>()(*drag, offered);
    outgoing_ = nullptr;
    // A drop outside the program (no target here) did nothing for us.
    const bool inside = guard && guard->target();
    if (guard)
        guard->deleteLater();
    // The controller clears its drag state here, whatever the drop did.
    controller->draggingSessionEndedAtPoint(pf::Point::fromQt(QCursor::pos()),
                                            inside ? pf::dragOperationsFromQt(action) : pf::DragOp::None);
    // Any indicator line left by the last move is taken down.
    dropIndicator_ = {};
    viewport()->update();
}

// Describes a drop from the event, or nothing when there is no controller, no data, or none of the
// registered dragged types. It says nothing about validity, which validateDrop decides.
std::optional<OutlineDrop> CompositionOutlineView::dropFor(const QDropEvent& event) const
{
    auto* controller = dynamic_cast<OutlineViewController*>(delegate_);
    if (!controller || !event.mimeData())
        return std::nullopt;
    const pf::Pasteboard pasteboard(event.mimeData());
    const auto carried = [&](const QString& type) { return pasteboard.hasType(type); };
    if (!std::any_of(draggedTypes_.begin(), draggedTypes_.end(), carried))
        return std::nullopt;
    const auto [parent, childIndex] = dropTargetAt(event.position().toPoint());
    OutlineDrop drop;
    // Qt names the source of a drag begun in this program; our own drag's data names it as well.
    drop.source = event.source() ? event.source() : (outgoing_ && event.mimeData() == outgoing_ ? this : nullptr);
    drop.data = event.mimeData();
    drop.parent = controller->itemForIndex(parent);
    drop.childIndex = childIndex;
    // Alt asks for a copy; without it the drop is a move.
    drop.copy = event.modifiers() & Qt::AltModifier;
    return drop;
}

// The enter is answered without asking the controller, which judges each move instead.
void CompositionOutlineView::dragEnterEvent(QDragEnterEvent* event)
{
    // Accepted whenever the drag carries rows: the answer that counts comes with each move.
    if (!dropFor(*event)) {
        event->ignore();
        return;
    }
    event->accept();
}

// Asks the controller on each move; when it allows the drop, draws a two-pixel line at the top of
// the target child's row, or at the bottom of the parent's last child for the end position. A
// parent with no children shows no line.
void CompositionOutlineView::dragMoveEvent(QDragMoveEvent* event)
{
    auto* controller = dynamic_cast<OutlineViewController*>(delegate_);
    const std::optional<OutlineDrop> drop = dropFor(*event);
    // validateDrop refuses a position of -1, so a drop onto a row never shows a line.
    const pf::DragOperation operation = drop && controller ? controller->validateDrop(*drop) : pf::DragOp::None;
    const QRect previous = dropIndicator_;
    dropIndicator_ = {};
    if (operation == pf::DragOp::None) {
        event->ignore();
    } else {
        event->setDropAction(operation == pf::DragOp::Copy ? Qt::CopyAction : Qt::MoveAction);
        event->accept();
        const QModelIndex parent = controller->indexForItem(drop->parent);
        const int count = model()->rowCount(parent);
        const int width = viewport()->width();
        if (drop->childIndex < count) {
            const QRect r = visualRect(model()->index(drop->childIndex, 0, parent));
            dropIndicator_ = QRect(r.left(), r.top() - 1, width - r.left(), 2);
        } else if (count > 0) {
            const QRect r = visualRect(model()->index(count - 1, 0, parent));
            dropIndicator_ = QRect(r.left(), r.bottom(), width - r.left(), 2);
        }
    }
    // The viewport is repainted only when the line moved, appeared or went.
    if (previous != dropIndicator_)
        viewport()->update();
}

void CompositionOutlineView::dragLeaveEvent(QDragLeaveEvent* event)
{
    dropIndicator_ = {};
    viewport()->update();
    event->accept();
}

// The line is taken down before the drop is judged, so it goes even when the drop is refused.
void CompositionOutlineView::dropEvent(QDropEvent* event)
{
    dropIndicator_ = {};
    viewport()->update();
    auto* controller = dynamic_cast<OutlineViewController*>(delegate_);
    const std::optional<OutlineDrop> drop = dropFor(*event);
    // The controller does the move or copy inside acceptDrop; the event only reports which it was.
    if (!drop || !controller || !controller->acceptDrop(*drop)) {
        event->ignore();
        return;
    }
    event->setDropAction(drop->copy ? Qt::CopyAction : Qt::MoveAction);
    event->accept();
}

// The line is painted over the finished tree in the palette's highlight colour.
void CompositionOutlineView::paintEvent(QPaintEvent* event)
{
    QTreeView::paintEvent(event);
    if (dropIndicator_.isEmpty())
        return;
    QPainter painter(viewport());
    painter.fillRect(dropIndicator_, palette().color(QPalette::Highlight));
}

// ---- the controller ----

void OutlineViewController::registerInterfaceFile()
{
    // The palette's interface file name maps to the builder below instead of a stored layout.
    pf::registerViewBuilder(QString::fromLatin1(InterfaceFileName), &OutlineViewController::buildOutlineView);
}

// Builds the palette view in code: a tree and a hint over it at 222 by 300 until laid out, and
// hands both to the owning controller when the owner is one.
pf::View* OutlineViewController::buildOutlineView(pf::Responder* owner)
{
    auto* view = new OutlinePaletteView(pf::Rect(0, 0, 222, 300));
    auto* tree = new CompositionOutlineView(view);
    auto* hint = new QVHintView(pf::Rect(0, 0, 222, 300), view);
    view->tree = tree;
    view->hint = hint;
    view->layoutSubviews();
    if (auto* controller = dynamic_cast<OutlineViewController*>(owner)) {
        controller->setOutlineView(tree);
        controller->setHintView(hint);
    }
    return view;
}

// The remembered expanded identifiers are loaded once here; values that are not strings are
// skipped.
OutlineViewController::OutlineViewController()
    : QVViewController(QString::fromLatin1(InterfaceFileName)), model_(std::make_unique<CompositionOutlineModel>(*this))
{
    for (const pf::Value& identifier :
         pf::UserDefaultsStore::standard().arrayForKey(QString::fromLatin1(ExpandedItemsKey)))
        if (identifier.isString())
            expandedIdentifiers_.insert(identifier.asString());
}

OutlineViewController::~OutlineViewController()
{
    // Pending turns of an update call into this controller, so they are cancelled before anything
    // else goes.
    delayedCalls_.cancelPreviousPerformRequests();
    if (outlineView_) {
        // The view may outlive this controller inside its window.
        outlineView_->setOutlineDelegate(nullptr);
        for (const QMetaObject::Connection& connection : connections_)
            QObject::disconnect(connection);
        // The model is owned by this controller, so the view must let go of it before model_ is
        // destroyed.
        outlineView_->setModel(nullptr);
    }
}

void OutlineViewController::viewDidLoad()
{
    QVViewController::viewDidLoad();
    if (CompositionOutlineView* tree = outlineView_) {
        // A spacing of 4 also sets the indentation to 24.
        tree->setIntercellSpacing(QSizeF(4, 4));
        // Only drags carrying shape indexes are taken; dropFor checks the same list.
        tree->registerForDraggedTypes({QString::fromLatin1(ShapeIndexType)});
        tree->setModel(model_.get());
        tree->setOutlineDelegate(this);
        // The title column holds the tree; the check box column stays narrow at the left.
        tree->setTreePosition(CompositionOutlineModel::TitleColumn);
        tree->header()->setStretchLastSection(true);
        tree->header()->setSectionResizeMode(CompositionOutlineModel::HiddenColumn, QHeaderView::ResizeToContents);
        // The connections are kept so the destructor can cut them, and they use the tree as
        // context, so they also end when the tree does.
        connections_.push_back(QObject::connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, tree,
                                                [this] { outlineSelectionDidChange(); }));
        connections_.push_back(QObject::connect(tree, &QTreeView::expanded, tree, [this](const QModelIndex& index) {
            itemExpansionDidChange(index, true);
        }));
        connections_.push_back(QObject::connect(tree, &QTreeView::collapsed, tree, [this](const QModelIndex& index) {
            itemExpansionDidChange(index, false);
        }));
    }
    if (QVHintView* hint = hintView_) {
        hint->setHintText(tr("Outline"));
        hint->setColor(QVHexColor(0xE5E9EE));
    }
    // The first update fills the tree as soon as the view exists.
    update();
}

// A new canvas gathers its page's items at once; a null canvas keeps the old list until the next
// update, whose gatherItems clears it.
void OutlineViewController::setCanvas(Canvas* canvas)
{
    if (canvas == canvas_.data())
        return;
    canvas_ = canvas;
    if (canvas_)
        gatherItems();
}

Canvas* OutlineViewController::canvas() const
{
    return canvas_.data();
}

void OutlineViewController::setNeedsUpdate()
{
    needsUpdate_ = true;
    // A change since: the update begins again.
    catchingUp_ = false;
    // After the canvas's repaint: the user looks there first.
    delayedCalls_.performOnceAfterRepaints([this] { updateConditionally(); }, QStringLiteral("updateConditionally"));
}

// Schedules the next part of an update already under way. When a full update is pending, that one
// runs instead and the flag stays as it was; otherwise the next turn resumes catchUp where step_
// left off.
void OutlineViewController::catchUpNextTurn()
{
    if (!needsUpdate_)
        catchingUp_ = true;
    needsUpdate_ = true;
    delayedCalls_.performOnceAfterRepaints([this] { updateConditionally(); }, QStringLiteral("updateConditionally"));
}

// Runs once per scheduled turn: a pending full update starts from the rows, a continuation resumes
// catchUp.
void OutlineViewController::updateConditionally()
{
    if (!needsUpdate_)
        return;
    needsUpdate_ = false;
    if (std::exchange(catchingUp_, false))
        catchUp();
    else
        update();
}

// Takes the page's selectable children in page order and records the page and its children serial,
// which itemsAreCurrent compares. The remembered selection rows are cleared, as they belong to the
// previous list.
void OutlineViewController::gatherItems()
{
    selectionIndexes_.reset();
    items_.clear();
    const std::shared_ptr<Composition> page = canvas_ ? canvas_->composition() : nullptr;
    // Without a page the serial is 0; itemsAreCurrent then compares only the page.
    gathered_ = {page.get(), page ? page->childrenSerial() : 0};
    if (!page)
        return;
    for (const auto& child : page->children())
        if (child->isSelectable())
            items_.push_back(child);
}

// True while the canvas shows the same page with the same children serial as when items were
// gathered.
bool OutlineViewController::itemsAreCurrent() const
{
    const std::shared_ptr<Composition> page = canvas_ ? canvas_->composition() : nullptr;
    return gathered_.first == page.get() && (!page || gathered_.second == page->childrenSerial());
}

// An index past the end gives null.
Shape* OutlineViewController::shapeAtOutlineIndex(std::size_t index) const
{
    return index < items_.size() ? items_[index].get() : nullptr;
}

// Starts a full update: a new reading of values, freshly gathered items, then as much of the
// catch-up as fits this turn.
void OutlineViewController::update()
{
    model_->beginReadingValues();
    beginCatchingUp();
    catchUp();
}

// Every update restarts at the rows step with freshly gathered items.
void OutlineViewController::beginCatchingUp()
{
    step_ = Step::Rows;
    aheadFrom_ = 0;
    gatherItems();
    // The hint shows only when the page lists nothing, and is then raised over the empty tree.
    if (hintView_) {
        hintView_->setHidden(!items_.empty());
        if (!items_.empty())
            hintView_->lower();
        else
            hintView_->raise();
        hintView_->setNeedsDisplay();
    }
}

void OutlineViewController::catchUp()
{
    // A turn that continues an update goes on with the rows gathered for it, unless the page's list
    // changed since (a change that asks for no update).
    if (!itemsAreCurrent())
        beginCatchingUp();
    // Each step is a turn's work at most; a small change is all of them.
    const bool inParts = items_.size() <= mostRowsTakenInParts;
    // With inParts, each turn makes rowsMadePerTurn rows and reads valuesReadPerTurn values;
    // otherwise the budgets are unlimited and every step runs whole.
    const std::size_t rowsPerTurn = inParts ? rowsMadePerTurn : items_.size();
    const std::size_t valuesPerTurn = inParts ? valuesReadPerTurn : std::numeric_limits<std::size_t>::max();
    // Rows step: entries are made ahead in batches, resuming at aheadFrom_ on later turns until
    // every item has one.
    if (step_ == Step::Rows) {
        aheadFrom_ = model_->makeRowsAhead(items_, aheadFrom_, rowsPerTurn);
        if (aheadFrom_ < items_.size())
            return catchUpNextTurn();
        aheadFrom_ = 0;
        step_ = Step::Tree;
    }
    // Tree step: the snapshot takes the entries made ahead. A layout is owed when rows changed,
    // and more changed rows than a turn's budget leave the values for the next turn.
    if (step_ == Step::Tree) {
        reloadTree();
        layoutOwed_ = model_->rowsChanged() > 0;
        step_ = Step::Values;
        if (model_->rowsChanged() > rowsPerTurn)
            return catchUpNextTurn();
    }
    // Values step: repeated on later turns while a pass reads more values than the row budget.
    if (step_ == Step::Values) {
        if (model_->readValuesOwed(valuesPerTurn) > rowsPerTurn)
            return catchUpNextTurn();
        step_ = Step::Selection;
    }
    CompositionOutlineView* tree = outlineView_;
    // Without a tree or a selection model the update ends here, and the next one starts from the
    // rows.
    if (!tree || !tree->selectionModel()) {
        step_ = Step::Rows;
        return;
    }
    // Only a list worked in parts and longer than one turn's rows spreads the last steps over
    // turns.
    const bool large = inParts && items_.size() > rowsMadePerTurn;
    if (step_ == Step::Selection) {
        if (std::exchange(layoutOwed_, false) && large) {
            // Laid out in a turn of its own, the selection found in the next and shown in the one after.
            tree->layOutRowsNow();
            return catchUpNextTurn();
        }
        // Finding is kept apart from showing, so on a large page each has a turn.
        findSelection(*tree);
        step_ = Step::Show;
        if (large)
            return catchUpNextTurn();
    }
    // Show step, reached in the same turn for a small list.
    step_ = Step::Rows;
    showSelection(*tree);
}

// Collects the canvas's selected shapes that have visible rows, in row order, keeping the first
// and last for scrolling and the merged ranges for showSelection. The selected shapes are sorted
// by address so each shown row can be checked by binary search.
void OutlineViewController::findSelection(const CompositionOutlineView& tree)
{
    // Cleared first, so a canvas without a selection shows an empty selection.
    selectionToShow_ = {};
    if (!canvas_ || !canvas_->hasSelection())
        return;
    std::vector<const Shape*> chosen;
    chosen.reserve(canvas_->selectedShapes().size());
    for (const auto& shape : canvas_->selectedShapes())
        chosen.push_back(shape.get());
    std::sort(chosen.begin(), chosen.end());
    std::vector<int> rows;
    std::vector<QModelIndex> selected;
    const auto shown = [&](const Shape* shape, int row) {
        rows.push_back(row);
        selected.push_back(model_->indexForShape(shape));
        if (!selectionToShow_.first)
            selectionToShow_.first = shape;
        selectionToShow_.last = shape;
    };
    const std::vector<Shape*>& top = model_->childrenOf(nullptr);
    // A top list with no group decides between a direct look-up per selected shape and a walk over
    // every visible row.
    if (std::none_of(top.begin(), top.end(), [](const Shape* shape) { return shape->isGroup(); })) {
        // Without a group every row is a top-level one, where the page lists it.
        std::vector<std::pair<int, const Shape*>> found;
        found.reserve(chosen.size());
        for (const Shape* shape : chosen)
            if (const QModelIndex index = model_->indexForShape(shape); index.isValid() && !index.parent().isValid())
                found.emplace_back(index.row(), shape);
        std::sort(found.begin(), found.end());
        // Sorting by row and then removing equal pairs drops a shape selected twice.
        found.erase(std::unique(found.begin(), found.end()), found.end());
        for (const auto& [row, shape] : found)
            shown(shape, row);
    } else {
        // Selected shapes inside collapsed groups have no visible row and are left out.
        model_->forEachShownRow(tree, [&](const Shape* shape, int row) {
            if (std::binary_search(chosen.begin(), chosen.end(), shape))
                shown(shape, row);
        });
    }
    // The row numbers are kept until the next gathering clears them; showSelection uses their
    // presence to decide whether to scroll.
    selectionIndexes_ = std::move(rows);
    selectionToShow_.ranges = rowRanges(selected);
}

void OutlineViewController::showSelection(CompositionOutlineView& tree)
{
    // While updating_ is set, outlineSelectionDidChange ignores the change, so this selection is
    // not sent back to the canvas.
    updating_ = true;
    // The ranges span whole rows already: the Rows flag would have the model merge them in again one at a
    // time, which costs the square of their number when the selected rows are apart. The view, told of the
    // change, would work out the area of every range it gained or lost (thousands apart after a duplicate):
    // it draws its few rows in sight again instead.
    tree.setUpdatesEnabled(false);
    tree.selectionModel()->select(selectionToShow_.ranges, QItemSelectionModel::ClearAndSelect);
    tree.setUpdatesEnabled(true);
    updating_ = false;
    // Scrolls only when a selected shape has a visible row.
    if (selectionIndexes_ && selectionToShow_.first) {
        // The last row, then the first, so the first shows when they do not fit together.
        tree.scrollTo(model_->indexForShape(selectionToShow_.last));
        tree.scrollTo(model_->indexForShape(selectionToShow_.first));
    }
    // The found selection is shown once and then dropped.
    selectionToShow_ = {};
}

// Merges the indexes into as few ranges as possible, each spanning every column.
QItemSelection OutlineViewController::rowRanges(const std::vector<QModelIndex>& indexes) const
{
    // One range per run of neighbouring rows under one parent: the selection model compares the ranges it
    // is given with one another, so a range a row would make a whole page selected cost its square.
    struct Row {
        const void* parent;
        int row;
        QModelIndex index;
    };
    std::vector<Row> rows;
    rows.reserve(indexes.size());
    // Rows are grouped by the parent index's internal pointer: null for top rows, taken from the
    // parent shape's address otherwise.
    for (const QModelIndex& index : indexes)
        rows.push_back({index.parent().internalPointer(), index.row(), index});
    // Selected together, rows mostly come in order already (a page selected whole, a paste).
    const auto before = [](const Row& a, const Row& b) { return std::tie(a.parent, a.row) < std::tie(b.parent, b.row); };
    if (!std::is_sorted(rows.begin(), rows.end(), before))
        std::sort(rows.begin(), rows.end(), before);
    QItemSelection ranges;
    const int last = model_->columnCount() - 1;
    for (std::size_t i = 0; i < rows.size();) {
        std::size_t j = i + 1;
        // A run goes on while rows share a parent and rise by at most one: rows 3, 4, 5 and 9
        // under one parent give the ranges 3 to 5 and 9 to 9.
        while (j < rows.size() && rows[j].parent == rows[i].parent && rows[j].row <= rows[j - 1].row + 1)
            ++j;
        // Each range runs from the run's first row in column 0 to its last row in the last column.
        ranges.append(QItemSelectionRange(rows[i].index, rows[j - 1].index.siblingAtColumn(last)));
        i = j;
    }
    return ranges;
}

void OutlineViewController::reloadTree()
{
    // Removed rows leave the selection; the canvas's own is shown again after.
    updating_ = true;
    // Whatever the model removes or resets while updating_ is set reaches the canvas as no change
    // of selection.
    const bool rowsCame = model_->takeSnapshot();
    updating_ = false;
    // Expansion is reapplied only when group rows may have come; kept rows keep their state in the
    // view.
    if (rowsCame)
        applyExpandedItems();
}

void OutlineViewController::applyExpandedItems()
{
    CompositionOutlineView* tree = outlineView_;
    if (!tree || expandedIdentifiers_.isEmpty())
        return;
    // restoringExpansion_ keeps the expanded signals raised here from rewriting the stored list.
    restoringExpansion_ = true;
    // Inside closed groups too: a remembered group shows open when its parent is opened.
    std::vector<const Shape*> pending(1, nullptr);
    // Depth first from the root (null), through every listed group whether or not its parents are
    // open.
    while (!pending.empty()) {
        const Shape* parent = pending.back();
        pending.pop_back();
        for (const Shape* child : model_->childrenOf(parent)) {
            if (!child->isGroup())
                continue;
            if (expandedIdentifiers_.contains(child->identifier()))
                tree->setExpanded(model_->indexForShape(child), true);
            pending.push_back(child);
        }
    }
    restoringExpansion_ = false;
}

// Each expansion or collapse by the user updates the remembered set and writes it out at once.
void OutlineViewController::itemExpansionDidChange(const QModelIndex& index, bool expanded)
{
    if (restoringExpansion_)
        return;
    const Shape* shape = model_->shapeForIndex(index);
    if (!shape)
        return;
    if (expanded)
        expandedIdentifiers_.insert(shape->identifier());
    else
        expandedIdentifiers_.remove(shape->identifier());
    rememberExpandedItems();
}

// Writes the expanded identifiers to user defaults. Stored entries still expanded keep their place
// and new ones follow; beyond MaximumRememberedExpandedItems the front of the list goes. With a
// limit of 3, stored [a, b] and expanded a, b, c and d: [a, b, c, d] (c and d in set order)
// becomes [b, c, d].
void OutlineViewController::rememberExpandedItems() const
{
    auto& defaults = pf::UserDefaultsStore::standard();
    const QString key = QString::fromLatin1(ExpandedItemsKey);
    // The stored list keeps its order, so the oldest entries are the ones let go when it is full.
    pf::Value::Array stored;
    QSet<QString> kept;
    // Duplicates in the stored list are dropped while it is read.
    for (const pf::Value& identifier : defaults.arrayForKey(key))
        if (identifier.isString() && expandedIdentifiers_.contains(identifier.asString()) &&
            !kept.contains(identifier.asString())) {
            kept.insert(identifier.asString());
            stored.push_back(identifier);
        }
    for (const QString& identifier : expandedIdentifiers_)
        if (!kept.contains(identifier))
            stored.push_back(pf::Value(identifier));
    if (stored.size() > std::size_t(MaximumRememberedExpandedItems))
        stored.erase(stored.begin(), stored.end() - MaximumRememberedExpandedItems);
    defaults.setObjectForKey(pf::Value(std::move(stored)), key);
    // On disk now: a session that ends without quitting keeps them.
    defaults.synchronize();
}

// A shape without a row gives an invalid index, which the view ignores.
void OutlineViewController::setItemExpanded(const Shape* group, bool expanded)
{
    if (outlineView_)
        outlineView_->setExpanded(model_->indexForShape(group), expanded);
}

// False without a view or for a shape without a row.
bool OutlineViewController::isItemExpanded(const Shape* group) const
{
    return outlineView_ && outlineView_->isExpanded(model_->indexForShape(group));
}

Shape* OutlineViewController::itemForIndex(const QModelIndex& index) const
{
    return model_->shapeForIndex(index);
}

QModelIndex OutlineViewController::indexForItem(const Shape* shape) const
{
    return model_->indexForShape(shape);
}

// The visible row of the shape, or -1 when it has none; the walk covers every visible row, even
// after the shape is found.
int OutlineViewController::rowForItem(const Shape* shape) const
{
    int found = -1;
    if (outlineView_)
        model_->forEachShownRow(*outlineView_, [&](const Shape* shown, int row) {
            if (shown == shape && found < 0)
                found = row;
        });
    return found;
}

// A row past the last gives null.
Shape* OutlineViewController::itemAtRow(int row) const
{
    return outlineView_ ? model_->shapeForIndex(outlineView_->indexForRow(row)) : nullptr;
}

// The selected shapes in on-screen order, whatever order the selection model keeps its rows in.
std::vector<Shape*> OutlineViewController::selectedItems() const
{
    std::vector<Shape*> shapes;
    CompositionOutlineView* tree = outlineView_;
    if (!tree || !tree->selectionModel())
        return shapes;
    QModelIndexList rows = tree->selectionModel()->selectedRows();
    // Comparing visual tops orders rows across different parents as they appear in the tree.
    std::sort(rows.begin(), rows.end(), [tree](const QModelIndex& a, const QModelIndex& b) {
        return tree->visualRect(a).top() < tree->visualRect(b).top();
    });
    for (const QModelIndex& index : rows)
        if (Shape* shape = model_->shapeForIndex(index))
            shapes.push_back(shape);
    return shapes;
}

// ---- editing ----

pf::Variant OutlineViewController::objectValueForColumn(const QString& identifier, const Shape& shape) const
{
    // Visible is the negation of the shape's hidden flag.
    if (identifier == hiddenIdentifier)
        return pf::Variant(!shape.isHidden());
    if (identifier == titleIdentifier)
        return pf::Variant(shape.displayTitle());
    return shape.valueForKeyPath(identifier);
}

void OutlineViewController::setObjectValueForColumn(const pf::Variant& value, const QString& identifier, Shape& shape)
{
    if (identifier == hiddenIdentifier) {
        shape.setHidden(!value.toBool());
    } else if (identifier == titleIdentifier) {
        shape.setGivenTitle(value.toString());
    } else {
        shape.setValueForKeyPath(value, identifier);
    }
    // Every edit marks the shape for display, whichever column changed.
    shape.setNeedsDisplay();
}

// ---- selection ----

void OutlineViewController::outlineSelectionDidChange()
{
    // Ignored while this controller sets the selection itself, and when there is no canvas.
    if (updating_ || !canvas_)
        return;
    const std::shared_ptr<Composition> page = canvas_->composition();
    Canvas::Shapes shapes;
    for (Shape* shape : selectedItems())
        // A row of the last update whose shape has since left the page selects nothing.
        if (page && shape->composition() == page.get())
            shapes.push_back(std::static_pointer_cast<Shape>(shape->shared_from_this()));
    // An outline selection of no shapes clears the canvas's selection.
    canvas_->replaceSelectionWithShapes(shapes);
}

// ---- dragging ----

bool OutlineViewController::writeItemsToPasteboard(const std::vector<Shape*>& items, pf::PasteboardContent& content)
{
    // The drag state is reset first, so a refused write leaves no earlier drag's parent behind.
    dragParent_.reset();
    dragging_ = false;
    const std::shared_ptr<Composition> page = canvas_ ? canvas_->composition() : nullptr;
    if (items.empty() || !page)
        return false;
    // All items must share one parent, which must be the page itself or a Parent.
    Shape* parent = items.front()->parent();
    for (const Shape* item : items)
        if (item->parent() != parent)
            return false;
    const auto* container = parent == page.get() ? page.get() : dynamic_cast<const Parent*>(parent);
    if (!container)
        return false;
    // The pasteboard carries the items' child indexes within that parent, not the shapes, so only
    // a drop into that parent can use it.
    pf::Value::Array indexes;
    for (const Shape* item : items) {
        const std::size_t index = container->indexOfShape(item);
        if (index == pf::NotFound)
            return false;
        indexes.emplace_back(index);
    }
    if (!content.setPropertyList(QString::fromLatin1(ShapeIndexType), pf::Value(std::move(indexes))))
        return false;
    // dragParent_ stays null for items at the page's top level, matching a drop whose parent is
    // null.
    if (parent != page.get())
        dragParent_ = std::static_pointer_cast<Shape>(parent->shared_from_this());
    dragging_ = true;
    return true;
}

// Drags leave no trace outside the program; inside it they may copy or move.
pf::DragOperation OutlineViewController::sourceOperationMaskForDraggingContext(pf::DraggingContext context)
{
    return context == pf::DraggingContext::WithinApplication ? pf::DragOp::Copy | pf::DragOp::Move : pf::DragOp::None;
}

void OutlineViewController::draggingSessionEndedAtPoint(pf::Point, pf::DragOperation)
{
    // A later drop must not be judged by this drag's parent.
    dragParent_.reset();
    dragging_ = false;
}

// The container a drop goes into: a null parent means the page itself, otherwise the group must
// still be a Parent on this page. No page means no container.
Parent* OutlineViewController::dropParent(const OutlineDrop& drop) const
{
    const std::shared_ptr<Composition> page = canvas_ ? canvas_->composition() : nullptr;
    if (!page)
        return nullptr;
    if (!drop.parent)
        return page.get();
    auto* group = dynamic_cast<Parent*>(drop.parent);
    // Only a group still on this page takes drops.
    return group && drop.parent->isGroup() && drop.parent->composition() == page.get() ? group : nullptr;
}

// Reads the index list from the drag's data, refusing an empty list and any value that is not a
// non-negative integer. The set sorts and removes duplicates: [5, 2, 5] gives [2, 5].
std::optional<std::vector<std::size_t>> OutlineViewController::draggedIndexes(const OutlineDrop& drop) const
{
    if (!drop.data)
        return std::nullopt;
    const std::optional<pf::Value> list =
        pf::Pasteboard(drop.data).propertyListForType(QString::fromLatin1(ShapeIndexType));
    if (!list || !list->isArray() || list->asArray().empty())
        return std::nullopt;
    std::set<std::size_t> indexes;
    for (const pf::Value& number : list->asArray()) {
        if (!number.isInteger() || number.integerValue() < 0)
            return std::nullopt;
        indexes.insert(std::size_t(number.integerValue()));
    }
    return std::vector<std::size_t>(indexes.begin(), indexes.end());
}

pf::DragOperation OutlineViewController::validateDrop(const OutlineDrop& drop) const
{
    // Only rows of this outline, during its own drag, dropped between rows of the parent they came from.
    if (!outlineView_ || !drop.source || drop.source != outlineView_.data() || !dragging_)
        return pf::DragOp::None;
    // A drop onto a row, or into a parent other than the one the rows came from, is refused.
    if (drop.childIndex < 0 || drop.parent != dragParent_.get())
        return pf::DragOp::None;
    const Parent* parent = dropParent(drop);
    if (!parent)
        return pf::DragOp::None;
    // At the top level positions count outline rows, so the end is items_.size() rather than the
    // page's child count.
    const std::size_t rows = drop.parent ? parent->children().size() : items_.size();
    if (std::size_t(drop.childIndex) > rows)
        return pf::DragOp::None;
    const std::optional<std::vector<std::size_t>> indexes = draggedIndexes(drop);
    if (!indexes)
        return pf::DragOp::None;
    // Every index names a listed child: none past the end, none the page's selection objects.
    for (const std::size_t index : *indexes)
        if (index >= parent->children().size() || !parent->children()[index]->isSelectable())
            return pf::DragOp::None;
    // Copy or move follows Alt, from dropFor.
    return drop.copy ? pf::DragOp::Copy : pf::DragOp::Move;
}

bool OutlineViewController::acceptDrop(const OutlineDrop& drop)
{
    if (validateDrop(drop) == pf::DragOp::None)
        return false;
    Parent* parent = dropParent(drop);
    // validateDrop passed, so the list is there and every index names a child of this parent.
    const std::vector<std::size_t> indexes = *draggedIndexes(drop);
    // The child index d the outline position stands for. At the top level the rows leave out the page's
    // selection objects (the page manipulator below, the selection's proxy on top): a position goes
    // just below the row's shape, the end just above the last row's.
    std::size_t d = std::size_t(drop.childIndex);
    if (!drop.parent) {
        if (items_.empty())
            return false;
        // With page children [m, a, b, p] and items [a, b]: position 1 anchors b at index 2, so d
        // is 2; position 2, the end, also anchors b and gives d 3, below p.
        const Shape* anchor = d < items_.size() ? items_[d].get() : items_.back().get();
        const std::size_t at = parent->indexOfShape(anchor);
        if (at == pf::NotFound)
            return false;
        d = d < items_.size() ? at : at + 1;
    }
    // The shapes are taken before any change, as moves and copies shift the indexes.
    std::vector<std::shared_ptr<Shape>> dragged;
    for (const std::size_t index : indexes)
        dragged.push_back(parent->children()[index]);

    const std::shared_ptr<Composition> page = canvas_->composition();
    std::vector<std::shared_ptr<Shape>> recorded;
    {
        // One drop, one undo step.
        const pf::UndoGrouping step(page ? page->undoManager() : nullptr);
        if (drop.copy) {
            // Each original is copied where it stands now: copies before an original move it on.
            for (auto it = dragged.rbegin(); it != dragged.rend(); ++it) {
                // The original's place is read again each time, as earlier copies may have moved
                // it.
                const std::size_t from = parent->indexOfShape(it->get());
                if (from == pf::NotFound)
                    continue;
                // The copy is the child that was not there before (adding it may bring the selection's
                // proxy too).
                std::set<const Shape*> before;
                // The children before the copy are recorded so the new child can be told apart
                // from the old ones.
                for (const auto& child : parent->children())
                    before.insert(child.get());
                parent->copyShapeAtIndexToIndex(from, d);
                for (const auto& child : parent->children())
                    if (!before.count(child.get()) && child->isSelectable()) {
                        recorded.push_back(child);
                        break;
                    }
            }
        } else {
            // Those above d go to d in order, each landing just above d's shape; those at or below d go to
            // d from the last, each pushing the ones placed before it on: together they keep their order.
            for (const auto& shape : dragged)
                if (const std::size_t from = parent->indexOfShape(shape.get()); from < d)
                    parent->moveShapeAtIndexToIndex(from, d);
            // The second pass works from the last, so each shape at or below d ends above the ones
            // placed before it.
            for (auto it = dragged.rbegin(); it != dragged.rend(); ++it)
                if (const std::size_t from = parent->indexOfShape(it->get()); from != pf::NotFound && from >= d)
                    parent->moveShapeAtIndexToIndex(from, d);
            // A move selects the dragged shapes themselves.
            recorded = dragged;
        }
    }
    // The canvas selects the moved shapes or the copies, and an update follows so the rows show
    // the new order.
    canvas_->replaceSelectionWithShapes(Canvas::Shapes(recorded.begin(), recorded.end()));
    setNeedsUpdate();
    return true;
}

// ---- clicks ----

void OutlineViewController::compositionOutlineViewDidReceiveRightClickOnRow(CompositionOutlineView& view, int,
                                                                            const pf::Event& event)
{
    // The menu shows the canvas selection, which the clicked row joined just before through
    // outlineSelectionDidChange.
    if (!canvas_ || !canvas_->hasSelection())
        return;
    auto menu = std::make_shared<pf::Menu>();
    canvas_->addMenuItemsForSelectionToMenu(*menu);
    pf::MenuPresenter::popUpContextMenu(std::move(menu), event, &view);
}

void OutlineViewController::compositionOutlineViewDidReceiveLeftDoubleClickOnRow(CompositionOutlineView& view, int,
                                                                                 const pf::Event&)
{
    // Ignored while a title is being edited; otherwise temporary guides are cleared and the canvas
    // takes the keys, through its window when it has one.
    if (view.isEditing() || !canvas_ || !canvas_->hasSelection())
        return;
    canvas_->clearTempGuidesNow();
    if (pf::Window* window = canvas_->enclosingWindow())
        window->makeFirstResponder(canvas_.data());
    else
        canvas_->setFocus(Qt::OtherFocusReason);
}
