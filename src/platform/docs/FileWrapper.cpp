/*
 * Builds in-memory trees of folders, regular files and links that mirror a path on disk, and
 * fingerprints paths so a change on disk can be told. readFromPath walks the tree once, keeping
 * only each regular file's path and disk identity; regularFileContents reads the bytes when first
 * asked and caches them, in parallel pieces for large files, and forgetContents drops the cache
 * again. Files can also carry bytes in memory or a writer that produces them on demand.
 * copyForSave pairs every regular file with its copy, so that once the copies have sources on
 * disk, adoptSources hands those sources back to the originals.
 */
#include "platform/docs/FileWrapper.h"

#include "platform/foundation/PackageImages.h"
#include "platform/foundation/RegularFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

// Deeper trees are refused: a package is shallow, and a hostile one must not exhaust the stack.
constexpr int maxDepth = 64;

// Reads errno when called, so it must run before anything else can change errno; gives for
// example: Can't read "/x": No such file or directory.
QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

// The modification time becomes one count of nanoseconds: 3 s and 500 ns give 3000000500.
FileWrapper::DiskIdentity identityOf(const struct stat& st)
{
    FileWrapper::DiskIdentity id;
    id.device = static_cast<std::uint64_t>(st.st_dev);
    id.inode = static_cast<std::uint64_t>(st.st_ino);
    id.size = static_cast<std::int64_t>(st.st_size);
    id.modifiedNanoseconds = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return id;
}

// The whole pages of a fresh buffer backed by large pages while it is filled: each fault then maps 2 MB
// rather than 4 KB, and filling tens of megabytes costs a few dozen faults instead of thousands (a fault
// is dear, dearer still in a virtual machine). Only a hint, taken back once the buffer is filled, so that
// memory the allocator hands out there later goes back to small pages.
class LargePages {
public:
    LargePages(char* buffer, qsizetype size)
    {
#if defined(MADV_HUGEPAGE)
        // Only the whole pages inside the buffer are advised: with 4096-byte pages, a start of
        // 0x1010 and a size of 0x5000, from is 0x2000 and to is 0x6000, so 0x4000 bytes are
        // advised.
        const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<std::uintptr_t>(buffer);
        const std::uintptr_t from = (start + page - 1) & ~(page - 1);
        const std::uintptr_t to = (start + static_cast<std::uintptr_t>(size)) & ~(page - 1);
        // The range is kept only when the advice succeeded, so the destructor takes back only what
        // was given.
        if (page > 0 && to > from && ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0) {
            from_ = reinterpret_cast<void*>(from);
            length_ = to - from;
        }
#else
        Q_UNUSED(buffer);
        Q_UNUSED(size);
#endif
    }
    ~LargePages()
    {
#if defined(MADV_NOHUGEPAGE)
        if (from_)
            ::madvise(from_, length_, MADV_NOHUGEPAGE);
#endif
    }
    LargePages(const LargePages&) = delete;
    LargePages& operator=(const LargePages&) = delete;

private:
    void* from_ = nullptr;
    std::size_t length_ = 0;
};

// A large file's bytes read into large pages (a file of a few megabytes costs some thousand faults in
// small ones), in a few pieces at once when larger still: copying tens of megabytes out of the system's
// cache into a fresh buffer takes a while on one thread. Nullopt when a piece cannot be read or the file
// is no longer the size it had: the reading from the start then decides, as for any file.
std::optional<QByteArray> readInPieces(int fd)
{
    // Files under 2 MB return nullopt and are read the ordinary way; from 2 MB up to 8 MB one
    // piece is read here, and from 8 MB on, four.
    constexpr qint64 smallestLarge = 2 * 1024 * 1024;
    constexpr qint64 smallestToShare = 8 * 1024 * 1024;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < smallestLarge
        || st.st_size >= std::numeric_limits<qsizetype>::max() / 2)
        return std::nullopt;
    const int pieces = st.st_size < smallestToShare ? 1 : 4;
    const auto size = static_cast<qsizetype>(st.st_size);
    QByteArray bytes(size, Qt::Uninitialized);
    char* buffer = bytes.data();
    const LargePages largePages(buffer, size);
    std::atomic<bool> failed = false;
    const auto readPiece = [&](int k) {
        // Each piece is a quarter of the size, and the last one takes the remainder: for 10485763
        // bytes, piece 3 runs from 7864320 to 10485763.
        qsizetype at = size / pieces * k;
        const qsizetype end = k + 1 == pieces ? size : size / pieces * (k + 1);
        // The shared flag stops the other pieces early once one of them fails.
        while (at < end && !failed) {
            const ssize_t n = ::pread(fd, buffer + at, static_cast<std::size_t>(end - at), static_cast<off_t>(at));
            if (n < 0 && errno == EINTR)
                continue;
            // A read of zero bytes before the piece's end means the file has shrunk since fstat.
            if (n <= 0) {
                failed = true;
                return;
            }
            at += n;
        }
    };
    std::vector<std::thread> helpers;
    // When a thread cannot be started, the flag is set; the threads already started still have to
    // be joined below before the buffer goes away.
    try {
        for (int k = 1; k < pieces; ++k)
            helpers.emplace_back(readPiece, k);
    } catch (const std::system_error&) {
        failed = true;
    }
    // This thread reads the first piece itself while the helpers read the others.
    readPiece(0);
    for (auto& helper : helpers)
        helper.join();
    // The read just past the expected end must find end of file; a file that has grown fails here.
    char beyond = 0;
    if (failed || ::pread(fd, &beyond, 1, static_cast<off_t>(size)) != 0)
        return std::nullopt;
    return bytes;
}

} // namespace

