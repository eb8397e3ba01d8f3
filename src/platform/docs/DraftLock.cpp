#include "platform/docs/DraftLock.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

constexpr char lockSuffix[] = ".lock";

int flockRetryingInterrupts(int fd, int operation)
{
    int result = 0;
    do
        result = ::flock(fd, operation);
    while (result != 0 && errno == EINTR);
    return result;
}

} // namespace

QString DraftLock::lockPathFor(const QString& draftPath) { return draftPath + QLatin1String(lockSuffix); }

bool DraftLock::isLockFileName(const QString& name)
{
    return name.endsWith(QLatin1String(lockSuffix)) && name.size() > qsizetype(sizeof lockSuffix - 1)
        && !name.startsWith(QLatin1Char('.'));
}

QString DraftLock::draftPathFor(const QString& lockPath) { return lockPath.chopped(qsizetype(sizeof lockSuffix - 1)); }

std::unique_ptr<DraftLock> DraftLock::tryLock(const QString& draftPath, QString* error)
{
    const QByteArray path = QFile::encodeName(lockPathFor(draftPath));
    const auto fail = [&](int code) -> std::unique_ptr<DraftLock> {
        if (error)
            *error = QStringLiteral("The lock %1 could not be taken: %2")
                         .arg(lockPathFor(draftPath), QString::fromLocal8Bit(std::strerror(code)));
        return nullptr;
    };
    // A holder that lets go removes the file first: whoever was waiting on it then holds a lock of a file
    // that is no longer at the path, and tries again with the path's new file.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0)
            return fail(errno);
        if (flockRetryingInterrupts(fd, LOCK_EX | LOCK_NB) != 0) {
            const int code = errno;
            ::close(fd);
            if (code == EWOULDBLOCK)
                return nullptr;
            return fail(code);
        }
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && ::lstat(path.constData(), &named) == 0 && held.st_dev == named.st_dev
            && held.st_ino == named.st_ino)
            return std::unique_ptr<DraftLock>(new DraftLock(draftPath, fd));
        ::close(fd);
    }
    return fail(EAGAIN);
}

bool DraftLock::isHeld(const QString& draftPath)
{
    const int fd = ::open(QFile::encodeName(lockPathFor(draftPath)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    const bool held = flockRetryingInterrupts(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    // Closing lets go of a lock taken here; the file stays for its draft.
    ::close(fd);
    return held;
}

DraftLock::~DraftLock()
{
    // Removed while still held, so no one locks the file in between and believes it guards the draft.
    ::unlink(QFile::encodeName(lockPathFor(draftPath_)).constData());
    ::close(fd_);
}

} // namespace pf
