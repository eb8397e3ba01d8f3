#include "platform/docs/DocumentController.h"

#include "platform/docs/DraftLock.h"
#include "platform/docs/PackageWriter.h"
#include "platform/foundation/RegularFile.h"
#include "platform/kit/Services.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pf {

namespace {
DocumentController* sharedController = nullptr;

QString openFailureTitle(const QString& path)
{
    return QStringLiteral("The document “%1” could not be opened.").arg(QFileInfo(cleanAbsolutePath(path)).fileName());
}

// Why path is not read as a document of the type. Only a regular file, or a package's folder, is read: a named
// pipe would hold the editor until something wrote to it, and a device might never end.
QString refusalOf(const DocumentType& type, const QString& path)
{
    if (!type.isPackage)
        return whyNotARegularFile(path);
    if (QFileInfo(path).isDir())
        return {};
    const QString why = whyNotARegularFile(path);
    return why.isEmpty() ? QStringLiteral("It is a file, not a package.") : why;
}

// The lock of a draft or snapshot that is gone, left by a holder that is gone too: taking it removes it. A
// writer that chose the path and has not written there yet holds its lock.
void removeLockOfNothing(const QString& lockPath)
{
    const QFileInfo guarded(DraftLock::draftPathFor(lockPath));
    if (!guarded.exists() && !guarded.isSymLink())
        DraftLock::tryLock(guarded.filePath());
}

// Moves a draft read with losses out of reopenDrafts' way, into a folder without a type's extension, which
// it passes by; answers where the draft is now (where it was, when it could not be moved).
QString keepDamagedDraft(const QString& path)
{
    const QString folder = QDir(Document::draftsFolder()).filePath(QStringLiteral("Damaged"));
    const QString kept = QDir(folder).filePath(QFileInfo(path).fileName());
    if (QDir().mkpath(folder) && QDir().rename(path, kept))
        return kept;
    logMessage(QStringLiteral("The damaged draft \"%1\" could not be moved to %2").arg(path, folder));
    return path;
}
} // namespace

bool DocumentType::isPackageAt(const QString& path) const
{
    const QFileInfo info(path);
    if (!isPackage || !info.isDir() || info.isSymLink())
        return false;
    if (packageContentsFile.isEmpty())
        return extensions.contains(info.suffix().toLower());
    const QFileInfo contents(QDir(path).filePath(packageContentsFile));
    return contents.isFile() && !contents.isSymLink();
}

QString canonicalPath(const QString& path)
{
    const QString clean = cleanAbsolutePath(path);
    const QFileInfo info(clean);
    if (clean.isEmpty() || info.path() == clean)
        return clean;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir(canonicalPath(info.path())).filePath(info.fileName()) : canonical;
}

DocumentController::DocumentController()
{
    if (!sharedController)
        sharedController = this;
}

DocumentController::~DocumentController()
{
    for (const auto& document : documents_)
        document->controller_ = nullptr;
    if (sharedController == this)
        sharedController = nullptr;
}

DocumentController* DocumentController::shared() { return sharedController; }

void DocumentController::addDocumentType(DocumentType type)
{
    for (QString& extension : type.extensions)
        extension = extension.toLower();
    types_.push_back(std::move(type));
}

const DocumentType* DocumentController::typeNamed(const QString& name) const
{
    for (const DocumentType& type : types_)
        if (type.name == name)
            return &type;
    return nullptr;
}

const DocumentType* DocumentController::typeForPath(const QString& path) const
{
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension.isEmpty())
        return nullptr;
    for (const DocumentType& type : types_)
        if (type.extensions.contains(extension))
            return &type;
    return nullptr;
}

std::shared_ptr<Document> DocumentController::newDocument(QString* error)
{
    if (types_.empty() || !types_.front().make) {
        if (error)
            *error = QStringLiteral("No document type can be made.");
        return nullptr;
    }
    auto document = types_.front().make();
    document->setFileType(types_.front().name);
    document->setUntitledName(nextUntitledName());
    addDocument(document);
    document->makeWindowControllers();
    document->showWindows();
    return document;
}

std::shared_ptr<Document> DocumentController::documentForPath(const QString& path, const Document* except) const
{
    const QString wanted = canonicalPath(path);
    // A package another program moved is the document's where it is now, not where it was.
    for (const auto& document : documents_)
        document->followPackage();
    for (const auto& document : documents_)
        if (document.get() != except && !document->isUntitled() && canonicalPath(document->filePath()) == wanted)
            return document;
    // A Save As under way puts its document there.
    for (const auto& document : documents_)
        if (document.get() != except && document->isSavingAsTo(wanted))
            return document;
    return nullptr;
}

