// Sticky defaults: the three levels a new shape reads, the family it writes, and the nesting counters.
#include "ShapeTestSupport.h"

#include "platform/foundation/NotificationCenter.h"

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

TEST_F(ShapeTest, NewShapesReadTheThreeStickyLevels)
{
    struct Case {
        const char* name;
        bool userLevel, classLevel, builtIn, stickyOn, gettingOff;
        double expected;
    };
    const Case cases[] = {
        {"user level wins", true, true, true, true, false, 3},
        {"class level without a user value", false, true, true, true, false, 2},
        {"built in without class value", false, false, true, true, false, 1},
        {"nothing: zero", false, false, false, true, false, 0},
        {"user level skipped when the setting is off", true, true, true, false, false, 2},
        {"user level skipped while getting is off", true, true, true, true, true, 2},
        {"built in while getting is off and no class value", true, false, true, true, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetStore();
        if (c.userLevel)
            store().setObjectForKey(3.0, "User-Shape-strokeLineWidth");
        if (c.classLevel)
            registerDefault("TestBox-strokeLineWidth", 2.0);
        if (c.builtIn)
            registerDefault("Default-strokeLineWidth", 1.0);
        registerDefault("StickyPropertiesEnabled", c.stickyOn);
        std::shared_ptr<TestBox> box;
        if (c.gettingOff)
            box = StickyDefaults::doWithoutStickySettingOrGetting([] { return Shape::make<TestBox>({0, 0, 10, 10}); });
        else
            box = Shape::make<TestBox>({0, 0, 10, 10});
        EXPECT_EQ(box->strokeLineWidth(), c.expected);
    }
}

TEST_F(ShapeTest, NewShapesSeeEveryChangeOfTheSettingsBetweenThem)
{
    // New shapes remember what they read from the settings: any change in between must show.
    registerDefault("Default-strokeLineWidth", 1.0);
    const auto width = [] { return Shape::make<TestBox>({0, 0, 10, 10})->strokeLineWidth(); };
    const auto kinWidth = [] { return Shape::make<Shape>({0, 0, 10, 10})->strokeLineWidth(); }; // same family
    EXPECT_EQ(width(), 1.0);
    store().setObjectForKey(3.0, "User-Shape-strokeLineWidth");
    EXPECT_EQ(width(), 3.0);
    EXPECT_EQ(kinWidth(), 3.0);
    Shape::make<TestBox>({0, 0, 10, 10})->setStrokeLineWidth(4); // a sticky write
    EXPECT_EQ(width(), 4.0);
    EXPECT_EQ(kinWidth(), 4.0);
    Shape::make<Shape>({0, 0, 10, 10})->setFillAngle(30); // another key's write leaves this one
    EXPECT_EQ(width(), 4.0);
    EXPECT_EQ(Shape::make<TestBox>({0, 0, 10, 10})->fillAngle(), 30);
    // Getting switched off and on again with nothing written in between.
    EXPECT_EQ(StickyDefaults::doWithoutStickySettingOrGetting(width), 1.0);
    EXPECT_EQ(width(), 4.0);
    // Kinds of one family made in turn: a sticky write through one shows in the other's next shape.
    const auto angle = []<class Kind>(Kind*) { return Shape::make<Kind>({0, 0, 10, 10})->fillAngle(); };
    for (const int a : {50, 60}) {
        Shape::make<Shape>({0, 0, 10, 10})->setFillAngle(a);
        EXPECT_EQ(angle(static_cast<TestBox*>(nullptr)), a);
        Shape::make<TestBox>({0, 0, 10, 10})->setFillAngle(a + 1);
        EXPECT_EQ(angle(static_cast<Shape*>(nullptr)), a + 1);
        EXPECT_EQ(angle(static_cast<TestBox*>(nullptr)), a + 1);
    }
    registerDefault("TestBox-fillAngle", 10);
    EXPECT_EQ(StickyDefaults::doWithoutStickySettingOrGetting([&] { return angle(static_cast<TestBox*>(nullptr)); }), 10);
    EXPECT_EQ(angle(static_cast<TestBox*>(nullptr)), 61);
    store().setBoolForKey(false, "StickyPropertiesEnabled");
    EXPECT_EQ(width(), 1.0);
    registerDefault("TestBox-strokeLineWidth", 2.0);
    EXPECT_EQ(width(), 2.0);
    store().setBoolForKey(true, "StickyPropertiesEnabled");
    EXPECT_EQ(width(), 2.0); // the shapes made meanwhile wrote theirs back
    store().setObjectForKey(5.0, "User-Shape-strokeLineWidth");
    EXPECT_EQ(kinWidth(), 5.0);
    resetStore(); // a store of its own
    EXPECT_EQ(width(), 0.0);
}

TEST_F(ShapeTest, InitialValues)
{
    registerDefault("Default-fillType", 1);
    registerDefault("Default-fillColor", "1:0:0:1");
    registerDefault("Default-fillShadowHidden", true);
    registerDefault("Default-strokeLineJoin", 2);
    registerDefault("Default-textShadowOffsetY", 4.0); // not read: starts at 0
    registerDefault("Default-scaleImage", true);
    auto box = Shape::make<TestBox>({5, 6, 70, 80});
    EXPECT_EQ(box->identifier().size(), 36);
    EXPECT_EQ(box->title(), "Test Box");
    EXPECT_FALSE(box->userSetTitle());
    EXPECT_EQ(box->frame(), pf::Rect(5, 6, 70, 80));
    EXPECT_EQ(box->displayFrameWidth(), 70);
    EXPECT_EQ(box->opacity(), 1.0);
    EXPECT_EQ(box->rotationHandleRadius(), 100.0);
    EXPECT_EQ(box->fillType(), 1u);
    EXPECT_EQ(box->fillColor(), pf::Color(1, 0, 0, 1));
    EXPECT_TRUE(box->fillShadowHidden());
    EXPECT_EQ(box->strokeLineJoin(), 2);
    EXPECT_EQ(box->textShadowOffsetY(), 0.0);
    EXPECT_TRUE(box->scaleImage());
    EXPECT_EQ(box->imageAnchorRatio(), pf::Point(0.5, 0.5));
    EXPECT_TRUE(box->contentFilterSpecs().empty());

    EXPECT_EQ(Shape::staticClass().newShape()->frame(), pf::Rect(0, 0, 100, 100));
    EXPECT_EQ(TestBox::staticClass().newShape()->frame(), pf::Rect(0, 0, 40, 20));
    EXPECT_TRUE(Shape::staticClass().newShape()->title().isNull());
}

TEST_F(ShapeTest, StickyWritesGoToTheFamilyOfTheEditedKind)
{
    auto box = Shape::make<TestBox>({0, 0, 10, 10});
    box->setFillColor(pf::Color(1, 0, 0, 1));
    EXPECT_EQ(Shape::make<Shape>({0, 0, 10, 10})->fillColor(), pf::Color(1, 0, 0, 1)); // same family
    auto connector = Shape::make<TestConnector>({0, 0, 10, 10});
    EXPECT_EQ(connector->fillColor(), std::nullopt); // another family
    // Kinds of both families writing the same key in turn each keep to their own.
    connector->setFillColor(pf::Color(0, 0, 1, 1));
    box->setStrokeLineWidth(2);
    connector->setStrokeLineWidth(5);
    EXPECT_EQ(Shape::make<Shape>({0, 0, 10, 10})->fillColor(), pf::Color(1, 0, 0, 1));
    EXPECT_EQ(Shape::make<Shape>({0, 0, 10, 10})->strokeLineWidth(), 2.0);
    EXPECT_EQ(Shape::make<TestConnector>({0, 0, 10, 10})->fillColor(), pf::Color(0, 0, 1, 1));
    EXPECT_EQ(Shape::make<TestConnector>({0, 0, 10, 10})->strokeLineWidth(), 5.0);
    // Flags not in the sticky set write nothing.
    box->setOpacity(0.5);
    box->setHidden(true);
    EXPECT_EQ(userValues().count("User-Shape-opacity"), 0u);
    EXPECT_EQ(userValues().count("User-Shape-hidden"), 0u);
}

TEST_F(ShapeTest, AdjustmentRatiosAreNeverReadFromTheFamily)
{
    store().setObjectForKey(0.9, "User-Shape-adjustmentRatioX");
    registerDefault("Default-adjustmentRatioX", 0.25);
    EXPECT_EQ(TestBox::staticClass().stickyDoubleForKey("adjustmentRatioX"), 0.25);
    store().setObjectForKey(0.9, "User-Shape-fillAngle");
    EXPECT_EQ(TestBox::staticClass().stickyDoubleForKey("fillAngle"), 0.9);
}

TEST_F(ShapeTest, CountersNestAndSurviveExceptions)
{
    auto box = Shape::make<TestBox>({0, 0, 10, 10});
    StickyDefaults::doWithoutStickySettingOrGetting([&] {
        StickyDefaults::doWithoutStickySetting([&] { box->setStrokeLineWidth(3); });
        EXPECT_FALSE(StickyDefaults::isStickySettingEnabled());
        EXPECT_FALSE(StickyDefaults::isStickyGettingEnabled());
        box->setStrokeLineWidth(4);
    });
    EXPECT_TRUE(userValues().empty());
    EXPECT_TRUE(StickyDefaults::isStickySettingEnabled());
    EXPECT_TRUE(StickyDefaults::isStickyGettingEnabled());

    EXPECT_THROW(StickyDefaults::doWithoutStickySetting([] {
        StickyDefaults::doWithoutStickySettingOrGetting([] { throw std::runtime_error("boom"); });
    }),
                 std::runtime_error);
    EXPECT_TRUE(StickyDefaults::isStickySettingEnabled());
    EXPECT_TRUE(StickyDefaults::isStickyGettingEnabled());
    box->setStrokeLineWidth(5);
    EXPECT_EQ(userValues().at("User-Shape-strokeLineWidth"), pf::Value(5.0));
}

// The switches are the thread's own: a guard on one thread (a preview drawing its text) leaves the
// shapes another thread reads meanwhile taking and writing their sticky style as usual.
TEST_F(ShapeTest, GuardsSwitchOffOnlyTheirOwnThread)
{
    store().setObjectForKey(0.9, "User-Shape-fillAngle");
    StickyDefaults::doWithoutStickySettingOrGetting([&] {
        ASSERT_EQ(TestBox::staticClass().stickyDoubleForKey("fillAngle"), 0.0);
        std::thread other([] {
            EXPECT_TRUE(StickyDefaults::isStickySettingEnabled());
            EXPECT_TRUE(StickyDefaults::isStickyGettingEnabled());
            EXPECT_EQ(TestBox::staticClass().stickyDoubleForKey("fillAngle"), 0.9);
            Shape::make<TestBox>({0, 0, 10, 10})->setStrokeLineWidth(7);
        });
        other.join();
    });
    EXPECT_EQ(userValues().at("User-Shape-strokeLineWidth"), pf::Value(7.0));
}

// Previews make and draw shapes on several threads at once: each thread keeps its own sticky readings
// (and the counters they were read at), so every new shape takes the same style, and the kind's text
// defaults are made once for all (run under ThreadSanitizer too).
TEST_F(ShapeTest, ShapesMadeOnSeveralThreadsTakeTheSameStickyStyle)
{
    store().setObjectForKey(45, "User-Shape-fillAngle");
    store().setObjectForKey(2.5, "User-Shape-strokeLineWidth");
    TestBox::staticClass().clearDefaultTextAttributes();
    const pf::TextAttributes textDefaults = TestBox::staticClass().makeDefaultTextAttributes();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            StickyDefaults::doWithoutStickySetting([&] {
                for (int i = 0; i < 50; ++i) {
                    auto box = Shape::make<TestBox>({0, 0, 10, 10});
                    if (box->fillAngle() != 45 || box->strokeLineWidth() != 2.5
                        || !(TestBox::staticClass().defaultTextAttributes() == textDefaults))
                        ++wrong;
                }
            });
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(ShapeTest, TextDefaultsComeFromTheClassAndBuiltInLevels)
{
    registerDefault("Default-textFontName", "Helvetica");
    registerDefault("Default-textFontSize", 14.0);
    registerDefault("TestBox-textColor", "0:0:1:1");
    store().setObjectForKey("Times", "User-Shape-textFontName");
    const ShapeClass& k = TestBox::staticClass();
    EXPECT_EQ(k.defaultFont(), pf::Font("Helvetica", 14));
    EXPECT_EQ(k.currentFont(), pf::Font("Times", 14));
    EXPECT_EQ(k.defaultTextColor(), pf::Color(0, 0, 1, 1));
    k.clearDefaultTextAttributes();
    const pf::TextAttributes& a = k.defaultTextAttributes();
    EXPECT_EQ(a.font, pf::Font("Helvetica", 14));
    EXPECT_EQ(a.paragraphStyle->alignment, pf::TextAlignment::Center);
    EXPECT_EQ(a.shadow->offset, pf::Size(0, -1));
    EXPECT_EQ(k.currentTextAttributes().font, pf::Font("Times", 14));
    k.clearDefaultTextAttributes();
}

TEST_F(ShapeTest, TheBuiltInDefaultsResourceGivesEveryStickyInitialValue)
{
    UserDefaults::registerDefaultValues(store());
    auto shape = Shape::make<Shape>({0, 0, 100, 100});
    const char* keys[] = {"fillType", "fillColor", "fillAngle", "fillShadowHidden", "fillShadowBlur",
                          "fillShadowOffsetX", "fillShadowOffsetY", "fillShadowColor", "strokeType", "strokeLineWidth",
                          "strokeLineCap", "strokeLineJoin", "strokeColor", "stroke1Enabled", "stroke1Color",
                          "stroke2Enabled", "stroke2Color", "strokeShadowHidden", "strokeShadowBlur",
                          "strokeShadowOffsetX", "strokeShadowOffsetY", "strokeShadowColor", "textAlign",
                          "textVerticalAlign", "textAppearanceType", "textShadowHidden", "textShadowBlur",
                          "textShadowColor", "scaleImage"};
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        const pf::Value stored = store().objectForKey(QStringLiteral("Default-") + QString::fromLatin1(key));
        ASSERT_FALSE(stored.isNull());
        const pf::Variant value = shape->valueForKey(QString::fromLatin1(key));
        if (QByteArray(key).endsWith("Color"))
            EXPECT_EQ(value, pf::Variant(QVColorFromString(stored.asString())));
        else
            EXPECT_EQ(value.toDouble(), stored.doubleValue());
    }
    EXPECT_FALSE(Shape::staticClass().defaultFont().fontName().isEmpty());
}

// Held sticky writes (a document read): whatever else uses the settings meanwhile sees them as if each
// had been made at once, and they reach the store also when an exception ends the read.
TEST_F(ShapeTest, HeldStickyWritesAreSeenAsIfMadeAtOnce)
{
    const QString width = QStringLiteral("User-Shape-strokeLineWidth");
    const QString angle = QStringLiteral("User-Shape-fillAngle");
    auto box = Shape::make<TestBox>({0, 0, 10, 10});
    int notices = 0;
    const pf::NotificationToken observer = pf::NotificationCenter::defaultCenter().addObserver(
        pf::UserDefaultsStore::didChangeNotification, nullptr, [&notices](const pf::Notification&) { ++notices; });
    {
        const ShapeClass::HeldStickyWrites held;
        box->setStrokeLineWidth(3);
        box->setStrokeLineWidth(4);
        box->setFillAngle(30);
        EXPECT_EQ(notices, 0);
        // The family's next shape takes the held values; a shape of the family made with setting off
        // writes nothing.
        EXPECT_EQ(Shape::make<Shape>({0, 0, 10, 10})->strokeLineWidth(), 4.0);
        StickyDefaults::doWithoutStickySetting([&] { box->setStrokeLineWidth(9); });
        EXPECT_EQ(Shape::make<Shape>({0, 0, 10, 10})->strokeLineWidth(), 4.0);
        // A direct read has them made first; a direct write after a held one is the last word.
        EXPECT_EQ(store().objectForKey(width), pf::Value(4.0));
        EXPECT_EQ(notices, 1);
        box->setFillAngle(40);
        store().setObjectForKey(45, angle);
        box->setStrokeLineWidth(6);
    }
    EXPECT_EQ(userValues().at(angle), pf::Value(45));
    EXPECT_EQ(userValues().at(width), pf::Value(6.0));
    EXPECT_EQ(notices, 4); // the read, the held 40 before the direct 45, the 45, the 6 at the end

    // Replacing the shared store: what was held reaches the store it was written for.
    auto first = std::make_unique<pf::UserDefaultsStore>();
    pf::UserDefaultsStore* firstStore = first.get();
    pf::UserDefaultsStore::replaceStandard(std::move(first));
    std::unique_ptr<pf::UserDefaultsStore> kept;
    {
        const ShapeClass::HeldStickyWrites held;
        box->setStrokeLineWidth(7);
        kept = pf::UserDefaultsStore::replaceStandard(freshStore());
        box->setFillAngle(50);
    }
    EXPECT_EQ(kept.get(), firstStore);
    EXPECT_EQ(kept->persistentDomain().objectForKey(width), pf::Value(7.0));
    EXPECT_TRUE(kept->persistentDomain().objectForKey(angle).isNull());
    EXPECT_EQ(userValues().at(angle), pf::Value(50));

    // An exception ends the read: the writes made so far stay.
    EXPECT_THROW(
        {
            const ShapeClass::HeldStickyWrites held;
            box->setStrokeLineWidth(8);
            throw std::runtime_error("unreadable shape");
        },
        std::runtime_error);
    EXPECT_EQ(userValues().at(width), pf::Value(8.0));
}

// A held colour is compared by the colour it was written from: a write of the key in another way comes
// between, and the same colour written again must still be the last word.
TEST_F(ShapeTest, HeldColourWritesFollowEveryOtherWriteOfTheKey)
{
    const QString fill = QStringLiteral("User-Shape-fillColor");
    const pf::Color red(1, 0, 0, 1);
    auto box = Shape::make<TestBox>({0, 0, 10, 10});
    auto other = Shape::make<TestBox>({0, 0, 10, 10});
    {
        const ShapeClass::HeldStickyWrites held;
        box->setFillColor(red);
        TestBox::staticClass().setStickyColorForKey(pf::Color(0, 1, 0, 1), QStringLiteral("fillColor"));
        other->setFillColor(red);
        EXPECT_EQ(Shape::make<Shape>({0, 0, 10, 10})->fillColor(), red);
        TestBox::staticClass().setStickyObjectForKey(pf::Value(), QStringLiteral("fillColor"));
        box->setFillColor(std::nullopt);
        box->setFillColor(red);
    }
    EXPECT_EQ(userValues().at(fill), pf::Value(storedColorString(red)));
}

// A shape made ahead on another thread logs the sticky values it read and wrote; in its turn it is taken
// only when what it read is what it would read now, and only then are its writes made (held, in order).
TEST_F(ShapeTest, ShapesMadeAheadAreTakenOnlyWhenTheyReadWhatTheirTurnReads)
{
    const QString width = QStringLiteral("User-Shape-strokeLineWidth");
    const pf::Color red(1, 0, 0, 1);
    struct Case {
        const char* name;
        double writtenInTurn; // the sticky width written before the turn of the first shape made ahead (0: none)
        bool firstTaken;
    };
    const Case cases[] = {{"the same values: both taken", 0, true},
                          {"the width changed before their turn: neither taken, nothing written", 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetStore();
        store().setObjectForKey(2.0, width);
        // Made ahead: the first reads the width 2 and writes 5 and red; the second reads the 5.
        std::unique_ptr<ShapeClass::StickyLog> log;
        std::size_t firstEnd = 0;
        std::shared_ptr<TestBox> first, second;
        std::thread([&] {
            const auto snapshot = store().snapshot();
            const pf::UserDefaultsStore::ThreadStandard standard(*snapshot);
            log = std::make_unique<ShapeClass::StickyLog>();
            log->open();
            first = Shape::make<TestBox>({0, 0, 10, 10});
            first->setStrokeLineWidth(5);
            first->setFillColor(red);
            firstEnd = log->size();
            second = Shape::make<TestBox>({0, 0, 10, 10});
            log->close();
            EXPECT_FALSE(snapshot->snapshotChanged());
        }).join();
        EXPECT_EQ(first->strokeLineWidth(), 5.0);
        EXPECT_EQ(second->strokeLineWidth(), 5.0);
        EXPECT_EQ(store().objectForKey(width), pf::Value(2.0)); // nothing written yet

        const ShapeClass::HeldStickyWrites held;
        if (c.writtenInTurn != 0)
            Shape::make<TestBox>({0, 0, 10, 10})->setStrokeLineWidth(c.writtenInTurn);
        EXPECT_EQ(log->replay(0, firstEnd), c.firstTaken);
        EXPECT_EQ(log->replay(firstEnd, log->size()), c.firstTaken);
        const pf::OptionalColor color = Shape::make<TestBox>({0, 0, 10, 10})->fillColor();
        if (c.firstTaken) {
            EXPECT_EQ(Shape::make<TestBox>({0, 0, 10, 10})->strokeLineWidth(), 5.0);
            EXPECT_EQ(color, pf::OptionalColor(red));
        } else {
            EXPECT_EQ(Shape::make<TestBox>({0, 0, 10, 10})->strokeLineWidth(), c.writtenInTurn);
            EXPECT_NE(color, pf::OptionalColor(red));
        }
    }
}

// A read of a key whose value a replayed write of the same log made needs no check, until a shape comes
// that was made in its turn instead: its writes may differ from the log's, and the reads after it are
// checked again.
TEST_F(ShapeTest, ReadsAfterAShapeMadeInItsTurnAreCheckedAgain)
{
    const QString width = QStringLiteral("User-Shape-strokeLineWidth");
    store().setObjectForKey(2.0, width);
    // Made ahead: the first writes 5, the second reads it and writes 6, the third reads the 6.
    ShapeClass::StickyLog log;
    std::size_t firstEnd = 0, secondEnd = 0;
    std::thread([&] {
        const auto snapshot = store().snapshot();
        const pf::UserDefaultsStore::ThreadStandard standard(*snapshot);
        log.open();
        Shape::make<TestBox>({0, 0, 10, 10})->setStrokeLineWidth(5);
        firstEnd = log.size();
        Shape::make<TestBox>({0, 0, 10, 10})->setStrokeLineWidth(6);
        secondEnd = log.size();
        EXPECT_EQ(Shape::make<TestBox>({0, 0, 10, 10})->strokeLineWidth(), 6.0);
        log.close();
    }).join();

    const ShapeClass::HeldStickyWrites held;
    EXPECT_TRUE(log.replay(0, firstEnd));
    // The second is made in its turn here instead, and writes 7.
    log.distrust();
    Shape::make<TestBox>({0, 0, 10, 10})->setStrokeLineWidth(7);
    EXPECT_FALSE(log.replay(secondEnd, log.size()));
    EXPECT_EQ(Shape::make<TestBox>({0, 0, 10, 10})->strokeLineWidth(), 7.0);
}
