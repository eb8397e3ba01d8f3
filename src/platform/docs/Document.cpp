#include "platform/docs/Document.h"

#include "platform/docs/DocumentController.h"
#include "platform/docs/DraftLock.h"
#include "platform/docs/PackageFileDialog.h"
#include "platform/docs/PackageWriter.h"
#include "platform/foundation/FreedMemory.h"
#include "platform/foundation/Identifier.h"
#include "platform/kit/Services.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pf {

namespace {

int suddenTerminationCount = 0;
QString draftsFolderOverride;
QString snapshotsFolderOverride;

std::optional<QString> runSavePanel(const SavePanelRequest& request)
{
    const DocumentController* controller = DocumentController::shared();
    PackageFileDialog dialog(controller ? controller->packageExtensions() : QStringList());
    dialog.setWindowTitle(request.message);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!request.extension.isEmpty())
        dialog.setNameFilter(QStringLiteral("*.%1").arg(request.extension));
    dialog.selectFile(request.suggestedName);
    const QStringList files = dialog.exec() == QDialog::Accepted ? dialog.chosenFiles() : QStringList();
    if (files.isEmpty())
        return std::nullopt;
    return files.front();
}

QStringList runOpenPanel(const QStringList& extensions)
{
    const DocumentController* controller = DocumentController::shared();
    PackageFileDialog dialog(controller ? controller->packageExtensions() : QStringList());
    dialog.setFileMode(QFileDialog::ExistingFiles);
    // Choosing changes nothing on disk: a stray drag in the list would move a file or folder into another.
    dialog.setOption(QFileDialog::ReadOnly, true);
    dialog.setOfferedExtensions(extensions);
    return dialog.exec() == QDialog::Accepted ? dialog.chosenFiles() : QStringList();
}

// The program's folder under an XDG location, or where a test moved it.
QString folderUnder(QStandardPaths::StandardLocation location, const QString& name, const QString& movedTo)
{
    return movedTo.isEmpty() ? QDir(QStandardPaths::writableLocation(location)).filePath(name) : movedTo;
}

QString changedOnDiskMessage(const QString& name)
{
    return QStringLiteral("The document “%1” was changed by another application.").arg(name);
}

// Where the package held by fd is now, when it still has a place (not deleted) and the path names it.
std::optional<QString> placeOfHeldPackage(int fd)
{
    struct stat held {};
    if (fd < 0 || ::fstat(fd, &held) != 0 || held.st_nlink == 0)
        return std::nullopt;
    // The kernel keeps the path of what a descriptor opened up to date through renames and moves.
    char target[PATH_MAX];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(fd);
    const ssize_t n = ::readlink(link.constData(), target, sizeof target);
    if (n <= 0 || n >= static_cast<ssize_t>(sizeof target))
        return std::nullopt;
    const QString path = QFile::decodeName(QByteArray(target, n));
    struct stat there {};
    if (::lstat(QFile::encodeName(path).constData(), &there) != 0 || there.st_dev != held.st_dev
        || there.st_ino != held.st_ino)
        return std::nullopt;
    return path;
}

// Whether path lies in a desktop trash (the XDG trash's "files" folder, in the home or on a volume): a
// package put there is as good as deleted to its user.
bool isInTrash(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i + 1 < parts.size(); ++i) {
        if (parts[i] != QLatin1String("files"))
            continue;
        const QString& above = parts[i - 1];
        if (above == QLatin1String("Trash") || above.startsWith(QLatin1String(".Trash-"))
            || (i >= 2 && parts[i - 2] == QLatin1String(".Trash")))
            return true;
    }
    return false;
}

// What a save that left out files gone from disk says of them.
QString goneFilesMessage(const QStringList& gone)
{
    QStringList quoted;
    for (const QString& file : gone)
        quoted << QStringLiteral("“%1”").arg(file);
    return (gone.size() == 1 ? QStringLiteral("The file %1 is no longer on disk and was left out;")
                             : QStringLiteral("The files %1 are no longer on disk and were left out;"))
               .arg(quoted.join(QStringLiteral(", ")))
        + QStringLiteral(" everything else was saved.");
}

QString withExtension(const QString& path, const QString& extension)
{
    if (extension.isEmpty() || QFileInfo(path).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return path;
    return path + QLatin1Char('.') + extension;
}

} // namespace

QString cleanAbsolutePath(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool confirmReplacing(const QString& path, bool folderReplaceable)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    const QString name = info.fileName();
    if (info.isDir() && !info.isSymLink() && !folderReplaceable) {
        runAlert(Alert{QStringLiteral("“%1” is a folder and cannot be replaced.").arg(name),
                       QStringLiteral("Replacing it would delete the files in it. Choose another name."),
                       {}});
        return false;
    }
    Alert question;
    question.messageText = QStringLiteral("“%1” already exists. Do you want to replace it?").arg(name);
    question.informativeText = QStringLiteral("Replacing it will overwrite its current contents.");
    question.buttons = {QStringLiteral("Replace"), QStringLiteral("Cancel")};
    return runAlert(question) == 0;
}

