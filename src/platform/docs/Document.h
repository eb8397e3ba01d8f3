// The document base: one file or package on disk (or none yet), its undo manager and change count, saving
// (atomically, through the package writer), autosave, drafts of untitled documents, revert and the close
// question. Subclasses give the content: fileWrapperOfType and readFromFileWrapper, and the window hooks.
//
// - Saving: the main thread takes what the package needs of the document as it is (snapshotForSave); the
//   bytes are made and written on a background thread, and the document learns the outcome back on the
//   main thread. Saves run one at a time in the order asked; a save waited for (saveToPath, the close
//   question, revert) first lets those under way finish. Changes made while a save runs stay unsaved.
// - Changes: the undo manager's done, undone and redone steps drive the change count; the document is
//   edited while the count differs from the count at the last save (undoing back to it makes it clean), or
//   while a step still open has changed it.
// - Autosave: a few seconds after the last change a titled document saves in place and an untitled one
//   writes a draft into the drafts folder; the draft goes once the document is saved or discarded, and
//   the controller reopens leftover drafts after a crash.
// - Revert returns to the version as opened or last saved by the user (Save, Save As; autosaves do not
//   count): a snapshot of the package taken then (hard links, since saves never change a written file in
//   place), read back, undo cleared, saved in place. It is offered while the document differs from it,
//   asks first, and never replaces unasked a package someone else changed. A snapshot is locked by its
//   document (DraftLock.h), so a launch removes those a crashed session left and no live editor's.
// - Changes on disk: the package's fingerprint is kept from each read and each save to the document's
//   file. A save or autosave in place that finds another one asks first (Keep Mine, Take Theirs, Save
//   As…); a package deleted or put in the trash is simply written again where it was.
// - The document follows its package: the package is held open (a descriptor, which the kernel keeps
//   naming it through renames), and one another program moved or renamed is read from and saved where it
//   now is, its title following. A file never read that is gone from disk is left out of a save, named.
// - A file or draft read with losses (readLossDescription) opens as an untitled, edited copy, so nothing is
//   ever saved over it with less.
// - Questions and panels go through sinks (runAlert, the save panel sink) that tests answer.
//
// Main thread only.
#pragma once

#include "platform/docs/FileWrapper.h"
#include "platform/foundation/Dispatch.h"
#include "platform/foundation/UndoManager.h"
#include "platform/foundation/Variant.h"
#include "platform/kit/Sink.h"

#include <QString>

#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace pf {

class DocumentController;
class DraftLock;

// The save panel: the folder and the name to offer, the extension the type needs. Answers the chosen path,
// or nothing when cancelled.
struct SavePanelRequest {
    QString suggestedName;
    QString extension;
    QString message;
};
using SavePanelSink = std::function<std::optional<QString>(const SavePanelRequest&)>;
// The open panel: answers the chosen paths, empty when cancelled.
using OpenPanelSink = std::function<QStringList(const QStringList& extensions)>;
// The panels are package-aware dialogs (PackageFileDialog) that ask nothing before replacing: their
// callers ask about the path they will really write (an extension added after the panel changes it).
template <>
SavePanelSink& sinkOf<SavePanelSink>();
template <>
OpenPanelSink& sinkOf<OpenPanelSink>();
using ScopedSavePanelSink = ScopedSink<SavePanelSink>;
using ScopedOpenPanelSink = ScopedSink<OpenPanelSink>;

// One spelling of a file's path: absolute and clean, so that "Doc.quorveldoc/" (as shells complete a folder)
// is the package "Doc.quorveldoc". Empty for an empty path.
QString cleanAbsolutePath(const QString& path);

// Asks before writing over a path chosen in a panel. Nothing there: true. A folder, unless
// folderReplaceable: an alert that it cannot be replaced, false. Anything else: "“NAME” already exists.
// Do you want to replace it?" (Replace, Cancel), true for Replace.
bool confirmReplacing(const QString& path, bool folderReplaceable);

// The process's count of work that must finish before it may quit (saves, reads, image stores).
namespace suddenTermination {
void disable();
void enable();
bool isDisabled();
} // namespace suddenTermination

// Holds the count for its scope.
class SuddenTerminationGuard {
public:
    SuddenTerminationGuard() { suddenTermination::disable(); }
    ~SuddenTerminationGuard() { suddenTermination::enable(); }
    SuddenTerminationGuard(const SuddenTerminationGuard&) = delete;
    SuddenTerminationGuard& operator=(const SuddenTerminationGuard&) = delete;
};

