/*
 * Shows an owner's list of items as a table with add and remove buttons, per-row sliders, choice
 * pop-ups and row dragging within the same table. ItemTableModel reads the rows through
 * ItemTableOwner and sends every edit back through setItemValueForKey. ItemArrayController keeps
 * the selected row and the limits on inserting and removing. ItemTable ties the two together and
 * calls reload after each change; reload sets reloading_ so that the view's own selection changes
 * do not feed back into the controller. Owner and tables register with each other, and the owner's
 * destructor detaches every table so that it shows no rows afterward.
 */
#include "palettes/FacetItemTable.h"

#include "manipulators/Manipulator.h"
#include "model/Shape.h"
#include "palettes/FacetControls.h"
#include "platform/foundation/UndoManager.h"
#include "platform/kit/Binding.h"
#include "platform/kit/Services.h"

#include <QAbstractTableModel>
#include <QComboBox>
#include <QCursor>
#include <QHeaderView>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

#include <algorithm>
#include <cmath>

// ---- the list model ----

// The owner's rows as the table shows them; edits go back through the owner's operations.
class ItemTableModel final : public QAbstractTableModel {
public:
    ItemTableModel(ItemTableOwner& owner, const std::vector<ItemTableColumn>& columns, QObject* parent)
        : QAbstractTableModel(parent), owner_(&owner), columns_(columns)
    {
    }

    // Counts shownRows_, the count the view was last told of by refresh, not the owner's live
    // count, so the view never sees the row count change without a model reset.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shownRows_); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(columns_.size()); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount())
            return columns_[std::size_t(section)].title;
        return {};
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        // Every valid cell may start a drag, so a row can be dragged from any column; RowTableView
        // turns the drag into beginRowDrag.
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
        switch (column(index).kind) {
        case ItemTableColumn::Kind::Check:
            return f | Qt::ItemIsUserCheckable;
        case ItemTableColumn::Kind::Text:
        case ItemTableColumn::Kind::Choice:
            return f | Qt::ItemIsEditable;
        // Slider cells are not edited through the delegate: the QSlider that makeSliders sets as
        // the cell's index widget edits them.
        case ItemTableColumn::Kind::Slider:
            return f;
        }
        return f;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        // The owner's list may have shrunk since the last refresh while shownRows_ still holds the
        // old count, so rows past the live count show nothing.
        if (!index.isValid() || std::size_t(index.row()) >= liveCount())
            return {};
        const ItemTableColumn& c = column(index);
        const pf::Variant value = valueAt(index);
        switch (c.kind) {
        case ItemTableColumn::Kind::Check:
            if (role == Qt::CheckStateRole)
                return value.toBool() ? Qt::Checked : Qt::Unchecked;
            return {};
        case ItemTableColumn::Kind::Text:
            if (role == Qt::DisplayRole || role == Qt::EditRole)
                return value.toString();
            return {};
        case ItemTableColumn::Kind::Choice:
            // The tag goes out as qlonglong, the same type ChoiceDelegate stores as item data, so
            // findData in setEditorData matches it.
            if (role == Qt::EditRole)
                return qlonglong(value.toInt());
            // Shows the title of the choice whose tag equals the value; with no match (a value of
            // 5 against tags 0 and 1) it shows the first title, or an empty string when there are
            // no choices.
            if (role == Qt::DisplayRole) {
                for (const auto& [title, tag] : c.choices)
                    if (tag == value.toInt())
                        return title;
                return c.choices.empty() ? QString() : c.choices.front().first;
            }
            return {};
        case ItemTableColumn::Kind::Slider:
            return {};
        }
        return {};
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override
    {
        if (!index.isValid() || std::size_t(index.row()) >= liveCount())
            return false;
        const ItemTableColumn& c = column(index);
        pf::Variant written;
        // Each kind takes exactly one role; any other kind and role pair returns false and writes
        // nothing.
        if (c.kind == ItemTableColumn::Kind::Check && role == Qt::CheckStateRole)
            written = pf::Variant(value.toInt() == Qt::Checked);
        else if (c.kind == ItemTableColumn::Kind::Text && role == Qt::EditRole)
            written = pf::Variant(value.toString());
        else if (c.kind == ItemTableColumn::Kind::Choice && role == Qt::EditRole)
            written = pf::Variant(std::int64_t(value.toLongLong()));
        else if (c.kind == ItemTableColumn::Kind::Slider && role == Qt::EditRole)
            written = pf::Variant(value.toDouble());
        else
            return false;
        // The write happens only while the owner exists and its list is editable, and the owner's
        // own answer is returned, so a refused write also reports false.
        return owner_ && owner_->isItemListEditable()
               && owner_->setItemValueForKey(std::size_t(index.row()), written, c.key);
    }