template <>
SavePanelSink& sinkOf<SavePanelSink>()
{
    static SavePanelSink sink = runSavePanel;
    return sink;
}

template <>
OpenPanelSink& sinkOf<OpenPanelSink>()
{
    static OpenPanelSink sink = runOpenPanel;
    return sink;
}

namespace suddenTermination {
void disable() { ++suddenTerminationCount; }
void enable()
{
    if (suddenTerminationCount == 0) {
        qWarning("Sudden termination enabled more often than disabled; ignored");
        return;
    }
    --suddenTerminationCount;
}
bool isDisabled() { return suddenTerminationCount > 0; }
} // namespace suddenTermination

namespace {

// Removes a tree (none when path is empty) on a background thread, then lets go of its lock: unlinking the
// last copy of a large document's pages takes tens of milliseconds. The process may quit only once both
// are gone.
void removeInBackground(QString path, std::unique_ptr<DraftLock> lock = {})
{
    if (path.isEmpty())
        return;
    suddenTermination::disable();
    performOnBackgroundThread([path = std::move(path), lock = std::shared_ptr<DraftLock>(std::move(lock))]() mutable {
        packageWriter::removeTree(path);
        lock.reset();
        performOnMainThread([] { suddenTermination::enable(); });
    });
}

} // namespace

// One save: what was taken on the main thread, and what the background thread made of it.
struct Document::SaveJob {
    QString path;
    QString type;
    SaveOperation operation = SaveOperation::Save;
    // An autosave of the untitled document: it writes the draft.
    bool draft = false;
    // The change count the snapshot holds: the document is clean after the save only if it is still there.
    std::int64_t changeCount = 0;
    // The same for changes of a step still open (pendingChanges_), and whether that step had changed.
    std::uint64_t pendingChanges = 0;
    bool holdsOpenStep = false;
    SaveSnapshot snapshot;
    SaveDone done;
    bool started = false;   // main thread
    bool completed = false; // main thread

    // The worker's part; read once `finished` is set.
    std::mutex mutex;
    std::condition_variable finishedSignal;
    bool finished = false;
    bool ok = false;
    QString error;
    std::shared_ptr<FileWrapper> written;
    QString leftBehind;
    // Heard of on a later turn of the main queue rather than waited for: nothing waits on its ending.
    bool endedInBackground = false;
    // The package as this save left it, taken at once: a later change on disk is someone else's.
    std::optional<DiskFingerprint> writtenVersion;
    // Files never read whose source had gone: left out, the rest written.
    QStringList gone;

    // Makes and writes the package (any thread).
    void run()
    {
        QString why;
        std::shared_ptr<FileWrapper> package = snapshot.makePackage ? snapshot.makePackage(&why) : nullptr;
        QString aside;
        QStringList lost;
        const bool wrote = package && packageWriter::write(*package, path, &why, &aside, &lost);
        if (!package && why.isEmpty())
            why = QStringLiteral("The document could not be saved.");
        std::optional<DiskFingerprint> version = wrote ? diskFingerprintOfPath(path) : std::nullopt;
        std::lock_guard lock(mutex);
        writtenVersion = std::move(version);
        ok = wrote;
        error = wrote ? QString() : why;
        if (wrote)
            gone = std::move(lost);
        written = std::move(package);
        leftBehind = aside;
        finished = true;
        finishedSignal.notify_all();
    }
    void waitUntilFinished()
    {
        std::unique_lock lock(mutex);
        finishedSignal.wait(lock, [this] { return finished; });
    }
    // What outlives the document: the old tree goes (once its files' readers moved on; in the background
    // after a save nothing waits on), and the process may quit again.
    void release()
    {
        // Nothing is given back to the system here: the pages' values were made and freed by the writer,
        // a piece at a time, and giving back walks the main heap too, holding the window's allocations.
        written.reset();
        snapshot = {};
        if (endedInBackground)
            removeInBackground(std::exchange(leftBehind, {}));
        else if (!leftBehind.isEmpty())
            packageWriter::removeTree(std::exchange(leftBehind, {}));
        suddenTermination::enable();
    }
};

Document::Document()
{
    undo_.setChangeListener([this](UndoManager::Change change) {
        switch (change) {
        case UndoManager::Change::Done:
            // A save made while the step was open holds the step as it was then: all of it when nothing
            // changed after it, else a state no undo or redo comes back to.
            if (savedHoldsOpenStep_ && savedChangeCount_ == changeCount_)
                savedChangeCount_ = openStepEdited_ ? std::numeric_limits<std::int64_t>::min() : changeCount_ + 1;
            openStepEdited_ = savedHoldsOpenStep_ = false;
            updateChangeCount(ChangeType::Done);
            break;
        case UndoManager::Change::Undone: updateChangeCount(ChangeType::Undone); break;
        case UndoManager::Change::Redone: updateChangeCount(ChangeType::Redone); break;
        case UndoManager::Change::Cleared: break; // the history went, the content did not change
        case UndoManager::Change::Pending:
            ++pendingChanges_;
            openStepEdited_ = true;
            changeCountDidChange();
            break;
        }
    });
}