// lstat, so a link gives its own identity and not its target's.
std::optional<FileWrapper::DiskIdentity> diskIdentityOfPath(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return identityOf(st);
}

// The first entry has an empty name and the path's own identity; a folder adds one entry per
// direct child, not deeper, sorted by name. Children that fstatat cannot describe are left out,
// and a folder that cannot be opened gives nullopt.
std::optional<DiskFingerprint> diskFingerprintOfPath(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(encoded.constData(), &st) != 0)
        return std::nullopt;
    DiskFingerprint fingerprint{{QByteArray(), identityOf(st)}};
    if (!S_ISDIR(st.st_mode))
        return fingerprint;
    // O_NOFOLLOW makes the open fail when a link has been put in place of the folder since the
    // lstat; after fdopendir, closedir closes fd.
    const int fd = ::open(encoded.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (!dir) {
        if (fd >= 0)
            ::close(fd);
        return std::nullopt;
    }
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat cst {};
        if (::fstatat(fd, entry->d_name, &cst, AT_SYMLINK_NOFOLLOW) == 0)
            fingerprint.emplace_back(name, identityOf(cst));
    }
    ::closedir(dir);
    // The order readdir gives is no property of the folder's content.
    std::sort(fingerprint.begin() + 1, fingerprint.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return fingerprint;
}

std::shared_ptr<FileWrapper> FileWrapper::directory()
{
    return std::shared_ptr<FileWrapper>(new FileWrapper(Kind::Directory));
}

std::shared_ptr<FileWrapper> FileWrapper::regularFile(QByteArray contents)
{
    auto file = std::shared_ptr<FileWrapper>(new FileWrapper(Kind::RegularFile));
    file->contents_ = std::move(contents);
    return file;
}

// The writer sits behind a shared pointer, so copies of the wrapper share one writer.
std::shared_ptr<FileWrapper> FileWrapper::regularFileWrittenBy(ContentsWriter writer)
{
    auto file = std::shared_ptr<FileWrapper>(new FileWrapper(Kind::RegularFile));
    file->writer_ = std::make_shared<const ContentsWriter>(std::move(writer));
    return file;
}

std::shared_ptr<FileWrapper> FileWrapper::symbolicLink(QString target)
{
    auto link = std::shared_ptr<FileWrapper>(new FileWrapper(Kind::SymbolicLink));
    link->linkTarget_ = std::move(target);
    return link;
}

// The length is counted in UTF-8 bytes, not in characters.
bool FileWrapper::isSafeName(const QString& name)
{
    // The preview's rule for picture names, and the longest name a Linux file system takes.
    return PackageImages::isPlainFileName(name) && name.toUtf8().size() <= 255;
}

std::shared_ptr<FileWrapper> FileWrapper::readFromPath(const QString& path, QString* error)
{
    return readEntry(path, 0, error);
}

