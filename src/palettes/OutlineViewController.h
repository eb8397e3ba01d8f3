// The outline palette: the shapes of the page on show as a tree (groups open to their children) with two
// editable columns, visibility and title. Selecting rows selects those shapes on the canvas; dragging rows
// reorders shapes inside their parent, or copies them with Alt; a right click (or Meta-click) on a row
// opens the canvas's context menu for the selection; a double click hands the keys back to the canvas;
// Delete removes the selection. With no shapes it shows the hint "Outline".
//
// The canvas view controller feeds it through OutlinePalette. The tree reads a snapshot of the page taken
// at each update, so a row never reaches a shape that the page let go before the next update.
//
// Main thread only.
#pragma once

#include "canvas/CanvasServices.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Event.h"
#include "platform/foundation/KeyValue.h"
#include "platform/foundation/Variant.h"
#include "platform/kit/DraggingSource.h"
#include "platform/kit/Pasteboard.h"
#include "platform/kit/Sink.h"
#include "shell/QVHintView.h"
#include "shell/QVViewController.h"

#include <QAbstractItemModel>
#include <QItemSelection>
#include <QPointer>
#include <QSet>
#include <QSizeF>
#include <QTreeView>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class Canvas;
class CompositionOutlineModel;
class Composition;
class CompositionOutlineView;
class Parent;
class QDrag;
class QMimeData;
class Shape;

// What the outline view asks of its controller: the context menu and the double click, each on a row.
class CompositionOutlineViewDelegate {
public:
    virtual ~CompositionOutlineViewDelegate() = default;
    virtual void compositionOutlineViewDidReceiveRightClickOnRow(CompositionOutlineView& view, int row,
                                                                 const pf::Event& event) = 0;
    virtual void compositionOutlineViewDidReceiveLeftDoubleClickOnRow(CompositionOutlineView& view, int row,
                                                                      const pf::Event& event) = 0;
};

// The row drags the outline view takes: where a drop would go (the parent, nil for the top level, and the
// child index there; -1 is onto the row), what the drag carries, who began it and whether Alt is held.
struct OutlineDrop {
    const QObject* source = nullptr; // the widget the drag began in; null for another program
    const QMimeData* data = nullptr;
    Shape* parent = nullptr;
    int childIndex = -1;
    bool copy = false;
};

class CompositionOutlineView : public QTreeView {
public:
    // Runs a row drag and answers what the drop did: Qt's drag; tests install one that plays the drag.
    using DragRunner = std::function<Qt::DropAction(QDrag& drag, Qt::DropActions offered)>;
    using ScopedDragRunner = pf::ScopedSink<DragRunner>;

    explicit CompositionOutlineView(QWidget* parent = nullptr);

    CompositionOutlineViewDelegate* outlineDelegate() const { return delegate_; }
    void setOutlineDelegate(CompositionOutlineViewDelegate* delegate) { delegate_ = delegate; }

    // The gap between cells, added round each cell's content.
    QSizeF intercellSpacing() const { return intercellSpacing_; }
    void setIntercellSpacing(const QSizeF& spacing);

    // The drag types the view takes drops of.
    const QStringList& registeredDraggedTypes() const { return draggedTypes_; }
    void registerForDraggedTypes(const QStringList& types) { draggedTypes_ = types; }

    // Lays the rows out now when a change left them to be laid out at the next paint.
    void layOutRowsNow() { executeDelayedItemsLayout(); }

    // Rows count as the tree shows them: top to bottom, open groups' children included.
    int numberOfRows() const;
    int rowForIndex(const QModelIndex& index) const;
    QModelIndex indexForRow(int row) const;
    // The row under a point in the viewport; -1 for none.
    int rowAtPoint(const QPoint& viewportPoint) const;

    // What the pointer at this viewport point would drop: the parent (invalid for the top level) and the
    // child index, -1 onto a row.
    std::pair<QModelIndex, int> dropTargetAt(const QPoint& viewportPoint) const;
    // The drop indicator for the present drag, in viewport pixels (empty without one).
    const QRect& dropIndicatorRect() const { return dropIndicator_; }

    // A title is being edited in place.
    bool isEditing() const { return state() == EditingState; }
    using QTreeView::edit;

    // Delete (either delete key) sends the window "remove:".
    void keyPressEvent(QKeyEvent* event) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // A click on a row of a selection of several selects that row alone, as in lists, and edits nothing;
    // only a click on the one selected row edits its title (after the double-click time).
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rightMouseDown(const pf::Event& event);
    void leftDoubleMouseDown(const pf::Event& event);
    // On the next turn: the row under the event joins the selection and the delegate hears of it.
    void reportClickOnNextTurn(const pf::Event& event, bool rightClick);
    // The drop the event would make, judged by the controller; none when the drag carries no row type.
    std::optional<OutlineDrop> dropFor(const QDropEvent& event) const;