Document::~Document()
{
    // Saves never started go with the document (close waits for them; a document dropped without
    // closing is a crash as far as its content is concerned). A save running ends on its own.
    for (const auto& job : saves_)
        if (!job->started) {
            job->completed = true;
            job->release();
        }
    undo_.setChangeListener({});
    removeSnapshot();
    releasePackage();
}

void Document::setFilePath(const QString& path)
{
    filePath_ = cleanAbsolutePath(path);
    // A name given while untitled would hide the file's from the title and from scripts.
    if (!filePath_.isEmpty())
        displayName_.clear();
    holdPackage();
    titleDidChange();
}

void Document::holdPackage()
{
    releasePackage();
    if (filePath_.isEmpty())
        return;
    // Only a place to ask about: nothing is read or written through it.
    packageFd_ = ::open(QFile::encodeName(filePath_).constData(), O_PATH | O_CLOEXEC);
    if (packageFd_ >= 0)
        heldPackagePath_ = filePath_;
}

void Document::releasePackage()
{
    if (packageFd_ >= 0)
        ::close(packageFd_);
    packageFd_ = -1;
    heldPackagePath_.clear();
}

bool Document::followPackage()
{
    // This document's own saves swap trees at its path: where the package is shows once they have ended.
    return !isSaving() && followHeldPackage();
}

bool Document::followHeldPackage()
{
    if (packageFd_ < 0)
        return false;
    const std::optional<QString> now = placeOfHeldPackage(packageFd_);
    if (!now || *now == heldPackagePath_)
        return false;
    // Files not read yet are read where they now are, whatever the document's file becomes.
    packageDidMove(heldPackagePath_, *now);
    heldPackagePath_ = *now;
    // Something at the old path (a version put there in its place, a link) keeps the document there, and
    // a package in the trash is written again where it was.
    if (diskIdentityOfPath(filePath_) || isInTrash(*now))
        return false;
    setFilePath(*now);
    return true;
}

QString Document::displayName() const
{
    if (!displayName_.isEmpty())
        return displayName_;
    if (!filePath_.isEmpty())
        return QFileInfo(filePath_).completeBaseName();
    return untitledName_.isEmpty() ? QStringLiteral("Untitled") : untitledName_;
}

void Document::setDisplayName(const QString& name)
{
    displayName_ = name;
    titleDidChange();
}

QString Document::fileExtension() const
{
    if (controller_)
        if (const DocumentType* type = controller_->typeNamed(fileType_); type && !type->extensions.isEmpty())
            return type->extensions.front();
    return {};
}

void Document::updateChangeCount(ChangeType change)
{
    switch (change) {
    case ChangeType::Done:
    case ChangeType::Redone: ++changeCount_; break;
    case ChangeType::Undone: --changeCount_; break;
    case ChangeType::Cleared: savedChangeCount_ = changeCount_; break;
    }
    changeCountDidChange();
}

void Document::changeCountDidChange()
{
    // The next command finds written memory for what it makes.
    pf::refillHeapReserveSoon();
    const bool edited = isDocumentEdited();
    if (edited)
        scheduleAutosave();
    else
        autosaveCall_.cancel();
    if (edited != wasEdited_) {
        wasEdited_ = edited;
        titleDidChange();
    }
}

bool Document::isDocumentEdited() const { return changeCount_ != savedChangeCount_ || openStepEdited_; }

void Document::scheduleAutosave()
{
    autosaveCall_.cancel();
    std::weak_ptr<Document> weak = weak_from_this();
    autosaveCall_ = calls_.performAfterDelay(
        [weak] {
            auto self = weak.lock();
            if (!self || !self->isDocumentEdited())
                return;
            if (!self->isUntitled()) {
                // The package is compared with what this document wrote once its save under way has ended.
                if (self->isSaving()) {
                    self->scheduleAutosave();
                    return;
                }
                bool saved = false;
                if (!self->mayWriteInPlace(false, SaveMode::Background, &saved, nullptr) || !self->isDocumentEdited())
                    return;
            }
            // In the background: the window stays with the user while a large document is written.
            self->saveToPathInBackground(self->autosavePath(), self->fileType_, SaveOperation::Autosave,
                                         [weak](bool ok, const QString& error) {
                                             auto document = weak.lock();
                                             if (!ok && document)
                                                 logMessage(QStringLiteral("Autosave of \"%1\" failed: %2")
                                                                .arg(document->displayName(), error));
                                         });
        },
        autosaveDelay, QStringLiteral("autosave"));
}

