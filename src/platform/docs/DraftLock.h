// The mark of the process that writes a draft: an flock on a lock file beside it ("<draft>.lock"). Two
// editors may share a drafts folder (two launches in a session without a bus, say); each holds the lock
// of its drafts, so the other neither reopens them nor removes them. The kernel drops the lock when the
// process ends, a crash included, so a draft whose writer is gone can be locked and reopened. Revert's
// snapshots are marked the same way, so a launch removes only those whose document's process is gone.
//
// flock locks belong to an open file description: a second lock of the same path conflicts even inside
// one process, which is what lets one process stand for two in tests.
#pragma once

#include <QString>

#include <memory>

namespace pf {

class DraftLock {
public:
    // The lock file of a draft, and whether a name in the drafts folder is one.
    static QString lockPathFor(const QString& draftPath);
    static bool isLockFileName(const QString& name);
    static QString draftPathFor(const QString& lockPath);

    // Takes the draft's lock without waiting; null when another holder has it, or with the reason in
    // error when the lock file cannot be made.
    static std::unique_ptr<DraftLock> tryLock(const QString& draftPath, QString* error = nullptr);
    // Whether some holder has the lock now (a lock file that cannot be opened counts as free).
    static bool isHeld(const QString& draftPath);

    // Removes the lock file, then lets the lock go.
    ~DraftLock();
    DraftLock(const DraftLock&) = delete;
    DraftLock& operator=(const DraftLock&) = delete;

    const QString& draftPath() const { return draftPath_; }

private:
    DraftLock(QString draftPath, int fd) : draftPath_(std::move(draftPath)), fd_(fd) {}

    QString draftPath_;
    int fd_ = -1;
};

} // namespace pf
