// Things in a folder that are not files, for tests of code that must refuse them: a named pipe and a
// socket.
//
// A pipe is watched. Code that opens it to read waits for a writer and would hang the test for good:
// should anyone hold it open for reading once the deadline has passed, the watchdog becomes its writer,
// which frees the reader, and says so (waitedOn), so that the test fails instead of hanging.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

class WatchedPipe {
public:
    explicit WatchedPipe(const QString& path, std::chrono::milliseconds deadline = std::chrono::seconds(10))
        : path_(QFile::encodeName(path)), made_(::mkfifo(path_.constData(), 0755) == 0)
    {
        if (made_)
            watchdog_ = std::thread([this, deadline] { watch(deadline); });
    }
    ~WatchedPipe()
    {
        {
            const std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        if (watchdog_.joinable())
            watchdog_.join();
    }
    WatchedPipe(const WatchedPipe&) = delete;
    WatchedPipe& operator=(const WatchedPipe&) = delete;

    bool made() const { return made_; }
    bool waitedOn() const
    {
        const std::lock_guard lock(mutex_);
        return waitedOn_;
    }

private:
    void watch(std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, deadline, [this] { return stopped_; }))
            return;
        // Opening to write without waiting succeeds only while a reader holds the pipe.
        while (!changed_.wait_for(lock, std::chrono::milliseconds(20), [this] { return stopped_; })) {
            if (const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC); fd >= 0) {
                waitedOn_ = true;
                ::close(fd);
            }
        }
    }

    QByteArray path_;
    bool made_ = false;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stopped_ = false;
    bool waitedOn_ = false;
    std::thread watchdog_;
};

// A socket bound at path; it stays there once closed. False when it cannot be made.
inline bool makeSocketFile(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (native.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, native.constData(), std::size_t(native.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return bound;
}