std::optional<Document::SaveSnapshot> Document::snapshotForSave(const QString& type, QString* error)
{
    const std::shared_ptr<FileWrapper> wrapper = fileWrapperOfType(type, error);
    if (!wrapper)
        return std::nullopt;
    auto copy = std::make_shared<FileWrapper::SaveCopy>(FileWrapper::copyForSave(wrapper));
    SaveSnapshot snapshot;
    snapshot.makePackage = [root = copy->root](QString*) { return root; };
    snapshot.didWrite = [copy](const FileWrapper&) { copy->adoptSources(); };
    return snapshot;
}

std::shared_ptr<Document::SaveJob> Document::makeSaveJob(const QString& path, const QString& type,
                                                         SaveOperation operation, QString* error)
{
    auto job = std::make_shared<SaveJob>();
    // A save to the document's own file writes where its package now is.
    const QString ownFile = filePath_;
    followPackage();
    job->path = cleanAbsolutePath(path);
    if (!ownFile.isEmpty() && job->path == ownFile)
        job->path = filePath_;
    job->type = type;
    job->operation = operation;
    job->draft = operation == SaveOperation::Autosave && isUntitled();
    job->changeCount = changeCount_;
    job->pendingChanges = pendingChanges_;
    job->holdsOpenStep = openStepChanged();
    std::optional<SaveSnapshot> snapshot = snapshotForSave(type, error);
    if (!snapshot) {
        if (error->isEmpty())
            *error = QStringLiteral("The document \"%1\" could not be saved.").arg(displayName());
        return nullptr;
    }
    job->snapshot = std::move(*snapshot);
    // Held until the save has ended: quitting waits for it.
    suddenTermination::disable();
    return job;
}

bool Document::prepareToStart(SaveJob& job)
{
    job.started = true;
    if (job.path.isEmpty())
        job.path = filePath_;
    QString refusal;
    if (job.path.isEmpty()) {
        // A Save asked during a Save As that failed: there is nowhere to write.
        refusal = QStringLiteral("The document \"%1\" has not been saved yet.").arg(displayName());
    } else if (job.operation == SaveOperation::SaveAs || job.operation == SaveOperation::SaveTo) {
        // The writer swaps the new package in and deletes what was there: whoever asked (a panel, a
        // script), a folder that is no document of the type keeps its files, and another open document
        // keeps its package.
        const QString name = QFileInfo(job.path).fileName();
        if (!mayReplaceFolder(job.path, job.type))
            refusal = QStringLiteral("“%1” is a folder that is not a document of this kind; it was not replaced.").arg(name);
        else if (otherDocumentAt(job.path))
            refusal = QStringLiteral("“%1” is open in another window; it was not replaced.").arg(name);
    }
    if (refusal.isEmpty())
        return true;
    std::lock_guard lock(job.mutex);
    job.error = refusal;
    job.finished = true;
    return false;
}

bool Document::mayReplaceFolder(const QString& path, const QString& type) const
{
    const QFileInfo info(path);
    if (!info.isDir() || info.isSymLink())
        return true;
    const DocumentType* known = controller_ ? controller_->typeNamed(type) : nullptr;
    return known && known->isPackageAt(path);
}

std::shared_ptr<Document> Document::otherDocumentAt(const QString& path) const
{
    return controller_ ? controller_->documentForPath(path, this) : nullptr;
}

bool Document::isSavingAsTo(const QString& canonical) const
{
    // Counted from its start: a Save As queued behind another save has not claimed its path yet.
    return std::any_of(saves_.begin(), saves_.end(), [&canonical](const auto& job) {
        return job->operation == SaveOperation::SaveAs && job->started && !job->completed &&
               canonicalPath(job->path) == canonical;
    });
}

void Document::startSave(const std::shared_ptr<SaveJob>& job)
{
    if (!prepareToStart(*job)) {
        completeSave(job);
        return;
    }
    std::weak_ptr<Document> weak = weak_from_this();
    performOnBackgroundThread([weak, job] {
        job->run();
        performOnMainThread([weak, job] {
            job->endedInBackground = true;
            if (auto self = weak.lock())
                self->completeSave(job);
            else if (!job->completed) {
                job->completed = true;
                job->release();
            }
        });
    });
}

