// The page-size sheet: the presets menu and its groups, typing a size (the custom entry, the match when
// editing ends, the user's anchor kept) in every unit and in a locale with a decimal comma, sizes that
// make no page refused and never stored, the resolution list, the anchor grid, OK and Cancel through the
// parent window, a sheet with no presets, and the sheet's picture.
#include "shell/MetricsWindowController.h"

#include "model/UserDefaults.h"
#include "platform/docs/WindowController.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/Localized.h"
#include "platform/foundation/UserDefaultsStore.h"
#include "model/Shape.h"
#include "platform/kit/Services.h"
#include "platform/kit/ViewBuilders.h"
#include "shell/AnchorButton.h"

#include <QApplication>
#include <QDir>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::shared_ptr<Metrics> preset(const QString& name, double width, double height, std::int64_t group,
                                unsigned unit = Metrics::Points)
{
    auto m = std::make_shared<Metrics>();
    m->setName(name);
    m->setWidth(width);
    m->setHeight(height);
    m->setGroup(group);
    m->setUnitType(unit);
    return m;
}

// A4 as earlier presets stored it (whole points, 28.35 points a centimetre), and US Letter (sizes in
// points, the resolution per centimetre or per inch).
std::shared_ptr<Metrics> a4()
{
    auto m = preset("A4 – 21 × 29.7 cm", 595, 842, 2, Metrics::Centimeters);
    m->setResolution(28.35);
    return m;
}
std::shared_ptr<Metrics> letter() { return preset("US Letter – 8.5 × 11 in", 612, 792, 1, Metrics::Inches); }

// Numbers shown and read in a locale for the life of the object.
class ScopedLocale {
public:
    explicit ScopedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(previous_); }

private:
    QLocale previous_;
};

class MetricsSheetTest : public testing::Test {
protected:
    void SetUp() override
    {
        auto store = std::make_unique<pf::UserDefaultsStore>();
        UserDefaults::registerDefaultValues(*store);
        previous_ = pf::UserDefaultsStore::replaceStandard(std::move(store));
        MetricsWindowController::registerInterfaceFile();
        custom = preset(pf::localized("Custom"), 800, 600, 0);
        phone = preset("Phone", 320, 480, 1);
        pad = preset("Pad", 768, 1024, 1);
        poster = preset("Poster", 1000, 2000, 2);
        sheet.setPresetMetrics({custom, phone, pad, poster});
    }
    void TearDown() override
    {
        pf::drainMainQueue();
        pf::UserDefaultsStore::replaceStandard(std::move(previous_));
    }

    // The user's size, of no preset, anchored at the bottom right.
    std::shared_ptr<Metrics> usersSize()
    {
        auto m = preset(pf::localized("Custom"), 500, 400, 0);
        m->setAnchorCorner(8);
        return m;
    }

    static void type(pf::TextField& field, const QString& text)
    {
        field.selectAll();
        QTest::keyClicks(&field, text);
    }

    QStringList menuTitles()
    {
        QStringList out;
        for (const pf::MenuItem& item : sheet.presetsPopUpButton()->menu()->items())
            out << (item.isSeparator() ? QStringLiteral("-") : item.title());
        return out;
    }

    std::shared_ptr<Metrics> custom, phone, pad, poster;
    MetricsWindowController sheet;

private:
    std::unique_ptr<pf::UserDefaultsStore> previous_;
};

