// The two stored resources of the model: kept in the property-list writer's own layout, and the filter
// catalogue in its frozen order (documents store positions in it).
#include "model/FilterInfo.h"
#include "model/Metrics.h"
#include "model/PropertyListResource.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Resources.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

TEST(ResourceFiles, AreInThePropertyListWritersLayout)
{
    for (const char* name : {"Quorvel-DefaultValues", "FilterInfos"}) {
        const auto data = pf::resourceData(QString::fromLatin1(name), QStringLiteral("plist"));
        ASSERT_TRUE(data.has_value()) << name;
        const auto read = pf::readPropertyList(*data);
        ASSERT_TRUE(read.ok()) << name << ": " << read.error.toStdString();
        EXPECT_EQ(pf::writePropertyList(*read.value).data, *data) << name;
    }
}

TEST(ResourceFiles, FilterCatalogueOrderIsFrozen)
{
    std::vector<std::string> names;
    for (const auto& info : FilterInfo::allFilterInfos())
        names.push_back(info->name().toStdString());
    // New filters may only be appended.
    const std::vector<std::string> frozen = {"none", "CIGaussianBlur", "CIPixellate", "CISepiaTone",
                                             "CIPhotoEffectMono", "CIColorInvert", "CIColorPosterize", "CIVignette"};
    ASSERT_GE(names.size(), frozen.size());
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + std::ptrdiff_t(frozen.size())), frozen);
}

TEST(ResourceFiles, PresetsArePagesInGroups)
{
    const auto defaults = propertyListResource(QStringLiteral("Quorvel-DefaultValues"));
    ASSERT_TRUE(defaults.has_value());
    const pf::Value::Array& presets = defaults->arrayForKey(u"PresetMetricsInfos");
    ASSERT_GE(presets.size(), 17u);
    EXPECT_TRUE(Metrics::fromPlist(presets.front())->isCustom()) << "the first preset is the custom entry";
    std::int64_t group = 0;
    for (const pf::Value& plist : presets) {
        const auto preset = Metrics::fromPlist(plist);
        SCOPED_TRACE(preset->description().toStdString());
        EXPECT_GT(preset->width(), 0.0);
        EXPECT_GT(preset->height(), 0.0);
        // A named preset is exactly the size its name gives, in its own unit: A4 is 21 x 29.7 cm.
        static const QRegularExpression size(QStringLiteral(" \u2013 ([0-9.]+) \u00d7 ([0-9.]+) (cm|in|pt)$"));
        if (const auto match = size.match(preset->name()); match.hasMatch()) {
            const QString unit = match.captured(3);
            EXPECT_EQ(preset->unitType(), unit == "cm"   ? Metrics::Centimeters
                                          : unit == "in" ? Metrics::Inches
                                                         : Metrics::Points);
            const double width = match.captured(1).toDouble(), height = match.captured(2).toDouble();
            EXPECT_NEAR(preset->unitWidth(), width, 1e-12 * width);
            EXPECT_NEAR(preset->unitHeight(), height, 1e-12 * height);
            // At the base resolution (72 an inch, 72 / 2.54 a centimetre), so that it prints at its size.
            EXPECT_NEAR(Metrics::resolutionForUnitType(preset->resolution(), preset->unitType(), Metrics::Points),
                        preset->baseResolution(), 1e-12 * preset->baseResolution());
        } else {
            EXPECT_TRUE(preset->isCustom()) << "every other preset says its size in its name";
        }
        EXPECT_FALSE(Metrics::unitNameForUnitType(preset->unitType()).isNull());
        EXPECT_GE(preset->group(), group) << "the menu separates groups, so each group is contiguous";
        group = preset->group();
    }
}

} // namespace