void Document::completeSave(const std::shared_ptr<SaveJob>& job)
{
    if (job->completed)
        return;
    job->completed = true;
    job->waitUntilFinished();
    if (!saves_.empty() && saves_.front() == job)
        saves_.pop_front();
    // Made again where the package went: that save, now first, reports to whoever waits on this one.
    const bool madeAgain = job->ok && saveAgainWherePackageWent(job);
    if (job->ok && !madeAgain) {
        if (job->snapshot.didWrite)
            job->snapshot.didWrite(*job->written);
        if (!job->gone.isEmpty()) {
            job->error = goneFilesMessage(job->gone);
            logMessage(QStringLiteral("Saving \"%1\": %2").arg(displayName(), job->error));
        }
        const SaveOperation operation = job->operation;
        if (job->draft) {
            if (isUntitled()) {
                draftPath_ = job->path;
            } else {
                // Saved under a name meanwhile: the draft is no longer wanted.
                packageWriter::removeTree(job->path);
            }
            plannedDraftPath_.clear();
        } else if (operation != SaveOperation::SaveTo) {
            const bool wasUntitled = isUntitled();
            fileType_ = job->type;
            if (job->path != filePath_)
                setFilePath(job->path);
            else
                holdPackage(); // the tree at the path is the one just written
            if (wasUntitled || operation == SaveOperation::SaveAs)
                removeDraft();
            savedChangeCount_ = job->changeCount;
            if (job->holdsOpenStep && openStepChanged()) {
                savedHoldsOpenStep_ = true;
                if (pendingChanges_ == job->pendingChanges)
                    openStepEdited_ = false;
            }
            diskVersion_ = job->writtenVersion;
            declinedDiskVersion_.reset();
            // A version the user saved is the one Revert returns to from now on; an autosave is none.
            if (operation != SaveOperation::Autosave) {
                takeSnapshot(job->endedInBackground);
                snapshotChangeCount_ = job->changeCount;
            }
            changeCountDidChange();
        }
    }
    const bool ok = job->ok;
    const QString error = job->error;
    SaveDone done = std::move(job->done);
    job->release();
    // The next save asked for starts before anyone hears of this one.
    if (!saves_.empty() && !saves_.front()->started)
        startSave(saves_.front());
    if (done)
        done(ok, error);
}

bool Document::saveAgainWherePackageWent(const std::shared_ptr<SaveJob>& job)
{
    if (job->draft || job->operation == SaveOperation::SaveAs || job->operation == SaveOperation::SaveTo
        || job->path != filePath_)
        return false;
    // The tree held is the one this save replaced: moved elsewhere, it left the path empty for the save.
    const std::optional<QString> now = placeOfHeldPackage(packageFd_);
    if (!now || *now == heldPackagePath_ || *now == job->leftBehind || isInTrash(*now))
        return false;
    // Only the tree this save wrote is taken away: anything put there since stays, and keeps the document.
    if (diskFingerprintOfPath(job->path) != job->writtenVersion)
        return false;
    const QString was = filePath_;
    if (!packageWriter::removeTree(job->path) || !followHeldPackage()) {
        // Not saved where the package went: the document stays edited, for the next save.
        job->ok = false;
        job->error = QStringLiteral("It was moved while it was being saved, and what was written at “%1” could not "
                                    "be taken away again.").arg(was);
        return false;
    }
    // Saves queued for the old path are for the package, wherever it went.
    for (const auto& queued : saves_)
        if (!queued->started && queued->path == was)
            queued->path = filePath_;
    QString error;
    const std::shared_ptr<SaveJob> again = makeSaveJob(filePath_, job->type, job->operation, &error);
    if (!again) {
        // The document stays edited, at its package's new place, for the next save.
        job->ok = false;
        job->error = error;
        return false;
    }
    // Whoever waits on the first save hears how the second went.
    again->done = [job, done = std::move(job->done)](bool ok, const QString& error) {
        job->ok = ok;
        job->error = error;
        if (done)
            done(ok, error);
    };
    saves_.push_front(again);
    return true;
}

void Document::waitForSaves()
{
    while (!saves_.empty()) {
        const std::shared_ptr<SaveJob> job = saves_.front();
        // Not started yet: run here, as the caller waits anyway.
        if (!job->started && prepareToStart(*job))
            job->run();
        completeSave(job);
    }
}

void Document::saveToPathInBackground(const QString& path, const QString& type, SaveOperation operation,
                                      SaveDone done)
{
    QString error;
    std::shared_ptr<SaveJob> job = makeSaveJob(path, type, operation, &error);
    if (!job) {
        if (done)
            done(false, error);
        return;
    }
    job->done = std::move(done);
    saves_.push_back(job);
    if (saves_.size() == 1)
        startSave(job);
}

bool Document::saveToPath(const QString& path, const QString& type, SaveOperation operation, QString* error)
{
    QString localError;
    QString* err = error ? error : &localError;
    waitForSaves();
    std::shared_ptr<SaveJob> job = makeSaveJob(path, type, operation, err);
    if (!job)
        return false;
    saves_.push_back(job);
    waitForSaves();
    // On success, what was left out (files gone from disk), if anything.
    *err = job->error;
    return job->ok;
}

bool Document::saveDocument(SaveMode mode)
{
    // A Save asked while the first Save As of the document runs saves where that one puts it.
    const bool titling = std::any_of(saves_.begin(), saves_.end(), [](const auto& job) {
        return job->operation == SaveOperation::SaveAs;
    });
    if (isUntitled() && !(mode == SaveMode::Background && titling))
        return saveDocumentAs(mode);
    if (!isUntitled()) {
        // The package is compared with what this document wrote once its saves under way have ended.
        waitForSaves();
        bool saved = false;
        if (!mayWriteInPlace(true, mode, &saved, nullptr))
            return saved;
    }
    return saveShowingFailure(isUntitled() ? QString() : filePath_, SaveOperation::Save, mode);
}

