// The file dialog behind the open, save and export panels. It is always Qt's own dialog: the desktop's
// dialogs cannot treat a folder as one document. A package (a folder bearing a package type's extension)
// is one document here: it shows with a file's icon, and choosing it (double-click, Open or Save with it
// selected, its path typed with or without a trailing slash) chooses the package instead of browsing into
// it; a path inside a package stands for the package. Clicking a package picks its name, as clicking a
// file does. The dialog never asks before replacing: its callers ask about the path they will write.
#pragma once

#include <QFileDialog>
#include <QString>
#include <QStringList>

namespace pf {

class PackageFileDialog : public QFileDialog {
public:
    // packageExtensions: the package types' extensions, without the dot (any case).
    explicit PackageFileDialog(const QStringList& packageExtensions, QWidget* parent = nullptr);

    // The files the panel offers, by extension (without the dot): others and packages of other types are
    // not shown.
    void setOfferedExtensions(const QStringList& extensions);
    // The outermost package that is path or holds it; empty when there is none.
    QString packageAt(const QString& path) const;
    // The files chosen once accepted, a package as its own path (no trailing slash).
    QStringList chosenFiles() const;

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool isPackageName(const QString& name) const;
    // Takes the package as the choice and closes, without entering it.
    void choosePackage(const QString& package);
    void selectionDidChange();
    // Qt labels the accept button "Open" at a folder; at a package a save panel still saves.
    void keepSaveLabel();

    QStringList extensions_;
    QStringList chosen_;
    QString saveLabel_;
};

} // namespace pf