class Document : public std::enable_shared_from_this<Document> {
public:
    enum class ChangeType { Done, Undone, Redone, Cleared };
    enum class SaveOperation { Save, SaveAs, SaveTo, Autosave };
    enum class CloseAnswer { Save = 0, DontSave = 1, Cancel = 2 };

    // The delay between the last change and the autosave.
    static constexpr std::chrono::seconds autosaveDelay{5};

    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // ---- content (subclasses) ----
    virtual std::shared_ptr<FileWrapper> fileWrapperOfType(const QString& type, QString* error) = 0;
    // What a save took of the document on the main thread, and the rest of its work.
    struct SaveSnapshot {
        // Makes the package from what was taken; runs on a background thread, so it reads nothing the
        // main thread may change. Null with an error when it cannot be made.
        std::function<std::shared_ptr<FileWrapper>(QString* error)> makePackage;
        // Main thread, once the package is on disk (the tree makePackage answered, with its sources).
        std::function<void(const FileWrapper& written)> didWrite;
    };
    // The main thread's part of a save. By default a copy of fileWrapperOfType's package, whose files
    // then learn where the save put them.
    virtual std::optional<SaveSnapshot> snapshotForSave(const QString& type, QString* error);
    virtual bool readFromFileWrapper(const std::shared_ptr<FileWrapper>& wrapper, const QString& type,
                                     QString* error) = 0;
    // What the last readFromFileWrapper could not read and left out, as the user is told it ("2 shapes
    // could not be read and were left out."); empty when it read everything.
    virtual QString readLossDescription() const { return {}; }

    // ---- windows (subclasses) ----
    virtual void makeWindowControllers() {}
    virtual void showWindows() {}
    // The document is going: close its windows.
    virtual void closeWindows() {}
    // The edited state or the display name changed: refresh the window's title.
    virtual void titleDidChange() {}

    // ---- identity ----
    const QString& filePath() const { return filePath_; }
    // Makes path the document's file and holds its package from now on (followPackage).
    void setFilePath(const QString& path);
    // Notices where the package is now. One moved or renamed by another program (the old path left empty)
    // becomes the document's file: true then. One deleted, or put in the trash, stays at its path, to be
    // written again there; files not read yet are read wherever the package now is. Saves, autosaves,
    // the close, revert and the window's activation ask first. Does nothing while a save runs: a save
    // that finds the package moved on its end writes it again where it went.
    bool followPackage();
    const QString& fileType() const { return fileType_; }
    void setFileType(const QString& type) { fileType_ = type; }
    bool isUntitled() const { return filePath_.isEmpty(); }
    // The name given, else the file's name less its extension, else the untitled name.
    QString displayName() const;
    // A name for the document until it has a file (a picture's document is named after the picture): the
    // file's name takes over from then on.
    void setDisplayName(const QString& name);
    void setUntitledName(const QString& name) { untitledName_ = name; }
    // The display name with Qt's placeholder for the edited marker ("[*]"); the window shows the marker
    // while isDocumentEdited.
    QString windowTitle() const { return displayName() + QStringLiteral("[*]"); }
    // The extension a package of this document's type takes ("quorveldoc"); from the controller's table.
    QString fileExtension() const;

    DocumentController* controller() const { return controller_; }
    // The document's scripting specifier; null where scripting does not reach.
    virtual Variant objectSpecifier() { return {}; }

    // ---- changes ----
    UndoManager& undoManager() { return undo_; }
    void updateChangeCount(ChangeType change);
    bool isDocumentEdited() const;