bool Document::saveShowingFailure(const QString& path, SaveOperation operation, SaveMode mode)
{
    const SaveDone showOutcome = [weak = weak_from_this()](bool ok, const QString& error) {
        auto self = weak.lock();
        if (!self)
            return;
        if (!ok)
            runAlert(Alert{QStringLiteral("The document \"%1\" could not be saved.").arg(self->displayName()), error, {}});
        else if (!error.isEmpty())
            runAlert(Alert{QStringLiteral("Some of “%1” could not be saved.").arg(self->displayName()), error, {}});
    };
    if (mode == SaveMode::Background) {
        saveToPathInBackground(path, fileType_, operation, showOutcome);
        return true;
    }
    QString error;
    const bool ok = saveToPath(path, fileType_, operation, &error);
    showOutcome(ok, error);
    return ok;
}

bool Document::saveDocumentAs(SaveMode mode)
{
    const QString extension = fileExtension();
    followPackage();
    // A titled document's panel opens beside its file.
    QString offered = isUntitled() ? displayName() : QFileInfo(filePath_).dir().filePath(displayName());
    for (;;) {
        const std::optional<QString> chosen =
            sinkOf<SavePanelSink>()(SavePanelRequest{offered, extension, QStringLiteral("Save As")});
        if (!chosen)
            return false;
        // The question is about what will be written: the name with the type's extension.
        const QString path = cleanAbsolutePath(withExtension(*chosen, extension));
        const bool ownFile = !isUntitled() && canonicalPath(path) == canonicalPath(filePath_);
        if (const auto other = ownFile ? nullptr : otherDocumentAt(path)) {
            // Replacing it would leave two documents on one package, each saving over the other.
            runAlert(Alert{
                QStringLiteral("“%1” is open in another window and cannot be replaced.").arg(QFileInfo(path).fileName()),
                QStringLiteral("Close the document “%1” first, or choose another name.").arg(other->displayName()), {}});
        } else if (ownFile || confirmReplacing(path, mayReplaceFolder(path, fileType_))) {
            return saveShowingFailure(path, SaveOperation::SaveAs, mode);
        }
        // Not there: the panel again, where the user was.
        offered = path;
    }
}

QString Document::draftsFolder()
{
    return folderUnder(QStandardPaths::GenericDataLocation, QStringLiteral("Quorvel/Drafts"), draftsFolderOverride);
}

void Document::setDraftsFolderForTesting(const QString& folder) { draftsFolderOverride = folder; }

QString Document::snapshotsFolder()
{
    return folderUnder(QStandardPaths::GenericCacheLocation, QStringLiteral("Quorvel/Snapshots"), snapshotsFolderOverride);
}

void Document::setSnapshotsFolderForTesting(const QString& folder) { snapshotsFolderOverride = folder; }

QString Document::autosavePath()
{
    if (!isUntitled())
        return filePath_;
    if (!draftPath_.isEmpty())
        return draftPath_;
    if (plannedDraftPath_.isEmpty()) {
        QDir().mkpath(draftsFolder());
        const QString extension = fileExtension();
        plannedDraftPath_ = QDir(draftsFolder()).filePath(newIdentifier() + (extension.isEmpty() ? QString() : QLatin1Char('.') + extension));
        // Held before the first byte is written: another editor sharing the folder then leaves the draft,
        // and its temporaries, to this one.
        QString error;
        draftLock_ = DraftLock::tryLock(plannedDraftPath_, &error);
        if (!draftLock_)
            logMessage(error.isEmpty() ? QStringLiteral("The new draft %1 is locked already").arg(plannedDraftPath_) : error);
    }
    return plannedDraftPath_;
}

bool Document::autosave(QString* error)
{
    autosaveCall_.cancel();
    waitForSaves();
    if (!isDocumentEdited())
        return true;
    if (!isUntitled()) {
        bool saved = false;
        if (!mayWriteInPlace(false, SaveMode::Wait, &saved, error))
            return saved;
    }
    return saveToPath(autosavePath(), fileType_, SaveOperation::Autosave, error);
}

void Document::adoptDraft(const QString& path, std::unique_ptr<DraftLock> lock)
{
    draftPath_ = QFileInfo(path).absoluteFilePath();
    draftLock_ = std::move(lock);
    markEditedUntilSaved();
    titleDidChange();
}

void Document::markEditedUntilSaved()
{
    savedChangeCount_ = changeCount_ - 1;
    wasEdited_ = true;
}

void Document::removeDraft()
{
    if (!draftPath_.isEmpty()) {
        packageWriter::removeTree(draftPath_);
        draftPath_.clear();
    }
    // Let go only once nothing is left to write: a draft autosave still queued keeps it until close.
    if (plannedDraftPath_.isEmpty())
        draftLock_.reset();
}

