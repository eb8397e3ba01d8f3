/*
 * Tests a preferences store that keeps registered defaults beneath the user's own values. Reads
 * look in the user domain first and fall back to the registration domain, coercing the value to
 * the kind asked for. Real changes post didChangeNotification and move a static generation.
 * synchronize writes only the user domain to an XML property-list file, which a new store on the
 * same path reads back. The process-wide standard() store can be swapped out, and snapshots give
 * another thread a private copy whose changes stay within it.
 */
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaultsStore.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <thread>

namespace {

using pf::UserDefaultsStore;
using pf::Value;

TEST(UserDefaultsStore, UserValuesOverRegisteredOnes)
{
    UserDefaultsStore store;
    // Trace: Size is registered as 12; setting 14 reads 14 while the registration domain keeps 12,
    // and removing the user value brings 12 back.
    store.registerDefaults({{"Size", 12.0}, {"Name", "Helvetica"}});
    EXPECT_EQ(store.doubleForKey(u"Size"), 12.0);
    store.setDoubleForKey(14, "Size");
    EXPECT_EQ(store.doubleForKey(u"Size"), 14.0);
    EXPECT_EQ(store.registrationDomain().doubleForKey(u"Size"), 12.0);
    store.removeObjectForKey("Size");
    EXPECT_EQ(store.doubleForKey(u"Size"), 12.0);
    // A later registration replaces a registered value, never a user's one.
    store.setObjectForKey(Value("Times"), "Name");
    // Name keeps the user's "Times"; Size has had no user value since its removal, so the new
    // registered 10 shows through.
    store.registerDefaults({{"Name", "Courier"}, {"Size", 10.0}});
    EXPECT_EQ(store.stringForKey(u"Name"), "Times");
    EXPECT_EQ(store.doubleForKey(u"Size"), 10.0);
}

// The strings "YES" and "NO" read as booleans; "12.75" reads 12 as an integer and 12.75 as a
// double; the real 2.9 truncates to 2; a number never reads as a string; an array reads as 0 and
// as an empty dictionary.
TEST(UserDefaultsStore, TypedReadsCoerceAsCocoa)
{
    UserDefaultsStore store;
    store.registerDefaults({{"Yes", "YES"}, {"No", "NO"}, {"Number", "12.75"}, {"One", 1}, {"Real", 2.9},
                            {"List", Value::Array{1, 2}}});
    EXPECT_FALSE(store.boolForKey(u"Missing"));
    EXPECT_EQ(store.integerForKey(u"Missing"), 0);
    EXPECT_EQ(store.doubleForKey(u"Missing"), 0.0);
    EXPECT_TRUE(store.stringForKey(u"Missing").isNull());
    EXPECT_TRUE(store.boolForKey(u"Yes"));
    EXPECT_FALSE(store.boolForKey(u"No"));
    EXPECT_EQ(store.integerForKey(u"Number"), 12);
    EXPECT_EQ(store.doubleForKey(u"Number"), 12.75);
    EXPECT_TRUE(store.boolForKey(u"One"));
    EXPECT_EQ(store.integerForKey(u"Real"), 2);
    EXPECT_TRUE(store.stringForKey(u"One").isNull()) << "a number is not a string";
    EXPECT_EQ(store.integerForKey(u"List"), 0);
    EXPECT_EQ(store.arrayForKey(u"List").size(), 2u);
    EXPECT_TRUE(store.dictionaryForKey(u"List").empty());
}

TEST(UserDefaultsStore, PostsOnlyRealChanges)
{
    UserDefaultsStore store;
    int posted = 0;
    auto token = pf::NotificationCenter::defaultCenter().addObserver(
        UserDefaultsStore::didChangeNotification, &store, [&posted](const pf::Notification& n) {
            EXPECT_EQ(n.name, "NSUserDefaultsDidChangeNotification");
            ++posted;
        });
    // Counted posts: the first true (1); the same true again, nothing; removing the absent B,
    // nothing; 3 over true (2); removing A (3).
    store.setBoolForKey(true, "A");
    store.setBoolForKey(true, "A");
    store.removeObjectForKey("B");
    store.setIntegerForKey(3, "A");
    store.removeObjectForKey("A");
    // Registering a default posts nothing, so the total stays at three.
    store.registerDefaults({{"C", 1}});
    EXPECT_EQ(posted, 3);
}

TEST(UserDefaultsStore, RemovingTheUserDomainLeavesTheRegisteredValuesAndReachesTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Quorvel.plist");
    UserDefaultsStore store(path);
    store.registerDefaults({{"Size", 12}});
    store.setIntegerForKey(14, "Size");
    store.setBoolForKey(true, "Frame");
    ASSERT_TRUE(store.synchronize());
    int posted = 0;
    auto token = pf::NotificationCenter::defaultCenter().addObserver(
        UserDefaultsStore::didChangeNotification, &store, [&posted](const pf::Notification&) { ++posted; });
    const auto before = UserDefaultsStore::generation();
    // Clearing the user domain posts once and moves the generation, leaving registered values to
    // answer; the second call finds nothing to remove and posts nothing.
    store.removePersistentDomain();
    EXPECT_EQ(posted, 1);
    EXPECT_NE(UserDefaultsStore::generation(), before);
    EXPECT_EQ(store.integerForKey(u"Size"), 12);
    EXPECT_FALSE(store.boolForKey(u"Frame"));
    store.removePersistentDomain();
    EXPECT_EQ(posted, 1) << "nothing left to remove";
    ASSERT_TRUE(store.synchronize());
    // A fresh store on the same path reads an empty domain, so the cleared domain was written over
    // the earlier file rather than left alone.
    EXPECT_EQ(UserDefaultsStore(path).persistentDomain().count(), 0u) << "the emptied domain is written";
}

TEST(UserDefaultsStore, SynchronizeRoundTripsThroughTheFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folders in this path do not exist yet; the file still opens after the second
    // synchronize, so saving makes them.
    const QString path = dir.filePath("config/Quorvel/Quorvel.plist");
    {
        UserDefaultsStore store(path);
        store.registerDefaults({{"Registered", true}});
        // With only registered values there is nothing to save: synchronize succeeds and no file
        // appears.
        EXPECT_TRUE(store.synchronize()) << "nothing to write yet";
        EXPECT_FALSE(QFile::exists(path));
        store.setBoolForKey(true, "Flag");
        store.setDoubleForKey(0.1, "Real");
        store.setObjectForKey(Value("Nimbus Sans"), "Font");
        store.setObjectForKey(Value::Dictionary{{"width", 612.0}}, "LastSelectedMetrics");
        EXPECT_TRUE(store.synchronize());
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray xml = file.readAll();
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    // The file is an XML property list, and registered values never reach it.
    EXPECT_FALSE(xml.contains("Registered")) << "only the user's values are stored";

    UserDefaultsStore reopened(path);
    EXPECT_TRUE(reopened.boolForKey(u"Flag"));
    EXPECT_EQ(reopened.doubleForKey(u"Real"), 0.1);
    EXPECT_EQ(reopened.stringForKey(u"Font"), "Nimbus Sans");
    EXPECT_EQ(reopened.dictionaryForKey(u"LastSelectedMetrics").size(), 1u);
    EXPECT_FALSE(reopened.boolForKey(u"Registered"));
}

// One value with no property-list form must not block every later save.
TEST(UserDefaultsStore, ValuesThatCannotBeSavedAreRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    UserDefaultsStore store(dir.filePath("Quorvel.plist"));
    // A string holding a control character, and an array with a null inside, have no property-list
    // form: the store keeps neither (both read null), so the save of Good still succeeds.
    store.setObjectForKey(Value(QString(QChar(1))), "Control");
    store.setObjectForKey(Value::Array{Value(), Value(1)}, "NullInside");
    store.setBoolForKey(true, "Good");
    EXPECT_TRUE(store.objectForKey(u"Control").isNull());
    EXPECT_TRUE(store.objectForKey(u"NullInside").isNull());
    EXPECT_TRUE(store.synchronize());
    EXPECT_TRUE(UserDefaultsStore(dir.filePath("Quorvel.plist")).boolForKey(u"Good"));
}

TEST(UserDefaultsStore, AnUnreadableFileIsKeptAside)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quorvel.plist");
    // Two contents that cannot be loaded: a binary property-list header followed by junk, and an
    // XML property list whose root is an array rather than a dictionary.
    for (const QByteArray& bad : {QByteArray("bplist00garbage"), QByteArray("<plist><array/></plist>")}) {
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bad);
        }
        UserDefaultsStore store(path);
        // Loading leaves the user domain empty and copies the original bytes to the path with
        // ".unreadable" added; later saves then write a new file that reads back.
        EXPECT_EQ(store.persistentDomain().count(), 0u);
        QFile aside(path + ".unreadable");
        ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
        EXPECT_EQ(aside.readAll(), bad);
        store.setBoolForKey(true, "Flag");
        EXPECT_TRUE(store.synchronize());
        EXPECT_TRUE(UserDefaultsStore(path).boolForKey(u"Flag"));
        // The next round writes its bad bytes to a fresh file.
        QFile::remove(path);
    }
}