    // Both actions are offered; the drop side picks one through wantsCopy.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction | Qt::MoveAction; }

    // Shows the owner's rows again: a new count resets the table (and drops its row widgets), the same
    // count only repaints, so that a slider being dragged stays.
    bool refresh()
    {
        const std::size_t count = liveCount();
        if (count != shownRows_) {
            beginResetModel();
            shownRows_ = count;
            endResetModel();
            return true;
        }
        // With no rows, index(0, 0) would be invalid, so nothing is signalled.
        if (count > 0)
            emit dataChanged(this->index(0, 0), this->index(int(count) - 1, columnCount() - 1));
        return false;
    }

    const ItemTableColumn& column(const QModelIndex& index) const { return columns_[std::size_t(index.column())]; }
    // After detach, liveCount is zero, so data and setData refuse every index and valueAt is never
    // reached.
    void detach() { owner_ = nullptr; }

private:
    // No owner, or an owner without a list, counts as zero rows.
    std::size_t liveCount() const { return owner_ && owner_->hasItemList() ? owner_->itemCount() : 0; }
    pf::Variant valueAt(const QModelIndex& index) const
    {
        // Reached only through data, after the row has been checked against liveCount, which is
        // zero without an owner.
        const auto item = owner_->itemAtIndex(std::size_t(index.row()));
        return item ? item->valueForKey(column(index).key) : pf::Variant();
    }

    ItemTableOwner* owner_;
    // Refers to the table's own column list rather than holding a copy of it.
    const std::vector<ItemTableColumn>& columns_;
    std::size_t shownRows_ = 0;
};