TEST_F(MetricsSheetTest, PresetsAreGroupedBySeparators)
{
    sheet.setSelectedMetrics(phone->copy());
    sheet.window();
    EXPECT_EQ(menuTitles(), QStringList({pf::localized("Custom"), "-", "Phone", "Pad", "-", "Poster"}));
    pf::Menu menu;
    sheet.setPresetMetrics({preset("A", 1, 1, 0), preset("B", 2, 2, 0), preset("C", 3, 3, 1), preset("D", 4, 4, 2)});
    sheet.menuNeedsUpdate(menu);
    QStringList titles;
    for (const pf::MenuItem& item : menu.items())
        titles << (item.isSeparator() ? QStringLiteral("-") : item.title() + QString::number(item.tag()));
    EXPECT_EQ(titles, QStringList({"A0", "B1", "-", "C2", "-", "D3"}));
    // Starting from group 1: a separator first.
    sheet.setPresetMetrics({preset("C", 3, 3, 1), preset("D", 4, 4, 1)});
    sheet.menuNeedsUpdate(menu);
    ASSERT_EQ(menu.numberOfItems(), 3);
    EXPECT_TRUE(menu.itemAt(0).isSeparator());
    // The shown pop-up lists the same rows and shows the selected one.
    sheet.setPresetMetrics({custom, phone, pad, poster});
    sheet.updateMenu();
    ASSERT_NE(sheet.presetsMenuView(), nullptr);
    EXPECT_EQ(sheet.presetsMenuView()->count(), 6);
    EXPECT_EQ(sheet.presetsMenuView()->currentText(), "Phone");
}

TEST_F(MetricsSheetTest, TypingAPresetsSizeSelectsItWhenEditingEndsKeepingTheUsersAnchor)
{
    auto users = usersSize();
    users->setResolution(144);
    sheet.setSelectedMetrics(users);
    sheet.window();
    // A size of no preset shows the first item.
    EXPECT_EQ(sheet.presetsPopUpButton()->selectedTag(), 0);

    type(*sheet.widthField(), "320");
    // Typing makes the custom entry of the current values, not yet the typed one.
    EXPECT_TRUE(sheet.selectedMetrics()->isCustom());
    QTest::keyClick(sheet.widthField(), Qt::Key_Return);
    EXPECT_EQ(sheet.selectedMetrics()->width(), 320);
    type(*sheet.heightField(), "480");
    QTest::keyClick(sheet.heightField(), Qt::Key_Return);

    const auto& chosen = sheet.selectedMetrics();
    EXPECT_EQ(chosen->name(), "Phone");
    EXPECT_EQ(sheet.presetsPopUpButton()->selectedTag(), 1);
    EXPECT_EQ(chosen->anchorCorner(), 8) << "the user's anchor stays";
    EXPECT_EQ(chosen->resolution(), 144) << "and so does the resolution";
    EXPECT_EQ(chosen->width(), 320);
    EXPECT_NE(chosen, phone) << "a copy, never the preset itself";
    // Editing on changes the sheet's size, not the preset.
    chosen->setWidth(321);
    EXPECT_EQ(phone->width(), 320);
    EXPECT_EQ(phone->anchorCorner(), 0);

    // A size of no preset: the custom entry again, the first item selected.
    type(*sheet.widthField(), "333");
    QTest::keyClick(sheet.widthField(), Qt::Key_Return);
    EXPECT_TRUE(sheet.selectedMetrics()->isCustom());
    EXPECT_EQ(sheet.selectedMetrics()->width(), 333);
    EXPECT_EQ(sheet.presetsPopUpButton()->selectedTag(), 0);
    EXPECT_EQ(sheet.presetsMenuView()->currentIndex(), 0);

    // Up steps the field: that is typing too, and leaves the preset alone.
    sheet.setSelectedMetrics(phone->copy());
    QTest::keyClick(sheet.widthField(), Qt::Key_Up);
    EXPECT_EQ(sheet.selectedMetrics()->width(), 321);
    EXPECT_TRUE(sheet.selectedMetrics()->isCustom());
    EXPECT_EQ(phone->width(), 320);
}

