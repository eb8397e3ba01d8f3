// The document controller: the table of document types, making new documents, opening files, the open
// documents front to back, reopening drafts left by a crash, and closing everything at quit. The
// application's controller derives from it (it is also the application's delegate).
//
// Types: a file's extension is compared with each type's extensions regardless of case ("A.QuorvelDoc"
// is a package, "Photo.PNG" an image). A type may open its files itself instead of making a document of
// them (the app turns an image file into a new untitled document): the controller asks it before any
// document exists, so no empty document is left behind.
//
// Main thread only.
#pragma once

#include "platform/docs/Document.h"
#include "platform/kit/Services.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pf {

struct DocumentType {
    QString name;           // "com.thistlewick.quorveldoc", "PNG image" …
    QStringList extensions; // lower case, without the dot
    bool isPackage = false; // a folder shown as one file
    QString mimeType;
    // Makes an empty document of the type (editor types).
    std::function<std::shared_ptr<Document>()> make;
    // Opens a file of the type without a document of its own; answers the document that shows it.
    std::function<std::shared_ptr<Document>(const QString& path, QString* error)> openFile;
    // The regular file every package of the type holds ("composition_data.plist"): a folder without it is
    // not a document of the type, and no save of the type replaces it. Empty: the extension tells.
    QString packageContentsFile;

    // Whether path is a package of the type (a folder, not a link to one), which a save of it may replace.
    bool isPackageAt(const QString& path) const;
};

// The path with every link resolved, for telling whether two paths name one file; a path that does not
// exist (yet) is its folder's canonical path and its name. Empty for an empty path.
QString canonicalPath(const QString& path);

class DocumentController {
public:
    DocumentController();
    virtual ~DocumentController();
    DocumentController(const DocumentController&) = delete;
    DocumentController& operator=(const DocumentController&) = delete;

    // The first controller made, while it exists.
    static DocumentController* shared();

    // ---- types ----
    // The first type added is the default type of new documents.
    void addDocumentType(DocumentType type);
    const std::vector<DocumentType>& documentTypes() const { return types_; }
    const DocumentType* typeNamed(const QString& name) const;
    // The type whose extensions hold the path's extension (any case); null for none.
    const DocumentType* typeForPath(const QString& path) const;

    // ---- documents ----
    // A new untitled document of the default type, shown.
    std::shared_ptr<Document> newDocument(QString* error = nullptr);
    // Opens the file (or brings its document to the front when it is open already); null with an error
    // when it cannot be opened, also for a file the type opens without a document of its own that fails.
    // A package is its folder, named with a trailing slash or not.
    std::shared_ptr<Document> openDocumentAtPath(const QString& path, QString* error = nullptr);
    // The alert for a file openDocumentAtPath refused: "The document “NAME” could not be opened." and the
    // reason the error gives.
    static Alert openFailureAlert(const QString& path, const QString& error);
    struct OpenFailure {
        QString path;
        QString error;
    };
    // One alert for all the files that could not be opened together: a single one's own alert; for several
    // their count, the first few with their reasons and how many more (a list of a hundred missing files must
    // not hold the editor behind a hundred alerts). Needs at least one failure.
    static Alert openFailuresAlert(const std::vector<OpenFailure>& failures);
    // Asks for files with the open panel and opens them; what could not be opened is shown in one alert.
    void openDocument();
    // The extensions of the package types, which the panels show and choose as one document.
    QStringList packageExtensions() const;
    // Adds a document made elsewhere (a new document from an image).
    void addDocument(const std::shared_ptr<Document>& document);
    void removeDocument(Document* document);
    // Front to back.
    const std::vector<std::shared_ptr<Document>>& documents() const { return documents_; }
    std::shared_ptr<Document> frontDocument() const;
    // The document's window became the main window.
    void documentBecameFront(Document* document);
    // The open document whose file is the one path names, whichever links lead there (one package is one
    // document), else the one whose Save As to it has started; except is left out.
    std::shared_ptr<Document> documentForPath(const QString& path, const Document* except = nullptr) const;
    // The next free untitled name: "Untitled", "Untitled 2" …
    QString nextUntitledName();

    // Opens every draft of the drafts folder whose writer is gone (DraftLock.h) as an untitled, edited
    // document that holds its lock; the drafts of live editors are left to them. Removes stale lock
    // files, and the temporaries of saves cut short while no draft has a live writer. A draft read with
    // losses opens as a recovered copy, with an alert saying what was left out and where the draft went
    // ("Damaged" in the drafts folder, unlocked): it is never written over.
    void reopenDrafts();
    // Removes the revert snapshots whose documents' process is gone (a crash leaves them); a live
    // editor's stay. Called at launch.
    void removeAbandonedSnapshots();

    // Asks every document, front to back, whether it may close and closes it; false when one refused
    // (the rest stay open).
    bool closeAllDocuments();
    // Quitting in two halves, so that the documents stay open for the shut-down work between them: asks
    // every document whether it may close (saving or discarding it) without closing it; false when one
    // refused. Then closes them all without asking again, saving in place what changed since.
    bool reviewUnsavedDocuments();
    void closeReviewedDocuments();

    // ---- hooks for the application's controller ----
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationWillTerminate() {}
    virtual void willEnterFullScreenMode() {}
    virtual void didEnterFullScreenMode() { fullScreen_ = true; }
    virtual void willExitFullScreenMode() {}
    virtual void didExitFullScreenMode() { fullScreen_ = false; }
    bool isFullScreen() const { return fullScreen_; }
    // The close-tab command reaching the controller (the document window answers it first).
    virtual void closeTab() {}

private:
    std::shared_ptr<Document> openPackageOrFile(const DocumentType& type, const QString& path, QString* error);

    std::vector<DocumentType> types_;
    std::vector<std::shared_ptr<Document>> documents_;
    bool fullScreen_ = false;
};

} // namespace pf
