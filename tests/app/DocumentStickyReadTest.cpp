// Reading a document writes each shape's style as the sticky defaults, in document order. The reader
// holds those writes and makes them once a page is read: the shapes read and the settings afterwards
// must be exactly those of making every write at once.
#include "DocumentFixture.h"

#include "model/Composition.h"
#include "model/Group.h"
#include "model/ShapeClass.h"
#include "model/ShapesBuiltAhead.h"
#include "model/StickyDefaults.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"

#include <QByteArray>

#include <limits>
#include <thread>

namespace {

class DocumentStickyReadTest : public DocumentFixture {
protected:
    static void SetUpTestSuite() { registerControlKinds(pf::ClassRegistry::shared()); }
    void SetUp() override
    {
        // A preview switches sticky setting off for its process; a test that makes one puts it back.
        ASSERT_TRUE(StickyDefaults::isStickySettingEnabled()) << "sticky setting was left off for the process";
        setUpDocuments();
    }
    void TearDown() override
    {
        ShapeClass::setStickyWritesHeld(true);
        DocumentFixture::TearDown();
    }
};

// Every kind that may be stored, each with a style of its own, on three pages (one with a group);
// `version` is the stored format version; some keys are dropped from every other shape, from the first
// or from the second.
QByteArray variedDocument(int version, std::size_t firstStripped = 0)
{
    std::vector<const ShapeClass*> kinds;
    for (const ShapeClass* kind : pf::ClassRegistry::shared().classesOfKind<ShapeClass>())
        if (kind->isSavableKind() && kind != &Composition::staticClass() && kind != &Group::staticClass()
            && kind != &Shape::staticClass())
            kinds.push_back(kind);
    EXPECT_GT(kinds.size(), 20u);

    pf::Value::Array pages;
    StickyDefaults::doWithoutStickySetting([&] {
        std::vector<std::shared_ptr<Composition>> made{Composition::make(), Composition::make(), Composition::make()};
        made[1]->setFillColor(pf::Color(0.2, 0.3, 0.4, 1.0));
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            auto shape = kinds[i]->newShape(pf::Rect(10.0 * i, 20, 40 + i % 5, 30));
            const double t = static_cast<double>(i) / kinds.size();
            shape->setFillType(i % 3 == 0 ? 1 : 0);
            shape->setFillColor(pf::Color(t, 0.5, 1 - t, 1));
            shape->setFillAngle(static_cast<std::int64_t>(i * 7 % 360));
            shape->setStrokeType(i % 4);
            shape->setStrokeLineWidth(1 + i % 5);
            shape->setStrokeColor(i % 5 == 0 ? pf::OptionalColor() : pf::Color(0.1, t, 0.2, 1));
            shape->setFillShadowHidden(i % 2 == 0);
            shape->setStrokeShadowOffsetY(static_cast<double>(i % 3));
            shape->setTextShadowOffsetY(i % 2 ? 2.0 : 0.0);
            shape->setTextAlign(i % 5);
            shape->setScaleImage(i % 2 == 1);
            if (i % 4 == 1)
                shape->setAttributedText(pf::AttributedString(QStringLiteral("Shape %1").arg(i), shape->textAttributes()));
            made[i % 3]->addShape(shape);
        }
        auto group = Group::staticClass().newShape(pf::Rect(0, 300, 100, 100));
        for (int j = 0; j < 2; ++j) {
            auto member = kinds[j]->newShape(pf::Rect(10.0 * j, 300, 30, 30));
            member->setStrokeLineWidth(7 + j);
            std::static_pointer_cast<Group>(group)->addShape(member);
        }
        made[2]->addShape(group);
        for (const auto& page : made)
            pages.push_back(page->asPlist());
    });
    // Keys missing from every other shape: the kind's initial values stay and nothing is written for them.
    static const char* const dropped[] = {"fillType", "strokeColor", "textAlign", "strokeLineWidth", "scaleImage",
                                          "fillShadowHidden", "textShadowOffsetY"};
    for (pf::Value& page : pages) {
        pf::Value::Array children = page.arrayForKey("children");
        for (std::size_t i = firstStripped; i < children.size(); i += 2)
            for (const char* key : dropped)
                children[i].remove(QLatin1String(key));
        page.set(QStringLiteral("children"), pf::Value(std::move(children)));
    }
    pf::Value root = pf::Value::dictionary();
    root.set(QStringLiteral("compositions"), pf::Value(std::move(pages)));
    root.set(QStringLiteral("version"), version);
    const auto written = pf::writePropertyList(root);
    EXPECT_TRUE(written.ok());
    return *written.data;
}

struct Outcome {
    QByteArray pages;    // the pages read, in their stored form
    QByteArray settings; // the user's values afterwards
    int notices = 0;     // change notices of the settings during the read
    std::size_t takenAhead = 0; // shapes of the last page made ahead and taken
};