namespace {

constexpr double buttonSize = 20;
// Slider positions 0 to 1000 map linearly onto the row's range: with a range of [0, 2], a value of
// 0.5 gives lround(0.25 * 1000) = 250.
constexpr int sliderSteps = 1000;

// The pop-up of a choice column, opened on an edit of its cell.
class ChoiceDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // The delegate is installed only on tables whose model is an ItemTableModel, which is what
        // makes this cast hold.
        const auto* model = static_cast<const ItemTableModel*>(index.model());
        const ItemTableColumn& c = model->column(index);
        // Text columns get Qt's default line editor.
        if (c.kind != ItemTableColumn::Kind::Choice)
            return QStyledItemDelegate::createEditor(parent, {}, index);
        auto* box = new QComboBox(parent);
        for (const auto& [title, tag] : c.choices)
            box->addItem(title, qlonglong(tag));
        // The pop-up also leaves the wheel to the table until it holds the focus.
        facetcontrols::takeWheelOnlyWithFocus(box);
        // A choice applies when it is made, not when the keys leave the pop-up.
        auto* self = const_cast<ChoiceDelegate*>(this);
        // activated fires only on the user's pick, not on the setCurrentIndex call in
        // setEditorData, so opening the pop-up writes nothing.
        QObject::connect(box, QOverload<int>::of(&QComboBox::activated), self, [self, box] {
            emit self->commitData(box);
            // The new list may have made the table let its editors go already.
            if (box->isVisible())
                emit self->closeEditor(box, QAbstractItemDelegate::NoHint);
        });
        return box;
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // A value matching no tag selects the first item, as the cell's display text does.
            box->setCurrentIndex(std::max(box->findData(index.data(Qt::EditRole)), 0));
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // currentData holds the tag as qlonglong, which setData reads back with toLongLong.
            model->setData(index, box->currentData(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
};

// The table view: a drag of a row starts the table's own dragging session.
class RowTableView final : public QTableView {
public:
    RowTableView(ItemTable& table, QWidget* parent) : QTableView(parent), table_(table) {}

protected:
    // Replaces Qt's own drag with the table's dragging session; the actions Qt offers are ignored.
    void startDrag(Qt::DropActions) override { table_.beginRowDrag(); }

private:
    ItemTable& table_;
};

ItemTable::ButtonFactory& buttonFactory()
{
    // One factory is shared by every table, and it is empty until setButtonFactory is called.
    static ItemTable::ButtonFactory factory;
    return factory;
}

QAbstractButton* makeButton(bool add, QWidget* parent)
{
    // With an empty factory, or one that returns null, a plain text tool button with a tool tip is
    // made.
    if (const ItemTable::ButtonFactory& factory = buttonFactory())
        if (QAbstractButton* made = factory(add, parent))
            return made;
    auto* button = new QToolButton(parent);
    button->setText(add ? QStringLiteral("+") : QString(QChar(0x2212)));
    button->setToolTip(add ? QStringLiteral("Add") : QStringLiteral("Remove"));
    return button;
}

// Rounds each component on its own, so a frame at x 0.5 with width 0.5 becomes x 1 with width 1.
QRect qRect(const pf::Rect& r)
{
    return QRect(int(std::lround(r.x())), int(std::lround(r.y())), int(std::lround(r.width())),
                 int(std::lround(r.height())));
}

} // namespace

// ---- the edited object ----

bool EditedListObject::take(const Manipulator* selection, const QString& listKey, std::function<void()> changed)
{
    // The previous shape is read before drop clears the current one, so the result can tell
    // whether the same shape is taken again.
    const std::shared_ptr<Shape> previous = previous_.lock();
    drop();
    // Only a selection of exactly one shape is edited; any other selection observes nothing and
    // leaves shape_ empty.
    if (selection && selection->children().size() == 1) {
        const std::shared_ptr<Shape>& shape = selection->children().front();
        shape_ = shape;
        token_ = shape->addObserver(listKey, [changed = std::move(changed)](pf::Object&, const QString&,
                                                                           pf::ChangePhase phase) {
            // changed runs only after a change of the list key, so the caller reads the new list.
            if (phase == pf::ChangePhase::Did)
                changed();
        });
    }
    previous_ = shape_;
    // True when the same shape is taken again. Two empty pointers also compare equal, so having no
    // shape before and none now counts as the same list.
    return shape_.lock() == previous;
}

void EditedListObject::drop()
{
    token_.reset();
    shape_.reset();
}

// ---- the array controller ----

std::optional<std::size_t> ItemArrayController::selectionIndex() const
{
    // The stored index may be stale once the list has shrunk; an index at or past the count reads
    // as no selection.
    if (selection_ && *selection_ < count())
        return selection_;
    return std::nullopt;
}

bool ItemArrayController::canInsert() const
{
    if (!owner_ || !owner_->hasItemList() || !owner_->isItemListEditable())
        return false;
    const auto n = std::int64_t(count());
    // The count must lie within [minimum, maximum): with a maximum of 8, adding is allowed at 7
    // items but not at 8, and a count below the minimum refuses adding as well.
    return n < owner_->maximumItemCount() && n >= owner_->minimumItemCount();
}

bool ItemArrayController::insertItemAtIndex(const std::shared_ptr<pf::Object>& item, std::size_t index)
{
    // index may equal the count, which appends. These refusals beep, while a refusal by the owner
    // just below returns false without a beep.
    if (!item || !canInsert() || index > count()) {
        pf::beep();
        return false;
    }
    if (!owner_->insertItemAtIndex(item, index))
        return false;
    // The inserted item becomes the selected row.
    selection_ = index;
    return true;
}

bool ItemArrayController::add()
{
    if (!canInsert()) {
        pf::beep();
        return false;
    }
    return insertItemAtIndex(owner_->newItem(), count());
}

bool ItemArrayController::remove()
{
    if (!canRemove())
        return false;
    // Without a selection, the last row is removed.
    const std::size_t index = selectionIndex().value_or(count() - 1);
    if (!owner_->removeItemAtIndex(index))
        return false;
    // The row that took its place stays selected; none after the last row went.
    selection_ = index < count() ? std::optional<std::size_t>(index) : std::nullopt;
    return true;
}

// ---- the table ----

ItemTable::ItemTable(ItemTableOwner& owner, const pf::Rect& frame, std::vector<ItemTableColumn> columns,
                     QString pasteboardType, QWidget* parent)
    : pf::View(frame, parent), owner_(&owner), controller_(owner), columns_(std::move(columns)),
      pasteboardType_(std::move(pasteboardType))
{
    // The table leaves room below it for the row of buttons and a 4-pixel gap.
    const double tableHeight = frame.height() - buttonSize - 4;
    table_ = new RowTableView(*this, this);
    table_->setGeometry(qRect(pf::Rect(0, 0, frame.width(), tableHeight)));
    model_ = new ItemTableModel(owner, columns_, this);
    table_->setModel(model_);
    table_->setItemDelegate(new ChoiceDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                            | QAbstractItemView::SelectedClicked);
    table_->setDragEnabled(true);
    table_->setDragDropMode(QAbstractItemView::DragOnly);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setDefaultSectionSize(20);
    table_->horizontalHeader()->setDefaultSectionSize(60);
    table_->horizontalHeader()->setStretchLastSection(true);
    facetcontrols::useSmallFont(*table_);
    for (std::size_t i = 0; i < columns_.size(); ++i)
        table_->setColumnWidth(int(i), int(columns_[i].width));
    // While reload is running, the view's selection changes come from the model reset and from
    // reload itself, so they are kept away from the controller; reload restores the controller's
    // selection on its own.
    QObject::connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                     [this](const QModelIndex& current) {
                         if (!reloading_)
                             controller_.setSelectionIndex(current.isValid() ? std::optional<std::size_t>(current.row())
                                                                             : std::nullopt);
                     });