TEST_F(MetricsSheetTest, TypingOneSideLeavesTheOtherAsItWasInEveryUnit)
{
    const struct {
        const char* name;
        std::shared_ptr<Metrics> page;
        bool inWidth;
        const char* typed;
        double width, height; // points
        const char* otherShows;
    } cases[] = {
        {"centimetres, width", a4(), true, "20", 20 * 28.35, 842, "29.7"},
        {"centimetres, height", a4(), false, "30", 595, 30 * 28.35, "20.99"},
        {"inches, width", letter(), true, "8", 576, 792, "11"},
        {"inches, height", letter(), false, "10", 612, 720, "8.5"},
        {"points, width", usersSize(), true, "640", 640, 400, "400"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned unit = c.page->unitType();
        sheet.setSelectedMetrics(c.page);
        sheet.window();
        pf::TextField& typedIn = *(c.inWidth ? sheet.widthField() : sheet.heightField());
        pf::TextField& other = *(c.inWidth ? sheet.heightField() : sheet.widthField());
        ASSERT_EQ(other.text(), c.otherShows);
        // Every key typed makes the custom entry afresh: the other side stays what it was throughout.
        type(typedIn, c.typed);
        EXPECT_EQ(other.text(), c.otherShows);
        QTest::keyClick(&typedIn, Qt::Key_Return);
        const Metrics& m = *sheet.selectedMetrics();
        EXPECT_EQ(m.unitType(), unit);
        EXPECT_NEAR(m.width(), c.width, 1e-6);
        EXPECT_NEAR(m.height(), c.height, 1e-6);
        EXPECT_EQ(typedIn.text(), c.typed);
        EXPECT_EQ(other.text(), c.otherShows);
    }
}

TEST_F(MetricsSheetTest, ALocaleWithADecimalCommaShowsItAndReadsItOrAPoint)
{
    const ScopedLocale german(QLocale(QLocale::German, QLocale::Germany));
    sheet.setSelectedMetrics(a4());
    sheet.window();
    EXPECT_EQ(sheet.widthField()->text(), "20,99");
    EXPECT_EQ(sheet.heightField()->text(), "29,7");
    // Never 215: a point is the decimal mark too, not grouping.
    for (const char* typed : {"21,5", "21.5", " 21,50 "}) {
        SCOPED_TRACE(typed);
        type(*sheet.widthField(), "1");
        QTest::keyClick(sheet.widthField(), Qt::Key_Return);
        type(*sheet.widthField(), typed);
        QTest::keyClick(sheet.widthField(), Qt::Key_Return);
        EXPECT_NEAR(sheet.selectedMetrics()->width(), 21.5 * 28.35, 1e-6);
        EXPECT_EQ(sheet.widthField()->text(), "21,5");
        EXPECT_EQ(sheet.heightField()->text(), "29,7");
    }
    // A text that is a number only with grouping is none: the size stays.
    int beeps = 0;
    const pf::ScopedBeepSink beepSink([&beeps] { ++beeps; });
    type(*sheet.widthField(), "1.234,5");
    QTest::keyClick(sheet.widthField(), Qt::Key_Return);
    EXPECT_EQ(beeps, 1);
    EXPECT_NEAR(sheet.selectedMetrics()->width(), 21.5 * 28.35, 1e-6);
    EXPECT_EQ(sheet.widthField()->text(), "21,5");
    // Up steps from the shown number and shows the comma.
    QTest::keyClick(sheet.widthField(), Qt::Key_Up);
    EXPECT_EQ(sheet.widthField()->text(), "22,5");
    EXPECT_NEAR(sheet.selectedMetrics()->width(), 22.5 * 28.35, 1e-6);
}

TEST_F(MetricsSheetTest, SizesThatMakeNoPageAreRefusedAndNeverStored)
{
    int beeps = 0;
    const pf::ScopedBeepSink beepSink([&beeps] { ++beeps; });
    pf::ScopedViewBuilder builder("SheetParent", [](pf::Responder*) { return new pf::View(pf::Rect(0, 0, 300, 200)); });
    pf::WindowController parent("SheetParent");
    sheet.setSheetParentWindow(&parent);
    sheet.setSelectedMetrics(usersSize());
    std::vector<int> codes;
    const auto begin = [&] { return sheet.beginSheet([&](int code) { codes.push_back(code); }); };
    ASSERT_TRUE(begin());
    pf::drainMainQueue();
    QPushButton* ok = nullptr;
    for (QPushButton* button : sheet.window()->findChildren<QPushButton*>())
        if (button->text() == "OK")
            ok = button;
    ASSERT_NE(ok, nullptr);
    pf::TextField& height = *sheet.heightField();

    // Each refused by Return in the field and by a click on OK: a beep, the sheet open, the size it had
    // shown again.
    const QString beyond = QString::number(Shape::displayFrameLimit + 1, 'f', 0);
    for (const QString& typed : {QStringLiteral("0"), QStringLiteral("-3"), QStringLiteral("1e12"), beyond,
                                 QStringLiteral("abc")}) {
        SCOPED_TRACE(typed.toStdString());
        for (const bool byReturn : {true, false}) {
            const int before = beeps;
            type(height, typed);
            if (byReturn)
                QTest::keyClick(&height, Qt::Key_Return);
            else
                QTest::mouseClick(ok, Qt::LeftButton);
            EXPECT_EQ(beeps, before + 1);
            EXPECT_TRUE(codes.empty());
            EXPECT_EQ(height.text(), "400");
            EXPECT_TRUE(height.hasSelectedText());
            EXPECT_EQ(sheet.selectedMetrics()->height(), 400);
        }
    }
    // Steps stop at the least and the largest page.
    sheet.selectedMetrics()->setHeight(1);
    sheet.selectedMetrics()->setWidth(Shape::displayFrameLimit);
    QTest::keyClick(&height, Qt::Key_Down);
    QTest::keyClick(sheet.widthField(), Qt::Key_Up);
    EXPECT_EQ(sheet.selectedMetrics()->height(), 1);
    EXPECT_EQ(sheet.selectedMetrics()->width(), Shape::displayFrameLimit);
    // A sheet opened on a size of no page (a document's) cannot end with it.
    sheet.selectedMetrics()->setHeight(0);
    const int before = beeps;
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(beeps, before + 1);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(UserDefaults::instance().lastSelectedMetrics(), nullptr);
    EXPECT_TRUE(pf::UserDefaultsStore::standard().dictionaryForKey(u"LastSelectedMetrics").empty());

    // The largest page there is is one.
    type(height, QString::number(Shape::displayFrameLimit, 'f', 0));
    QTest::mouseClick(ok, Qt::LeftButton);
    EXPECT_EQ(codes, std::vector<int>{1});
    ASSERT_NE(UserDefaults::instance().lastSelectedMetrics(), nullptr);
    EXPECT_EQ(UserDefaults::instance().lastSelectedMetrics()->height(), Shape::displayFrameLimit);
}

TEST_F(MetricsSheetTest, ChoosingAPresetTakesACopyAndKeepsTheAnchor)
{
    sheet.setSelectedMetrics(usersSize());
    sheet.window();
    pf::MenuItem item("Pad", "metricsSelected:");
    item.setTag(2);
    sheet.metricsSelected(&item);
    EXPECT_EQ(sheet.selectedMetrics()->name(), "Pad");
    EXPECT_NE(sheet.selectedMetrics(), pad);
    EXPECT_EQ(sheet.selectedMetrics()->anchorCorner(), 8);
    EXPECT_EQ(sheet.widthField()->text(), "768");
    // Another unit: the fields show the same size in it.
    const auto before = sheet.selectedMetrics();
    QComboBox* units = sheet.unitsPopUp();
    const int inches = units->findData(qlonglong(Metrics::Inches));
    units->setCurrentIndex(inches);
    emit units->activated(inches);
    EXPECT_NE(sheet.selectedMetrics(), before);
    EXPECT_EQ(sheet.selectedMetrics()->unitType(), Metrics::Inches);
    EXPECT_EQ(sheet.widthField()->text(), "10.67");
    // A tag beyond the presets changes nothing.
    item.setTag(9);
    sheet.metricsSelected(&item);
    EXPECT_EQ(sheet.selectedMetrics()->name(), "Pad");
}

TEST_F(MetricsSheetTest, TheAnchorGridShowsTheChosenCornerOnEveryButton)
{
    sheet.setSelectedMetrics(usersSize());
    sheet.window();
    for (int corner = 0; corner < 9; ++corner) {
        ASSERT_NE(sheet.anchorButton(corner), nullptr);
        EXPECT_EQ(sheet.anchorButton(corner)->tag(), corner);
        EXPECT_EQ(sheet.anchorButton(corner)->anchorCorner(), 8);
    }
    AnchorButton* topMid = sheet.anchorButton(1);
    const QPointF middle(12, 12);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, middle, topMid->mapToGlobal(middle), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, {});
        QApplication::sendEvent(topMid, &e);
    }
    EXPECT_EQ(sheet.selectedMetrics()->anchorCorner(), 1);
    for (int corner = 0; corner < 9; ++corner)
        EXPECT_EQ(sheet.anchorButton(corner)->anchorCorner(), 1);
}

