// A named pipe in a folder, for tests that a path which is no file is refused without being opened. Should
// the code under test open it after all, the open waits for a writer: after a generous deadline the watchdog
// opens the pipe for writing, which lets that open return (and the test fail) instead of hanging.
#pragma once

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class PipeWatchdog {
public:
    explicit PipeWatchdog(const QString& path, std::chrono::seconds deadline = std::chrono::seconds(60))
        : path_(QFile::encodeName(path))
    {
        EXPECT_EQ(::mkfifo(path_.constData(), 0600), 0) << path.toStdString();
        thread_ = std::thread([this, deadline] {
            std::unique_lock lock(mutex_);
            if (changed_.wait_for(lock, deadline, [this] { return done_; }))
                return;
            fired_ = true;
            // A reader waiting in open gets an empty pipe; keep freeing readers until the test is over.
            while (!done_) {
                const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
                changed_.wait_for(lock, std::chrono::milliseconds(50), [this] { return done_; });
            }
        });
    }
    ~PipeWatchdog()
    {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    // Whether the deadline passed while the test ran: something was likely waiting on the pipe.
    bool fired()
    {
        const std::lock_guard lock(mutex_);
        return fired_;
    }

private:
    QByteArray path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_;
};
