// Helpers for tests of packages on disk: a folder that goes with the test, the tree of a path as a
// comparable value, small file writers, and a document of one text file.
#pragma once

#include "platform/docs/Document.h"
#include "platform/foundation/Dispatch.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QThreadPool>

#include <map>
#include <unistd.h>

namespace docs_test {

// Every entry below root: relative path → "file:<bytes>", "link:<target>" or "dir".
inline std::map<QString, QByteArray> treeOf(const QString& root)
{
    std::map<QString, QByteArray> tree;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        const QString relative = QDir(root).relativeFilePath(path);
        if (info.isSymLink()) {
            char target[4096];
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            tree[relative] = "link:" + QByteArray(target, n < 0 ? 0 : static_cast<int>(n));
        } else if (info.isDir()) {
            tree[relative] = "dir";
        } else {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            tree[relative] = "file:" + file.readAll();
        }
    }
    return tree;
}

// Replaces the file rather than writing into it: it may be a hard link into a package or a fixture.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// The names in a folder, hidden ones included (a temporary left by a failed save shows here).
inline QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// A package holding one text file; every edit is one undoable step.
class TextDocument : public pf::Document {
public:
    std::shared_ptr<pf::FileWrapper> fileWrapperOfType(const QString&, QString* error) override
    {
        if (failSerialising) {
            *error = "cannot serialise";
            return nullptr;
        }
        if (!package)
            package = pf::FileWrapper::directory();
        package->setChild("text", pf::FileWrapper::regularFile(text.toUtf8()));
        return package;
    }
    bool readFromFileWrapper(const std::shared_ptr<pf::FileWrapper>& wrapper, const QString&, QString* error) override
    {
        auto file = wrapper->child("text");
        if (!file) {
            *error = "no text";
            return false;
        }
        package = wrapper;
        text = QString::fromUtf8(file->regularFileContents());
        return true;
    }
    void closeWindows() override { ++windowsClosed; }

    void edit(const QString& to)
    {
        const QString from = text;
        text = to;
        undoManager().registerUndo([this, from] { edit(from); });
    }

    QString text;
    std::shared_ptr<pf::FileWrapper> package;
    bool failSerialising = false;
    int windowsClosed = 0;
};

// Background work and what its completions start in turn (a save queued behind another, the removal of
// the tree a save put aside). Over only when the main queue has nothing left once the pool is idle: work a
// completion started may end, its own completion queued, before the pool's count is looked at.
inline void finishBackgroundWork()
{
    do
        QThreadPool::globalInstance()->waitForDone();
    while (pf::drainMainQueue());
}

} // namespace docs_test