    CompositionOutlineViewDelegate* delegate_ = nullptr;
    QSizeF intercellSpacing_;
    QStringList draggedTypes_;
    QRect dropIndicator_;
    // The data of the drag this view runs now.
    QPointer<const QMimeData> outgoing_;
    // The last press was on a row of a selection of several rows.
    bool pressedInSeveral_ = false;
    pf::DelayedCallOwner delayedCalls_;
};

template <>
CompositionOutlineView::DragRunner& pf::sinkOf<CompositionOutlineView::DragRunner>();

class OutlineViewController : public QVViewController,
                              public OutlinePalette,
                              public CompositionOutlineViewDelegate,
                              public pf::DraggingSource {
public:
    static constexpr char InterfaceFileName[] = "OutlineViewController";
    // The row drag's type: the dragged shapes' indexes among their common parent's children.
    static constexpr char ShapeIndexType[] = "com.thistlewick.quorvel.composition.shape.index";
    // The defaults key of the open groups, by shape identifier.
    static constexpr char ExpandedItemsKey[] = "OutlineViewExpandedItems";
    // At most this many open groups are remembered, the latest kept.
    static constexpr int MaximumRememberedExpandedItems = 1000;

    // Registers the palette's interface file.
    static void registerInterfaceFile();
    // The interface file: the outline view (columns "hidden" and "title") and the hint view, both over the
    // whole palette.
    static pf::View* buildOutlineView(pf::Responder* owner);

    OutlineViewController();
    ~OutlineViewController() override;

    // ---- outlets ----
    CompositionOutlineView* outlineView() const { return outlineView_; }
    void setOutlineView(CompositionOutlineView* view) { outlineView_ = view; }
    QVHintView* hintView() const { return hintView_; }
    void setHintView(QVHintView* view) { hintView_ = view; }

    // Spacing, the row drag type, the hint, the tree's columns; then an update.
    void viewDidLoad() override;

    // ---- fed by the canvas view controller ----
    // The canvas already held changes nothing; a new one's page is gathered.
    void setCanvas(Canvas* canvas) override;
    Canvas* canvas() const;
    // Owes an update, made once on the next turn of the main queue however often asked.
    void setNeedsUpdate() override;
    bool needsUpdate() const { return needsUpdate_; }
    void updateConditionally();

    // Gathers the page's rows, shows or hides the hint, reloads the tree and reads every row's values again,
    // then selects the rows of the canvas's selected shapes that have rows and scrolls the last, then the
    // first, into view. A change of thousands of rows is taken in parts, a turn each, so that the window
    // answers between them: the rows new to the tree made ahead, the tree changed, the values read, the
    // selection shown.
    void update();
    // The most rows made ahead, and the most values read, in one turn.
    static constexpr std::size_t rowsMadePerTurn = 3000;
    static constexpr std::size_t valuesReadPerTurn = 10000;
    // Past this many rows the tree's own steps (its layout, the selection's ranges given to it) each take
    // longer than a frame: parts would only spread the wait, so the update is made in one turn.
    static constexpr std::size_t mostRowsTakenInParts = 30000;
    // The top-level rows: the page's selectable children, in child order.
    const std::vector<std::shared_ptr<Shape>>& items() const { return items_; }
    void gatherItems();
    Shape* shapeAtOutlineIndex(std::size_t index) const;
    // The rows of the canvas's selection at the last update (none when nothing was selected).
    const std::optional<std::vector<int>>& selectionIndexes() const { return selectionIndexes_; }

    // ---- the tree ----
    // The shape of a tree index, null for the root.
    Shape* itemForIndex(const QModelIndex& index) const;
    QModelIndex indexForItem(const Shape* shape) const;
    // The shape's row as the tree shows it, -1 when it has none (not listed, or inside a closed group).
    int rowForItem(const Shape* shape) const;
    // The rows of these indexes as ranges of neighbouring rows, every column.
    QItemSelection rowRanges(const std::vector<QModelIndex>& indexes) const;
    Shape* itemAtRow(int row) const;
    // The shapes of the selected rows, top to bottom.
    std::vector<Shape*> selectedItems() const;
    // Opens or closes a group's row.
    void setItemExpanded(const Shape* group, bool expanded);
    bool isItemExpanded(const Shape* group) const;
    const QSet<QString>& expandedIdentifiers() const { return expandedIdentifiers_; }

    // ---- editing ----
    // "hidden": the shape is visible; "title": its display title; else its value at the key path.
    pf::Variant objectValueForColumn(const QString& identifier, const Shape& shape) const;
    // Through the shape's undoable setters, then its redisplay.
    void setObjectValueForColumn(const pf::Variant& value, const QString& identifier, Shape& shape);

    // ---- selection ----
    // The user chose rows: the canvas selects exactly those shapes. A selection this controller sets
    // during an update sends nothing.
    void outlineSelectionDidChange();

    // ---- dragging ----
    // Writes the dragged shapes' indexes in their common parent; false (and no drag parent) when they do
    // not share one.
    bool writeItemsToPasteboard(const std::vector<Shape*>& items, pf::PasteboardContent& content);
    Shape* dragParent() const { return dragParent_.get(); }
    bool hasDragParent() const { return dragging_; }
    // Allows copy and move inside the program, nothing outside it.
    pf::DragOperation sourceOperationMaskForDraggingContext(pf::DraggingContext context) override;
    void draggingSessionEndedAtPoint(pf::Point, pf::DragOperation) override;
    // Copy with Alt, move without; none for a drop onto a row, into another parent than the drag's, from
    // another view than this outline, or with indexes that do not all name children of the parent.
    pf::DragOperation validateDrop(const OutlineDrop& drop) const;
    // Moves or copies the dragged shapes to the drop's place as one undo step and selects them; false,
    // changing nothing, for a drop validateDrop refuses.
    bool acceptDrop(const OutlineDrop& drop);

    // ---- clicks ----
    void compositionOutlineViewDidReceiveRightClickOnRow(CompositionOutlineView& view, int row,
                                                         const pf::Event& event) override;
    void compositionOutlineViewDidReceiveLeftDoubleClickOnRow(CompositionOutlineView& view, int row,
                                                              const pf::Event& event) override;

    // The model the tree shows (tests and the view read it).
    CompositionOutlineModel* model() const { return model_.get(); }

private:
    friend class CompositionOutlineModel;

    // The drop's parent as a container, null when it is none; and the indexes the drag carries.
    Parent* dropParent(const OutlineDrop& drop) const;
    std::optional<std::vector<std::size_t>> draggedIndexes(const OutlineDrop& drop) const;
    void reloadTree();
    // Gathers the rows and shows or hides the hint: the first step of an update.
    void beginCatchingUp();
    // The update from where the last turn left it; another turn is asked for while the tree catches up.
    void catchUp();
    void catchUpNextTurn();
    void applyExpandedItems();
    void itemExpansionDidChange(const QModelIndex& index, bool expanded);
    void rememberExpandedItems() const;

    bool needsUpdate_ = false;
    // The update owed continues one begun in an earlier turn, at this step (rows made ahead from
    // `aheadFrom_` on; the tree changed; the values read; the selection found; the selection shown).
    bool catchingUp_ = false;
    enum class Step { Rows, Tree, Values, Selection, Show };
    Step step_ = Step::Rows;
    std::size_t aheadFrom_ = 0;
    // Rows came or went: the tree lays them out before the selection is shown.
    bool layoutOwed_ = false;
    // The rows of the canvas's selection that are shown, as ranges for the selection model, and the first
    // and last of them (to scroll to), from findSelection to showSelection.
    struct SelectionToShow {
        QItemSelection ranges;
        const Shape* first = nullptr;
        const Shape* last = nullptr;
    };
    SelectionToShow selectionToShow_;
    void findSelection(const CompositionOutlineView& tree);
    void showSelection(CompositionOutlineView& tree);
    // The page and its list of children the items were gathered from.
    std::pair<const Composition*, std::uint64_t> gathered_{nullptr, 0};
    bool itemsAreCurrent() const;
    bool updating_ = false;
    bool restoringExpansion_ = false;
    QPointer<CompositionOutlineView> outlineView_;
    QPointer<QVHintView> hintView_;
    // Cleared when the canvas goes before this palette.
    QPointer<Canvas> canvas_;
    std::optional<std::vector<int>> selectionIndexes_;
    std::vector<std::shared_ptr<Shape>> items_;
    std::shared_ptr<Shape> dragParent_;
    bool dragging_ = false;
    QSet<QString> expandedIdentifiers_;
    std::unique_ptr<CompositionOutlineModel> model_;
    std::vector<QMetaObject::Connection> connections_;
    pf::DelayedCallOwner delayedCalls_;
};