std::shared_ptr<Document> DocumentController::openDocumentAtPath(const QString& named, QString* error)
{
    QString localError;
    QString* err = error ? error : &localError;
    const QString path = cleanAbsolutePath(named);
    if (auto open = documentForPath(path)) {
        documentBecameFront(open.get());
        open->showWindows();
        return open;
    }
    const DocumentType* type = typeForPath(path);
    if (!type) {
        *err = openFailureTitle(path) + QStringLiteral(" Quorvel cannot open files of this kind.");
        return nullptr;
    }
    if (const QString why = refusalOf(*type, path); !why.isEmpty()) {
        *err = openFailureTitle(path) + QLatin1Char(' ') + why;
        return nullptr;
    }
    // Files a type opens itself never become documents of their own.
    if (type->openFile)
        return type->openFile(path, err);
    return openPackageOrFile(*type, path, err);
}

std::shared_ptr<Document> DocumentController::openPackageOrFile(const DocumentType& type, const QString& path,
                                                               QString* error)
{
    const QFileInfo info(path);
    if (!type.make) {
        *error = openFailureTitle(path);
        return nullptr;
    }
    QString readError;
    // Taken before reading: a change made while it is read shows as a change on disk at the next save.
    std::optional<DiskFingerprint> seen = diskFingerprintOfPath(info.absoluteFilePath());
    auto wrapper = FileWrapper::readFromPath(info.absoluteFilePath(), &readError);
    auto document = type.make();
    document->controller_ = this;
    document->setFileType(type.name);
    if (!wrapper || !document->readFromFileWrapper(wrapper, type.name, &readError)) {
        document->controller_ = nullptr;
        *error = openFailureTitle(path);
        if (!readError.isEmpty())
            *error += QLatin1Char(' ') + readError;
        return nullptr;
    }
    // What could not be read is not lost from the file: the document is an untitled copy, never saved
    // over it.
    const QString losses = document->readLossDescription();
    if (losses.isEmpty()) {
        document->setFilePath(info.absoluteFilePath());
        document->diskVersion_ = std::move(seen);
        document->takeSnapshot();
    }
    addDocument(document);
    document->makeWindowControllers();
    document->showWindows();
    if (!losses.isEmpty())
        document->becomeRecoveredCopy(info.completeBaseName(), losses);
    return document;
}

void DocumentController::openDocument()
{
    QStringList extensions;
    for (const DocumentType& type : types_)
        extensions << type.extensions;
    std::vector<OpenFailure> failures;
    for (const QString& path : sinkOf<OpenPanelSink>()(extensions)) {
        QString error;
        if (!openDocumentAtPath(path, &error))
            failures.push_back({path, error});
    }
    if (!failures.empty())
        runAlert(openFailuresAlert(failures));
}

Alert DocumentController::openFailureAlert(const QString& path, const QString& error)
{
    const QString title = openFailureTitle(path);
    // The error says the title itself, then why.
    const QString reason = error.startsWith(title) ? error.mid(title.size()).trimmed() : error;
    return Alert{title, reason, {}};
}

Alert DocumentController::openFailuresAlert(const std::vector<OpenFailure>& failures)
{
    if (failures.size() == 1)
        return openFailureAlert(failures.front().path, failures.front().error);
    // How many the alert names; the rest it counts.
    constexpr std::size_t named = 5;
    QStringList lines;
    for (std::size_t i = 0; i < std::min(failures.size(), named); ++i) {
        const auto& [path, error] = failures[i];
        QString name = QFileInfo(QDir::cleanPath(path)).fileName();
        if (name.isEmpty())
            name = path;
        const QString reason = openFailureAlert(path, error).informativeText;
        lines << (reason.isEmpty() ? QStringLiteral("“%1”").arg(name) : QStringLiteral("“%1”: %2").arg(name, reason));
    }
    if (failures.size() > named)
        lines << QStringLiteral("And %1 more.").arg(failures.size() - named);
    return Alert{QStringLiteral("%1 documents could not be opened.").arg(failures.size()), lines.join(QLatin1Char('\n')),
                 {}};
}

QStringList DocumentController::packageExtensions() const
{
    QStringList extensions;
    for (const DocumentType& type : types_)
        if (type.isPackage)
            extensions << type.extensions;
    return extensions;
}

void DocumentController::addDocument(const std::shared_ptr<Document>& document)
{
    if (!document || std::find(documents_.begin(), documents_.end(), document) != documents_.end())
        return;
    document->controller_ = this;
    documents_.insert(documents_.begin(), document);
}

void DocumentController::removeDocument(Document* document)
{
    const auto it = std::find_if(documents_.begin(), documents_.end(),
                                 [&](const auto& d) { return d.get() == document; });
    if (it == documents_.end())
        return;
    auto keep = *it; // the document may be running its own close
    documents_.erase(it);
    keep->controller_ = nullptr;
}

std::shared_ptr<Document> DocumentController::frontDocument() const
{
    return documents_.empty() ? nullptr : documents_.front();
}

void DocumentController::documentBecameFront(Document* document)
{
    const auto it = std::find_if(documents_.begin(), documents_.end(),
                                 [&](const auto& d) { return d.get() == document; });
    if (it != documents_.end())
        std::rotate(documents_.begin(), it, it + 1);
}

