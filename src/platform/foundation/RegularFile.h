// Reading a file named from outside (the command line, the bus, a package's folder) without waiting on
// it: opening a named pipe for reading waits until something writes to it, and a device may never end.
// Only regular files are read. The check is made on the opened descriptor, so a file swapped for a pipe
// after a look at it is refused as well.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pf {

// Why a document cannot be read from what is at path (links followed), said for an alert: "It is a named
// pipe, not a file." and the like, "There is no such file." when nothing is there; empty for a regular
// file.
QString whyNotARegularFile(const QString& path);
// Opens path for reading without waiting for a pipe's writer, with flags such as O_NOFOLLOW added: the
// descriptor of a regular file (close-on-exec, blocking again), else -1 with the reason in error.
int openRegularFile(const QString& path, int flags, QString* error);
// The bytes of the regular file at path; nullopt with the reason in error.
std::optional<QByteArray> readRegularFile(const QString& path, QString* error, int flags = 0);

} // namespace pf