// The tree over the controller's snapshot: the root's children are the controller's items, a group's are
// all of its children as they were at the last update. Items are the shapes themselves.
class CompositionOutlineModel : public QAbstractItemModel {
public:
    // The columns by identifier, in order.
    static const QStringList& columnIdentifiers();
    static constexpr int HiddenColumn = 0;
    static constexpr int TitleColumn = 1;

    explicit CompositionOutlineModel(OutlineViewController& controller) : controller_(controller) {}

    // Takes a new snapshot of the controller's items. The same tree as shown (the same shapes in the same
    // places) changes nothing, so the view keeps its state (a press about to become a drag, an open
    // editor): readValuesOwed reports the rows whose values changed; top-level rows that came or went in a
    // few places are inserted and removed as such, the rest keeping their state; any other tree resets the
    // model. Rows already listed keep their entries (title observers and values) whichever way. Answers
    // whether rows came whose groups may have to be opened again (a reset, or an inserted group).
    bool takeSnapshot();
    // The rows the last snapshot inserted, removed or listed anew.
    std::size_t rowsChanged() const { return rowsChanged_; }
    // Makes ahead, for at most `most` of the items from `from` on that the tree does not list yet, their rows
    // (the title observer and the values), which the next snapshot takes as it takes rows it lists already;
    // answers where to go on (the items' size once none is left). A paste of thousands is so made a part a
    // turn.
    std::size_t makeRowsAhead(const std::vector<std::shared_ptr<Shape>>& items, std::size_t from, std::size_t most);
    // Every row's values are to be read again: a row keeps the values it was listed with until then.
    void beginReadingValues() { ++reading_; }
    // Reads the values of at most `most` rows not read since the reading began, and reports those that
    // changed; answers how many it read (none once every row has been read).
    std::size_t readValuesOwed(std::size_t most);
    Shape* shapeForIndex(const QModelIndex& index) const;
    QModelIndex indexForShape(const Shape* shape, int column = 0) const;
    // The children the snapshot holds for a shape (the top level for null).
    const std::vector<Shape*>& childrenOf(const Shape* shape) const;
    // The snapshot's parent of a shape (null for the top level).
    Shape* parentOf(const Shape* shape) const;
    // Calls `row` with each row the view shows and its number, depth first as it shows them: a group's
    // children follow it when it is open there. A shape listed twice counts once.
    void forEachShownRow(const QTreeView& view, const std::function<void(const Shape*, int)>& row) const;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction | Qt::MoveAction; }

