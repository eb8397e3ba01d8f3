// A call queued to run after the repaints waits for a window's repaint asked for before it runs (even
// one asked for after the call was queued), while the main queue's other calls come first: a side
// panel's refresh after a command lets the canvas show the change first. One queued to run right after
// the repaints waits for those asked for before it, and comes ahead of the others.
#include "platform/foundation/Dispatch.h"

#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;

class PaintLog : public QWidget {
public:
    std::vector<QString>* log = nullptr;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (log)
            log->push_back(QStringLiteral("paint"));
    }
};

TEST(AfterRepaintsTest, ACallAfterTheRepaintsSeesTheWindowPaintedAndOtherCallsDoNot)
{
    PaintLog window;
    window.resize(120, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QApplication::processEvents();

    std::vector<QString> log;
    window.log = &log;
    pf::DelayedCallOwner owner;
    owner.performOnceAfterRepaints([&] { log.push_back(QStringLiteral("owned, after repaints")); }, "t");
    pf::performOnMainThreadAfterRepaints([&] { log.push_back(QStringLiteral("after repaints")); }, 0ns);
    window.update();
    // Right after the repaints asked for before it, ahead of the calls that wait for all of them.
    owner.performOnceRightAfterRepaints([&] { log.push_back(QStringLiteral("right after repaints")); }, "r");
    pf::performOnMainThread([&] { log.push_back(QStringLiteral("other")); });

    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (log.size() < 5 && std::chrono::steady_clock::now() < deadline)
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const std::vector<QString> expected{"other", "paint", "right after repaints", "owned, after repaints",
                                        "after repaints"};
    EXPECT_EQ(log, expected);
    window.log = nullptr;
}

} // namespace