// Links keep their target's text, regular files only their path and identity, and folders are read
// recursively; depth counts the levels below the path first read.
std::shared_ptr<FileWrapper> FileWrapper::readEntry(const QString& path, int depth, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (error)
            *error = systemError(QStringLiteral("Can't read"), path);
        return nullptr;
    }
    if (S_ISLNK(st.st_mode)) {
        // Some file systems report no size for links: room for the longest path.
        QByteArray target(std::max<qsizetype>(static_cast<qsizetype>(st.st_size) + 1, PATH_MAX), '\0');
        const ssize_t n = ::readlink(native.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n < 0) {
            if (error)
                *error = systemError(QStringLiteral("Can't read the link"), path);
            return nullptr;
        }
        target.truncate(n);
        return symbolicLink(QFile::decodeName(target));
    }
    if (S_ISREG(st.st_mode)) {
        // No bytes are read here; regularFileContents reads them when first asked.
        auto file = std::shared_ptr<FileWrapper>(new FileWrapper(Kind::RegularFile));
        file->sourcePath_ = path;
        file->sourceIdentity_ = identityOf(st);
        return file;
    }
    if (!S_ISDIR(st.st_mode)) {
        if (error)
            *error = QStringLiteral("\"%1\" is not a file, folder or link").arg(path);
        return nullptr;
    }
    // The limit applies to folders only: a file at depth 64 still reads.
    if (depth >= maxDepth) {
        if (error)
            *error = QStringLiteral("\"%1\" is nested too deeply").arg(path);
        return nullptr;
    }
    DIR* dir = ::opendir(native.constData());
    if (!dir) {
        if (error)
            *error = systemError(QStringLiteral("Can't read the folder"), path);
        return nullptr;
    }
    auto folder = directory();
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        QString childError;
        auto child = readEntry(QDir(path).filePath(name), depth + 1, &childError);
        // readEntry refuses anything that is not a file, folder or link, so the entry is looked up
        // again to tell such a node from a real failure.
        if (!child) {
            // A pipe or device inside a package is no content; anything else unreadable fails the read.
            struct stat cst {};
            if (::lstat(QFile::encodeName(QDir(path).filePath(name)).constData(), &cst) == 0
                && !S_ISDIR(cst.st_mode) && !S_ISREG(cst.st_mode) && !S_ISLNK(cst.st_mode))
                continue;
            ::closedir(dir);
            if (error)
                *error = childError;
            return nullptr;
        }
        folder->children_[name] = std::move(child);
    }
    ::closedir(dir);
    return folder;
}

// Cached bytes come first, then the writer, whose result is never cached and is made anew on each
// call; last the source file, read once and cached. Other kinds give empty bytes without an error.
QByteArray FileWrapper::regularFileContents(QString* error) const
{
    if (kind_ != Kind::RegularFile)
        return {};
    if (contents_)
        return *contents_;
    if (writer_) {
        QByteArray made;
        const ByteSink append = [&made](QByteArrayView piece) {
            made.append(piece);
            return true;
        };
        QString why;
        if ((*writer_)(append, &why))
            return made;
        if (error)
            *error = why;
        return {};
    }
    QFile file(sourcePath_);
    // The source was a regular file when read: a link put in its place is not followed, nor a pipe waited on.
    QString why;
    const int fd = openRegularFile(sourcePath_, O_NOFOLLOW, &why);
    // Once the QFile owns fd it closes it; when the QFile could not take it, fd is closed here.
    if (fd < 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        if (error)
            *error = QStringLiteral("Can't read \"%1\": %2").arg(sourcePath_, fd < 0 ? why : file.errorString());
        return {};
    }
    // readInPieces reads with pread, which leaves the file position at the start, so readAll after
    // a failed attempt still gets the whole file.
    if (std::optional<QByteArray> whole = readInPieces(fd))
        contents_ = std::move(*whole);
    else
        contents_ = file.readAll();
    return *contents_;
}

// A writer streams straight into the sink; other contents are read, and cached, first and passed
// on in one piece.
bool FileWrapper::writeContents(const ByteSink& sink, QString* error) const
{
    if (kind_ != Kind::RegularFile)
        return false;
    if (writer_)
        return (*writer_)(sink, error);
    QString readError;
    const QByteArray bytes = regularFileContents(&readError);
    // Failure is told by the error text, since an empty file legitimately gives empty bytes.
    if (!readError.isEmpty()) {
        if (error)
            *error = readError;
        return false;
    }
    return sink(bytes);
}

// Dropping the writer makes later reads come from the file at path; bytes already cached stay.
void FileWrapper::setSource(const QString& path, const DiskIdentity& identity)
{
    sourcePath_ = path;
    sourceIdentity_ = identity;
    writer_.reset();
}