void Document::takeSnapshot(bool removeOldInBackground)
{
    if (removeOldInBackground)
        removeInBackground(std::exchange(snapshotPath_, {}), std::move(snapshotLock_));
    else
        removeSnapshot();
    if (filePath_.isEmpty())
        return;
    QDir().mkpath(snapshotsFolder());
    const QString path = QDir(snapshotsFolder()).filePath(newIdentifier());
    QString error;
    snapshotChangeCount_ = changeCount_;
    // Locked before the first link is made: another editor's launch leaves it alone while this process
    // lives, and removes it once a crash has ended it.
    std::unique_ptr<DraftLock> lock = DraftLock::tryLock(path, &error);
    if (lock && packageWriter::linkCopyTree(filePath_, path, &error)) {
        snapshotPath_ = path;
        snapshotLock_ = std::move(lock);
    } else {
        if (error.isEmpty())
            error = QStringLiteral("%1 is locked already").arg(DraftLock::lockPathFor(path));
        logMessage(QStringLiteral("No version to revert to for \"%1\": %2").arg(displayName(), error));
    }
}

void Document::removeSnapshot()
{
    if (!snapshotPath_.isEmpty())
        packageWriter::removeTree(snapshotPath_);
    snapshotPath_.clear();
    // Held until the snapshot is gone: one on disk whose lock no one holds is a dead session's.
    snapshotLock_.reset();
}

bool Document::revertDocumentToSaved(QString* error)
{
    QString localError;
    QString* err = error ? error : &localError;
    commitEditing();
    waitForSaves();
    followPackage();
    if (snapshotPath_.isEmpty()) {
        *err = QStringLiteral("There is no saved version of \"%1\" to revert to.").arg(displayName());
        return false;
    }
    Alert question;
    question.messageText = QStringLiteral("Revert to the saved version of “%1”?").arg(displayName());
    question.informativeText = QStringLiteral("Your current changes will be lost.");
    question.buttons = {QStringLiteral("Revert"), QStringLiteral("Cancel")};
    question.escapeCancels = true;
    if (runAlert(question) != 0)
        return false;
    // An autosave may have started while the question was up; the package is compared once it has ended.
    waitForSaves();
    // The version to return to is put back on disk: another application's newer one is replaced only
    // when the user says so.
    if (versionChangedOnDisk()) {
        const int answer = askAboutVersionOnDisk(
            QStringLiteral("It changed on disk since you opened or last saved it. Take the version on disk, or revert "
                           "to the version you opened or last saved and replace the one on disk with it?"),
            {QStringLiteral("Take Theirs"), QStringLiteral("Replace Theirs"), QStringLiteral("Cancel")}, true);
        if (answer == 0)
            return takeVersionOnDisk(err);
        if (answer != 1)
            return false;
    }
    std::shared_ptr<FileWrapper> wrapper;
    {
        SuddenTerminationGuard guard;
        wrapper = FileWrapper::readFromPath(snapshotPath_, err);
        if (!wrapper || !readFromFileWrapper(wrapper, fileType_, err))
            return false;
    }
    undo_.removeAllActions();
    snapshotChangeCount_ = changeCount_;
    // The file on disk holds the autosaved changes: put the opened version back there too.
    if (!saveToPath(filePath_, fileType_, SaveOperation::Save, err)) {
        logMessage(QStringLiteral("Reverted \"%1\" but could not save it: %2").arg(displayName(), *err));
        updateChangeCount(ChangeType::Done);
        err->clear();
    }
    return true;
}

bool Document::mayWriteInPlace(bool explicitSave, SaveMode mode, bool* saved, QString* error)
{
    *saved = false;
    // Compared where the package is now: another program may have moved it.
    followPackage();
    const QString changed = changedOnDiskMessage(displayName());
    // Asked already (a Save while an autosave's question is up): that answer decides.
    if (askingAboutDiskChange_) {
        if (error)
            *error = changed;
        return false;
    }
    const std::optional<DiskFingerprint> onDisk = versionChangedOnDisk();
    if (!onDisk)
        return true;
    if (!explicitSave && declinedDiskVersion_ == onDisk) {
        if (error)
            *error = changed;
        return false;
    }
    const int answer = askAboutVersionOnDisk(
        QStringLiteral("It changed on disk since you opened or last saved it. Keep your version, take the version on "
                       "disk, or save yours under another name?"),
        {QStringLiteral("Keep Mine"), QStringLiteral("Take Theirs"), QStringLiteral("Save As…")}, explicitSave);
    declinedDiskVersion_.reset();
    switch (answer) {
    case 0: // Keep Mine
        return true;
    case 1: { // Take Theirs
        QString why;
        *saved = takeVersionOnDisk(&why);
        if (!*saved) {
            runAlert(Alert{QStringLiteral("The version of “%1” on disk could not be read.").arg(displayName()), why, {}});
            if (error)
                *error = why;
        }
        break;
    }
    case 2: // Save As…
        *saved = saveDocumentAs(mode);
        if (!*saved && error)
            *error = changed;
        break;
    default: // Cancel
        if (error)
            *error = changed;
        break;
    }
    // Left on disk untouched: the autosave does not ask again about the same version.
    if (!*saved)
        declinedDiskVersion_ = onDisk;
    return false;
}

