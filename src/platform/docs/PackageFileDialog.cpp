#include "platform/docs/PackageFileDialog.h"

#include "platform/docs/Document.h"

#include <QAbstractFileIconProvider>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>

namespace pf {

namespace {

bool hasPackageExtension(const QStringList& extensions, const QString& name)
{
    return !extensions.isEmpty() && extensions.contains(QFileInfo(name).suffix().toLower());
}

// The file system model as the views show it, but a package with a file's icon, and no package of a type
// the panel does not offer (a package is a folder, which the name filter leaves shown). A proxy rather
// than an icon provider: the provider is also asked from the model's gathering thread.
class PackageIconModel : public QSortFilterProxyModel {
public:
    PackageIconModel(QStringList extensions, QObject* parent) : QSortFilterProxyModel(parent), extensions_(std::move(extensions)) {}

    // Empty: every package shows.
    void setOffered(QStringList offered)
    {
        offered_ = std::move(offered);
        invalidateRowsFilter();
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role == Qt::DecorationRole && index.column() == 0) {
            const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
            const QModelIndex source = mapToSource(index);
            if (files && files->iconProvider() && files->isDir(source) && hasPackageExtension(extensions_, files->fileName(source)))
                return files->iconProvider()->icon(QAbstractFileIconProvider::File);
        }
        return QSortFilterProxyModel::data(index, role);
    }

    // The file system model sorts (folders first, names as people read them): the proxy keeps its order.
    void sort(int column, Qt::SortOrder order) override
    {
        if (sourceModel())
            sourceModel()->sort(column, order);
    }

protected:
    bool filterAcceptsRow(int row, const QModelIndex& parent) const override
    {
        if (offered_.isEmpty())
            return true;
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        const QModelIndex source = files ? files->index(row, 0, parent) : QModelIndex();
        if (!source.isValid() || !files->isDir(source))
            return true;
        const QString name = files->fileName(source);
        return !hasPackageExtension(extensions_, name) || offered_.contains(QFileInfo(name).suffix().toLower());
    }

private:
    QStringList extensions_;
    QStringList offered_;
};

} // namespace

PackageFileDialog::PackageFileDialog(const QStringList& packageExtensions, QWidget* parent) : QFileDialog(parent)
{
    for (const QString& extension : packageExtensions)
        extensions_ << extension.toLower();
    setOption(DontUseNativeDialog);
    setOption(DontConfirmOverwrite);
    setProxyModel(new PackageIconModel(extensions_, this));
    // Double-click, Return on a row, the folder menu and the sidebar all enter a folder this way.
    connect(this, &QFileDialog::directoryEntered, this, [this](const QString& folder) {
        if (const QString package = packageAt(folder); !package.isEmpty())
            choosePackage(package);
    });
    // After Qt's own handlers, which setProxyModel connected to the new selection model.
    if (auto* list = findChild<QListView*>(QStringLiteral("listView")))
        connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { selectionDidChange(); });
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, [this] { keepSaveLabel(); });
}

void PackageFileDialog::setOfferedExtensions(const QStringList& extensions)
{
    QStringList patterns, offered;
    for (const QString& extension : extensions) {
        patterns << QStringLiteral("*.%1").arg(extension);
        offered << extension.toLower();
    }
    setNameFilter(patterns.join(QLatin1Char(' ')));
    if (auto* model = dynamic_cast<PackageIconModel*>(proxyModel()))
        model->setOffered(offered);
}

bool PackageFileDialog::isPackageName(const QString& name) const { return hasPackageExtension(extensions_, name); }

QString PackageFileDialog::packageAt(const QString& path) const
{
    if (path.isEmpty() || extensions_.isEmpty())
        return {};
    const QString clean = cleanAbsolutePath(path);
    // From the root down: a package inside a package is part of the outer one.
    for (qsizetype from = 1;;) {
        const qsizetype slash = clean.indexOf(QLatin1Char('/'), from);
        const QString prefix = slash < 0 ? clean : clean.left(slash);
        if (isPackageName(prefix) && QFileInfo(prefix).isDir())
            return prefix;
        if (slash < 0)
            return {};
        from = slash + 1;
    }
}

QStringList PackageFileDialog::chosenFiles() const { return chosen_.isEmpty() ? selectedFiles() : chosen_; }

void PackageFileDialog::accept()
{
    QStringList chosen;
    bool package = false;
    for (const QString& file : selectedFiles()) {
        const QString holder = packageAt(file);
        package = package || !holder.isEmpty();
        chosen << (holder.isEmpty() ? file : holder);
    }
    if (!package) {
        // Qt's own: a folder is entered, a missing file refused in an open panel.
        QFileDialog::accept();
        return;
    }
    // Qt's accept would browse into the package.
    if (fileMode() == ExistingFile || fileMode() == ExistingFiles) {
        for (const QString& file : chosen) {
            const QFileInfo info(file);
            if (!info.exists() || (info.isDir() && packageAt(file).isEmpty()))
                return;
        }
    }
    chosen.removeDuplicates();
    if (fileMode() != ExistingFiles)
        chosen = chosen.mid(0, 1);
    chosen_ = chosen;
    QDialog::accept();
}

void PackageFileDialog::choosePackage(const QString& package)
{
    // Back beside the package, where the dialog shows again if its caller asks once more.
    setDirectory(QFileInfo(package).absolutePath());
    chosen_ = {package};
    QDialog::accept();
}

void PackageFileDialog::selectionDidChange()
{
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* list = findChild<QListView*>(QStringLiteral("listView"));
    if (name && list && !name->hasFocus()) {
        // Qt leaves folders out of the name field; a package is a document, named like a file.
        QStringList names;
        bool package = false;
        for (const QModelIndex& row : list->selectionModel()->selectedRows()) {
            const QFileInfo info(row.data(QFileSystemModel::FilePathRole).toString());
            const bool isPackage = info.isDir() && isPackageName(info.fileName());
            package = package || isPackage;
            if (isPackage || !info.isDir())
                names << info.fileName();
        }
        if (package) {
            if (names.size() > 1)
                for (QString& each : names)
                    each = QLatin1Char('"') + each + QLatin1Char('"');
            name->setText(names.join(QLatin1Char(' ')));
        }
    }
    keepSaveLabel();
}

void PackageFileDialog::keepSaveLabel()
{
    if (acceptMode() != AcceptSave)
        return;
    const QStringList files = selectedFiles();
    if (files.isEmpty() || packageAt(files.front()).isEmpty())
        return;
    if (auto* box = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox")))
        if (QPushButton* button = box->button(QDialogButtonBox::Save))
            button->setText(saveLabel_.isEmpty() ? tr("&Save") : saveLabel_);
}

void PackageFileDialog::showEvent(QShowEvent* event)
{
    // Never shown inside a package (a folder remembered from elsewhere).
    if (const QString package = packageAt(directory().absolutePath()); !package.isEmpty())
        setDirectory(QFileInfo(package).absolutePath());
    if (acceptMode() == AcceptSave && saveLabel_.isEmpty() && labelText(Accept) != tr("&Open"))
        saveLabel_ = labelText(Accept);
    QFileDialog::showEvent(event);
    keepSaveLabel();
}

} // namespace pf
