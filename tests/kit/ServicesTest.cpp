// The beep, alert and log sinks that tests replace, and their restoring scopes.
#include "platform/kit/Services.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The beep sink's count splits across two nested scopes: the outer sink gets the first and third
// beeps and the inner sink gets only the second. That shows an inner sink shadows the outer one
// and the outer sink is restored when the inner one ends.
TEST(ServicesTest, SinksReplaceTheServicesForTheirLifetimeAndNest)
{
    int outerBeeps = 0;
    int innerBeeps = 0;
    std::vector<pf::Alert> alerts;
    QStringList lines;
    {
        const pf::ScopedBeepSink outer([&] { ++outerBeeps; });
        // The alert sink records each alert and answers 1 on its behalf, so runAlert returns that
        // answer and no real dialog appears.
        const pf::ScopedAlertSink alertSink([&](const pf::Alert& alert) {
            alerts.push_back(alert);
            return 1;
        });
        const pf::ScopedLogSink logSink([&](const QString& line) { lines.append(line); });
        pf::beep();
        {
            // While this inner sink lives, beeps reach it instead of the outer one; after its
            // block ends, the beep that follows goes back to the outer sink.
            const pf::ScopedBeepSink inner([&] { ++innerBeeps; });
            pf::beep();
        }
        pf::beep();
        EXPECT_EQ(pf::runAlert({QStringLiteral("Could not load image"), QStringLiteral("No such file"),
                                {QStringLiteral("OK"), QStringLiteral("Cancel")}}),
                  1);
        pf::logMessage(QStringLiteral("unreadable file"));
    }
    // These are checked after every sink has been destroyed, once the inner block has closed.
    EXPECT_EQ(outerBeeps, 2);
    EXPECT_EQ(innerBeeps, 1);
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].messageText, QStringLiteral("Could not load image"));
    EXPECT_EQ(alerts[0].buttons.size(), 2);
    EXPECT_EQ(lines, QStringList{QStringLiteral("unreadable file")});
}

// The real alert: Return answers the first button; Escape a lone second one (a question's cancel), or
// nothing chosen (-1) where the alert lets Escape put the question off; never the first, which may replace
// or discard.
TEST(ServicesTest, TheRealAlertAnswersReturnWithItsFirstButtonAndEscapeNeverWithIt)
{
    const QStringList saveChanges{QStringLiteral("Save"), QStringLiteral("Don't Save"), QStringLiteral("Cancel")};
    // Each case gives the buttons, whether Escape may leave the question unanswered, the key to
    // press, and the answer runAlert must return.
    const struct {
        QStringList buttons;
        bool escapeCancels;
        Qt::Key key;
        int answer;
    } cases[] = {
        {{QStringLiteral("Replace"), QStringLiteral("Cancel")}, false, Qt::Key_Escape, 1},
        {saveChanges, true, Qt::Key_Escape, -1},
        {saveChanges, true, Qt::Key_Return, 0},
        {{}, false, Qt::Key_Return, 0},
    };
    for (const auto& c : cases) {
        // Names the case by its buttons and the key's enum value, so a failure shows which case it
        // came from.
        SCOPED_TRACE(c.buttons.join(QLatin1Char('/')).toStdString() + " " + std::to_string(c.key));
        bool pressed = false;
        QTimer press;
        press.setInterval(10);
        // runAlert blocks in the dialog's own loop, so a timer polls every 10 ms for the modal
        // message box. The pressed flag sends the key only once.
        QObject::connect(&press, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && !pressed) {
                pressed = true;
                QTest::keyClick(box, c.key);
            }
        });
        press.start();
        // The second text is empty. With an empty button list, Return still answers 0.
        pf::Alert alert{QStringLiteral("Question"), {}, c.buttons};
        alert.escapeCancels = c.escapeCancels;
        EXPECT_EQ(pf::runAlert(alert), c.answer);
        // This fails if the box never became the active modal widget and so was never pressed.
        EXPECT_TRUE(pressed);
    }
}

} // namespace
