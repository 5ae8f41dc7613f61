/*
 * Tests that AlarmPathWatch runs its check off the starting thread and delivers the report back on
 * that thread through the event loop. A second Start on the same watch checks nothing, and a
 * report still pending when the watch is destroyed is never delivered.
 */
#include "calendar/window/alarm_path_watch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace pemika;

namespace {

// One fault, so the first test can check its package.
AlarmPathReport OneFault() {
    AlarmPathReport report;
    report.faults.append({QStringLiteral("mpegpsdemux"), QStringLiteral("gstreamer1.0-plugins-bad"), {}});
    return report;
}

// Runs the event loop until `done` or `limitMs`.
template <typename Done> bool RunUntil(Done done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    // Polls in 20 ms slices and returns done() again, so a timeout reports false.
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(AlarmPathWatch, ChecksOnAThreadOfItsOwnAndReportsOnTheStartingThreadOnce) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    AlarmPathWatch watch;
    // Atomic because the check writes it on another thread.
    std::atomic<QThread*> checkedOn = nullptr;
    QThread* deliveredOn = nullptr;
    QList<AlarmPathReport> reports;

    watch.Start(
        [&] {
            checkedOn = QThread::currentThread();
            return OneFault();
        },
        [&](const AlarmPathReport& report) {
            deliveredOn = QThread::currentThread();
            reports << report;
        });
    EXPECT_TRUE(reports.isEmpty()) << "delivered from inside Start()";
    ASSERT_TRUE(RunUntil([&] { return !reports.isEmpty(); }));

    EXPECT_NE(checkedOn.load(), QThread::currentThread());
    EXPECT_EQ(deliveredOn, QThread::currentThread());
    ASSERT_EQ(reports[0].faults.size(), 1);
    EXPECT_EQ(reports[0].faults[0].package, QStringLiteral("gstreamer1.0-plugins-bad"));

    // Said once: a second start of the same watch checks nothing.
    bool checkedAgain = false;
    watch.Start(
        [&] {
            checkedAgain = true;
            return OneFault();
        },
        [&](const AlarmPathReport& report) { reports << report; });
    // No condition ends this wait, so any stray second report gets the full 300 ms to arrive.
    RunUntil([] { return false; }, 300);
    EXPECT_FALSE(checkedAgain);
    EXPECT_EQ(reports.size(), 1);
}

TEST(AlarmPathWatch, AReportThatArrivesAfterTheEndIsDropped) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    int delivered = 0;
    {
        AlarmPathWatch watch;
        watch.Start(OneFault, [&](const AlarmPathReport&) { ++delivered; });
    } // waits for the check; its report is posted but not yet delivered
    // Flushing posted events here would deliver the pending report if the destroyed watch had not
    // dropped it.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(delivered, 0);
}

} // namespace
