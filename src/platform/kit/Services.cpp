/*
 * Supplies the default sinks behind beep, runAlert, logMessage and beginAlertSheet. Each sinkOf
 * specialisation holds a function-local static that is built on first use and may be replaced
 * through ScopedSink. The public functions call whichever sink is current at the moment they run.
 */
#include "platform/kit/Services.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace pf {

template <>
BeepSink& sinkOf<BeepSink>()
{
    static BeepSink sink = [] { QApplication::beep(); };
    return sink;
}

template <>
AlertSink& sinkOf<AlertSink>()
{
    // Runs a nested modal loop and answers the index of the clicked button. The first button takes
    // the accept role and is the default; every other button takes the reject role. For example,
    // with buttons {"Save", "Cancel"}, clicking Cancel answers 1.
    static AlertSink sink = [](const Alert& alert) {
        QMessageBox box;
        box.setText(alert.messageText);
        box.setInformativeText(alert.informativeText);
        const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
        std::vector<QAbstractButton*> buttons;
        for (const QString& title : titles)
            buttons.push_back(box.addButton(title, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
        box.setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        if (alert.escapeCancels) {
            // A button no one sees, so that Escape and the close button have something to answer.
            QAbstractButton* cancel = box.addButton(QMessageBox::Cancel);
            cancel->hide();
            box.setEscapeButton(cancel);
        }
        box.exec();
        for (std::size_t i = 0; i < buttons.size(); ++i)
            if (box.clickedButton() == buttons[i])
                return int(i);
        // When no listed button was clicked, the answer is -1 with escapeCancels, otherwise 0, the
        // default.
        return alert.escapeCancels ? -1 : 0;
    };
    return sink;
}

template <>
LogSink& sinkOf<LogSink>()
{
    static LogSink sink = [](const QString& message) { qWarning("%s", qUtf8Printable(message)); };
    return sink;
}

template <>
AlertSheetSink& sinkOf<AlertSheetSink>()
{
    static AlertSheetSink sink = [](QWidget* window, const Alert& alert, AlertSheetCompletion completion) {
        // The box is made on the heap and deleted when it closes. open() returns at once, and the
        // answer arrives later through completion.
        auto* box = new QMessageBox(window);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setText(alert.messageText);
        box->setInformativeText(alert.informativeText);
        const QStringList titles = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
        std::vector<QAbstractButton*> buttons;
        for (const QString& title : titles)
            buttons.push_back(box->addButton(title, buttons.empty() ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
        box->setDefaultButton(static_cast<QPushButton*>(buttons.front()));
        // Escape and the close button answer the last button (the cancel of a question).
        box->setEscapeButton(buttons.back());
        // Modal to its window when one is given; with none, modal to the whole application.
        box->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
        QObject::connect(box, &QMessageBox::finished, box, [box, buttons, completion = std::move(completion)](int) {
            // Starts at the last index, so a close without a listed click answers the last button,
            // the same one Escape answers.
            int chosen = int(buttons.size()) - 1;
            for (std::size_t i = 0; i < buttons.size(); ++i)
                if (box->clickedButton() == buttons[i])
                    chosen = int(i);
            if (completion)
                completion(chosen);
        });
        box->open();
    };
    return sink;
}

void beep()
{
    sinkOf<BeepSink>()();
}

int runAlert(const Alert& alert)
{
    return sinkOf<AlertSink>()(alert);
}

void logMessage(const QString& message)
{
    sinkOf<LogSink>()(message);
}

void beginAlertSheet(QWidget* window, const Alert& alert, AlertSheetCompletion completion)
{
    sinkOf<AlertSheetSink>()(window, alert, std::move(completion));
}

} // namespace pf