QString DocumentController::nextUntitledName()
{
    for (int n = 1;; ++n) {
        const QString name = n == 1 ? QStringLiteral("Untitled") : QStringLiteral("Untitled %1").arg(n);
        const bool taken = std::any_of(documents_.begin(), documents_.end(),
                                       [&](const auto& d) { return d->isUntitled() && d->displayName() == name; });
        if (!taken)
            return name;
    }
}

void DocumentController::reopenDrafts()
{
    const QDir folder(Document::draftsFolder());
    const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    // Another editor may share the folder and be writing a draft right now: the hidden temporaries are
    // left alone while any draft's writer lives.
    const bool writerLives = std::any_of(entries.begin(), entries.end(), [&folder](const QString& entry) {
        return DraftLock::isLockFileName(entry) && DraftLock::isHeld(DraftLock::draftPathFor(folder.filePath(entry)));
    });
    for (const QString& entry : entries) {
        const QString path = folder.filePath(entry);
        if (entry.startsWith(QLatin1Char('.'))) {
            // A save cut short by the crash.
            if (!writerLives)
                packageWriter::removeTree(path);
            continue;
        }
        if (DraftLock::isLockFileName(entry)) {
            removeLockOfNothing(path);
            continue;
        }
        const DocumentType* type = typeForPath(path);
        if (!type || !type->make || type->openFile)
            continue;
        // A draft belongs to the process that writes it: only one whose writer is gone is reopened, and
        // this process holds it from now on (of two launches reopening at once, one gets it).
        QString error;
        std::unique_ptr<DraftLock> lock = DraftLock::tryLock(path, &error);
        if (!lock) {
            if (!error.isEmpty())
                logMessage(QStringLiteral("The draft \"%1\" is left where it is: %2").arg(path, error));
            continue;
        }
        // Its writer may have removed it (saved or discarded) and let go since the folder was read.
        if (!QFileInfo::exists(path))
            continue;
        auto document = type->make();
        document->controller_ = this;
        document->setFileType(type->name);
        const auto read = [&](const QString& from) {
            const std::shared_ptr<FileWrapper> wrapper = FileWrapper::readFromPath(from, &error);
            return wrapper && document->readFromFileWrapper(wrapper, type->name, &error);
        };
        bool readable = read(path);
        // A draft read with losses is never written over with less: it moves aside, unlocked, and the
        // document writes a draft of its own. Its files are read where they lie as they are needed, so it
        // reads the draft again there.
        const QString losses = readable ? document->readLossDescription() : QString();
        QString kept;
        if (!losses.isEmpty()) {
            kept = keepDamagedDraft(path);
            lock.reset();
            readable = kept == path || read(kept);
        }
        if (!readable) {
            document->controller_ = nullptr;
            // Kept where it is: the user's work is not thrown away because this version cannot read it.
            logMessage(QStringLiteral("The draft \"%1\" could not be reopened: %2").arg(kept.isEmpty() ? path : kept, error));
            continue;
        }
        document->setUntitledName(nextUntitledName());
        addDocument(document);
        if (losses.isEmpty())
            document->adoptDraft(path, std::move(lock));
        document->makeWindowControllers();
        document->showWindows();
        if (!losses.isEmpty())
            document->becomeRecoveredCopy(document->displayName(), losses,
                                          QStringLiteral("the draft as it was is kept in “%1”.").arg(kept));
    }
}

void DocumentController::removeAbandonedSnapshots()
{
    const QDir folder(Document::snapshotsFolder());
    for (const QString& entry : folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString path = folder.filePath(entry);
        if (DraftLock::isLockFileName(entry)) {
            removeLockOfNothing(path);
            continue;
        }
        // Its document holds its lock while it exists, so one free to take is a dead session's (a live
        // editor's, another process's included, stays); its lock goes after it.
        if (const std::unique_ptr<DraftLock> lock = DraftLock::tryLock(path))
            packageWriter::removeTree(path);
    }
}

bool DocumentController::closeAllDocuments()
{
    const std::vector<std::shared_ptr<Document>> open = documents_;
    for (const auto& document : open) {
        if (!document->canCloseDocument())
            return false;
        document->close();
    }
    return true;
}

bool DocumentController::reviewUnsavedDocuments()
{
    const std::vector<std::shared_ptr<Document>> open = documents_;
    return std::all_of(open.begin(), open.end(), [](const auto& document) { return document->canCloseDocument(); });
}

void DocumentController::closeReviewedDocuments()
{
    const std::vector<std::shared_ptr<Document>> open = documents_;
    for (const auto& document : open) {
        QString error;
        if (document->isDocumentEdited() && !document->isUntitled() && !document->autosave(&error))
            logMessage(QStringLiteral("Saving \"%1\" on quitting failed: %2").arg(document->displayName(), error));
        document->close();
    }
}

} // namespace pf
