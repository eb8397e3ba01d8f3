/*
 * Describes a page size for documents: width and height in points, a resolution, a unit type, an
 * anchor and a name. The fields are exposed through a key-value property table in which derived
 * keys, such as sizes in the chosen unit and the nine anchor flags, are declared to depend on the
 * fields they are computed from. Conversions between units always go through points, using a
 * points-per-unit factor that depends on the unit type and the resolution. Setters refuse unusable
 * numbers, announce each change, and move the resolution between per-inch and per-centimetre when
 * the unit changes. Values can be written to and read from a stored dictionary, and default
 * metrics come from the user's settings.
 */
#include "model/Metrics.h"

#include "model/Shape.h"
#include "model/StoredNumbers.h"
#include "model/UserDefaults.h"
#include "platform/foundation/KeyValue.h"
#include "platform/foundation/LocalNumbers.h"
#include "platform/foundation/Localized.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// These key names serve both the property table and the stored dictionary, so renaming one changes
// both.
const QString kName = QStringLiteral("name");
const QString kWidth = QStringLiteral("width");
const QString kHeight = QStringLiteral("height");
const QString kResolution = QStringLiteral("resolution");
const QString kGroup = QStringLiteral("group");
const QString kUnitType = QStringLiteral("unitType");
const QString kAnchorCorner = QStringLiteral("anchorCorner");
const QString kAnchorSize = QStringLiteral("anchorSize");

// The preset that new documents get.
constexpr std::size_t kDefaultPresetIndex = 16;

} // namespace

Metrics::Metrics() = default;

const pf::ClassObject& Metrics::staticClass()
{
    static const pf::ClassObject cls(QStringLiteral("Metrics"), &pf::Object::staticClass());
    return cls;
}

const pf::ClassObject& Metrics::classObject() const
{
    return staticClass();
}

const pf::PropertyTable& Metrics::properties()
{
    // Built once on the first call, on top of the base object's table.
    static const pf::PropertyTable table = [] {
        pf::PropertyTable t(&pf::Object::properties());
        t.add(kName, &Metrics::name, &Metrics::setName);
        t.add(kWidth, &Metrics::width, &Metrics::setWidth);
        t.add(kHeight, &Metrics::height, &Metrics::setHeight);
        t.add(kResolution, &Metrics::resolution, &Metrics::setResolution);
        t.add(kGroup, &Metrics::group, &Metrics::setGroup);
        t.add(kAnchorCorner, &Metrics::anchorCorner, &Metrics::setAnchorCorner);
        t.add(kUnitType, &Metrics::unitType, &Metrics::setUnitType);
        t.add(kAnchorSize, &Metrics::anchorSize, &Metrics::setAnchorSize);
        t.add(QStringLiteral("unitWidth"), &Metrics::unitWidth, &Metrics::setUnitWidth);
        t.add(QStringLiteral("unitHeight"), &Metrics::unitHeight, &Metrics::setUnitHeight);
        t.add(QStringLiteral("unitWidthNumber"), &Metrics::unitWidthNumber, &Metrics::setUnitWidthNumber);
        t.add(QStringLiteral("unitHeightNumber"), &Metrics::unitHeightNumber, &Metrics::setUnitHeightNumber);
        t.add(QStringLiteral("resolutionNumber"), &Metrics::resolutionNumber, &Metrics::setResolutionNumber);
        // baseResolution and the anchor flags are registered without setters, so they can only be
        // read through the table.
        t.add(QStringLiteral("baseResolution"), &Metrics::baseResolution);
        t.add(QStringLiteral("isAnchorTopLef"), &Metrics::isAnchorTopLef);
        t.add(QStringLiteral("isAnchorTopMid"), &Metrics::isAnchorTopMid);
        t.add(QStringLiteral("isAnchorTopRit"), &Metrics::isAnchorTopRit);
        t.add(QStringLiteral("isAnchorMidLef"), &Metrics::isAnchorMidLef);
        t.add(QStringLiteral("isAnchorMidMid"), &Metrics::isAnchorMidMid);
        t.add(QStringLiteral("isAnchorMidRit"), &Metrics::isAnchorMidRit);
        t.add(QStringLiteral("isAnchorBotLef"), &Metrics::isAnchorBotLef);
        t.add(QStringLiteral("isAnchorBotMid"), &Metrics::isAnchorBotMid);
        t.add(QStringLiteral("isAnchorBotRit"), &Metrics::isAnchorBotRit);
        // The derived values follow the fields they are computed from.
        t.addDependency(QStringLiteral("unitWidth"), {kWidth, kUnitType, kResolution});
        t.addDependency(QStringLiteral("unitHeight"), {kHeight, kUnitType, kResolution});
        t.addDependency(QStringLiteral("unitWidthNumber"), {QStringLiteral("unitWidth")});
        t.addDependency(QStringLiteral("unitHeightNumber"), {QStringLiteral("unitHeight")});
        t.addDependency(QStringLiteral("resolutionNumber"), {kResolution});
        for (const char* flag : {"isAnchorTopLef", "isAnchorTopMid", "isAnchorTopRit", "isAnchorMidLef",
                                 "isAnchorMidMid", "isAnchorMidRit", "isAnchorBotLef", "isAnchorBotMid",
                                 "isAnchorBotRit"})
            t.addDependency(QString::fromLatin1(flag), {kAnchorCorner});
        return t;
    }();
    return table;
}