    add_ = makeButton(true, this);
    remove_ = makeButton(false, this);
    // The buttons sit in a row below the table, each 24 pixels wide, with remove starting at x =
    // 26.
    add_->setGeometry(qRect(pf::Rect(0, tableHeight + 4, buttonSize + 4, buttonSize)));
    remove_->setGeometry(qRect(pf::Rect(buttonSize + 6, tableHeight + 4, buttonSize + 4, buttonSize)));
    QObject::connect(add_, &QAbstractButton::clicked, this, [this] { addItem(); });
    QObject::connect(remove_, &QAbstractButton::clicked, this, [this] { removeItem(); });

    // A 2-pixel line in the highlight colour marks the drop position. It lets mouse events pass so
    // that it never takes drag events from the table.
    indicatorLine_ = new QWidget(this);
    indicatorLine_->setAttribute(Qt::WA_TransparentForMouseEvents);
    indicatorLine_->setAutoFillBackground(true);
    QPalette palette = indicatorLine_->palette();
    palette.setColor(QPalette::Window, palette.color(QPalette::Highlight));
    indicatorLine_->setPalette(palette);
    indicatorLine_->hide();

    // Only drags carrying the table's own pasteboard type are offered to it.
    registerForDraggedTypes({pasteboardType_});
    // The owner keeps every table it serves so that its destructor can detach them; the table's
    // destructor removes the entry again.
    owner.tables_.push_back(this);
    reload();
}

ItemTable::~ItemTable()
{
    // owner_ is null once the owner's destructor has run, and then there is no list left to leave.
    if (owner_)
        std::erase(owner_->tables_, this);
}

ItemTableOwner::~ItemTableOwner()
{
    // Each table forgets the owner, detaches its controller and model, then reloads, which leaves
    // it with zero rows and no sliders.
    for (ItemTable* table : tables_) {
        table->owner_ = nullptr;
        table->controller_.detach();
        table->model_->detach();
        table->reload();
    }
}

// Only buttons made after this call use the factory, since each table makes its buttons in its
// constructor.
void ItemTable::setButtonFactory(ButtonFactory factory) { buttonFactory() = std::move(factory); }

void ItemTable::showList(bool sameList)
{
    // A different list drops the selection; the same list keeps its selected row.
    if (!sameList)
        controller_.setSelectionIndex(std::nullopt);
    reload();
}