    // ---- saving ----
    // Writes the document to path; Save and SaveAs make it the document's file, SaveTo and Autosave of an
    // untitled document (a draft) do not. On failure nothing changes and the error says why. Waits for the
    // saves under way, then for this one. SaveAs and SaveTo never replace a folder that is not a package
    // of the type (DocumentType::isPackageAt), nor the file of another open document: they fail.
    bool saveToPath(const QString& path, const QString& type, SaveOperation operation, QString* error);
    // The same without waiting: the document as it is now is written in the background, after the saves
    // under way; done (may be empty) hears the outcome on the main thread. An empty path is the
    // document's file when the save starts (a Save asked while a Save As runs).
    using SaveDone = std::function<void(bool ok, const QString& error)>;
    void saveToPathInBackground(const QString& path, const QString& type, SaveOperation operation, SaveDone done);
    // Whether a save was asked for and has not ended.
    bool isSaving() const { return !saves_.empty(); }
    // Lets every save asked for end (main thread).
    void waitForSaves();
    enum class SaveMode { Wait, Background };
    // Titled: saves in place; untitled: asks where (Save As). Errors are shown. True when saved (Wait) or
    // when the save was started (Background; a failure is shown when it ends). Save As asks before
    // replacing anything but the document's own file (confirmReplacing), refuses another open document's
    // file with an alert naming it, and shows the panel again when the answer is no.
    bool saveDocument(SaveMode mode = SaveMode::Wait);
    bool saveDocumentAs(SaveMode mode = SaveMode::Wait);
    // Saves now what the autosave would save later; true when nothing needed saving or it was saved.
    bool autosave(QString* error = nullptr);
    bool hasPendingAutosave() const { return autosaveCall_.isPending(); }
    // The draft of an untitled document, if one was written.
    const QString& draftPath() const { return draftPath_; }
    // The folder of drafts ("Quorvel/Drafts" under the XDG data folder); tests move it.
    static QString draftsFolder();
    static void setDraftsFolderForTesting(const QString& folder);

    // ---- revert ----
    // Keeps the version of the file as it is on disk now (just opened or saved) to return to. The one kept
    // before goes at once, or in the background after a save nothing waits on.
    void takeSnapshot(bool removeOldInBackground = false);
    bool canRevert() const { return !snapshotPath_.isEmpty(); }
    // Whether the document differs from the version Revert returns to (undoing back to it makes it equal).
    bool differsFromRevertVersion() const { return changeCount_ != snapshotChangeCount_; }
    // Revert to Saved. Asks first ("Revert to the saved version of “NAME”?": Revert, Cancel; Escape
    // cancels). When the package on disk changed since this document read or wrote it, asks again: Take
    // Theirs reads that version instead, Replace Theirs reverts and writes over it, Cancel changes nothing.
    // False with an empty error when cancelled.
    bool revertDocumentToSaved(QString* error = nullptr);
    // The folder of the snapshots Revert returns to ("Quorvel/Snapshots" under the XDG cache folder); tests
    // move it.
    static QString snapshotsFolder();
    static void setSnapshotsFolderForTesting(const QString& folder);

