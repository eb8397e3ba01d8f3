/*
 * Tests of page metrics: a size kept in points, plus a display unit and a resolution. They cover
 * how these convert and show as text, which bad values the setters and the reader refuse, the
 * property-list round trip, change notices for dependent keys, and how the default page is chosen.
 * Most cases build a value with the page helper. The DefaultMetrics fixture swaps in a fresh
 * defaults store with the registered default values, so the last choice and the presets start the
 * same in each test, and it puts the previous store back afterwards.
 */
#include "model/Metrics.h"
#include "model/Shape.h"
#include "model/UserDefaults.h"
#include "platform/foundation/UserDefaultsStore.h"

#include <gtest/gtest.h>

#include <limits>

#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

// Width and height are given in points and stay in points whatever unit follows; the resolution
// defaults to 72.
Metrics page(double width, double height, unsigned unitType, double resolution = 72.0)
{
    Metrics m;
    m.setWidth(width);
    m.setHeight(height);
    // Made in the unit: the resolution is given in its measure.
    m.setUnitType(unitType);
    m.setResolution(resolution);
    return m;
}

// Every case fits one rule: zeros ending a fraction are cut back and one zero is put back, so
// 2.540 stays 2.540 and 11.000 becomes 11.0. Strings with no trailing zero after a point, such as
// 12.05 or 612, pass through unchanged.
TEST(Metrics, TrimZerosKeepsOneTrailingZero)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"8.500", "8.50"}, {"11.000", "11.0"}, {"0.100", "0.10"}, {"2.540", "2.540"}, {"612", "612"},
        {"12.05", "12.05"}, {"3.0", "3.0"}, {"20.99", "20.99"}
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(Metrics::trimZeros(in), out) << in.toStdString();
}

TEST(Metrics, DisplayStringOfCustomSizes)
{
    // At 72 points an inch, 612 × 792 points is 8.5 × 11 in; the three-place inch format gives
    // 8.500 and 11.000, which trimming turns into 8.50 and 11.0.
    EXPECT_EQ(page(612, 792, Metrics::Inches).displayString(), QString::fromUtf8("8.50\" x 11.0\""));
    EXPECT_EQ(page(612, 792, Metrics::Points).displayString(), "612 x 792");
    // At 28.35 points a centimetre, 595 / 28.35 = 20.987… prints as 20.99 and 842 / 28.35 =
    // 29.700… as 29.70.
    EXPECT_EQ(page(595, 842, Metrics::Centimeters, 28.35).displayString(), "20.99cm x 29.70cm");
    // A step is 6 points at resolution 72 (see the conversions test), so 60 × 120 points shows as
    // 10 × 20.
    EXPECT_EQ(page(60, 120, Metrics::Steps).displayString(), "10 x 20");

    // A page named "Custom" counts as custom and not as a named preset, so it shows its size and
    // not its name.
    Metrics custom = page(612, 792, Metrics::Points);
    custom.setName("Custom");
    EXPECT_TRUE(custom.isCustom());
    EXPECT_FALSE(custom.isNamePreset());
    EXPECT_EQ(custom.displayString(), "612 x 792");

    // A unit type from damaged data converts one point per unit and shows as points.
    Metrics unknown = page(612, 792, 9);
    // Conversions agree: an unknown type 7 gives one point per unit in the conversions test.
    EXPECT_EQ(unknown.displayString(), "612 x 792");
}

TEST(Metrics, NamedPresetsShowTheirName)
{
    Metrics letter = page(612, 792, Metrics::Inches);
    // The full name shows as is; the short form is only the part before the en dash, while an
    // unnamed page falls back to its size.
    letter.setName(QString::fromUtf8("US Letter \u2013 8.5 \u00d7 11 in"));
    EXPECT_TRUE(letter.isNamePreset());
    EXPECT_EQ(letter.displayString(), letter.name());
    EXPECT_EQ(letter.shortDisplayString(), "US Letter");
    EXPECT_EQ(page(612, 792, Metrics::Points).shortDisplayString(), "612 x 792");
}