const pf::PropertyTable& Metrics::propertyTable() const
{
    return properties();
}

// ---- Presets

Metrics Metrics::builtInDefaultMetrics()
{
    // Only the size is set here; every other field keeps its member default.
    Metrics m;
    m.width_ = 1024;
    m.height_ = 768;
    return m;
}

std::shared_ptr<Metrics> Metrics::defaultMetrics()
{
    UserDefaults& defaults = UserDefaults::instance();
    // A last-selected page size takes precedence over any preset.
    if (auto last = defaults.lastSelectedMetrics())
        return last;
    // The presets are settings the user may have changed: take the default entry only when it is a page.
    const pf::Value presets = defaults.presetMetricsInfos();
    // With 16 or fewer presets there is no default entry, and the built-in 1024 × 768 is used.
    if (presets.count() > kDefaultPresetIndex) {
        auto preset = fromPlist(presets.at(kDefaultPresetIndex));
        if (preset->hasUsablePageSize())
            return preset;
    }
    return builtInDefaultMetrics().copy();
}

// ---- Unit table

QString Metrics::unitNameForUnitType(unsigned unitType)
{
    // Unknown unit types give a null string; displayString checks for that null to fall back to
    // points.
    switch (unitType) {
    case Points: return QStringLiteral("Points");
    case Inches: return QStringLiteral("Inches");
    case Centimeters: return QStringLiteral("Centimeters");
    case Steps: return QStringLiteral("Steps");
    default: return {};
    }
}

QString Metrics::shortUnitNameForUnitType(unsigned unitType)
{
    switch (unitType) {
    case Points: return QStringLiteral("Pts");
    case Inches: return QStringLiteral("In");
    case Centimeters: return QStringLiteral("cm");
    case Steps: return QStringLiteral("Steps");
    default: return {};
    }
}

QString Metrics::numberDisplayFormatForUnitType(unsigned unitType)
{
    switch (unitType) {
    case Points: return QStringLiteral("%0.f");
    case Inches: return QStringLiteral("%0.3f");
    case Centimeters: return QStringLiteral("%0.2f");
    case Steps: return QStringLiteral("%0.f");
    default: return {};
    }
}

QString Metrics::unitDisplayStringForUnitType(unsigned unitType)
{
    switch (unitType) {
    case Points: return QStringLiteral("");
    case Inches: return QStringLiteral("\"");
    case Centimeters: return QStringLiteral("cm");
    case Steps: return QStringLiteral("");
    default: return {};
    }
}

QString Metrics::displayFormatForUnitType(unsigned unitType)
{
    switch (unitType) {
    case Points:
    // Points and Steps show only the number. Inches and Centimeters append their unit, so Inches
    // gives "%0.3f\"".
    case Steps: return numberDisplayFormatForUnitType(unitType);
    case Inches:
    case Centimeters: return numberDisplayFormatForUnitType(unitType) + unitDisplayStringForUnitType(unitType);
    default: return {};
    }
}