private:
    // The index of a row, marked when the row is a top-level one.
    QModelIndex rowIndex(int row, int column, const Shape* shape, bool top) const;
    struct Entry {
        // Kept alive until the row goes, so no row outlives its shape.
        std::shared_ptr<Shape> shape;
        Shape* parent = nullptr;
        int row = 0;
        bool expandable = false;
        // The columns' values when the snapshot was taken (or the row last edited).
        bool visible = true;
        // Marks a top-level row kept through the update being made.
        bool kept = false;
        // The reading that last read the values.
        std::uint32_t readIn = 0;
        // The walk over the shown rows that last met it.
        mutable std::uint32_t walkedIn = 0;
        std::vector<Shape*> children;
        QString title;
        // A title changes without a redisplay (a script names the shape, an undo takes a name or a text
        // back): its change notice asks for an update.
        pf::ObservationToken titleObservation;
    };
    using Entries = std::unordered_map<const Shape*, Entry>;
    struct Snapshot {
        std::vector<Shape*> top;
        Entries entries;
    };
    using Shapes = std::vector<std::shared_ptr<Shape>>;
    // Lists children[first, last) under parent from row `first` on, with their subtrees; an entry is taken
    // from `reusable` or from the rows made ahead when one holds the shape (its values as they were read),
    // else made with its title observer and values.
    void addEntries(Shape* parent, const Shapes& children, std::size_t first, std::size_t last, Entries& reusable);
    void readValues(Entry& entry, const Shape& shape) const;
    // The shape is listed with the children it has now, each the same way.
    bool subtreeUnchanged(const Shape& shape) const;
    // Removes and inserts the top-level rows that went and came, when the rest keep their order and the
    // places are few; nothing (changing nothing) otherwise. Answers whether a group came.
    std::optional<bool> changeTopRows(const Shapes& items);
    // Moves a row's entry and those of its subtree into `into`.
    void takeEntries(const Shape* shape, Entries& into);
    void numberTopRowsFrom(std::size_t first);
    // A row's entry as addEntries makes it: the shape, its title observer and its values.
    void makeEntry(Entry& entry, const std::shared_ptr<Shape>& shape);

    OutlineViewController& controller_;
    Snapshot shown_;
    Entries ahead_;
    std::size_t rowsChanged_ = 0;
    std::uint32_t reading_ = 1;
    mutable std::uint32_t walk_ = 0;
};
