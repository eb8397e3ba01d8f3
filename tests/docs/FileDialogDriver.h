// Drives the real file dialogs that code under test runs modally (exec), as a user would: rows of the
// list clicked or double-clicked, a path typed in the name field and Return, the accept button clicked.
#pragma once

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <vector>

namespace docs_test {

// Each file dialog that comes up modally gets the next drive; a dialog still open after its drive (one
// that failed) is rejected and any other message box closed, so that a test fails instead of hanging.
class FileDialogDriver {
public:
    using Drive = std::function<void(QFileDialog&)>;

    explicit FileDialogDriver(std::vector<Drive> drives) : drives_(std::move(drives))
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] { poll(); });
        timer_.start();
    }

    // Dialogs driven so far, and other modal boxes that came up (Qt's own questions).
    int dialogsDriven() const { return driven_; }
    int strayBoxes() const { return stray_; }

private:
    void poll()
    {
        if (busy_)
            return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->property("driven").toBool())
            return;
        busy_ = true;
        modal->setProperty("driven", true);
        QPointer<QWidget> guard(modal);
        if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog && driven_ < int(drives_.size())) {
            // Active, as the window a user works in: focus and typing follow it. The list, whatever view
            // an earlier dialog left in Qt's settings.
            dialog->setViewMode(QFileDialog::List);
            dialog->activateWindow();
            (void)QTest::qWaitForWindowActive(dialog, 2000);
            drives_[std::size_t(driven_++)](*dialog);
        } else {
            ++stray_;
        }
        if (guard && guard->isVisible())
            static_cast<QDialog*>(guard.data())->reject();
        busy_ = false;
    }

    std::vector<Drive> drives_;
    QTimer timer_;
    int driven_ = 0;
    int stray_ = 0;
    bool busy_ = false;
};

inline QListView* listOf(QFileDialog& dialog) { return dialog.findChild<QListView*>(QStringLiteral("listView")); }
inline QLineEdit* nameFieldOf(QFileDialog& dialog) { return dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

inline QPushButton* acceptButtonOf(QFileDialog& dialog)
{
    auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    return box ? box->button(dialog.acceptMode() == QFileDialog::AcceptOpen ? QDialogButtonBox::Open
                                                                           : QDialogButtonBox::Save)
               : nullptr;
}

// The row of the list showing name, once the dialog has read its folder; invalid after 5 s.
inline QModelIndex rowNamed(QFileDialog& dialog, const QString& name)
{
    QListView* list = listOf(dialog);
    QModelIndex found;
    (void)QTest::qWaitFor(
        [&] {
            const QAbstractItemModel* model = list->model();
            for (int row = 0; row < model->rowCount(list->rootIndex()); ++row) {
                const QModelIndex index = model->index(row, 0, list->rootIndex());
                if (index.data().toString() == name) {
                    found = index;
                    return true;
                }
            }
            return false;
        },
        5000);
    return found;
}

inline void clickRow(QFileDialog& dialog, const QModelIndex& row)
{
    QListView* list = listOf(dialog);
    list->scrollTo(row);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
}

inline void doubleClickRow(QFileDialog& dialog, const QModelIndex& row)
{
    QListView* list = listOf(dialog);
    list->scrollTo(row);
    const QPoint at = list->visualRect(row).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
}

// Types text into the name field and presses Return; a second Return when the first only closed the
// completion list that typing opened, as a user does.
inline void typeAndReturn(QFileDialog& dialog, const QString& text)
{
    QLineEdit* field = nameFieldOf(dialog);
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::qWait(50);
    const bool listShown = field->completer() && field->completer()->popup() && field->completer()->popup()->isVisible();
    QTest::keyClick(listShown ? static_cast<QWidget*>(field->completer()->popup()) : field, Qt::Key_Return);
    if (listShown && dialog.isVisible())
        QTest::keyClick(field, Qt::Key_Return);
}

} // namespace docs_test