    // ---- closing ----
    // The window's open editing sessions (a kept tool, a drag, a text edit, a title) end, committing what
    // they made, so that what follows (the close question, revert) sees the document as the user left it.
    virtual void commitEditing() {}
    // Before the close question, after commitEditing (the app collects unused images here).
    virtual void documentWillClose() {}
    // Whether the document may close: clean ones may; titled ones save in place; untitled ones ask "Save
    // changes?" (Save, Don't Save, Cancel). A titled one whose save fails asks too.
    bool canCloseDocument();
    // Closes at once: windows, draft of a discarded document, snapshot; the controller forgets it. Once:
    // a second close does nothing.
    void close();

protected:
    // A draft reopened after a crash: the document is untitled, edited, and keeps writing that draft,
    // whose lock it holds from now on.
    void adoptDraft(const QString& path, std::unique_ptr<DraftLock> lock);
    // The package was moved from one path to another: files of it kept unread are read from there.
    virtual void packageDidMove(const QString& /*from*/, const QString& /*to*/) {}

private:
    friend class DocumentController;
    struct SaveJob;
    std::shared_ptr<SaveJob> makeSaveJob(const QString& path, const QString& type, SaveOperation operation,
                                         QString* error);
    // Fixes where the save writes; false (the save has ended, failed) when there is nowhere, or the place
    // holds something the save may not replace.
    bool prepareToStart(SaveJob& job);
    // Holds the package at the document's file (none when untitled), to notice it move.
    void holdPackage();
    void releasePackage();
    // A step still open has changed the document: since the last save, or before it (which holds it).
    bool openStepChanged() const { return openStepEdited_ || savedHoldsOpenStep_; }
    // Whether a save of the type may replace the folder at path, if one is there.
    bool mayReplaceFolder(const QString& path, const QString& type) const;
    // The other open document that has path as its file (or is being saved as it): a Save As or Save To
    // there would leave two documents on one package, or replace one under its window. Null for none.
    std::shared_ptr<Document> otherDocumentAt(const QString& path) const;
    // Whether a Save As to the canonical path has started and not ended.
    bool isSavingAsTo(const QString& canonical) const;
    void startSave(const std::shared_ptr<SaveJob>& job);
    void completeSave(const std::shared_ptr<SaveJob>& job);
    // followPackage, also while a save is under way.
    bool followHeldPackage();
    // A save in place whose package was moved while it wrote it again at the old path: that tree goes, the
    // document follows the package and the same save is queued first, to be made where the package went
    // (whose files never read are there). True when it was.
    bool saveAgainWherePackageWent(const std::shared_ptr<SaveJob>& job);
    // Saves (waiting or not) and shows a failure in an alert.
    bool saveShowingFailure(const QString& path, SaveOperation operation, SaveMode mode);
    // The path an autosave writes: the file, or the draft (chosen once, and locked from then on).
    QString autosavePath();
    void changeCountDidChange();
    void scheduleAutosave();
    void removeDraft();
    void removeSnapshot();
    CloseAnswer askToSave();
    // Unsaved work (a reopened draft, a recovered copy): edited until saved or discarded.
    void markEditedUntilSaved();
    // The package's fingerprint on disk when it differs from the one this document last read or wrote; none
    // when it is the same, gone from its place (written again) or was never fingerprinted.
    std::optional<DiskFingerprint> versionChangedOnDisk() const;
    // "The document “NAME” was changed by another application." with the choices given; the answer.
    int askAboutVersionOnDisk(const QString& informative, const QStringList& buttons, bool escapeCancels);
    // Before a save in place (explicit: the Save command; else an autosave): true to write. Follows the
    // package first (followPackage). When the package changed on disk since this document read or wrote it,
    // asks and does what was chosen (Take Theirs, Save As…) or nothing (Cancel, the Save As panel
    // cancelled); false then, with `saved` what the save answers its caller.
    bool mayWriteInPlace(bool explicitSave, SaveMode mode, bool* saved, QString* error);
    // Take Theirs: the package on disk becomes the document's content and the version Revert returns to.
    bool takeVersionOnDisk(QString* error);
    // A file or draft read with losses: the document becomes an untitled, edited copy named after it, so
    // that it is never saved over the original; the alert says what was left out and, in `original`, what
    // became of it.
    void becomeRecoveredCopy(const QString& name, const QString& losses,
                             const QString& original = QStringLiteral("the file itself is not changed."));

    UndoManager undo_;
    QString filePath_;
    QString fileType_;
    QString displayName_;
    QString untitledName_;
    QString draftPath_;
    // The draft path of an autosave under way, until it has written it.
    QString plannedDraftPath_;
    // The lock of the draft this document writes (DraftLock.h), from the choice of its path until the
    // draft is removed or the document closes.
    std::unique_ptr<DraftLock> draftLock_;
    QString snapshotPath_;
    // The mark that the snapshot belongs to a live editor, held while it exists.
    std::unique_ptr<DraftLock> snapshotLock_;
    // The change count of the version Revert returns to.
    std::int64_t snapshotChangeCount_ = 0;
    // The document's file as this document last read or wrote it; none before it has one.
    std::optional<DiskFingerprint> diskVersion_;
    // A version on disk the user was asked about and left there (Cancel, Save As… cancelled): autosaves do
    // not ask about it again, nor write over it.
    std::optional<DiskFingerprint> declinedDiskVersion_;
    // The package held (an O_PATH descriptor, -1 for none) and where it was last seen.
    int packageFd_ = -1;
    QString heldPackagePath_;
    bool askingAboutDiskChange_ = false;
    // The saves asked for, in order; the first runs.
    std::deque<std::shared_ptr<SaveJob>> saves_;
    DocumentController* controller_ = nullptr;
    std::int64_t changeCount_ = 0;
    std::int64_t savedChangeCount_ = 0;
    // A step still open (a kept tool, a text edit) has changed the document since the last save: edited
    // now, though the step counts only when it closes.
    bool openStepEdited_ = false;
    // The last save was made while a step was open and holds all of it so far: when the step closes
    // unchanged since, the document stays clean.
    bool savedHoldsOpenStep_ = false;
    // Changes heard in open steps, to tell whether one came while a save ran.
    std::uint64_t pendingChanges_ = 0;
    bool wasEdited_ = false;
    bool closed_ = false;
    DelayedCallOwner calls_;
    DelayedCall autosaveCall_;
};

} // namespace pf