double Metrics::pointsPerUnitTypeAtResolution(unsigned unitType, double resolution)
{
    switch (unitType) {
    // For Inches this comes back to the resolution itself, so 300 dpi means 300 points per inch.
    // For Centimeters the resolution is per centimetre. A step is always 6 points, and Points or
    // an unknown type is 1.
    case Inches: return (resolution / 72.0) * 72.0;
    case Centimeters: return (resolution / 28.35) * 28.35;
    case Steps: return 6.0;
    default: return 1.0;
    }
}

namespace {

constexpr double centimetresPerInch = 2.54;

bool measuresPerCentimetre(unsigned unitType)
{
    return unitType == Metrics::Centimeters;
}

} // namespace

double Metrics::resolutionForUnitType(double resolution, unsigned fromType, unsigned toType)
{
    // Only a change between per-centimetre and per-inch alters the value: 72 per inch becomes 72 /
    // 2.54, about 28.35 per centimetre, and multiplying by 2.54 goes back.
    const bool from = measuresPerCentimetre(fromType), to = measuresPerCentimetre(toType);
    if (from == to)
        return resolution;
    return to ? resolution / centimetresPerInch : resolution * centimetresPerInch;
}

// ---- Conversions

double Metrics::unitsForPointsOfTypeAtResolution(double points, unsigned unitType, double resolution)
{
    // Zero returns early, which avoids 0 / 0 when the factor is zero. The sign is dropped: −72
    // points at 72 dpi gives 1 inch.
    if (points == 0)
        return 0;
    return std::fabs(points) / pointsPerUnitTypeAtResolution(unitType, resolution);
}

double Metrics::pointsForUnitsOfTypeAtResolution(double units, unsigned unitType, double resolution)
{
    if (units == 0)
        return 0;
    return pointsPerUnitTypeAtResolution(unitType, resolution) * std::fabs(units);
}

double Metrics::convertPointsFromResolutionToResolution(double points, double from, double to)
{
    // The result is rounded to whole points: 100 points from 72 to 300 gives round(416.67) = 417.
    return std::round(points * (to / from));
}

double Metrics::convertUnitsOfTypeFromResolutionToResolution(double units, unsigned unitType, double from, double to)
{
    const double points = pointsForUnitsOfTypeAtResolution(units, unitType, from);
    // Example: 2 inches at 72 dpi is 144 points, which becomes 600 points at 300 dpi, and 600 /
    // 300 is 2 inches again.
    return unitsForPointsOfTypeAtResolution(convertPointsFromResolutionToResolution(points, from, to), unitType, to);
}

double Metrics::convertUnitsFromTypeToTypeAtResolution(double units, unsigned fromType, unsigned toType,
                                                       double resolution)
{
    return unitsForPointsOfTypeAtResolution(pointsForUnitsOfTypeAtResolution(units, fromType, resolution), toType,
                                            resolution);
}

QString Metrics::trimZeros(const QString& string)
{
    static const QRegularExpression trailingZeros(QStringLiteral("(.*?\\.\\d*?0)0*\\b(.*)"));
    QString result = string;
    return result.replace(trailingZeros, QStringLiteral("\\1\\2"));
}

// ---- Fields

void Metrics::setName(const QString& name)
{
    // The notice surrounds the assignment, so observers hear of both sides of the change.
    pf::ChangeNotice notice(*this, kName);
    name_ = name;
}

namespace {

// Editors and scripts may send any number; every unit conversion divides by the resolution.
bool acceptable(double value, const char* key, bool mustBePositive)
{
    // NaN and infinities are always refused. Width and height may be zero or negative, but the
    // resolution must be above zero. A refused value is logged and the field keeps its old value.
    if (std::isfinite(value) && (!mustBePositive || value > 0))
        return true;
    qWarning("Metrics: refused %g for \"%s\"", value, key);
    return false;
}

} // namespace

void Metrics::setWidth(double width)
{
    if (!acceptable(width, "width", false))
        return;
    pf::ChangeNotice notice(*this, kWidth);
    width_ = width;
}

