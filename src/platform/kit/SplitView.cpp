/*
 * Lays the arranged views one after another along one axis, side by side when vertical, with a
 * Divider widget after each view but the last. The views' frames are the only record of their
 * sizes: adjustSubviews scales them to fill the container, setPosition moves the edge between two
 * neighbours, and tiles checks that the frames still cover the container before a move trusts
 * them. Divider widgets pass mouse drags to beginDividerDrag, continueDividerDrag and
 * endDividerDrag, which keep the grab offset and limits in drag_. A delegate may narrow limits and
 * positions, take over fitting, and hears after each change. laidOutSize_ holds the size last laid
 * out, which fit receives as the old size.
 */
#include "platform/kit/SplitView.h"

#include "platform/graphics/PainterContext.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace pf {

SplitViewDelegate::~SplitViewDelegate() = default;
// By default the proposed value passes unchanged, and the resize hook answers false, so fit falls
// back to adjustSubviews.
double SplitViewDelegate::splitViewConstrainMinCoordinate(SplitView&, double proposed, int) { return proposed; }
double SplitViewDelegate::splitViewConstrainMaxCoordinate(SplitView&, double proposed, int) { return proposed; }
double SplitViewDelegate::splitViewConstrainSplitPosition(SplitView&, double proposed, int) { return proposed; }
bool SplitViewDelegate::splitViewResizeSubviews(SplitView&, Size) { return false; }
void SplitViewDelegate::splitViewDidResizeSubviews(SplitView&) {}

// A divider: takes the drags and draws through the container's hook.
class SplitView::Divider : public QWidget {
public:
    // A child of the container, shown at once. index is its place among the dividers; it sits
    // after the arranged view of the same index.
    Divider(SplitView& owner, int index) : QWidget(&owner), owner_(owner), index_(index)
    {
        show();
    }
    int index() const { return index_; }
    void setIndex(int index) { index_ = index; }
    // May be fractional; the widget's geometry is rounded outward around it in placeDividers.
    Rect area; // in the container's points

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QPoint at = pos();
        // Translates painting so the container draws in its own points: a divider widget at (200,
        // 0) paints the area's x of 200 at its own 0.
        PainterContext context(painter, rect(), AffineTransform::translation(-at.x(), -at.y()), 1.0, true);
        owner_.drawDividerInRect(context, area);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        if (e->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(e);
        owner_.beginDividerDrag(index_, locationOf(e));
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            owner_.continueDividerDrag(locationOf(e));
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton)
            owner_.endDividerDrag();
    }

private:
    double locationOf(QMouseEvent* e) const
    {
        // The event's position is in the divider's coordinates; adding pos() turns it into the
        // container's, which stay steady while the divider moves under the pointer.
        const QPointF p = e->position() + QPointF(pos());
        return owner_.isVertical() ? p.x() : p.y();
    }

    SplitView& owner_;
    int index_;
};

SplitView::SplitView(const Rect& frame, QWidget* parent) : View(frame, parent), laidOutSize_(frame.size) {}

SplitView::~SplitView()
{
    dividers_.clear();
}

// Thin gives 1, PaneSplitter gives 10, and Thick or any other value gives 9.
double SplitView::thicknessOfStyle(SplitViewDividerStyle style)
{
    switch (style) {
    case SplitViewDividerStyle::Thin:
        return 1;
    case SplitViewDividerStyle::PaneSplitter:
        return 10;
    case SplitViewDividerStyle::Thick:
        break;
    }
    return 9;
}

void SplitView::setVertical(bool vertical)
{
    if (vertical_ == vertical)
        return;
    vertical_ = vertical;
    // A vertical split puts views side by side, so its dividers take the horizontal-resize cursor.
    for (auto& d : dividers_)
        d->setCursor(vertical_ ? Qt::SplitHCursor : Qt::SplitVCursor);
    setNeedsLayout();
}

void SplitView::setDividerStyle(SplitViewDividerStyle style)
{
    style_ = style;
    setNeedsLayout();
    update();
}

bool SplitView::containsArrangedSubview(const View* view) const
{
    return std::find(arranged_.begin(), arranged_.end(), view) != arranged_.end();
}

void SplitView::addArrangedSubview(View* view) { insertArrangedSubview(view, arranged_.size()); }

void SplitView::insertArrangedSubview(View* view, std::size_t index)
{
    // Null and repeated views are ignored; an index past the end appends.
    if (!view || containsArrangedSubview(view))
        return;
    view->setParent(this);
    arranged_.insert(arranged_.begin() + std::ptrdiff_t(std::min(index, arranged_.size())), view);
    view->show();
    placeDividers();
    setNeedsLayout();
}