void ItemTable::reload()
{
    reloading_ = true;
    // The selection is read before the model refresh, because a reset clears the view's current
    // index.
    const std::optional<std::size_t> selection = controller_.selectionIndex();
    const bool reset = model_->refresh();
    // A reset replaced the rows and dropped their index widgets, so the sliders are made anew;
    // otherwise the existing sliders are moved to the current values.
    if (reset)
        makeSliders();
    else
        for (std::size_t c = 0; c < columns_.size(); ++c) {
            if (columns_[c].kind != ItemTableColumn::Kind::Slider)
                continue;
            for (int row = 0; row < model_->rowCount(); ++row)
                if (auto* slider = qobject_cast<QSlider*>(table_->indexWidget(model_->index(row, int(c))))) {
                    const auto [low, high] = owner_->sliderRangeForItem(std::size_t(row));
                    const double value = owner_->itemAtIndex(std::size_t(row))->valueForKey(columns_[c].key).toDouble();
                    const QSignalBlocker quiet(slider);
                    // A slider that is held down keeps its position so the drag does not jump
                    // under the pointer; its enabled state is still updated.
                    if (!slider->isSliderDown())
                        slider->setValue(high > low ? int(std::lround((value - low) / (high - low) * sliderSteps)) : 0);
                    slider->setEnabled(owner_->sliderEnabledForItem(std::size_t(row)));
                }
        }
    // The selection comes back only while it is still within the list; otherwise the view shows
    // none.
    if (selection && *selection < controller_.count())
        table_->selectionModel()->setCurrentIndex(model_->index(int(*selection), 0),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        table_->clearSelection();
    // Writes back the index that selectionIndex has already checked, so a stale index past the end
    // of the list is dropped here.
    controller_.setSelectionIndex(selection);
    table_->setEnabled(hasList());
    updateButtons();
    reloading_ = false;
}

void ItemTable::makeSliders()
{
    for (std::size_t c = 0; c < columns_.size(); ++c) {
        if (columns_[c].kind != ItemTableColumn::Kind::Slider)
            continue;
        const QString key = columns_[c].key;
        for (int row = 0; row < model_->rowCount(); ++row) {
            // Made without a parent: setIndexWidget gives the slider to the view, and a model
            // reset deletes it.
            auto* slider = new QSlider(Qt::Horizontal);
            slider->setRange(0, sliderSteps);
            const auto [low, high] = owner_->sliderRangeForItem(std::size_t(row));
            const double value = owner_->itemAtIndex(std::size_t(row))->valueForKey(key).toDouble();
            slider->setValue(high > low ? int(std::lround((value - low) / (high - low) * sliderSteps)) : 0);
            slider->setEnabled(owner_->sliderEnabledForItem(std::size_t(row)));
            // A drag of the slider is one undo step of the edited object.
            auto group = std::make_shared<std::optional<std::pair<pf::UndoManager*, pf::UndoGroupToken>>>();
            QObject::connect(slider, &QSlider::sliderPressed, slider, [this, group] {
                // A second press while a group is open does not open another one.
                if (*group)
                    return;
                // With no owner or no undo manager, each step of the drag is written as its own
                // change.
                if (pf::UndoManager* undo = owner_ ? owner_->itemUndoManager() : nullptr)
                    *group = {{undo, undo->beginUndoGrouping()}};
            });
            const auto close = [group] {
                if (auto open = std::exchange(*group, std::nullopt))
                    open->first->endUndoGrouping(open->second);
            };
            QObject::connect(slider, &QSlider::sliderReleased, slider, close);
            // A row taken away under the pointer (undo during the drag) ends the gesture too.
            QObject::connect(slider, &QObject::destroyed, close);
            // row is captured by value. It stays right because any change in the row count resets
            // the model and rebuilds every slider.
            QObject::connect(slider, &QSlider::valueChanged, slider, [this, row, key](int step) {
                if (!owner_)
                    return;
                // The reload resets the slider under a QSignalBlocker, so this handler does not
                // run again.
                if (!owner_->isItemListEditable()) {
                    // Refused: the slider shows the row's value again.
                    reload();
                    return;
                }
                const auto [lo, hi] = owner_->sliderRangeForItem(std::size_t(row));
                // The inverse of the mapping in reload: in the range [0, 2], step 250 writes 0.5.
                owner_->setItemValueForKey(std::size_t(row), pf::Variant(lo + (hi - lo) * double(step) / sliderSteps), key);
            });
            facetcontrols::takeWheelOnlyWithFocus(slider);
            table_->setIndexWidget(model_->index(row, int(c)), slider);
        }
    }
}

bool ItemTable::transformed(const QString& name, bool fallback) const
{
    // With no transformer name, or a name that resolves to no transformer, the controller's own
    // rule decides.
    if (name.isEmpty())
        return fallback;
    const auto transformer = pf::valueTransformerForName(name);
    if (!transformer)
        return fallback;
    // The transformer is given an array with one entry per row and decides from it whether the
    // button is enabled.
    return transformer->transformedValue(pf::Variant(pf::VariantArray(controller_.count()))).toBool();
}

void ItemTable::updateButtons()
{
    // Both buttons stay off while there is no list or the list cannot be edited, whatever the
    // transformers say.
    const bool editable = hasList() && owner_->isItemListEditable();
    add_->setEnabled(editable && transformed(addTransformer_, controller_.canInsert()));
    remove_->setEnabled(editable && transformed(removeTransformer_, controller_.canRemove()));
}

void ItemTable::addItem()
{
    if (controller_.add()) {
        reload();
        scrollToSelection();
    }
}

void ItemTable::removeItem()
{
    if (controller_.remove())
        reload();
}

void ItemTable::scrollToSelection()
{
    if (const auto row = controller_.selectionIndex())
        table_->scrollTo(model_->index(int(*row), 0));
}

// ---- drag and drop ----

pf::PasteboardContent ItemTable::contentForRows(const std::vector<std::size_t>& rows) const
{
    // Only the first row given is written, as a one-element array of its index.
    pf::PasteboardContent content(QStringList{pasteboardType_});
    if (!rows.empty())
        content.setPropertyList(pasteboardType_, pf::Value(pf::Value::Array{pf::Value(std::int64_t(rows.front()))}));
    return content;
}

pf::DragOperation ItemTable::sourceOperationMaskForDraggingContext(pf::DraggingContext context)
{
    // Rows may be dragged only within the application.
    return context == pf::DraggingContext::WithinApplication ? pf::DragOp::Copy | pf::DragOp::Move : pf::DragOp::None;
}

void ItemTable::beginRowDrag()
{
    const auto row = controller_.selectionIndex();
    // A drag needs a selected row and a list to drag it from.
    if (!row || !hasList())
        return;
    // The row's rectangle spans from its first cell to its last, and it gives both the drag image
    // and the dragging frame.
    const QRect rowRect = table_->visualRect(model_->index(int(*row), 0))
                              .united(table_->visualRect(model_->index(int(*row), model_->columnCount() - 1)));
    pf::DraggingItem item;
    item.content = contentForRows({*row});
    item.image = table_->viewport()->grab(rowRect).toImage();
    item.draggingFrame = pf::Rect::fromQt(QRectF(table_->viewport()->mapTo(this, rowRect.topLeft()), rowRect.size()));
    // The session is started from a synthesized drag event at the cursor's current position.
    pf::Event e;
    e.type = pf::EventType::LeftMouseDragged;
    e.screenLocation = pf::Point::fromQt(QCursor::pos());
    e.location = pf::Point::fromQt(mapFromGlobal(QCursor::pos()));
    pf::beginDraggingSession(*this, {std::move(item)}, e, *this);
    showDropIndicator(std::nullopt);
}

std::optional<std::vector<std::size_t>> ItemTable::draggedIndexes(const pf::DraggingInfo& info) const
{
    // Only rows of this table: a drag from another table (of this window or another) names rows of
    // another list, and a drag from another program names none of ours.
    const pf::DraggingSession* session = pf::currentDraggingSession();
    // Refused when the table is not the source of the current session.
    if (!session || &session->source() != static_cast<const pf::DraggingSource*>(this) || !hasList())
        return std::nullopt;
    const std::optional<pf::Value> plist = info.pasteboard.propertyListForType(pasteboardType_);
    if (!plist || !plist->isArray() || plist->count() == 0)
        return std::nullopt;
    std::vector<std::size_t> indexes;
    const std::size_t count = controller_.count();
    for (const pf::Value& entry : plist->asArray()) {
        // Any entry that is not an integer in [0, count) refuses the whole drag: index 3 with 3
        // rows is refused.
        if (!entry.isInteger() || entry.integerValue() < 0 || std::uint64_t(entry.integerValue()) >= count)
            return std::nullopt;
        indexes.push_back(std::size_t(entry.integerValue()));
    }
    return indexes;
}

namespace {

// Alt asks for a copy: the mask the source offers with the keys held is narrowed to copying.
bool wantsCopy(const pf::DraggingInfo& info)
{
    // Copy is chosen when the mask offers copying but not moving.
    return (info.sourceOperationMask & pf::DragOp::Copy) && !(info.sourceOperationMask & pf::DragOp::Move);
}

} // namespace

pf::DragOperation ItemTable::validateDrop(const pf::DraggingInfo& info, std::size_t row, DropOperation operation) const
{
    // A drop onto a row is refused; only positions between rows, 0 through count, are taken.
    if (operation == DropOperation::On || row > controller_.count() || !draggedIndexes(info)
        || !owner_->isItemListEditable())
        return pf::DragOp::None;
    if (wantsCopy(info))
        return pf::DragOp::Copy;
    // Otherwise the drop moves the row when moving is offered.
    return (info.sourceOperationMask & pf::DragOp::Move) ? pf::DragOp::Move : pf::DragOp::None;
}

bool ItemTable::acceptDrop(const pf::DraggingInfo& info, std::size_t row)
{
    // The drop is checked again at the moment it is made, against the list as it stands now.
    if (validateDrop(info, row, DropOperation::Above) == pf::DragOp::None)
        return false;
    const bool copy = wantsCopy(info);
    const std::vector<std::size_t> indexes = *draggedIndexes(info);
    bool done = false;
    // The dragged indexes are handled from last to first.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it) {
        const std::size_t i = *it;
        const std::shared_ptr<pf::Object> item = owner_->itemAtIndex(i);
        // A row that has gone from the list stops the drop; the rows already handled stay done.
        if (!item || i >= controller_.count())
            break;
        if (copy) {
            // The same limit as the add button, with its beep.
            if (!controller_.insertItemAtIndex(owner_->copyOfItem(*item), row))
                break;
        } else {
            // A row dropped just above or just below itself stays where it is and only becomes the
            // selected row: row 2 dropped at position 2 or 3.
            if (i == row || i + 1 == row) {
                controller_.setSelectionIndex(i);
                done = true;
                continue;
            }
            if (!owner_->removeItemAtIndex(i))
                break;
            // Removing the row shifts every later position up by one. In the list a b c d e f,
            // moving c (row 2) to position 5 removes it and inserts it at 4, giving a b d e c f.
            if (i < row)
                --row;
            // When the owner refuses the insert after the removal, the drop stops; the reload
            // below shows the list as it was left.
            if (!owner_->insertItemAtIndex(item, row))
                break;
            controller_.setSelectionIndex(row);
        }
        done = true;
    }
    // The reload runs whether or not anything changed.
    reload();
    return done;
}