void Metrics::setHeight(double height)
{
    if (!acceptable(height, "height", false))
        return;
    pf::ChangeNotice notice(*this, kHeight);
    height_ = height;
}

void Metrics::setResolution(double resolution)
{
    if (!acceptable(resolution, "resolution", true))
        return;
    pf::ChangeNotice notice(*this, kResolution);
    resolution_ = resolution;
}

void Metrics::setGroup(std::int64_t group)
{
    pf::ChangeNotice notice(*this, kGroup);
    group_ = group;
}

void Metrics::setAnchorSize(pf::Size size)
{
    pf::ChangeNotice notice(*this, kAnchorSize);
    anchorSize_ = size;
}

void Metrics::setAnchorCorner(std::int64_t corner)
{
    // Setting the same corner sends no notice.
    if (corner == anchorCorner_)
        return;
    pf::ChangeNotice notice(*this, kAnchorCorner); // and the nine flags, which depend on it
    anchorCorner_ = corner;
}

void Metrics::setUnitType(unsigned unitType)
{
    if (unitType == unitType_)
        return;
    // The new resolution is worked out before any notice. Switching from Points to Inches keeps
    // it, while switching from Inches to Centimeters divides it by 2.54.
    const double resolution = resolutionForUnitType(resolution_, unitType_, unitType);
    pf::ChangeNotice notice(*this, kUnitType); // and unitWidth, unitHeight, which depend on it
    // The resolution is announced inside the unit notice, and only when its value really changes.
    if (resolution != resolution_) {
        pf::ChangeNotice resolutionNotice(*this, kResolution);
        resolution_ = resolution;
    }
    unitType_ = unitType;
}

double Metrics::unitWidth() const
{
    // Example: 720 points in Inches at 72 dpi gives 10. A negative width reads as positive.
    return convertUnitsFromTypeToTypeAtResolution(width_, Points, unitType_, resolution_);
}

double Metrics::unitHeight() const
{
    return convertUnitsFromTypeToTypeAtResolution(height_, Points, unitType_, resolution_);
}

void Metrics::setUnitWidth(double units)
{
    // Going through setWidth means the refusal and the notice apply: 10 inches at 300 dpi stores
    // 3000 points.
    setWidth(convertUnitsFromTypeToTypeAtResolution(units, unitType_, Points, resolution_));
}

void Metrics::setUnitHeight(double units)
{
    setHeight(convertUnitsFromTypeToTypeAtResolution(units, unitType_, Points, resolution_));
}

void Metrics::setUnitWidthNumber(double number)
{
    // The round trip through float drops precision, so 0.1 arrives as 0.10000000149011612.
    setUnitWidth(static_cast<double>(static_cast<float>(number)));
}

void Metrics::setUnitHeightNumber(double number)
{
    setUnitHeight(static_cast<double>(static_cast<float>(number)));
}

void Metrics::setResolutionNumber(double number)
{
    setResolution(static_cast<double>(static_cast<float>(number)));
}

bool Metrics::isUsablePageExtent(double points)
{
    // Only extents above zero and up to Shape's display-frame limit count as usable.
    return points > 0 && points <= Shape::displayFrameLimit;
}

// ---- Names and display

bool Metrics::isCustom() const
{
    // The comparison uses the localized word, so what counts as Custom depends on the current
    // language.
    return !name_.isEmpty() && name_ == pf::localized(QStringLiteral("Custom"));
}

std::shared_ptr<Metrics> Metrics::resizedCopy(double width, double height) const
{
    auto resized = copy();
    resized->setWidth(width);
    resized->setHeight(height);
    // A preset name becomes Custom only when the size really changed; a refused width, for
    // example, leaves both the size and the name as they were.
    if (isNamePreset() && (resized->width() != width_ || resized->height() != height_))
        resized->setName(pf::localized(QStringLiteral("Custom")));
    return resized;
}

bool Metrics::isNamePreset() const
{
    // An empty name is neither a preset nor Custom.
    return !name_.isEmpty() && !isCustom();
}

