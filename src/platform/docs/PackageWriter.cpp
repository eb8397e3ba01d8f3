/*
 * Writes a FileWrapper tree into a hidden temporary sibling of the destination, then swaps it into
 * place. writeNode walks the tree depth first: it hard-links regular files whose source still
 * matches, writes the rest through a ByteSink, makes links and folders, and syncs each file and
 * folder. It records every regular file it placed in a Written list, because only after the swap
 * does write repoint those files at their new paths. Two globals, injectedFault and injectedError,
 * are set by ScopedPackageWriteFault; through faultAt they make one stage fail with a chosen
 * errno.
 */
#include "platform/docs/PackageWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pf {

namespace {

// Process-wide and read by every write; while it is empty, faultAt never fires.
std::optional<packageWriter::Stage> injectedFault;
int injectedError = EIO;

// Sets errno before answering true, so the caller's systemError message reads as if the real
// system call had failed with the injected error.
bool faultAt(packageWriter::Stage stage)
{
    if (injectedFault == stage) {
        errno = injectedError;
        return true;
    }
    return false;
}

QString systemError(const QString& what, const QString& path)
{
    return QStringLiteral("%1 \"%2\": %3").arg(what, path, QString::fromLocal8Bit(std::strerror(errno)));
}

QByteArray native(const QString& path) { return QFile::encodeName(path); }

// Opens read-only, adding O_DIRECTORY for a folder, then fsyncs. It is false when either step
// fails, and errno is left from the call that failed.
bool syncPath(const QString& path, bool directory)
{
    if (faultAt(packageWriter::Stage::Sync))
        return false;
    const int fd = ::open(native(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

// The file's bytes, made or had, written a piece at a time as they come.
bool writeFile(const QString& path, const FileWrapper& file, QString* error)
{
    if (faultAt(packageWriter::Stage::Write)) {
        *error = systemError(QStringLiteral("Can't write"), path);
        return false;
    }
    // O_EXCL because every path here is new inside a fresh tree: an entry already at the path
    // fails the write instead of being overwritten.
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) {
        *error = systemError(QStringLiteral("Can't write"), path);
        return false;
    }
    QString writeError;
    // Loops until the whole piece is written, resuming after short writes and retrying on EINTR. A
    // zero-byte write counts as a failure.
    const ByteSink sink = [fd, &path, &writeError](QByteArrayView piece) {
        const char* p = piece.data();
        qsizetype left = piece.size();
        while (left > 0) {
            const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                writeError = systemError(QStringLiteral("Can't write"), path);
                return false;
            }
            p += n;
            left -= n;
        }
        return true;
    };
    QString madeError;
    // An empty madeError means the contents could be made but the sink refused a piece, so the
    // sink's own write error is the one reported.
    if (!file.writeContents(sink, &madeError)) {
        *error = madeError.isEmpty() ? writeError : madeError;
        ::close(fd);
        return false;
    }
    // Synced before close so the bytes are on disk before the swap makes them visible.
    const bool synced = !faultAt(packageWriter::Stage::Sync) && ::fsync(fd) == 0;
    if (!synced)
        *error = systemError(QStringLiteral("Can't save"), path);
    ::close(fd);
    return synced;
}

// Holds a raw pointer into the tree, so the tree must not change while write runs.
struct Written {
    FileWrapper* file;
    QString relativePath;
};

bool unchangedOnDisk(const FileWrapper& file)
{
    if (file.sourcePath().isEmpty() || !file.sourceIdentity())
        return false;
    // Any difference in device, inode, size or modification time means the source changed, and its
    // bytes are written again instead of linked.
    return diskIdentityOfPath(file.sourcePath()) == file.sourceIdentity();
}

// Whether the file's bytes were never read and are no longer where they were: nothing can bring them back.
bool goneFromDisk(const FileWrapper& file)
{
    // Only an unread file can be lost this way. ENOENT or ENOTDIR means the path or a folder on it
    // is missing; other errors, such as EACCES, do not count, so the write is still tried.
    struct stat st {};
    return file.isUnread() && ::lstat(native(file.sourcePath()).constData(), &st) != 0
        && (errno == ENOENT || errno == ENOTDIR);
}

bool writeNode(FileWrapper& node, const QString& path, const QString& relative, std::vector<Written>& written,
               QStringList* gone, QString* error)
{
    switch (node.kind()) {
    case FileWrapper::Kind::SymbolicLink:
        if (faultAt(packageWriter::Stage::Write)
            || ::symlink(native(node.symbolicLinkTarget()).constData(), native(path).constData()) != 0) {
            *error = systemError(QStringLiteral("Can't write the link"), path);
            return false;
        }
        return true;
    case FileWrapper::Kind::RegularFile: {
        // Only when the caller passed a list. Without one, a missing source fails the whole write
        // when its bytes cannot be read.
        if (gone && goneFromDisk(node)) {
            gone->append(relative);
            return true;
        }
        // Recorded before linking or writing so both kinds get their source updated after the
        // swap. Skipped files are never recorded.
        written.push_back({&node, relative});
        // When link fails, for example with EXDEV across file systems, the bytes are copied
        // instead.
        if (unchangedOnDisk(node) && !faultAt(packageWriter::Stage::Write)
            && ::link(native(node.sourcePath()).constData(), native(path).constData()) == 0)
            return true;
        return writeFile(path, node, error);
    }
    case FileWrapper::Kind::Directory:
        if (faultAt(packageWriter::Stage::Write) || ::mkdir(native(path).constData(), 0755) != 0) {
            *error = systemError(QStringLiteral("Can't make the folder"), path);
            return false;
        }
        for (const auto& [name, child] : node.children()) {
            const QString childRelative = relative.isEmpty() ? name : relative + QLatin1Char('/') + name;
            if (!writeNode(*child, QDir(path).filePath(name), childRelative, written, gone, error))
                return false;
        }
        // The folder is synced after its children so that its entries are durable too.
        if (!syncPath(path, true)) {
            *error = systemError(QStringLiteral("Can't save"), path);
            return false;
        }
        return true;
    }
    return false;
}

// FTW_DEPTH hands a folder over as FTW_DP after its contents. Everything else, links included, is
// unlinked, and a nonzero result stops nftw.
int removeEntry(const char* path, const struct stat*, int type, struct FTW*)
{
    return type == FTW_DP ? ::rmdir(path) : ::unlink(path);
}

// A name in the destination's folder that nothing has; none, with errno set, when the folder cannot be
// looked into (missing, not a folder, unreadable, the path too long), which no retry would mend. The
// destination's own name is cut short in it, so a name that fits also has a temporary that fits.
std::optional<QString> temporarySibling(const QString& destination, const char* purpose)
{
    const QFileInfo info(destination);
    constexpr int attempts = 64;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // Shape ".Report.pkg.saving-0000beef": the destination's name cut to 64 characters, the
        // purpose, then a 32-bit random number as 8 zero-padded hex digits.
        const QString name = QStringLiteral(".%1.%2-%3")
                                 .arg(info.fileName().left(64), QLatin1String(purpose))
                                 .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        const QString candidate = info.dir().filePath(name);
        struct stat st {};
        if (::lstat(native(candidate).constData(), &st) == 0)
            continue; // taken: another name
        // Any lstat error other than ENOENT means the folder cannot be looked into, and trying
        // another name would not help.
        if (errno != ENOENT)
            return std::nullopt;
        // ENOENT also answers for a missing folder: only a folder that is there can take the name.
        if (::stat(native(info.dir().path()).constData(), &st) != 0)
            return std::nullopt;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return std::nullopt;
        }
        return candidate;
    }
    // All 64 names were taken.
    errno = EEXIST;
    return std::nullopt;
}