// Reads data into a fresh settings store (sticky setting on or off, prefilled with some of the user's
// style or not), the sticky writes held or made at once, the shapes of every page made ahead on other
// threads or all in turn.
Outcome readDocument(const QByteArray& data, bool stickyOn, bool prefilled, bool held, bool ahead)
{
    auto store = std::make_unique<pf::UserDefaultsStore>();
    UserDefaults::registerDefaultValues(*store);
    pf::UserDefaultsStore& s = *store;
    auto previous = pf::UserDefaultsStore::replaceStandard(std::move(store));
    s.setBoolForKey(stickyOn, QStringLiteral("StickyPropertiesEnabled"));
    if (prefilled) {
        s.setObjectForKey(pf::Value(4.0), QStringLiteral("User-Shape-strokeLineWidth"));
        s.setObjectForKey(pf::Value(QStringLiteral("#112233")), QStringLiteral("User-Shape-fillColor"));
        s.setObjectForKey(pf::Value(2), QStringLiteral("User-Shape-textAlign"));
        s.setObjectForKey(pf::Value(true), QStringLiteral("User-Shape-scaleImage"));
        s.setObjectForKey(pf::Value(QStringLiteral("kept")), QStringLiteral("Unrelated"));
    }
    ShapeClass::setStickyWritesHeld(held);
    // Two children are enough to make some ahead; none are otherwise.
    ShapesBuiltAhead::setMinimumCount(ahead ? 2 : std::numeric_limits<std::size_t>::max());
    Outcome outcome;
    Document document;
    {
        const pf::NotificationToken observer = pf::NotificationCenter::defaultCenter().addObserver(
            pf::UserDefaultsStore::didChangeNotification, &s, [&outcome](const pf::Notification&) { ++outcome.notices; });
        QString error;
        EXPECT_TRUE(document.readFromCompositionData(data, &error)) << error.toStdString();
    }
    outcome.takenAhead = ShapesBuiltAhead::takenOfLastPage();
    ShapesBuiltAhead::setMinimumCount(1000);
    pf::Value pages = pf::Value::array();
    for (const auto& page : document.tempCompositions().value_or(std::vector<std::shared_ptr<Composition>>{}))
        pages.append(page->asPlist());
    outcome.pages = *pf::writePropertyList(pages).data;
    outcome.settings = *pf::writePropertyList(s.persistentDomain()).data;
    pf::UserDefaultsStore::replaceStandard(std::move(previous));
    return outcome;
}

} // namespace

// Reads every document both ways, with sticky setting on and off and the user's style prefilled or not,
// and compares the outcomes.
template <class Compare>
void compareReads(bool firstHeld, bool firstAhead, bool secondHeld, bool secondAhead, Compare compare)
{
    const QByteArray documents[] = {variedDocument(8), variedDocument(6), variedDocument(8, 1)};
    for (const QByteArray& data : documents) {
        for (const bool stickyOn : {true, false}) {
            for (const bool prefilled : {false, true}) {
                SCOPED_TRACE(testing::Message() << "sticky " << stickyOn << ", prefilled " << prefilled);
                compare(readDocument(data, stickyOn, prefilled, firstHeld, firstAhead),
                        readDocument(data, stickyOn, prefilled, secondHeld, secondAhead));
            }
        }
    }
}

TEST_F(DocumentStickyReadTest, HeldStickyWritesLeaveTheSameShapesAndSettingsAsWritesMadeAtOnce)
{
    compareReads(false, false, true, false, [](const Outcome& atOnce, const Outcome& held) {
        EXPECT_EQ(QString::fromUtf8(held.pages), QString::fromUtf8(atOnce.pages));
        EXPECT_EQ(QString::fromUtf8(held.settings), QString::fromUtf8(atOnce.settings));
        // The read did write (so the comparison means something), and the held writes were made at most
        // once a page.
        EXPECT_GT(atOnce.notices, 10);
        EXPECT_GE(held.notices, 1);
        EXPECT_LE(held.notices, 6); // the pages also write a setting of their own
    });
}

// Shapes made ahead on other threads are taken only when they read the sticky values they would have
// read in turn: the document read, the settings afterwards and their change notices are those of making
// every shape in turn. A shape that lacks some of its style keeps what it read for it, so where one
// begins another thread's part it reads there other values than in turn, and is made again.
TEST_F(DocumentStickyReadTest, ShapesMadeAheadLeaveTheSameShapesAndSettingsAsShapesMadeInTurn)
{
    compareReads(true, false, true, true, [](const Outcome& inTurn, const Outcome& ahead) {
        EXPECT_EQ(QString::fromUtf8(ahead.pages), QString::fromUtf8(inTurn.pages));
        EXPECT_EQ(QString::fromUtf8(ahead.settings), QString::fromUtf8(inTurn.settings));
        EXPECT_EQ(ahead.notices, inTurn.notices);
        EXPECT_EQ(inTurn.takenAhead, 0u);
        if (std::thread::hardware_concurrency() > 1) {
            EXPECT_GT(ahead.takenAhead, 0u);
        }
    });
}