QString Metrics::displayString() const
{
    if (!isCustom() && !name_.isEmpty())
        return name_;
    // An unknown unit (from stored data) converts at one point per unit: show it as points.
    const unsigned shown = unitNameForUnitType(unitType_).isNull() ? unsigned(Points) : unitType_;
    const QByteArray format = numberDisplayFormatForUnitType(shown).toLatin1();
    const QString unit = unitDisplayStringForUnitType(shown);
    // Written with a point by the format, shown with the decimal mark the inspector's fields use.
    const QString mark = pf::localDecimalMark();
    // Example: in Points, 1024 × 768 prints as "1024" and "768", with no unit, giving "1024 x
    // 768".
    const QString w = trimZeros(QString::asprintf(format.constData(), unitWidth())).replace(u'.', mark);
    const QString h = trimZeros(QString::asprintf(format.constData(), unitHeight())).replace(u'.', mark);
    return w + unit + QStringLiteral(" x ") + h + unit;
}

QString Metrics::shortDisplayString() const
{
    const QString display = displayString();
    // The text is cut before the first spaced en dash, so "Name – detail" gives "Name"; without a
    // dash the whole string is kept.
    const qsizetype dash = display.indexOf(QStringLiteral(" \u2013 "));
    return dash < 0 ? display : display.left(dash);
}

QString Metrics::description() const
{
    const QString resolution = pf::formatNumber(resolution_);
    QString units;
    // Steps shows only its word, and an unknown unit adds nothing after the size.
    switch (unitType_) {
    case Points: units = QStringLiteral("pts @%1dpi").arg(resolution); break;
    case Inches:
        units = QStringLiteral("%1\" x %2\" @%3dpi")
                    .arg(pf::formatNumber(unitWidth()), pf::formatNumber(unitHeight()), resolution);
        break;
    case Centimeters:
        units = QStringLiteral("%1cm x %2cm @%3dpc")
                    .arg(pf::formatNumber(unitWidth()), pf::formatNumber(unitHeight()), resolution);
        break;
    case Steps: units = QStringLiteral("Steps"); break;
    default: break;
    }
    return QString::asprintf("<Metrics: %p {%.0f, %.0f} ", static_cast<const void*>(this), width_, height_) + units
           + QLatin1Char('>');
}

bool Metrics::isEqualToMetrics(const Metrics& other) const
{
    // The name is not compared, so metrics that differ only in name are equal.
    return width_ == other.width_ && height_ == other.height_ && resolution_ == other.resolution_
           && group_ == other.group_ && unitType_ == other.unitType_ && anchorCorner_ == other.anchorCorner_
           && anchorSize_ == other.anchorSize_;
}

// ---- Stored form

pf::Value Metrics::asPlist() const
{
    pf::Value::Dictionary d;
    d.emplace(kWidth, width_);
    d.emplace(kHeight, height_);
    d.emplace(kResolution, resolution_);
    d.emplace(kGroup, group_);
    d.emplace(kUnitType, unitType_);
    d.emplace(kAnchorCorner, anchorCorner_);
    d.emplace(kAnchorSize, pf::toString(anchorSize_));
    // A null name is left out of the stored form, but an empty, non-null one is written.
    if (!name_.isNull())
        d.emplace(kName, name_);
    return pf::Value(std::move(d));
}

std::shared_ptr<Metrics> Metrics::fromPlist(const pf::Value& plist)
{
    auto m = std::make_shared<Metrics>();
    // Width and height are taken as stored, without the checks the setters apply.
    m->name_ = plist.stringForKey(kName);
    m->width_ = storedDouble(plist, kWidth);
    m->height_ = storedDouble(plist, kHeight);
    m->group_ = plist.integerForKey(kGroup);
    m->unitType_ = storedUnsigned(plist, kUnitType);
    m->anchorCorner_ = plist.integerForKey(kAnchorCorner);
    m->anchorSize_ = storedSize(plist, kAnchorSize);
    // Every unit conversion divides by the resolution: an unusable one would make every size infinite.
    const double resolution = storedDouble(plist, kResolution);
    // A resolution that is zero, negative or NaN (for which > 0 is false) becomes 72.
    m->resolution_ = resolution > 0 ? resolution : 72.0;
    return m;
}