void SplitView::removeArrangedSubview(View* view)
{
    const auto it = std::find(arranged_.begin(), arranged_.end(), view);
    if (it == arranged_.end())
        return;
    // Removing a view shifts divider indexes, so a drag under way is ended first.
    if (drag_.index >= 0)
        endDividerDrag();
    arranged_.erase(it);
    view->hide();
    // With no parent, the container no longer holds the view.
    view->setParent(nullptr);
    placeDividers();
    setNeedsLayout();
}

void SplitView::sortArrangedSubviews(const std::function<int(const View*, const View*)>& compare)
{
    // A negative compare puts a before b. The sort is stable, so views that compare equal keep
    // their order.
    std::stable_sort(arranged_.begin(), arranged_.end(),
                     [&compare](const View* a, const View* b) { return compare(a, b) < 0; });
    placeDividers();
}

Rect SplitView::dividerRect(int index) const
{
    if (index < 0 || index >= dividerCount())
        return Rect();
    // The divider starts at the far edge of view index and spans the container across the split: a
    // view spanning 0 to 200 with thickness 9 gives a divider from 200 to 209.
    const double at = along(arranged_[std::size_t(index)]->frame()) + lengthAlong(arranged_[std::size_t(index)]->frame());
    const double t = dividerThickness();
    return vertical_ ? Rect(at, 0, t, bounds().height()) : Rect(0, at, bounds().width(), t);
}

void SplitView::setSpan(View* view, double origin, double length)
{
    const Rect b = bounds();
    view->setFrame(vertical_ ? Rect(origin, 0, length, b.height()) : Rect(0, origin, b.width(), length));
}

bool SplitView::tiles() const
{
    const double t = dividerThickness();
    // The tolerance scales with the extent, at least 1e-9. Example: extent 409, thickness 9, views
    // 0–200 and 209–409 leave expected at 418, and 418 − 9 equals 409.
    const double scale = std::max(1.0, extent());
    const double slack = scale * 1e-9;
    double expected = 0;
    for (const View* v : arranged_) {
        if (std::fabs(along(v->frame()) - expected) > slack || lengthAlong(v->frame()) < 0)
            return false;
        expected += lengthAlong(v->frame()) + t;
    }
    return arranged_.empty() || std::fabs(expected - t - extent()) <= slack;
}

void SplitView::adjustSubviews()
{
    if (arranged_.empty())
        return;
    const double t = dividerThickness();
    // Divider thickness is taken out first; each view keeps its share of the current total, or an
    // equal share when every length is zero. Example: extent 409, thickness 9, lengths 100 and 300
    // give 100, then the last view takes 409 − 109 = 300.
    const double available = std::max(0.0, extent() - t * double(arranged_.size() - 1));
    double sum = 0;
    for (const View* v : arranged_)
        sum += std::max(0.0, lengthAlong(v->frame()));
    double origin = 0;
    for (std::size_t i = 0; i < arranged_.size(); ++i) {
        View* v = arranged_[i];
        double length = sum > 0 ? std::max(0.0, lengthAlong(v->frame())) * available / sum
                                : available / double(arranged_.size());
        // The last one takes what rounding left, so that they end at the far edge.
        if (i + 1 == arranged_.size())
            length = std::max(0.0, extent() - origin);
        setSpan(v, origin, length);
        origin += length + t;
    }
}

void SplitView::setPosition(double position, int index)
{
    if (index < 0 || index >= dividerCount() || std::isnan(position))
        return;
    // Repairs the frames first, so start and end below are real neighbour edges.
    if (!tiles())
        fit(laidOutSize_);
    View* before = arranged_[std::size_t(index)];
    View* after = arranged_[std::size_t(index) + 1];
    const double t = dividerThickness();
    const double start = along(before->frame());
    const double end = along(after->frame()) + lengthAlong(after->frame());
    // Kept between the first view's start and room for the divider before the second view's end,
    // collapsing to start when that room is gone. Example: views 0–200 and 209–409 with thickness
    // 9 and a position of 250 become 0–250 and 259–409.
    const double p = std::clamp(position, start, std::max(start, end - t));
    setSpan(before, start, p - start);
    setSpan(after, p + t, std::max(0.0, end - p - t));
    placeDividers();
    didResize();
}

void SplitView::layoutSubviews()
{
    layoutNow();
}