TEST(Metrics, AResolutionIsPerInchButForCentimetresAndFollowsTheUnit)
{
    // A page's size shown in each unit, its resolution given for the unit it was made in: all by hand.
    struct Case {
        double width;
        unsigned madeIn;
        double resolution;
        unsigned shownIn;
        double shownWidth;
        double shownResolution;
    };
    // Traced: 800 points at 72 an inch is 11.11 in, or 28.22 cm, and the resolution becomes 72 /
    // 2.54 = 28.35 a centimetre. The reverse A4 case, 28.35 a centimetre, is 72.009 an inch, and
    // points share that per-inch value.
    const Case cases[] = {
        {800, Metrics::Points, 72, Metrics::Centimeters, 800 / 72.0 * 2.54, 72 / 2.54},      // 28.22 cm
        {800, Metrics::Points, 72, Metrics::Inches, 800 / 72.0, 72},                         // 11.11 in
        {800, Metrics::Points, 144, Metrics::Centimeters, 800 / 144.0 * 2.54, 144 / 2.54},   // 14.11 cm
        {600, Metrics::Inches, 300, Metrics::Centimeters, 600 / 300.0 * 2.54, 300 / 2.54},   // 5.08 cm
        {595, Metrics::Centimeters, 28.35, Metrics::Inches, 595 / (28.35 * 2.54), 72.009},   // A4: 8.26 in
        {595, Metrics::Centimeters, 28.35, Metrics::Points, 595, 72.009},
        {595, Metrics::Centimeters, 28.35, Metrics::Centimeters, 595 / 28.35, 28.35},        // 20.99 cm
        {60, Metrics::Steps, 72, Metrics::Centimeters, 60 / 72.0 * 2.54, 72 / 2.54},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " made in " << c.madeIn << " at " << c.resolution
                                        << ", shown in " << c.shownIn);
        Metrics m = page(c.width, 100, c.madeIn, c.resolution);
        m.setUnitType(c.shownIn);
        // Tolerances are relative (1e-12 of the expected value), so large and small sizes are held
        // to the same precision.
        EXPECT_NEAR(m.unitWidth(), c.shownWidth, c.shownWidth * 1e-12);
        EXPECT_NEAR(m.resolution(), c.shownResolution, c.shownResolution * 1e-12);
        EXPECT_EQ(m.width(), c.width) << "the points stay";
        // A size typed in the shown unit is the same length.
        m.setUnitWidth(c.shownWidth * 2);
        EXPECT_NEAR(m.width(), c.width * 2, c.width * 1e-12);
        // Back in the unit it was made in, the resolution is the one given.
        m.setUnitType(c.madeIn);
        EXPECT_NEAR(m.resolution(), c.resolution, c.resolution * 1e-12);
    }
    EXPECT_EQ(page(800, 600, Metrics::Centimeters, 72 / 2.54).displayString(), "28.22cm x 21.17cm");
    // Read from storage, the metrics are as they were written, whatever the pair means.
    const auto stored = Metrics::fromPlist(page(800, 600, Metrics::Centimeters, 72).asPlist());
    EXPECT_EQ(stored->resolution(), 72);
    EXPECT_EQ(stored->unitType(), Metrics::Centimeters);
}

TEST(Metrics, Conversions)
{
    // Signs are dropped both ways: −144 points at 72 an inch is 2 in, and −2 in at 144 an inch is
    // 288 points.
    EXPECT_EQ(Metrics::unitsForPointsOfTypeAtResolution(-144, Metrics::Inches, 72), 2.0);
    // A zero resolution with zero points gives 0, not a division result.
    EXPECT_EQ(Metrics::unitsForPointsOfTypeAtResolution(0, Metrics::Inches, 0), 0.0);
    EXPECT_EQ(Metrics::pointsForUnitsOfTypeAtResolution(-2, Metrics::Inches, 144), 288.0);
    EXPECT_EQ(Metrics::pointsForUnitsOfTypeAtResolution(3, Metrics::Steps, 72), 18.0);
    EXPECT_EQ(Metrics::pointsPerUnitTypeAtResolution(Metrics::Centimeters, 28.35), (28.35 / 28.35) * 28.35);
    // Any unknown unit type converts at one point per unit, whatever the resolution.
    EXPECT_EQ(Metrics::pointsPerUnitTypeAtResolution(7, 300), 1.0);
    // Whole points, halves away from zero.
    EXPECT_EQ(Metrics::convertPointsFromResolutionToResolution(5, 72, 36), 3.0);
    EXPECT_EQ(Metrics::convertPointsFromResolutionToResolution(-5, 72, 36), -3.0);
    // A length in inches keeps its number across resolutions; only the points behind it change.
    EXPECT_EQ(Metrics::convertUnitsOfTypeFromResolutionToResolution(2, Metrics::Inches, 72, 144), 2.0);
    EXPECT_EQ(Metrics::convertUnitsFromTypeToTypeAtResolution(1, Metrics::Inches, Metrics::Points, 72), 72.0);

    // At 144 an inch, 2 in is 288 points, and reading it back gives 2 again.
    Metrics m = page(0, 0, Metrics::Inches, 144);
    m.setUnitWidth(2);
    EXPECT_EQ(m.width(), 288.0);
    EXPECT_EQ(m.unitWidth(), 2.0);
    // Numbers from the interface pass through single precision.
    m.setUnitHeightNumber(0.1);
    // The single-precision 0.1f is not exactly 0.1, so the expected height is built the same way
    // rather than as 14.4.
    EXPECT_EQ(m.height(), 144 * static_cast<double>(0.1f));
}