TEST_F(MetricsSheetTest, ANamedSizeIsConvertedWhenTheResolutionChanges)
{
    sheet.setSelectedMetrics(phone->copy());
    sheet.window();
    sheet.comboBoxWillPopUp();
    sheet.selectedMetrics()->setResolution(144);
    sheet.resolutionChanged();
    EXPECT_EQ(sheet.selectedMetrics()->width(), 640);
    EXPECT_EQ(sheet.selectedMetrics()->height(), 960);
    EXPECT_EQ(sheet.selectedMetrics()->resolution(), 144);
    EXPECT_EQ(sheet.priorMetrics(), nullptr);

    // A custom size keeps its points.
    sheet.setSelectedMetrics(usersSize());
    sheet.comboBoxWillPopUp();
    sheet.selectedMetrics()->setResolution(300);
    sheet.resolutionChanged();
    EXPECT_EQ(sheet.selectedMetrics()->width(), 500);

    EXPECT_EQ(sheet.numberOfItemsInComboBox(), 6);
    EXPECT_EQ(sheet.comboBoxObjectValueForItemAtIndex(0), 72);
    EXPECT_EQ(sheet.comboBoxObjectValueForItemAtIndex(5), 600);
}

TEST_F(MetricsSheetTest, WithoutResolutionsTheSheetIs31PointsLower)
{
    sheet.setSelectedMetrics(usersSize());
    QDialog* dialog = sheet.window();
    EXPECT_FALSE(sheet.resolutionEnabled());
    EXPECT_EQ(dialog->height(), 270 - 31);
    EXPECT_FALSE(sheet.resolutionComboBox()->isVisibleTo(dialog));
    EXPECT_FALSE(sheet.changeAllPagesHidden());
    EXPECT_TRUE(sheet.changeAllPagesCheckbox()->isVisibleTo(dialog));
}

