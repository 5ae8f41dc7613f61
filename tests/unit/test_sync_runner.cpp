/*
 * Tests of the background sync. SyncNotices turns a series of outcomes into notices, with at most
 * one notice per failing account until that account recovers. SyncRunner runs the sync function on
 * another thread, one run at a time, and folds requests made during a run into one more run. It
 * delivers each outcome back on the requesting thread and syncs once after a burst of changes in a
 * watched folder. Delivery and timers need the Qt event loop, so the tests pump it through
 * RunUntil.
 */
#include "calendar/window/sync_runner.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace pemika;

namespace {

// Pumps events in 10 ms slices until done() holds or the limit passes. It returns done() once
// more, so a caller can assert on a final state reached within the last slice.
template <typename Done> bool RunUntil(Done done, int limitMs = 5000) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

CalendarSync Calendar(const char* account, bool ok, const char16_t* line = u"") {
    CalendarSync calendar;
    calendar.account = QString::fromLatin1(account);
    calendar.calendar = QStringLiteral("仕事");
    calendar.ok = ok;
    calendar.line = QString::fromUtf16(line);
    return calendar;
}

// Wraps calendar results into an outcome. The notices depend only on the account, ok and line of
// each calendar.
SyncOutcome Outcome(std::initializer_list<CalendarSync> calendars) {
    SyncOutcome outcome;
    outcome.calendars = calendars;
    return outcome;
}

} // namespace

TEST(SyncNotices, SaysAnAccountsFailureOnceUntilItCameBackAndFailedAnew) {
    SyncNotices notices;
    const CalendarSync down = Calendar("alice@dav.example", false, u"サーバーに接続できません");
    const CalendarSync up = Calendar("alice@dav.example", true);
    const CalendarSync other = Calendar("bob@dav.example", true);

    // Two failing calendars of one account give one notice carrying the account and the failure
    // line. The healthy other account says nothing.
    const QStringList first = notices.take(Outcome({down, down, other}));
    ASSERT_EQ(first.size(), 1) << "two calendars of one account, one notice";
    EXPECT_TRUE(first[0].contains(QStringLiteral("alice@dav.example")));
    EXPECT_TRUE(first[0].contains(QStringLiteral("サーバーに接続できません")));
    EXPECT_TRUE(notices.take(Outcome({down, other})).isEmpty()) << "still away: said already";
    // One calendar succeeding is not enough: every calendar of the account must succeed in one
    // outcome before it counts as back.
    EXPECT_TRUE(notices.take(Outcome({down, up})).isEmpty()) << "one calendar still failing: not back";
    EXPECT_TRUE(notices.take(Outcome({up})).isEmpty());
    // After the all-ok outcome, a new failure is announced again.
    EXPECT_EQ(notices.take(Outcome({down})).size(), 1) << "back and failed anew";
}

TEST(SyncRunner, RunsOffTheWindowThreadOneAtATimeAndOnceMoreForRequestsMeanwhile) {
    int argc = 0;
    // Each test makes its own application object, since the runner's delivery and the folder watch
    // need one.
    QCoreApplication app(argc, nullptr);
    std::atomic<int> running = 0;
    std::atomic<int> overlapped = 0;
    std::atomic<bool> release = false;
    std::atomic<QThread*> ranOn = nullptr;
    QList<QThread*> deliveredOn;
    SyncRunner runner(
        [&] {
            if (++running > 1)
                ++overlapped;
            ranOn = QThread::currentThread();
            // Holds the first run busy, so that the next two requests arrive while it is still
            // running.
            while (!release)
                QThread::msleep(5);
            --running;
            return Outcome({Calendar("alice@dav.example", true)});
        },
        [&](const SyncOutcome&) { deliveredOn << QThread::currentThread(); });

    runner.request();
    // The window thread goes on while the sync waits on its server.
    QElapsedTimer spin;
    spin.start();
    ASSERT_TRUE(RunUntil([&] { return ranOn != nullptr; }));
    runner.request();
    runner.request();
    // request() returns at once. Staying under a second shows that the calling thread is not held
    // by the blocked sync.
    EXPECT_LT(spin.elapsed(), 1000);
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    release = true;
    ASSERT_TRUE(RunUntil([&] { return deliveredOn.size() == 2; }));
    // Two requests during one run add one run, not two: 2 runs and 2 deliveries in all.
    EXPECT_EQ(runner.runs(), 2) << "two requests while one ran: one more run";
    EXPECT_EQ(overlapped.load(), 0);
    // Each outcome reaches the callback on the test's own thread, not the thread that ran the
    // sync.
    for (QThread* thread : deliveredOn)
        EXPECT_EQ(thread, QThread::currentThread());
}

TEST(SyncRunner, AChangeOfTheWatchedFolderSyncsOnceAfterTheBurst) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int delivered = 0;
    SyncRunner runner([] { return SyncOutcome{}; }, [&](const SyncOutcome&) { ++delivered; });
    runner.watchFolder(dir.path(), 200);
    for (int i = 0; i < 3; ++i) {
        // Each QSaveFile commit replaces the file, so three quick commits make a burst of folder
        // changes.
        QSaveFile file(dir.filePath(QStringLiteral("sc_20261214.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(";0\r\n");
        ASSERT_TRUE(file.commit());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(RunUntil([&] { return delivered == 1; }));
    // Waits another 500 ms so that a late second sync would be caught.
    RunUntil([] { return false; }, 500);
    EXPECT_EQ(delivered, 1);
    EXPECT_EQ(runner.runs(), 1);
}