bool exchange(const QString& from, const QString& to)
{
    if (faultAt(packageWriter::Stage::Swap))
        return false;
    // After a successful exchange, from holds the old tree and to holds the new one.
    if (::renameat2(AT_FDCWD, native(from).constData(), AT_FDCWD, native(to).constData(), RENAME_EXCHANGE) == 0)
        return true;
    // EINVAL or ENOSYS means the file system or kernel lacks exchange; any other errno is a real
    // failure.
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without exchange: move the old tree aside, the new one in, and back on failure.
    const std::optional<QString> taken = temporarySibling(to, "old");
    if (!taken)
        return false;
    const QString& aside = *taken;
    if (::rename(native(to).constData(), native(aside).constData()) != 0)
        return false;
    if (::rename(native(from).constData(), native(to).constData()) != 0) {
        const int saved = errno;
        ::rename(native(aside).constData(), native(to).constData());
        errno = saved;
        return false;
    }
    // The old tree goes where the caller removes it from.
    if (::rename(native(aside).constData(), native(from).constData()) != 0)
        packageWriter::removeTree(aside);
    return true;
}

} // namespace

namespace packageWriter {

bool removeTree(const QString& path)
{
    struct stat st {};
    // A path that is already missing counts as removed.
    if (::lstat(native(path).constData(), &st) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlink(native(path).constData()) == 0;
    // FTW_PHYS keeps links unfollowed; nftw may hold up to 16 descriptors open.
    return ::nftw(native(path).constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS) == 0;
}

bool write(FileWrapper& root, const QString& destination, QString* error, QString* leftBehind, QStringList* gone)
{
    if (leftBehind)
        leftBehind->clear();
    QString localError;
    QString* err = error ? error : &localError;
    const QString absolute = QFileInfo(destination).absoluteFilePath();
    const QString parent = QFileInfo(absolute).path();
    // A sibling keeps the temporary on the destination's file system, so rename and link can work
    // there.
    const std::optional<QString> sibling = temporarySibling(absolute, "saving");
    if (!sibling) {
        *err = systemError(QStringLiteral("Can't save"), absolute);
        return false;
    }
    const QString& temporary = *sibling;

    std::vector<Written> written;
    if (gone)
        gone->clear();
    if (!writeNode(root, temporary, QString(), written, gone, err)) {
        removeTree(temporary);
        return false;
    }
    struct stat st {};
    // lstat means that a link standing at the destination also counts as something to replace.
    const bool replacing = ::lstat(native(absolute).constData(), &st) == 0;
    bool swapped = false;
    if (replacing)
        swapped = exchange(temporary, absolute);
    else
        swapped = !faultAt(Stage::Swap)
            && ::renameat2(AT_FDCWD, native(temporary).constData(), AT_FDCWD, native(absolute).constData(),
                           RENAME_NOREPLACE) == 0;
    if (!swapped) {
        *err = systemError(QStringLiteral("Can't save"), absolute);
        removeTree(temporary);
        return false;
    }
    // The result is ignored because the swap has already happened.
    syncPath(parent, true);
    // Sources inside the old tree are about to go: every file now lives in the new one.
    for (const Written& file : written) {
        // An empty relative path means the root itself is a regular file, which now lives at
        // absolute.
        const QString path = file.relativePath.isEmpty() ? absolute : QDir(absolute).filePath(file.relativePath);
        if (auto identity = diskIdentityOfPath(path))
            file.file->setSource(path, *identity);
    }
    // After the exchange, temporary holds the old tree.
    if (replacing && leftBehind)
        *leftBehind = temporary;
    else if (replacing)
        removeTree(temporary);
    return true;
}

bool linkCopyTree(const QString& source, const QString& destination, QString* error)
{
    QString localError;
    QString* err = error ? error : &localError;
    // Read fresh, so every regular file is unread and carries its identity, which lets writeNode
    // link it. gone is null, so a vanished source fails the copy.
    auto tree = FileWrapper::readFromPath(source, err);
    if (!tree)
        return false;
    std::vector<Written> written;
    const bool ok = writeNode(*tree, destination, QString(), written, nullptr, err);
    if (!ok)
        removeTree(destination);
    return ok;
}

} // namespace packageWriter

// Saves the previous fault so nested scopes restore the outer one on destruction.
ScopedPackageWriteFault::ScopedPackageWriteFault(packageWriter::Stage stage, int error)
    : previous_(injectedFault), previousError_(injectedError)
{
    injectedFault = stage;
    injectedError = error;
}

ScopedPackageWriteFault::~ScopedPackageWriteFault()
{
    injectedFault = previous_;
    injectedError = previousError_;
}

} // namespace pf
