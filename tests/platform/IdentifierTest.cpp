// Fresh identifiers: the form stored documents hold (an upper-case version 4 UUID), and no repeats, within
// a thread or between threads that each seed their own generator.
#include "platform/foundation/Identifier.h"

#include <gtest/gtest.h>

#include <QSet>
#include <QUuid>

#include <thread>
#include <vector>

namespace {

// Each of 200 identifiers is checked character by character: 36 long, hyphens at 8, 13, 18 and 23,
// only digits and upper-case A to F elsewhere. Then QUuid must parse it as the random version with
// the DCE variant.
TEST(Identifier, IsAnUpperCaseVersionFourUuid)
{
    for (int i = 0; i < 200; ++i) {
        const QString id = pf::newIdentifier();
        ASSERT_EQ(id.size(), 36) << id.toStdString();
        for (int k = 0; k < 36; ++k) {
            const QChar c = id.at(k);
            if (k == 8 || k == 13 || k == 18 || k == 23)
                EXPECT_EQ(c, u'-') << id.toStdString();
            else
                EXPECT_TRUE((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F')) << id.toStdString();
        }
        const QUuid uuid(id);
        EXPECT_FALSE(uuid.isNull()) << id.toStdString();
        EXPECT_EQ(uuid.version(), QUuid::Random) << id.toStdString();
        EXPECT_EQ(uuid.variant(), QUuid::DCE) << id.toStdString();
        // Formatting the parsed value without braces and upper-casing it must give back the same
        // string.
        EXPECT_EQ(uuid.toString(QUuid::WithoutBraces).toUpper(), id);
    }
}

TEST(Identifier, NoneRepeatsWithinOrAcrossThreads)
{
    // Four threads each fill a list of their own, so none needs a lock. After the joins, a set of
    // all 80,000 must hold 80,000 entries; one fewer means a repeat.
    constexpr int perThread = 20000;
    std::vector<std::vector<QString>> made(4);
    std::vector<std::thread> threads;
    for (auto& list : made)
        threads.emplace_back([&list] {
            for (int i = 0; i < perThread; ++i)
                list.push_back(pf::newIdentifier());
        });
    for (auto& thread : threads)
        thread.join();
    QSet<QString> seen;
    for (const auto& list : made)
        for (const QString& id : list)
            seen.insert(id);
    EXPECT_EQ(seen.size(), qsizetype(made.size()) * perThread) << "an identifier was made twice";
}

} // namespace