TEST_F(MetricsSheetTest, WithNoPresetsTypingMakesACustomSizeOfTheCurrentValues)
{
    sheet.setPresetMetrics({});
    auto users = usersSize();
    users->setName("Letter");
    sheet.setSelectedMetrics(users);
    sheet.window();
    EXPECT_EQ(sheet.presetsPopUpButton()->numberOfItems(), 0);
    type(*sheet.widthField(), "250");
    EXPECT_TRUE(sheet.selectedMetrics()->isCustom());
    EXPECT_EQ(sheet.selectedMetrics()->height(), 400);
    QTest::keyClick(sheet.widthField(), Qt::Key_Return);
    EXPECT_EQ(sheet.selectedMetrics()->width(), 250);
    EXPECT_EQ(sheet.selectedMetrics()->anchorCorner(), 8);
    sheet.ok(1);
    EXPECT_EQ(UserDefaults::instance().lastSelectedMetrics()->width(), 250);
}

TEST_F(MetricsSheetTest, OkAndCancelEndTheSheetThroughItsWindowWithTheirCodes)
{
    pf::ScopedViewBuilder builder("SheetParent", [](pf::Responder*) { return new pf::View(pf::Rect(0, 0, 300, 200)); });
    pf::WindowController parent("SheetParent");
    sheet.setSheetParentWindow(&parent);
    sheet.setSelectedMetrics(usersSize());
    std::vector<int> codes;
    ASSERT_TRUE(sheet.beginSheet([&](int code) { codes.push_back(code); }));
    EXPECT_EQ(parent.attachedSheet(), sheet.window());
    EXPECT_EQ(sheet.window()->windowModality(), Qt::WindowModal);

    // OK: the size matched and stored, code 1.
    type(*sheet.widthField(), "768");
    QTest::keyClick(sheet.widthField(), Qt::Key_Tab);
    sheet.selectedMetrics()->setHeight(1024);
    sheet.ok(1);
    EXPECT_EQ(codes, std::vector<int>{1});
    EXPECT_EQ(sheet.selectedMetrics()->name(), "Pad");
    const auto stored = UserDefaults::instance().lastSelectedMetrics();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->name(), "Pad");
    EXPECT_EQ(stored->anchorCorner(), 8);
    EXPECT_EQ(parent.attachedSheet(), nullptr);

    // Cancel (and Escape) answer 0.
    ASSERT_TRUE(sheet.beginSheet([&](int code) { codes.push_back(code); }));
    sheet.cancel(0);
    ASSERT_TRUE(sheet.beginSheet([&](int code) { codes.push_back(code); }));
    QTest::keyClick(sheet.window(), Qt::Key_Escape);
    EXPECT_EQ(codes, (std::vector<int>{1, 0, 0}));

    // A sheet whose window is gone just hides.
    sheet.setSheetParentWindow(nullptr);
    EXPECT_FALSE(sheet.beginSheet([](int) {}));
    sheet.endSheet(1);
}