// Only bytes that can be read again from a source are dropped; bytes given in memory stay.
void FileWrapper::forgetContents() const
{
    if (!sourcePath_.isEmpty())
        contents_.reset();
}

// With from "/a/Doc.pkg" and to "/b/Doc.pkg", "/a/Doc.pkg/img/x.png" becomes
// "/b/Doc.pkg/img/x.png", while "/a/Doc.pkgx/y" is left alone because of the slash check.
void FileWrapper::rebaseSources(const QString& from, const QString& to)
{
    if (from.isEmpty() || to.isEmpty())
        return;
    if (sourcePath_ == from)
        sourcePath_ = to;
    else if (sourcePath_.startsWith(from) && sourcePath_.at(from.size()) == QLatin1Char('/'))
        sourcePath_ = to + sourcePath_.mid(from.size());
    for (const auto& [name, child] : children_)
        child->rebaseSources(from, to);
}

std::shared_ptr<FileWrapper> FileWrapper::child(const QString& name) const
{
    const auto it = children_.find(name);
    return it == children_.end() ? nullptr : it->second;
}

// A name already taken is prefixed with a counter: "pic.png", then "2 pic.png", "3 pic.png". Empty
// when the node is no folder, the wrapper is null or a name fails isSafeName.
QString FileWrapper::addChild(const QString& preferredName, std::shared_ptr<FileWrapper> wrapper)
{
    if (kind_ != Kind::Directory || !wrapper || !isSafeName(preferredName))
        return {};
    QString name = preferredName;
    for (int n = 2; children_.count(name); ++n) {
        name = QStringLiteral("%1 %2").arg(n).arg(preferredName);
        if (!isSafeName(name))
            return {};
    }
    children_[name] = std::move(wrapper);
    return name;
}

// Replaces any child already under the name.
bool FileWrapper::setChild(const QString& name, std::shared_ptr<FileWrapper> wrapper)
{
    if (kind_ != Kind::Directory || !wrapper || !isSafeName(name))
        return false;
    children_[name] = std::move(wrapper);
    return true;
}

bool FileWrapper::removeChild(const QString& name)
{
    return children_.erase(name) > 0;
}

// The cached bytes and the writer are shared with the copy, not duplicated; only the tree of
// wrappers is new.
std::shared_ptr<FileWrapper> FileWrapper::deepCopy() const
{
    auto copy = std::shared_ptr<FileWrapper>(new FileWrapper(kind_));
    copy->contents_ = contents_;
    copy->writer_ = writer_;
    copy->sourcePath_ = sourcePath_;
    copy->sourceIdentity_ = sourceIdentity_;
    copy->linkTarget_ = linkTarget_;
    for (const auto& [name, child] : children_)
        copy->children_[name] = child->deepCopy();
    return copy;
}

namespace {

// Folders and links are rebuilt and regular files deep-copied, each file paired with its original
// in copy.files; children whose names setChild refuses are not carried into the copy.
std::shared_ptr<FileWrapper> copyPaired(const std::shared_ptr<FileWrapper>& node, FileWrapper::SaveCopy& copy)
{
    std::shared_ptr<FileWrapper> made;
    switch (node->kind()) {
    case FileWrapper::Kind::Directory:
        made = FileWrapper::directory();
        for (const auto& [name, child] : node->children())
            made->setChild(name, copyPaired(child, copy));
        return made;
    case FileWrapper::Kind::SymbolicLink:
        return FileWrapper::symbolicLink(node->symbolicLinkTarget());
    case FileWrapper::Kind::RegularFile:
        made = node->deepCopy();
        copy.files.emplace_back(node, made);
        return made;
    }
    return made;
}

} // namespace

// A null root gives an empty copy with no files.
FileWrapper::SaveCopy FileWrapper::copyForSave(const std::shared_ptr<FileWrapper>& root)
{
    SaveCopy copy;
    if (root)
        copy.root = copyPaired(root, copy);
    return copy;
}

// The originals are held weakly: one gone by now is skipped, as is a copy without both a source
// path and an identity.
void FileWrapper::SaveCopy::adoptSources() const
{
    for (const auto& [weakOriginal, copy] : files) {
        const auto original = weakOriginal.lock();
        if (original && !copy->sourcePath().isEmpty() && copy->sourceIdentity())
            original->setSource(copy->sourcePath(), *copy->sourceIdentity());
    }
}

} // namespace pf
