#include "platform/foundation/RegularFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

QString couldNotRead(const QString& why) { return QStringLiteral("It could not be read: %1").arg(why); }

QString systemReason(int error)
{
    return error == ENOENT ? QStringLiteral("There is no such file.")
                           : couldNotRead(QString::fromLocal8Bit(std::strerror(error)));
}

QString kindReason(mode_t mode)
{
    if (S_ISREG(mode))
        return {};
    if (S_ISDIR(mode))
        return QStringLiteral("It is a folder, not a file.");
    if (S_ISLNK(mode))
        return QStringLiteral("It is a link, not a file.");
    if (S_ISFIFO(mode))
        return QStringLiteral("It is a named pipe, not a file.");
    if (S_ISSOCK(mode))
        return QStringLiteral("It is a socket, not a file.");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("It is a device, not a file.");
    return QStringLiteral("It is not a regular file.");
}

QString refusalOf(const QByteArray& native, bool followLinks)
{
    struct stat st {};
    if ((followLinks ? ::stat(native.constData(), &st) : ::lstat(native.constData(), &st)) != 0)
        return systemReason(errno);
    return kindReason(st.st_mode);
}

} // namespace

QString whyNotARegularFile(const QString& path) { return refusalOf(QFile::encodeName(path), true); }

int openRegularFile(const QString& path, int flags, QString* error)
{
    const QByteArray native = QFile::encodeName(path);
    // A look first, so that a pipe or device is not opened at all: a writer waiting at a pipe would take
    // the open for its reader.
    QString why = refusalOf(native, !(flags & O_NOFOLLOW));
    // O_NONBLOCK: should it have become a pipe since, it opens at once instead of waiting for a writer.
    const int fd = why.isEmpty() ? ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | flags) : -1;
    if (fd < 0) {
        if (error)
            *error = why.isEmpty() ? systemReason(errno) : why;
        return -1;
    }
    struct stat st {};
    why = ::fstat(fd, &st) != 0 ? systemReason(errno) : kindReason(st.st_mode);
    if (why.isEmpty()) {
        // Reads of a regular file never wait; blocking again all the same, for readers that take it so.
        const int status = ::fcntl(fd, F_GETFL);
        if (status < 0 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0)
            why = systemReason(errno);
    }
    if (!why.isEmpty()) {
        ::close(fd);
        if (error)
            *error = why;
        return -1;
    }
    return fd;
}

std::optional<QByteArray> readRegularFile(const QString& path, QString* error, int flags)
{
    const int fd = openRegularFile(path, flags, error);
    if (fd < 0)
        return std::nullopt;
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = couldNotRead(file.errorString());
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = couldNotRead(file.errorString());
        return std::nullopt;
    }
    return bytes;
}

} // namespace pf