TEST_F(MetricsSheetTest, ReturnInAFieldAppliesTheTypedSizeAsTheNamedPresetOfThatSize)
{
    // The shipped presets, whose custom entry has the size of a named one.
    MetricsWindowController shipped;
    pf::ScopedViewBuilder builder("SheetParent", [](pf::Responder*) { return new pf::View(pf::Rect(0, 0, 300, 200)); });
    pf::WindowController parent("SheetParent");
    shipped.setSheetParentWindow(&parent);
    shipped.setSelectedMetrics(usersSize());
    std::vector<int> codes;
    ASSERT_TRUE(shipped.beginSheet([&](int code) { codes.push_back(code); }));
    pf::drainMainQueue();

    shipped.widthField()->setFocus();
    type(*shipped.widthField(), "1024");
    QTest::keyClick(shipped.widthField(), Qt::Key_Tab);
    type(*shipped.heightField(), "768");
    // Return is the default button's key: the sheet ends with OK and the typed size.
    QTest::keyClick(shipped.heightField(), Qt::Key_Return);
    EXPECT_EQ(codes, std::vector<int>{1});
    const auto stored = UserDefaults::instance().lastSelectedMetrics();
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->width(), 1024);
    EXPECT_EQ(stored->height(), 768);
    EXPECT_TRUE(stored->name().startsWith("Desktop")) << stored->name().toStdString();
    EXPECT_EQ(stored->anchorCorner(), 8) << "the user's anchor stays";
    EXPECT_EQ(shipped.presetsMenuView()->currentText(), stored->name());

    // Escape in a field cancels, whatever was typed.
    ASSERT_TRUE(shipped.beginSheet([&](int code) { codes.push_back(code); }));
    pf::drainMainQueue();
    type(*shipped.widthField(), "500");
    QTest::keyClick(shipped.widthField(), Qt::Key_Escape);
    EXPECT_EQ(codes, (std::vector<int>{1, 0}));
    EXPECT_EQ(UserDefaults::instance().lastSelectedMetrics()->width(), 1024);
}

