// The address set against the standard one: the same answers for every insert, erase and look-up, through
// growth, reserve, null, and long runs of erasing that leave the table full of erased slots.
#include "platform/foundation/PointerSet.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_set>
#include <vector>

namespace {

struct Op {
    enum Kind { Insert, Erase, Contains } kind;
    const void* p;
};

void expectSameAnswers(const std::vector<Op>& ops, pf::PointerSet& set)
{
    std::unordered_set<const void*> reference;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const Op& op = ops[i];
        switch (op.kind) {
        case Op::Insert:
            ASSERT_EQ(set.insert(op.p), reference.insert(op.p).second) << "step " << i;
            break;
        case Op::Erase:
            ASSERT_EQ(set.erase(op.p), reference.erase(op.p) == 1) << "step " << i;
            break;
        case Op::Contains:
            ASSERT_EQ(set.contains(op.p), reference.count(op.p) == 1) << "step " << i;
            break;
        }
        ASSERT_EQ(set.size(), reference.size()) << "step " << i;
    }
    for (const void* p : reference)
        EXPECT_TRUE(set.contains(p));
}

TEST(PointerSet, AnswersAsTheStandardSetDoes)
{
    // Addresses of real objects (aligned, close together, as a page's shapes are) and null.
    std::vector<double> objects(5000);
    std::mt19937 random(7);
    const auto some = [&](std::size_t among) -> const void* {
        const std::size_t k = random() % (among + 1);
        return k == among ? nullptr : &objects[k];
    };
    struct Case {
        const char* name;
        std::size_t reserved;
        std::size_t among;
        int inserts, erases, lookups;
    };
    const Case cases[] = {
        {"growing from empty", 0, 5000, 6, 1, 3},
        {"reserved for all", 5000, 5000, 6, 1, 3},
        {"a few addresses churned", 0, 12, 3, 3, 2},
        {"erasing as often as inserting", 64, 3000, 4, 4, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Op> ops;
        for (int i = 0; i < 40000; ++i) {
            const int pick = int(random() % unsigned(c.inserts + c.erases + c.lookups));
            const Op::Kind kind = pick < c.inserts ? Op::Insert : pick < c.inserts + c.erases ? Op::Erase : Op::Contains;
            ops.push_back({kind, some(c.among)});
        }
        pf::PointerSet set(c.reserved);
        expectSameAnswers(ops, set);
    }
}

TEST(PointerSet, ATableOfErasedSlotsStillFindsAndTakesNewAddresses)
{
    // Each address inserted and erased at once: without clearing the erased slots, the table would fill
    // with them and a look-up of an absent address would never end.
    std::vector<int> objects(100000);
    pf::PointerSet set;
    ASSERT_TRUE(set.insert(&objects[0]));
    for (std::size_t i = 1; i < objects.size(); ++i) {
        ASSERT_TRUE(set.insert(&objects[i]));
        ASSERT_TRUE(set.erase(&objects[i]));
        ASSERT_FALSE(set.contains(&objects[i]));
    }
    EXPECT_TRUE(set.contains(&objects[0]));
    EXPECT_EQ(set.size(), 1u);
}

} // namespace