void SplitView::layoutNow()
{
    const Size old = laidOutSize_;
    laidOutSize_ = bounds().size;
    // Saved and restored, so a layout run inside another leaves the flag as the outer one set it.
    const bool outer = fittingToSize_;
    fittingToSize_ = true;
    fit(old);
    placeDividers();
    didResize();
    fittingToSize_ = outer;
}

void SplitView::fit(Size oldSize)
{
    // The delegate goes first and answers true when it arranged the views itself.
    if (!delegate_ || !delegate_->splitViewResizeSubviews(*this, oldSize))
        adjustSubviews();
}

void SplitView::didResize()
{
    if (delegate_)
        delegate_->splitViewDidResizeSubviews(*this);
}

void SplitView::placeDividers()
{
    const int count = dividerCount();
    // Dividers are dropped and added only at the end, so the ones that stay keep their indexes.
    while (int(dividers_.size()) > count)
        dividers_.pop_back();
    while (int(dividers_.size()) < count) {
        dividers_.push_back(std::make_unique<Divider>(*this, int(dividers_.size())));
        dividers_.back()->setCursor(vertical_ ? Qt::SplitHCursor : Qt::SplitVCursor);
    }
    for (int i = 0; i < count; ++i) {
        Divider& d = *dividers_[std::size_t(i)];
        d.area = dividerRect(i);
        // Rounded outward to whole pixels, at least one each way: an area from x 200.5 with width
        // 1 gets a widget from 200, 2 wide.
        const QRect r(int(std::floor(d.area.x())), int(std::floor(d.area.y())),
                      std::max(1, int(std::ceil(d.area.maxX()) - std::floor(d.area.x()))),
                      std::max(1, int(std::ceil(d.area.maxY()) - std::floor(d.area.y()))));
        d.setGeometry(r);
        // Raised above the arranged views so that presses over the divider reach it.
        d.raise();
        d.update();
    }
}

QWidget* SplitView::dividerWidget(int index) const
{
    return index >= 0 && index < int(dividers_.size()) ? dividers_[std::size_t(index)].get() : nullptr;
}

void SplitView::beginDividerDrag(int index, double location)
{
    if (index < 0 || index >= dividerCount())
        return;
    if (!tiles())
        fit(laidOutSize_);
    const double t = dividerThickness();
    const Rect before = arranged_[std::size_t(index)]->frame();
    const Rect after = arranged_[std::size_t(index) + 1]->frame();
    const double position = along(before) + lengthAlong(before);
    drag_.index = index;
    // Keeps the grab point: a press at 204 on a divider at 200 gives an offset of 4, so a move to
    // 254 puts the divider at 250.
    drag_.offset = location - position;
    drag_.minimum = along(before);
    drag_.maximum = along(after) + lengthAlong(after) - t;
    if (delegate_) {
        drag_.minimum = delegate_->splitViewConstrainMinCoordinate(*this, drag_.minimum, index);
        drag_.maximum = delegate_->splitViewConstrainMaxCoordinate(*this, drag_.maximum, index);
    }
}

void SplitView::continueDividerDrag(double location)
{
    if (drag_.index < 0 || drag_.index >= dividerCount())
        return;
    double p = location - drag_.offset;
    if (delegate_)
        p = delegate_->splitViewConstrainSplitPosition(*this, p, drag_.index);
    // Clamped only when the limits are in order, since a delegate may return a minimum above the
    // maximum; setPosition still clamps to the neighbours.
    if (drag_.minimum <= drag_.maximum)
        p = std::clamp(p, drag_.minimum, drag_.maximum);
    setPosition(p, drag_.index);
}

void SplitView::endDividerDrag()
{
    drag_ = Drag();
}

void SplitView::moveDivider(double position, int index)
{
    if (index < 0 || index >= dividerCount() || std::isnan(position))
        return;
    // The same steps as a drag from where the divider is, leaving a drag under way as it was.
    const Drag running = drag_;
    if (!tiles())
        fit(laidOutSize_);
    const Rect before = arranged_[std::size_t(index)]->frame();
    beginDividerDrag(index, along(before) + lengthAlong(before));
    continueDividerDrag(position);
    drag_ = running;
}

void SplitView::drawDividerInRect(GraphicsContext& context, const Rect& rect)
{
    // Thin dividers get a darker grey (0.6) than the other styles (0.85); the whole area is
    // filled.
    context.setFillColor(style_ == SplitViewDividerStyle::Thin ? Color(0.6, 0.6, 0.6) : Color(0.85, 0.85, 0.85));
    context.fillRect(rect);
}

} // namespace pf
