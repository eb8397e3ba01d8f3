// What a read of a page skips is counted in the reading thread's tally: pages, shapes at any depth and
// connections, once each, whether a large page's shapes are made in turn or ahead on other threads.
#include "CompositionTestSupport.h"

#include "model/ReadLosses.h"
#include "model/ShapesBuiltAhead.h"

#include <limits>
#include <ostream>
#include <thread>

inline void PrintTo(const ReadLosses& losses, std::ostream* os)
{
    *os << losses.pages << " pages, " << losses.shapes << " shapes, " << losses.connections << " connections";
}

namespace {

// A kind that leaves out a stored part of itself it cannot read, as a kind holding shapes of its own
// would: made ahead on another thread, what it lost must still reach the reading thread's tally.
class LossyBox : public TestBox {
public:
    void readPlist(const pf::Value& plist) override
    {
        TestBox::readPlist(plist);
        ReadLosses::shapeSkipped();
    }
    static const Class& staticClass()
    {
        static const Class c(QStringLiteral("LossyBox"), &TestBox::staticClass(), &Shape::allocate<LossyBox>);
        return c;
    }
    const pf::ClassObject& classObject() const override { return staticClass(); }
};

pf::Value entryOf(const char* className, double x)
{
    pf::Value d = pf::Value::dictionary();
    d.set("className", className);
    d.set("frame", QStringLiteral("{{%1, 2}, {30, 40}}").arg(x));
    return d;
}

class ReadLossesTest : public CompositionTest {
protected:
    static void SetUpTestSuite()
    {
        CompositionTest::SetUpTestSuite();
        pf::ClassRegistry::shared().add(LossyBox::staticClass());
    }
    void TearDown() override
    {
        ShapesBuiltAhead::setMinimumCount(1000);
        CompositionTest::TearDown();
    }
};

} // namespace

TEST_F(ReadLossesTest, ALargePageCountsEachLossOnceWhetherItsShapesAreMadeInTurnOrAhead)
{
    // 1,500 children: boxes, a lossy box every 100th, an unknown kind, an entry that is no dictionary, a
    // page among them, and a group with a bad child; two connections naming shapes that are not there.
    pf::Value::Array children;
    for (int i = 0; i < 1500; ++i)
        children.push_back(entryOf(i % 100 == 50 ? "LossyBox" : "TestBox", i % 500));
    children[900] = entryOf("NoSuchKind", 0);
    children[1000] = pf::Value("not a shape");
    children[1100] = pageOfSize(10, 10)->asPlist();
    auto group = Group::groupWithShapes({box("x"), box("y")});
    pf::Value grouped = group->asPlist();
    pf::Value::Array groupChildren = grouped.arrayForKey("children");
    groupChildren.push_back(entryOf("NoSuchKind", 0));
    grouped.set("children", pf::Value(std::move(groupChildren)));
    children[1200] = grouped;
    pf::Value stored = page->asPlist();
    stored.set("children", pf::Value(std::move(children)));
    pf::Value dangling = pf::Value::dictionary();
    dangling.set("shapeIdentifier", "NOT-HERE");
    dangling.set("pointerIdentifier", "NOR-HERE");
    stored.set("connections", pf::Value(pf::Value::Array{dangling, pf::Value("no connection")}));

    const ReadLosses expected{0, 15 + 4, 2};
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "made ahead" : "made in turn");
        ShapesBuiltAhead::setMinimumCount(ahead ? 2 : std::numeric_limits<std::size_t>::max());
        const ReadLossTally tally;
        const auto read = Composition::fromPlist(stored);
        ASSERT_TRUE(read);
        EXPECT_EQ(tally.losses(), expected);
        EXPECT_EQ(read->children().size(), 1500u - 3);
        if (ahead && std::thread::hardware_concurrency() > 1)
            EXPECT_GT(ShapesBuiltAhead::takenOfLastPage(), 0u) << "no shape was made ahead";
        else
            EXPECT_EQ(ShapesBuiltAhead::takenOfLastPage(), 0u);
    }
}

TEST_F(ReadLossesTest, PagesAreCountedAndAnInnerTallyHidesTheOuterOne)
{
    const ReadLossTally outer;
    EXPECT_EQ(Composition::fromPlist(pf::Value("not a page")), nullptr);
    EXPECT_EQ(Composition::fromPlist(entryOf("TestBox", 0)), nullptr);
    {
        const ReadLossTally inner;
        EXPECT_EQ(Composition::fromPlist(pf::Value(7)), nullptr);
        EXPECT_EQ(inner.losses(), (ReadLosses{1, 0, 0}));
    }
    EXPECT_EQ(outer.losses(), (ReadLosses{2, 0, 0}));
}