// A resolution of 0 would make every inch or centimetre size infinite and the next unit edit zero the
// page; non-finite sizes would reach the page frame.
TEST(Metrics, SettersRefuseValuesThatBreakConversions)
{
    // Each bad value below is dropped and the previous value kept; 612 points at 72 an inch still
    // shows as 8.5 in.
    Metrics m = page(612, 792, Metrics::Inches, 72);
    m.setResolution(0);
    m.setResolution(-72);
    m.setResolutionNumber(std::numeric_limits<double>::quiet_NaN());
    m.setWidth(std::numeric_limits<double>::infinity());
    m.setUnitHeight(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(m.resolution(), 72.0);
    EXPECT_EQ(m.width(), 612.0);
    EXPECT_EQ(m.height(), 792.0);
    EXPECT_EQ(m.unitWidth(), 8.5);
}

TEST(Metrics, UnitTable)
{
    EXPECT_EQ(Metrics::displayFormatForUnitType(Metrics::Inches), "%0.3f\"");
    EXPECT_EQ(Metrics::displayFormatForUnitType(Metrics::Centimeters), "%0.2fcm");
    EXPECT_EQ(Metrics::displayFormatForUnitType(Metrics::Steps), "%0.f");
    // Type 4 has no entry: format and name come back null, not empty.
    EXPECT_TRUE(Metrics::displayFormatForUnitType(4).isNull());
    EXPECT_TRUE(Metrics::unitNameForUnitType(4).isNull());
    EXPECT_EQ(Metrics::shortUnitNameForUnitType(Metrics::Points), "Pts");
}

TEST(Metrics, EqualityIgnoresTheName)
{
    Metrics a = page(612, 792, Metrics::Inches);
    Metrics b = a;
    a.setName("A");
    b.setName("B");
    EXPECT_EQ(a, b);
    // The anchor size is part of equality even though the name is not.
    b.setAnchorSize({1, 0});
    EXPECT_NE(a, b);
}

TEST(Metrics, PropertyListRoundTripAndDefaults)
{
    Metrics m = page(612, 792, Metrics::Inches, 144);
    m.setName("Letter");
    m.setGroup(2);
    m.setAnchorCorner(8);
    m.setAnchorSize({3, 4});
    const pf::Value plist = m.asPlist();
    // The anchor size is written as a brace-wrapped string, not as numbers.
    EXPECT_EQ(plist.stringForKey(u"anchorSize"), "{3, 4}");
    auto back = Metrics::fromPlist(plist);
    EXPECT_EQ(*back, m);
    EXPECT_EQ(back->name(), "Letter");

    // A page with no name writes no name key at all.
    EXPECT_FALSE(page(1, 1, 0).asPlist().contains(u"name"));

    // Without a resolution: 72. Non-finite and non-positive values never reach the page.
    pf::Value stored = pf::Value::dictionary();
    stored.set("width", 100.0);
    // A height stored as an overflowing number string reads as 0, and a missing resolution as 72.
    stored.set("height", "1e999");
    EXPECT_EQ(Metrics::fromPlist(stored)->resolution(), 72.0);
    EXPECT_EQ(Metrics::fromPlist(stored)->height(), 0.0);
    // A stored zero resolution is replaced by 72, so unit sizes stay finite.
    stored.set("resolution", 0.0);
    EXPECT_EQ(Metrics::fromPlist(stored)->resolution(), 72.0);
    EXPECT_TRUE(std::isfinite(Metrics::fromPlist(stored)->unitWidth()));
}

TEST(Metrics, ChangeNoticesReachDependentKeys)
{
    auto m = std::make_shared<Metrics>();
    std::set<std::string> heard;
    // Only the Did phase is recorded, so each changed key appears once per change.
    auto record = [&heard](pf::Object&, const QString& key, pf::ChangePhase phase) {
        if (phase == pf::ChangePhase::Did)
            heard.insert(key.toStdString());
    };
    auto t1 = m->addObserver("unitWidth", record);
    auto t2 = m->addObserver("unitHeight", record);
    auto t3 = m->addObserver("isAnchorBotRit", record);

    // Changing the unit changes unitWidth and unitHeight, though width and height in points stay
    // the same.
    m->setUnitType(Metrics::Inches);
    EXPECT_EQ(heard, (std::set<std::string>{"unitWidth", "unitHeight"}));
    heard.clear();
    m->setUnitType(Metrics::Inches); // unchanged: nothing
    // The corner is already 0 here, so neither call is a change and nothing is heard.
    m->setAnchorCorner(0);
    EXPECT_TRUE(heard.empty());
    // Corner 8 is the one isAnchorBotRit reports as true.
    m->setAnchorCorner(8);
    EXPECT_EQ(heard, std::set<std::string>{"isAnchorBotRit"});
    EXPECT_TRUE(m->isAnchorBotRit());
    heard.clear();
    m->setUnitWidth(2);
    EXPECT_EQ(heard, std::set<std::string>{"unitWidth"});
}

class DefaultMetrics : public testing::Test {
protected:
    void SetUp() override
    {
        // The previous store is kept so TearDown can restore it and no test leaves its choices in
        // the shared defaults.
        previous_ = pf::UserDefaultsStore::replaceStandard(std::make_unique<pf::UserDefaultsStore>());
        UserDefaults::registerDefaultValues(pf::UserDefaultsStore::standard());
    }
    void TearDown() override { pf::UserDefaultsStore::replaceStandard(std::move(previous_)); }

    std::unique_ptr<pf::UserDefaultsStore> previous_;
};

TEST_F(DefaultMetrics, ComesFromTheLastChoiceElseThePresets)
{
    auto preset = Metrics::defaultMetrics();
    // With no last choice stored, the default comes from the registered presets: 1024 × 768 and
    // named.
    EXPECT_EQ(preset->width(), 1024.0);
    EXPECT_EQ(preset->height(), 768.0);
    EXPECT_TRUE(preset->isNamePreset());

    Metrics chosen = page(300, 200, Metrics::Points);
    UserDefaults::instance().setLastSelectedMetrics(chosen.copy());
    EXPECT_EQ(*Metrics::defaultMetrics(), chosen);

    // A stored choice that makes no page (as an earlier sheet let through) is passed over, and so is a
    // default preset beyond the largest page.
    for (const auto& [width, height] : {std::pair(300.0, 0.0), std::pair(1e12, 1e9), std::pair(-5.0, 200.0),
                                        std::pair(Shape::displayFrameLimit * 2, 200.0)}) {
        SCOPED_TRACE(QStringLiteral("%1 x %2").arg(width).arg(height).toStdString());
        pf::Value::Dictionary stored = page(300, 200, Metrics::Points).asPlist().asDictionary();
        stored.insert_or_assign(QStringLiteral("width"), pf::Value(width));
        stored.insert_or_assign(QStringLiteral("height"), pf::Value(height));
        pf::UserDefaultsStore::standard().setObjectForKey(pf::Value(stored), QStringLiteral("LastSelectedMetrics"));
        EXPECT_EQ(UserDefaults::instance().lastSelectedMetrics(), nullptr);
        EXPECT_EQ(Metrics::defaultMetrics()->width(), 1024.0);
    }
    // A page exactly at the frame limit is still accepted as the last choice.
    const Metrics largest = page(Shape::displayFrameLimit, Shape::displayFrameLimit, Metrics::Points);
    UserDefaults::instance().setLastSelectedMetrics(largest.copy());
    EXPECT_EQ(*Metrics::defaultMetrics(), largest);
}

TEST_F(DefaultMetrics, FallsBackWhenThePresetsHaveNoUsablePage)
{
    auto& defaults = UserDefaults::instance();
    pf::Value shortList = pf::Value::array();
    // A single 10 × 10 preset is not enough: the built-in default is used.
    shortList.append(page(10, 10, 0).asPlist());
    defaults.setPresetMetricsInfos(shortList);
    EXPECT_EQ(*Metrics::defaultMetrics(), Metrics::builtInDefaultMetrics());

    pf::Value presets = pf::Value::array();
    for (int i = 0; i < 17; ++i)
        presets.append(page(i == 16 ? 0 : 10, 10, 0).asPlist());
    defaults.setPresetMetricsInfos(presets);
    EXPECT_EQ(*Metrics::defaultMetrics(), Metrics::builtInDefaultMetrics());
}

} // namespace