// The shipped presets hold their exact sizes: A4 shows as 21 x 29.7 cm, and typing a preset's size in its
// unit, on a page in that unit, selects that preset with its exact size; a size a hundredth off does not.
// A page stored by earlier presets (A4 as 595 x 842 points) still shows as A4 and keeps its size.
TEST_F(MetricsSheetTest, ShippedPresetsHoldTheirExactSizesAndTypedSizesMatchThem)
{
    const double cm = 72 / 2.54;
    struct Case {
        const char* what;
        std::shared_ptr<Metrics> page; // the page the sheet opens with
        const char *width, *height;    // typed
        QString name;                  // the preset then selected; empty for none
        double widthPoints, heightPoints;
    };
    const auto inUnit = [](unsigned unit) {
        auto m = preset(pf::localized("Custom"), 500, 400, 0);
        m->setUnitType(unit);
        return m;
    };
    const Case cases[] = {
        {"A4", inUnit(Metrics::Centimeters), "21", "29.7", "A4 – 21 × 29.7 cm", 21 * cm, 29.7 * cm},
        {"A5", inUnit(Metrics::Centimeters), "14.8", "21", "A5 – 14.8 × 21 cm", 14.8 * cm, 21 * cm},
        {"US Letter", inUnit(Metrics::Inches), "8.5", "11", "US Letter – 8.5 × 11 in", 612, 792},
        {"a hundredth of a centimetre off A4", inUnit(Metrics::Centimeters), "20.99", "29.7", "", 20.99 * cm,
         29.7 * cm},
        {"A4 typed on a page stored by earlier presets", a4(), "21", "29.7", "A4 – 21 × 29.7 cm", 21 * 28.35,
         29.7 * 28.35},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MetricsWindowController shipped;
        shipped.setSelectedMetrics(c.page);
        shipped.window();
        type(*shipped.widthField(), c.width);
        QTest::keyClick(shipped.widthField(), Qt::Key_Return);
        type(*shipped.heightField(), c.height);
        QTest::keyClick(shipped.heightField(), Qt::Key_Return);
        const Metrics& chosen = *shipped.selectedMetrics();
        EXPECT_EQ(chosen.name(), c.name.isEmpty() ? pf::localized("Custom") : c.name);
        EXPECT_EQ(shipped.presetsMenuView()->currentText(), c.name.isEmpty() ? pf::localized("Custom") : c.name);
        // A typed number goes through single precision: a part in ten million.
        EXPECT_NEAR(chosen.width(), c.widthPoints, 1e-7 * c.widthPoints);
        EXPECT_NEAR(chosen.height(), c.heightPoints, 1e-7 * c.heightPoints);
        EXPECT_EQ(shipped.widthField()->text(), c.width);
        EXPECT_EQ(shipped.heightField()->text(), c.height);
    }

    // Chosen from the menu, A4 is 595.2756 x 841.8898 points and shows as 21 x 29.7 cm.
    {
        MetricsWindowController shipped;
        shipped.setSelectedMetrics(usersSize());
        shipped.window();
        const auto& presets = shipped.presetMetrics();
        const auto a4Preset = std::find_if(presets.begin(), presets.end(),
                                           [](const auto& p) { return p->name().startsWith("A4 "); });
        ASSERT_NE(a4Preset, presets.end());
        pf::MenuItem item;
        item.setTag(std::int64_t(a4Preset - presets.begin()));
        shipped.metricsSelected(&item);
        EXPECT_NEAR(shipped.selectedMetrics()->width(), 595.2756, 1e-4);
        EXPECT_NEAR(shipped.selectedMetrics()->height(), 841.8898, 1e-4);
        EXPECT_EQ(shipped.widthField()->text(), "21");
        EXPECT_EQ(shipped.heightField()->text(), "29.7");
        EXPECT_EQ(shipped.selectedMetrics()->anchorCorner(), 8);
    }

    // A page made with the earlier A4 opens as A4 and, untouched, stays 595 x 842 points through OK.
    {
        MetricsWindowController shipped;
        pf::ScopedViewBuilder builder("SheetParent", [](pf::Responder*) { return new pf::View(pf::Rect(0, 0, 300, 200)); });
        pf::WindowController parent("SheetParent");
        shipped.setSheetParentWindow(&parent);
        shipped.setSelectedMetrics(a4());
        std::vector<int> codes;
        ASSERT_TRUE(shipped.beginSheet([&](int code) { codes.push_back(code); }));
        pf::drainMainQueue();
        EXPECT_EQ(shipped.presetsMenuView()->currentText(), "A4 – 21 × 29.7 cm");
        EXPECT_EQ(shipped.widthField()->text(), "20.99");
        shipped.ok(1);
        EXPECT_EQ(codes, std::vector<int>{1});
        EXPECT_EQ(shipped.selectedMetrics()->name(), "A4 – 21 × 29.7 cm");
        EXPECT_EQ(shipped.selectedMetrics()->width(), 595);
        EXPECT_EQ(shipped.selectedMetrics()->height(), 842);
    }
}

TEST_F(MetricsSheetTest, ThePicture)
{
    sheet.setSelectedMetrics(usersSize());
    QDialog* dialog = sheet.window();
    dialog->show();
    pf::drainMainQueue();
    const QImage picture = dialog->grab().toImage();
    EXPECT_EQ(picture.height(), dialog->height());
    // Kept for looking at; fonts differ between machines, so no reference.
    picture.save(QDir::temp().filePath("metrics-sheet.png"));
    dialog->hide();
}

} // namespace