int Document::askAboutVersionOnDisk(const QString& informative, const QStringList& buttons, bool escapeCancels)
{
    // Saves in place while it is up (the autosave timer) neither ask again nor write.
    askingAboutDiskChange_ = true;
    const int answer = runAlert(Alert{changedOnDiskMessage(displayName()), informative, buttons, escapeCancels});
    askingAboutDiskChange_ = false;
    return answer;
}

std::optional<DiskFingerprint> Document::versionChangedOnDisk() const
{
    std::optional<DiskFingerprint> onDisk = diskFingerprintOfPath(filePath_);
    // A package deleted or moved away is written again; one never fingerprinted has nothing to compare.
    if (!onDisk || !diskVersion_ || *onDisk == *diskVersion_)
        return std::nullopt;
    return onDisk;
}

bool Document::takeVersionOnDisk(QString* error)
{
    // Taken before reading: a change made while it is read shows as another one later.
    const std::optional<DiskFingerprint> seen = diskFingerprintOfPath(filePath_);
    {
        SuddenTerminationGuard guard;
        const std::shared_ptr<FileWrapper> wrapper = FileWrapper::readFromPath(filePath_, error);
        if (!wrapper || !readFromFileWrapper(wrapper, fileType_, error))
            return false;
    }
    // The tree just read is the one to follow from now on (the one held before may be an older version
    // moved aside).
    holdPackage();
    undo_.removeAllActions();
    savedChangeCount_ = changeCount_;
    openStepEdited_ = savedHoldsOpenStep_ = false;
    if (const QString losses = readLossDescription(); !losses.isEmpty()) {
        becomeRecoveredCopy(displayName(), losses);
        return true;
    }
    diskVersion_ = seen;
    takeSnapshot();
    changeCountDidChange();
    return true;
}

void Document::becomeRecoveredCopy(const QString& name, const QString& losses, const QString& original)
{
    removeSnapshot();
    diskVersion_.reset();
    declinedDiskVersion_.reset();
    untitledName_ = QStringLiteral("%1 (recovered)").arg(name);
    // Edited like a reopened draft: it autosaves as a draft and Save asks where. Drafted at once, not at
    // its first edit: a second crash before one would leave nothing of it.
    markEditedUntilSaved();
    setFilePath({});
    scheduleAutosave();
    runAlert(Alert{QStringLiteral("Some of “%1” could not be read.").arg(name),
                   losses + QStringLiteral(" It opens as an untitled copy; ") + original, {}});
}

Document::CloseAnswer Document::askToSave()
{
    Alert alert;
    alert.messageText = QStringLiteral("Save changes?");
    alert.informativeText =
        QStringLiteral("Your changes to \"%1\" will be lost if you don't save them.").arg(displayName());
    alert.buttons = {QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
    // Escape puts the closing off, as Cancel does.
    alert.escapeCancels = true;
    const int answer = runAlert(alert);
    if (answer == 0)
        return CloseAnswer::Save;
    if (answer == 1)
        return CloseAnswer::DontSave;
    return CloseAnswer::Cancel;
}

bool Document::canCloseDocument()
{
    commitEditing();
    documentWillClose();
    waitForSaves();
    if (!isDocumentEdited())
        return true;
    if (!isUntitled()) {
        QString error;
        if (autosave(&error))
            return true;
        logMessage(QStringLiteral("Saving \"%1\" on close failed: %2").arg(displayName(), error));
    }
    switch (askToSave()) {
    case CloseAnswer::Save:
        return isUntitled() ? saveDocumentAs() : saveDocument();
    case CloseAnswer::DontSave:
        removeDraft();
        savedChangeCount_ = changeCount_;
        openStepEdited_ = savedHoldsOpenStep_ = false;
        return true;
    case CloseAnswer::Cancel:
        return false;
    }
    return false;
}

void Document::close()
{
    // A window's close may run the quit, which closes every document, this one included.
    if (closed_)
        return;
    closed_ = true;
    const auto keep = weak_from_this().lock(); // the controller may hold the last reference
    autosaveCall_.cancel();
    calls_.cancelPreviousPerformRequests();
    // What was asked to be saved is written before the document goes.
    waitForSaves();
    closeWindows();
    // An untitled document closed unsaved has been discarded (or asked about already).
    if (!isDocumentEdited())
        removeDraft();
    // A draft kept (an edited document closed unasked) is left to the next launch to reopen.
    draftLock_.reset();
    removeSnapshot();
    releasePackage();
    if (controller_)
        controller_->removeDocument(this);
}

} // namespace pf