TEST(UserDefaultsStore, StandardStoreLivesInTheConfigFolderAndCanBeReplaced)
{
    EXPECT_TRUE(UserDefaultsStore::defaultPath().startsWith(
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)));
    EXPECT_TRUE(UserDefaultsStore::defaultPath().endsWith("/Quorvel/Quorvel.plist"));

    // replaceStandard hands back the store it displaces; a default-constructed store has an empty
    // path and keeps everything in memory.
    auto previous = UserDefaultsStore::replaceStandard(std::make_unique<UserDefaultsStore>());
    UserDefaultsStore& replacement = UserDefaultsStore::standard();
    EXPECT_TRUE(replacement.path().isEmpty());
    replacement.setBoolForKey(true, "Flag");
    EXPECT_TRUE(replacement.synchronize()) << "an in-memory store has nothing to write";
    // Putting the previous store back returns the replacement, which shows standard() answered
    // exactly the store handed in.
    auto mine = UserDefaultsStore::replaceStandard(std::move(previous));
    EXPECT_EQ(mine.get(), &replacement);
}

// A snapshot serves another thread: it keeps the values as they were, changes on neither side reach the
// other, and its own changes post nothing and move no generation (readers of the shared store keep
// what they read), but mark it changed.
TEST(UserDefaultsStore, ASnapshotKeepsTheValuesAsTheyWereAndItsChangesToItself)
{
    UserDefaultsStore store;
    store.registerDefaults({{"Size", 12.0}});
    store.setObjectForKey(Value("Times"), "Name");
    // The snapshot copies both domains: the later Courier does not reach it, and the registered
    // Size is still there.
    const auto snapshot = store.snapshot();
    store.setObjectForKey(Value("Courier"), "Name");
    EXPECT_EQ(snapshot->stringForKey(u"Name"), "Times");
    EXPECT_EQ(snapshot->doubleForKey(u"Size"), 12.0);
    // snapshotChanged stays false until the snapshot itself is written.
    EXPECT_FALSE(snapshot->snapshotChanged());

    int notices = 0;
    const pf::NotificationToken observer = pf::NotificationCenter::defaultCenter().addObserver(
        UserDefaultsStore::didChangeNotification, nullptr, [&notices](const pf::Notification&) { ++notices; });
    const std::uint64_t generation = UserDefaultsStore::generation();
    snapshot->setObjectForKey(Value("Menlo"), "Name");
    EXPECT_TRUE(snapshot->snapshotChanged());
    const auto registering = store.snapshot();
    // Registering on a snapshot also marks it changed; the shared store keeps Size at 12 and Name
    // at Courier.
    registering->registerDefaults({{"Size", 10.0}});
    EXPECT_TRUE(registering->snapshotChanged());
    EXPECT_EQ(UserDefaultsStore::generation(), generation);
    EXPECT_EQ(notices, 0);
    EXPECT_EQ(store.stringForKey(u"Name"), "Courier");
    EXPECT_EQ(store.doubleForKey(u"Size"), 12.0);

    // Answered by standard() on one thread only, while it is open, and nested scopes give back the
    // store before them.
    UserDefaultsStore* const shared = &UserDefaultsStore::standard();
    {
        // While a ThreadStandard is alive, standard() answers its store on this thread; when the
        // inner one ends, the outer one's store comes back.
        const UserDefaultsStore::ThreadStandard outer(*snapshot);
        {
            const UserDefaultsStore::ThreadStandard inner(*registering);
            EXPECT_EQ(&UserDefaultsStore::standard(), registering.get());
        }
        EXPECT_EQ(&UserDefaultsStore::standard(), snapshot.get());
        UserDefaultsStore* other = nullptr;
        // A thread started meanwhile still gets the shared store, because the override belongs to
        // the thread that opened it.
        std::thread([&other] { other = &UserDefaultsStore::standard(); }).join();
        EXPECT_EQ(other, shared);
    }
    EXPECT_EQ(&UserDefaultsStore::standard(), shared);
}

} // namespace
