/*
 * Tests a file-tree wrapper and a package writer against a real temporary folder. Each fixture
 * test builds a small package holding a plist, a resource, a nested unknown file and a relative
 * link pointing out of the package. The test then reads the package into a tree, changes parts of
 * it and writes it back. Inode numbers tell a file linked unchanged from one rewritten, and whole
 * listings (treeOf, entriesOf) taken before and after show that a failed save leaves the old
 * package and no leftover beside it. Injected stage faults, named pipes, swapped links and a
 * lowered file-size limit drive the failure paths.
 */
#include "docs/DocsTestSupport.h"

#include "platform/docs/FileWrapper.h"
#include "platform/docs/PackageWriter.h"
#include "support/SpecialFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace docs_test;

namespace {

// Returns the inode of the path itself, not of a link's target, since lstat does not follow links;
// if lstat fails, st stays zeroed and the result is 0.
ino_t inodeOf(const QString& path)
{
    struct stat st {};
    ::lstat(QFile::encodeName(path).constData(), &st);
    return st.st_ino;
}

// Each test gets a fresh temporary folder holding A.quorveldoc and, beside it, outside.txt, which
// the package's "link" reaches as ../outside.txt; several tests check that this outside file is
// never changed or removed.
class PackageWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a temporary folder the paths below would be empty, so SetUp stops here and the
        // test body does not run.
        ASSERT_TRUE(dir.isValid());
        package = dir.filePath("A.quorveldoc");
        writeFile(package + "/composition_data.plist", "plist");
        writeFile(package + "/Resources/ABC", "picture");
        writeFile(package + "/Extra/deep/x.bin", "unknown");
        // outside.txt sits beside the package so that the relative link made next resolves outside
        // it; a writer or remover that followed the link would change this file.
        writeFile(dir.filePath("outside.txt"), "beside the package");
        ::symlink("../outside.txt", QFile::encodeName(package + "/link").constData());
    }

    QTemporaryDir dir;
    QString package;
};

} // namespace

