/*
 * Implements the layout's rules as plain functions: divider snapping, sharing space along one axis
 * on resize, and reading and writing open states and extents in the settings. Each snap function
 * tests its cases in a fixed order and returns at the first match, so earlier cases win where
 * ranges overlap. resizeAxis records a DragCapture on its first call after a reset, and later
 * calls lay out from that capture. LayoutDefaults builds every key through makeKey, so all reads
 * and writes of one layout share its autosave-name prefix.
 */
#include "shell/IDEUberViewRules.h"

#include "platform/foundation/UserDefaultsStore.h"

#include <algorithm>
#include <cmath>

namespace uber {

namespace {

// An open interval: a position exactly tolerance away from the target does not snap.
bool within(double p, double target, double tolerance) { return target - tolerance < p && p < target + tolerance; }

double finiteOrZero(double v) { return std::isfinite(v) ? v : 0.0; }

// Shares `available` between two sides in proportion to a and b; whole points for the leading side (rounded
// up in single precision, as the layout has always rounded), the rest to the trailing one. Two sides of
// nothing share equally.
std::pair<double, double> share(double available, double a, double b)
{
    // Negative or non-finite shares count as 0. When both are 0 the fraction is 0.5.
    a = std::max(0.0, finiteOrZero(a));
    b = std::max(0.0, finiteOrZero(b));
    available = std::max(0.0, available);
    const double sum = a + b;
    const double fraction = sum > 0 ? a / sum : 0.5;
    // Example: available 100, a 1, b 2 gives ceil(33.33) = 34 for the leading side and 66 for the
    // trailing one.
    double leading = double(std::ceil(float(available * fraction)));
    // A zero side must get exactly nothing; ceil on the fraction alone could leave it a point.
    if (b == 0 && sum > 0)
        leading = available;
    if (a == 0 && sum > 0)
        leading = 0;
    // Keeps the trailing share from going negative.
    leading = std::clamp(leading, 0.0, available);
    return {leading, available - leading};
}

} // namespace

double withinBounds(double extent, const ExtentBounds& b)
{
    // Maximum before minimum, so a minimum above the maximum wins: extent 120, maximum 100,
    // minimum 150 gives 150.
    if (b.maximum > 0)
        extent = std::min(extent, b.maximum);
    if (b.minimum > 0)
        extent = std::max(extent, b.minimum);
    return extent;
}

double snapLeadingDivider(const SnapInput& in, const ExtentBounds& b, std::optional<double> trailingStart)
{
    // Example with tolerance 12 and maximum 300: a drag to 290 is past 288 and snaps to 300.
    const double p = in.proposed, w = in.extent, t = in.thickness, tol = in.tolerance;
    if (b.maximum > 0 && p > b.maximum - tol)
        return b.maximum;
    if (b.minimum > 0 && p < b.minimum + tol)
        return b.minimum;
    if (trailingStart && p > *trailingStart - t - tol)
        return *trailingStart;
    if (p > w - t - tol)
        return w;
    if (b.preferred > 0 && within(p, b.preferred, tol))
        return b.preferred;
    if (b.alternate > 0 && within(p, b.alternate, tol))
        return b.alternate;
    // A drag within tolerance of 0 closes the leading region; negative positions pass through
    // unchanged.
    if (p >= 0 && p < tol)
        return 0;
    return p;
}

double snapTrailingDivider(const SnapInput& in, const ExtentBounds& b, double centreStart)
{
    const double p = in.proposed, w = in.extent, t = in.thickness, tol = in.tolerance;
    // A bound wider than the view is skipped by the w - bound > 0 test. Example: w 1000, maximum
    // 400, tolerance 12: p 605 is below 612 and snaps to 600.
    if (b.maximum > 0 && w - b.maximum > 0 && p < w - b.maximum + tol)
        return w - b.maximum;
    if (b.minimum > 0 && w - b.minimum > 0 && p > w - b.minimum - tol)
        return w - b.minimum;
    if (p < centreStart + tol - t)
        return centreStart;
    // Example: w 1000, preferred 200, T 1: p 795 snaps to 799, leaving 1000 - 799 - 1 = 200 for
    // the region.
    if (b.preferred > 0 && within(p, w - b.preferred, tol))
        return w - b.preferred - t;
    if (b.alternate > 0 && within(p, w - b.alternate, tol))
        return w - b.alternate - t;
    // Near the far edge the divider stays inside the view at w - T, so the trailing region
    // measures 0.
    if (w - tol < p && p < w)
        return w - t;
    return p;
}

double snapColumnSplit(const SnapInput& in, const ExtentBounds& b, bool topOpen, bool bottomOpen)
{
    const double p = in.proposed, h = in.extent, t = in.thickness, tol = in.tolerance;
    if (!topOpen)
        return p;
    if (!bottomOpen)
        return wholeColumn;
    if (b.minimum > 0 && p < b.minimum + tol)
        return b.minimum;
    // The top region's minimum also keeps the bottom region at least that tall. Example: h 600,
    // minimum 100, no maximum: m is 500, and p 490 (past 487) snaps to 500.
    const double lowest = h - b.minimum;
    const double m = b.maximum > 0 ? std::min(lowest, b.maximum) : lowest;
    if (p > m - t - tol)
        return m;
    if (b.preferred > 0 && within(p, b.preferred, tol))
        return b.preferred;
    return p;
}

AxisLayout resizeAxis(const AxisResize& in, DragCapture& capture)
{
    // Only the first resize after resetCapturing records extents; later resizes reuse them until
    // the next reset.
    if (capture.isPending()) {
        capture.centreExtent = std::max(0.0, finiteOrZero(in.centre.length));
        capture.leadingExtent = std::fabs(finiteOrZero(in.leading.length));
        capture.trailingExtent = std::fabs(finiteOrZero(in.trailing.length));
    }
    const double ds = capture.centreExtent;
    const double total = std::max(0.0, finiteOrZero(in.total));
    const double t = std::max(0.0, finiteOrZero(in.thickness));
    const bool both = in.leadingOpen && in.trailingOpen;

    AxisLayout out{in.leading, in.centre, in.trailing};
    out.leading.origin = 0;
    // With a captured open centre the sides go back to their stored extents. Otherwise they keep
    // their current lengths.
    const double lw = std::fabs(finiteOrZero(ds > 0 ? in.storedLeading : in.leading.length));
    const double rw = std::fabs(finiteOrZero(ds > 0 ? in.storedTrailing : in.trailing.length));
    out.leading.length = lw;
    out.trailing.length = rw;

    if (both) {
        out.centre.length = total - lw - rw - 2 * t;
        out.centre.origin = lw + t;
        out.trailing.origin = out.centre.end() + t;
    } else if (in.leadingOpen) {
        out.centre.length = total - lw - t;
        out.centre.origin = lw + t;
    } else if (in.trailingOpen) {
        out.centre.length = total - rw - t;
        out.centre.origin = 0;
        out.trailing.origin = out.centre.length + t;
    } else {
        // Nothing beside the centre: it is all there is.
        out.centre = Span{0, total};
        return out;
    }

    // The centre still has at least its least extent, so the stored side extents stand.
    if (ds > 0 && out.centre.length >= minimumCentreExtent)
        return out;

    // The centre is held at its least (or closed, when it was closed up as the drag began) and the sides
    // share the rest.
    const double m = ds > 0 ? minimumCentreExtent : 0;
    if (both) {
        const auto [l, r] = ds > 0 ? share(total - m - 2 * t, lw, rw)
                                   : share(total - m - 2 * t, capture.leadingExtent, capture.trailingExtent);
        out.leading.length = l;
        out.trailing.length = r;
        out.centre.origin = l + t;
        // Measured from the far edge so the trailing side ends exactly at total.
        out.trailing.origin = total - r;
    } else if (in.leadingOpen) {
        out.leading.length = std::max(0.0, total - m - t);
        out.centre.origin = out.leading.length + t;
    } else {
        out.trailing.length = std::max(0.0, total - m - t);
        out.trailing.origin = m + t;
        out.centre.origin = 0;
    }
    out.centre.length = m;
    return out;
}

QString openStateKey(Region region)
{
    // Indexed by int(region), so the order must follow the Region enumeration.
    static const char* const names[regionCount] = {
        "IDEUberViewIsLeftViewOpen",     "IDEUberViewIsLeftTopViewOpen",     "IDEUberViewIsLeftBottomViewOpen",
        "IDEUberViewIsRightViewOpen",    "IDEUberViewIsRightTopViewOpen",    "IDEUberViewIsRightBottomViewOpen",
        "IDEUberViewIsTopViewOpen",      "IDEUberViewIsBottomViewOpen",
    };
    return QString::fromLatin1(names[int(region)]);
}

QString extentKey(Extent extent)
{
    // Indexed by int(extent), in the order of the Extent enumeration.
    static const char* const names[extentCount] = {
        "IDEUberViewLeftViewWidth",     "IDEUberViewRightViewWidth",     "IDEUberViewTopViewHeight",
        "IDEUberViewBottomViewHeight",  "IDEUberViewLeftTopViewHeight",  "IDEUberViewRightTopViewHeight",
    };
    return QString::fromLatin1(names[int(extent)]);
}

QString extentDictionaryKey(Extent extent) { return extentKey(extent) + QStringLiteral("Dictionary"); }

bool storesAtLeastOne(Extent extent) { return extent != Extent::RightWidth && extent != Extent::BottomHeight; }

LayoutDefaults::LayoutDefaults(QString autosaveName, pf::UserDefaultsStore* store)
    : autosaveName_(std::move(autosaveName)), store_(store)
{
}

// Resolved on every call, so a store swapped in later is used at once.
pf::UserDefaultsStore& LayoutDefaults::store() const { return store_ ? *store_ : pf::UserDefaultsStore::standard(); }

QString LayoutDefaults::makeKey(const QString& key) const
{
    // With no autosave name, layouts share the bare keys.
    if (autosaveName_.isEmpty())
        return key;
    return QStringLiteral("%1-%2").arg(autosaveName_, key);
}

void LayoutDefaults::storeOpenState(Region region, bool open) { store().setBoolForKey(open, makeKey(openStateKey(region))); }

std::optional<bool> LayoutDefaults::storedOpenState(Region region) const
{
    const pf::Value& v = store().objectForKey(makeKey(openStateKey(region)));
    // A number or string also counts, read through boolValue. Any other stored type reads as
    // nothing stored.
    if (!v.isBool() && !v.isNumber() && !v.isString())
        return std::nullopt;
    return v.boolValue();
}

void LayoutDefaults::storeExtent(Extent extent, double measured, const Identifier& identifier)
{
    // A non-finite measure leaves the stored value as it was. The plain key stores float
    // precision, while dictionary entries keep the full double.
    if (!std::isfinite(measured))
        return;
    double value = std::fabs(measured);
    if (storesAtLeastOne(extent))
        value = std::max(value, 1.0);
    if (identifier)
        setExtent(value, *identifier, extentDictionaryKey(extent));
    else
        store().setDoubleForKey(double(float(value)), makeKey(extentKey(extent)));
}

void LayoutDefaults::setExtent(double extent, const QString& identifier, const QString& dictionaryKey)
{
    const QString key = makeKey(dictionaryKey);
    // Read, change, write back: entries under other identifiers are kept.
    pf::Value::Dictionary entries = store().dictionaryForKey(key);
    entries.insert_or_assign(identifier, pf::Value(extent));
    store().setObjectForKey(pf::Value(std::move(entries)), key);
}

std::optional<double> LayoutDefaults::storedExtent(Extent extent, const Identifier& identifier) const
{
    pf::Value v;
    if (identifier) {
        const pf::Value::Dictionary& entries = store().dictionaryForKey(makeKey(extentDictionaryKey(extent)));
        const auto it = entries.find(*identifier);
        if (it != entries.end())
            v = it->second;
    } else {
        v = store().objectForKey(makeKey(extentKey(extent)));
    }
    // Missing, non-numeric or negative entries come back absent, so callers fall back to the
    // preferred size.
    if (!v.isNumber())
        return std::nullopt;
    const double d = v.doubleValue();
    if (!std::isfinite(d) || d < 0)
        return std::nullopt;
    return d;
}

void LayoutDefaults::removeExtent(Extent extent)
{
    store().removeObjectForKey(makeKey(extentKey(extent)));
    // Every identifier's entry goes with the dictionary key.
    store().removeObjectForKey(makeKey(extentDictionaryKey(extent)));
}

void LayoutDefaults::synchronize() { store().synchronize(); }

} // namespace uber