std::size_t ItemTable::dropRowAtPoint(const pf::Point& point) const
{
    const QPoint inViewport = table_->viewport()->mapFrom(this, point.toQt().toPoint());
    const int count = model_->rowCount();
    const int row = table_->rowAt(inViewport.y());
    // Above the rows, or in an empty table, the position is 0; below the last row it is the count,
    // which appends.
    if (row < 0)
        return inViewport.y() < 0 || count == 0 ? 0 : std::size_t(count);
    const QRect rect = table_->visualRect(model_->index(row, 0));
    // The lower half of a row drops after it. For rows 20 pixels high, y 35 lies in row 1, whose
    // centre is 29, so the drop position is 2.
    return std::size_t(inViewport.y() > rect.center().y() ? row + 1 : row);
}

void ItemTable::showDropIndicator(std::optional<std::size_t> row)
{
    dropIndicator_ = row;
    if (!row) {
        indicatorLine_->hide();
        return;
    }
    const int count = model_->rowCount();
    int y = 0;
    if (count > 0) {
        // Position count is clamped to the last row, and the line is drawn at that row's bottom.
        const QRect rect = table_->visualRect(model_->index(int(std::min<std::size_t>(*row, std::size_t(count - 1))), 0));
        y = int(*row) < count ? rect.top() : rect.bottom() + 1;
    }
    const QPoint at = table_->viewport()->mapTo(this, QPoint(0, y));
    // The 2-pixel line is centred on the row boundary and spans the viewport's width.
    indicatorLine_->setGeometry(at.x(), at.y() - 1, table_->viewport()->width(), 2);
    indicatorLine_->raise();
    indicatorLine_->show();
}

// Entering is treated as the first update, so the indicator appears at once.
pf::DragOperation ItemTable::draggingEntered(const pf::DraggingInfo& info) { return draggingUpdated(info); }

pf::DragOperation ItemTable::draggingUpdated(const pf::DraggingInfo& info)
{
    const std::size_t row = dropRowAtPoint(info.draggingLocation);
    const pf::DragOperation operation = validateDrop(info, row, DropOperation::Above);
    showDropIndicator(operation == pf::DragOp::None ? std::nullopt : std::optional<std::size_t>(row));
    return operation;
}

void ItemTable::draggingExited(const pf::DraggingInfo&) { showDropIndicator(std::nullopt); }

bool ItemTable::performDragOperation(const pf::DraggingInfo& info)
{
    // The indicator goes before the drop changes the rows beneath it.
    showDropIndicator(std::nullopt);
    return acceptDrop(info, dropRowAtPoint(info.draggingLocation));
}