// The table expects isSafeName to accept only one non-empty path component: no slash, backslash or
// NUL, not "." or "..", and at most 255 bytes when encoded.
TEST(FileWrapperTest, OnlyOneSafeComponentNamesAChild)
{
    struct Case {
        QString name;
        bool safe;
    };
    const Case cases[] = {
        {"ABC", true},           {"Photo 1.png", true},     {"", false},
        {".", false},            {"..", false},             {"../x", false},
        {"/etc/passwd", false},  {"a/b", false},            {QString("a") + QChar(0) + "b", false},
        {QString(255, 'x'), true}, {QString(256, 'x'), false},
        // 255 bytes is the limit, not 255 characters: 128 two-byte letters are 256 bytes.
        {QString(128, QChar(0xE9)), false}, {"a\\b", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pf::FileWrapper::isSafeName(c.name), c.safe) << c.name.left(20).toStdString();

    auto folder = pf::FileWrapper::directory();
    // Both adders refuse an unsafe name and add nothing: addChild returns an empty name and
    // setChild returns false.
    EXPECT_TRUE(folder->addChild("../x", pf::FileWrapper::regularFile("x")).isEmpty());
    EXPECT_FALSE(folder->setChild("a/b", pf::FileWrapper::regularFile("x")));
    EXPECT_TRUE(folder->children().empty());
    // addChild returns the name it actually used; a second "n" does not replace the first but is
    // stored as "2 n".
    EXPECT_EQ(folder->addChild("n", pf::FileWrapper::regularFile("1")), "n");
    EXPECT_EQ(folder->addChild("n", pf::FileWrapper::regularFile("2")), "2 n");
}

TEST_F(PackageWriterTest, ReadsLazilyAndKeepsLinksAsLinks)
{
    QString error;
    auto tree = pf::FileWrapper::readFromPath(package, &error);
    ASSERT_TRUE(tree) << error.toStdString();
    // The link is kept as a link whose target text stays relative, exactly as written, not
    // resolved to the outside file.
    auto link = tree->child("link");
    ASSERT_TRUE(link && link->isSymbolicLink());
    EXPECT_EQ(link->symbolicLinkTarget(), "../outside.txt");
    // Unread until asked: changing the file before the first read shows the new bytes.
    writeFile(package + "/Resources/ABC", "changed");
    EXPECT_EQ(tree->child("Resources")->child("ABC")->regularFileContents(), "changed");
    // Folders are read to any depth: the file two levels down under Extra is in the tree.
    EXPECT_TRUE(tree->child("Extra")->child("deep")->child("x.bin"));
}

TEST_F(PackageWriterTest, LargeFilesReadWhole)
{
    // Large files are read in pieces at once: every byte must land where it stood, whatever the size.
    for (const qsizetype size : {qsizetype{8} * 1024 * 1024 - 1, qsizetype{8} * 1024 * 1024, qsizetype{9} * 1024 * 1024 + 3}) {
        // The sizes lie one byte below, exactly at, and past 8 MiB with an odd remainder. The
        // pattern (i*7 + i/4093) & 0xFF shifts its phase every 4093 bytes: i = 4093 gives (28651 +
        // 1) & 0xFF = 236. Without the i/4093 term the bytes would repeat every 256, so a piece
        // landed 256 bytes off would pass unnoticed.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 7 + i / 4093) & 0xFF);
        writeFile(package + "/composition_data.plist", bytes);
        QString error;
        auto tree = pf::FileWrapper::readFromPath(package, &error);
        ASSERT_TRUE(tree) << error.toStdString();
        const QByteArray read = tree->child("composition_data.plist")->regularFileContents(&error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        // Compared with == and only the sizes printed, so a failure does not dump megabytes into
        // the log.
        EXPECT_TRUE(read == bytes) << size << " bytes read as " << read.size();
    }
}

TEST_F(PackageWriterTest, RewritingLinksUnchangedFilesAndWritesChangedOnes)
{
    auto tree = pf::FileWrapper::readFromPath(package);
    ASSERT_TRUE(tree);
    // Inodes are taken before the save: the unchanged picture must keep its inode, while the
    // replaced plist must get a new one.
    const ino_t pictureBefore = inodeOf(package + "/Resources/ABC");
    const ino_t plistBefore = inodeOf(package + "/composition_data.plist");
    tree->setChild("composition_data.plist", pf::FileWrapper::regularFile("new plist"));

    QString error;
    ASSERT_TRUE(pf::packageWriter::write(*tree, package, &error)) << error.toStdString();
    EXPECT_EQ(inodeOf(package + "/Resources/ABC"), pictureBefore); // linked, not written
    EXPECT_NE(inodeOf(package + "/composition_data.plist"), plistBefore);
    EXPECT_EQ(readFile(package + "/composition_data.plist"), "new plist");
    EXPECT_EQ(readFile(package + "/Extra/deep/x.bin"), "unknown");
    EXPECT_EQ(readFile(dir.filePath("outside.txt")), "beside the package");
    // readlink does not add a terminating NUL, so the buffer is zeroed and given one byte less
    // than its size, leaving room for EXPECT_STREQ's terminator.
    char target[64] = {};
    ASSERT_GT(::readlink(QFile::encodeName(package + "/link").constData(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "../outside.txt");
    // Only the package and outside.txt remain in the parent folder, so no temporary package was
    // left beside it.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.quorveldoc", "outside.txt"}));

    // The sources now live in the new package: a second save links from there.
    EXPECT_EQ(tree->child("Resources")->child("ABC")->sourcePath(), package + "/Resources/ABC");
    // A second save of the same tree must still link: the picture keeps its first inode and its
    // bytes.
    ASSERT_TRUE(pf::packageWriter::write(*tree, package, &error)) << error.toStdString();
    EXPECT_EQ(inodeOf(package + "/Resources/ABC"), pictureBefore);
    EXPECT_EQ(readFile(package + "/Resources/ABC"), "picture");
}

// The picture is read into memory first, then the file on disk is replaced. The save must write
// the held bytes "picture" instead of linking whatever now stands at the source path.
TEST_F(PackageWriterTest, AFileChangedOnDiskSinceReadingIsNotLinkedAsUnchanged)
{
    auto tree = pf::FileWrapper::readFromPath(package);
    ASSERT_TRUE(tree);
    // Read into memory first, then changed by someone else: the save writes what the document holds.
    EXPECT_EQ(tree->child("Resources")->child("ABC")->regularFileContents(), "picture");
    ::unlink(QFile::encodeName(package + "/Resources/ABC").constData());
    // Unlinking first makes the path name a different file rather than the old one rewritten in
    // place.
    writeFile(package + "/Resources/ABC", "someone else's");
    ASSERT_TRUE(pf::packageWriter::write(*tree, package));
    EXPECT_EQ(readFile(package + "/Resources/ABC"), "picture");
}

TEST_F(PackageWriterTest, WhatTookAFilesPlaceSinceReadingIsRefusedWithoutWaitingOnIt)
{
    // A pipe inside the package is no content; one put in a file's place after the tree was read is not
    // waited on when the bytes are asked for, nor is a link in its place followed.
    const WatchedPipe inside(package + "/Extra/pipe");
    ASSERT_TRUE(inside.made());
    QString error;
    auto tree = pf::FileWrapper::readFromPath(package, &error);
    ASSERT_TRUE(tree) << error.toStdString();
    // A pipe present when the tree is read is left out of the tree altogether.
    EXPECT_FALSE(tree->child("Extra")->child("pipe"));

    ::unlink(QFile::encodeName(package + "/Resources/ABC").constData());
    const WatchedPipe swapped(package + "/Resources/ABC");
    ASSERT_TRUE(swapped.made());
    // Once the file has been swapped for a pipe, asking for its bytes returns empty with an error
    // naming a pipe, and neither pipe reports being waited on.
    EXPECT_TRUE(tree->child("Resources")->child("ABC")->regularFileContents(&error).isEmpty());
    EXPECT_TRUE(error.contains("It is a named pipe, not a file.")) << error.toStdString();
    EXPECT_FALSE(swapped.waitedOn());
    EXPECT_FALSE(inside.waitedOn());

    // Cleared so that the next check sees only the link error.
    error.clear();
    ::unlink(QFile::encodeName(package + "/composition_data.plist").constData());
    ::symlink("../outside.txt", QFile::encodeName(package + "/composition_data.plist").constData());
    // A link put in a regular file's place gives empty bytes and a link error; its target,
    // outside.txt, is not read.
    EXPECT_TRUE(tree->child("composition_data.plist")->regularFileContents(&error).isEmpty());
    EXPECT_TRUE(error.contains("It is a link, not a file.")) << error.toStdString();
}

// For each injected stage (Write, Sync, Swap), a save that would replace the plist and drop Extra
// must fail with a non-empty error. The package's tree and the parent's entries must match what
// they were before.
TEST_F(PackageWriterTest, AFailedStepLeavesTheOldPackageAndNoTemporary)
{
    const auto before = treeOf(package);
    for (const auto stage : {pf::packageWriter::Stage::Write, pf::packageWriter::Stage::Sync,
                             pf::packageWriter::Stage::Swap}) {
        auto tree = pf::FileWrapper::readFromPath(package);
        ASSERT_TRUE(tree);
        tree->setChild("composition_data.plist", pf::FileWrapper::regularFile("new plist"));
        tree->removeChild("Extra");
        // The fault lives for one round only, so each round injects just its own stage.
        pf::ScopedPackageWriteFault fault(stage);
        QString error;
        EXPECT_FALSE(pf::packageWriter::write(*tree, package, &error)) << static_cast<int>(stage);
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(treeOf(package), before) << static_cast<int>(stage);
        EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.quorveldoc", "outside.txt"})) << static_cast<int>(stage);
    }
}

// Each case names a destination that cannot take a package, or injects an errno at a stage. The
// write must fail, its error must carry strerror of that errno, and the whole temporary folder
// must stay as it was (before is taken of dir, not just the package).
TEST_F(PackageWriterTest, APlaceThatCannotTakeThePackageFailsAtOnceWithItsReason)
{
    auto tree = pf::FileWrapper::readFromPath(package);
    ASSERT_TRUE(tree);
    const auto before = treeOf(dir.path());
    // 300 letters plus ".quorveldoc" make a 311-byte name, past the 255-byte limit; the "path too
    // long" case uses one component of 40 × 120 = 4800 letters.
    const QString tooLong = QString(300, QLatin1Char('n')) + ".quorveldoc";
    struct Case {
        const char* what;
        QString destination;
        std::optional<pf::packageWriter::Stage> fault;
        int error;
    };
    std::vector<Case> cases = {
        {"parent is a file", dir.filePath("outside.txt/B.quorveldoc"), {}, ENOTDIR},
        {"parent is missing", dir.filePath("missing/B.quorveldoc"), {}, ENOENT},
        {"name too long", dir.filePath(tooLong), {}, ENAMETOOLONG},
        {"path too long", dir.filePath(QString(40, QLatin1Char('d')).repeated(120) + "/B.quorveldoc"), {}, ENAMETOOLONG},
        {"disk full", dir.filePath("B.quorveldoc"), pf::packageWriter::Stage::Write, ENOSPC},
        {"read-only file system", dir.filePath("B.quorveldoc"), pf::packageWriter::Stage::Write, EROFS},
        {"no permission", dir.filePath("B.quorveldoc"), pf::packageWriter::Stage::Write, EACCES},
        {"disk full replacing", package, pf::packageWriter::Stage::Write, ENOSPC},
        {"no permission to swap", package, pf::packageWriter::Stage::Swap, EACCES},
    };
    // Permissions bind only other users than the superuser.
    QTemporaryDir locked;
    if (::geteuid() != 0) {
        ::chmod(QFile::encodeName(locked.path()).constData(), 0500);
        cases.push_back({"read-only folder", locked.filePath("B.quorveldoc"), {}, EACCES});
    }
    for (const Case& c : cases) {
        // Cases without a stage inject nothing; for the others, emplace makes that stage fail with
        // the case's errno.
        std::optional<pf::ScopedPackageWriteFault> fault;
        if (c.fault)
            fault.emplace(*c.fault, c.error);
        QString error;
        EXPECT_FALSE(pf::packageWriter::write(*tree, c.destination, &error)) << c.what;
        EXPECT_TRUE(error.contains(QString::fromLocal8Bit(std::strerror(c.error)))) << c.what << ": " << error.toStdString();
        // After every case the entire folder listing is unchanged, so no partial package or
        // temporary was left.
        EXPECT_EQ(treeOf(dir.path()), before) << c.what;
    }
    ::chmod(QFile::encodeName(locked.path()).constData(), 0700);
}

// Writing a tree to a new path copies it whole. linkCopyTree makes a snapshot whose files share
// inodes with the package, and removeTree deletes that snapshot, link included, without touching
// outside.txt.
TEST_F(PackageWriterTest, ANewPackageAndALinkedSnapshot)
{
    auto tree = pf::FileWrapper::readFromPath(package);
    ASSERT_TRUE(tree);
    const QString copy = dir.filePath("B.quorveldoc");
    ASSERT_TRUE(pf::packageWriter::write(*tree, copy));
    EXPECT_EQ(treeOf(copy), treeOf(package));

    const QString snapshot = dir.filePath("snapshot");
    ASSERT_TRUE(pf::packageWriter::linkCopyTree(package, snapshot));
    EXPECT_EQ(treeOf(snapshot), treeOf(package));
    EXPECT_EQ(inodeOf(snapshot + "/Resources/ABC"), inodeOf(package + "/Resources/ABC"));
    // Removing a tree never follows its links.
    ASSERT_TRUE(pf::packageWriter::removeTree(snapshot));
    EXPECT_FALSE(QFileInfo::exists(snapshot));
    EXPECT_EQ(readFile(dir.filePath("outside.txt")), "beside the package");
}

TEST_F(PackageWriterTest, AFileMadeAsItIsWrittenGoesStraightToItsPlace)
{
    // Bytes made in pieces, counted: before the save they are made on request, after it they are read
    // from where they were written.
    int made = 0;
    // The producer stops and returns false as soon as the sink refuses a piece.
    const auto pieces = [&made](const pf::ByteSink& sink, QString*) {
        ++made;
        for (int i = 0; i < 3; ++i)
            if (!sink(QByteArray(100000, char('a' + i))))
                return false;
        return true;
    };
    // Three runs of 100000 bytes (a, b, c), 300000 bytes in all.
    const QByteArray expected = QByteArray(100000, 'a') + QByteArray(100000, 'b') + QByteArray(100000, 'c');
    auto tree = pf::FileWrapper::readFromPath(package);
    ASSERT_TRUE(tree);
    tree->setChild("composition_data.plist", pf::FileWrapper::regularFileWrittenBy(pieces));
    const auto file = tree->child("composition_data.plist");
    EXPECT_EQ(file->regularFileContents(), expected);
    QString error;
    ASSERT_TRUE(pf::packageWriter::write(*tree, package, &error)) << error.toStdString();
    EXPECT_EQ(readFile(package + "/composition_data.plist"), expected);
    EXPECT_EQ(file->sourcePath(), package + "/composition_data.plist");
    // Two runs: once for the in-memory read, once for the save. After the save, the bytes come
    // from the written file, so the read that follows leaves the count at 2.
    EXPECT_EQ(made, 2);
    EXPECT_EQ(file->regularFileContents(), expected);
    EXPECT_EQ(made, 2);
}

TEST_F(PackageWriterTest, BytesThatFailPartWayLeaveTheOldPackageAndNoTemporary)
{
    const auto before = treeOf(package);
    // The producer hands over 200000 bytes and then fails with its own message; that message must
    // be the save's error, word for word.
    const auto halfMade = [](const pf::ByteSink& sink, QString* error) {
        if (!sink(QByteArray(200000, 'x')))
            return false;
        *error = QStringLiteral("the pages could not be made");
        return false;
    };
    auto tree = pf::FileWrapper::readFromPath(package);
    ASSERT_TRUE(tree);
    tree->setChild("composition_data.plist", pf::FileWrapper::regularFileWrittenBy(halfMade));
    QString error;
    EXPECT_FALSE(pf::packageWriter::write(*tree, package, &error));
    EXPECT_EQ(error, "the pages could not be made");
    EXPECT_EQ(treeOf(package), before);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.quorveldoc", "outside.txt"}));

    // The disk refuses part-way (a file-size limit stands in for a full disk): the writer stops at the
    // piece refused, with the system's reason.
    struct rlimit saved {};
    // Saved so that the limit can be restored right after the write.
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process; with it
    // ignored, the write fails with EFBIG instead.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // With 150000 bytes allowed, the first 100000-byte piece fits and the second would pass the
    // limit, so the producer stops with offered at 1.
    small.rlim_cur = 150000;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int offered = 0;
    tree->setChild("composition_data.plist", pf::FileWrapper::regularFileWrittenBy([&offered](const pf::ByteSink& sink, QString*) {
        for (int i = 0; i < 5; ++i, ++offered)
            if (!sink(QByteArray(100000, 'y')))
                return false;
        return true;
    }));
    const bool wrote = pf::packageWriter::write(*tree, package, &error);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    EXPECT_EQ(offered, 1);
    EXPECT_TRUE(error.contains("Can't write") && error.contains(QString::fromLocal8Bit(std::strerror(EFBIG))))
        << error.toStdString();
    EXPECT_EQ(treeOf(package), before);
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"A.quorveldoc", "outside.txt"}));
}
