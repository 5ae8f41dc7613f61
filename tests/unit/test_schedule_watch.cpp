/*
 * Drives ScheduleWatch in a real event loop on a temporary folder and counts its callback, to show
 * that each relevant change brings exactly one notice and anything else brings none. setDays
 * decides what counts as relevant: the files that can hold the next alarm and the day files of the
 * month on show, also inside caldav server-calendar subfolders. Changes are made by atomic rename,
 * in-place appends from another process, removal and folder creation, since each reaches a file
 * watcher differently. Waits are bounded by elapsed time and by multiples of kSettleMs, so a late
 * or duplicate notice still shows up in the count.
 */
#include "calendar/core/schedule_files.h"
#include "calendar/window/schedule_watch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace pemika;

namespace {

// Runs the event loop for `ms`, so that every notice and the settling timer have run.
void RunFor(int ms) {
    // Polling in 20 ms slices keeps events flowing until the whole span has passed, so the watch's
    // settle timer has fired before any count is checked.
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the event loop until `count` is at least `want`; the time it took, or -1.
qint64 WaitFor(const int& count, int want, int limitMs = 1000) {
    // count is read by reference, so the callback's increments show between slices; -1 means
    // limitMs passed before count reached want.
    QElapsedTimer clock;
    clock.start();
    while (count < want && clock.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return count >= want ? clock.elapsed() : -1;
}

void SaveAtomically(const QString& path, const QByteArray& bytes) {
    // QSaveFile writes to a temporary file and renames it over path on commit, so the watched
    // file's inode is replaced rather than rewritten.
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    ASSERT_TRUE(file.commit());
}

// Another process, so the change comes from outside as pemika_config's does.
void WriteInPlaceFromOutside(const QString& path, const QByteArray& bytes) {
    QProcess shell;
    // The bytes and the path reach sh as $1 and $2, so the shell never parses them as script; >>
    // appends in place and keeps the file's inode.
    shell.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("printf '%s' \"$1\" >> \"$2\""), QStringLiteral("sh"),
                 QString::fromLatin1(bytes), path});
    ASSERT_TRUE(shell.waitForFinished(5000));
    ASSERT_EQ(shell.exitCode(), 0);
}

void SaveFromOutside(const QString& path) {
    QProcess probe;
    // Runs the PEMIKA_PROBE program with the path and "0" as its arguments, so the save comes from
    // another process; a timeout or nonzero exit fails the test.
    probe.start(QStringLiteral(PEMIKA_PROBE), {path, QStringLiteral("0")});
    ASSERT_TRUE(probe.waitForFinished(5000));
    ASSERT_EQ(probe.exitCode(), 0);
}

// Because this is a Monday, tomorrow maps to week2.txt and the month on show is December 2026.
const QDate kToday(2026, 12, 14); // a Monday

// before shapes the folder before the watch exists, change acts after setDays, noticed says
// whether exactly one callback is expected, and a false monthShown leaves only the next-alarm
// files watched.
struct Change {
    const char* what;
    std::function<void(const QString& folder)> before; // the folder as the calendar found it
    std::function<void(const QString& folder)> change;
    bool noticed;
    bool monthShown = true;
};

} // namespace

TEST(ScheduleWatch, NoticesChangesToTheFilesOfTheNextAlarmAndTheMonthOnceEachAndNothingElse) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    const auto at = [](const QString& folder, const QString& name) { return folder + u'/' + name; };
    const QByteArray record = "12:00,\"hi\",\"team\\a.wav\"\r\n";
    const std::vector<Change> changes{
        {"today's day file created by another process's atomic save",
         {},
         [&](const QString& f) { SaveFromOutside(at(f, DayFileName(kToday))); },
         true},
        {"every-day file replaced by rename, twice in a row",
         [&](const QString& f) { SaveAtomically(at(f, EverydayFileName()), record); },
         [&](const QString& f) {
             // Two renames in quick succession fall within one settle period and must still give a
             // single notice.
             SaveAtomically(at(f, EverydayFileName()), record + record);
             SaveAtomically(at(f, EverydayFileName()), record);
         },
         true},
        {"tomorrow's weekday file appended to in place by another process",
         [&](const QString& f) {
             SaveAtomically(at(f, WeekFileName(WeekdayIndex(kToday.addDays(1)))), record);
         },
         [&](const QString& f) {
             WriteInPlaceFromOutside(at(f, WeekFileName(WeekdayIndex(kToday.addDays(1)))), record);
         },
         true},
        {"a day file of the coming week saved by rename, the grid not shown",
         {},
         [&](const QString& f) { SaveAtomically(at(f, DayFileName(kToday.addDays(7))), record); },
         true,
         false},
        {"the day after the coming week saved by rename, the grid not shown",
         {},
         [&](const QString& f) { SaveAtomically(at(f, DayFileName(kToday.addDays(8))), record); },
         false,
         false},
        {"a day file of the month on show created",
         {},
         [&](const QString& f) { SaveAtomically(at(f, DayFileName(QDate(2026, 12, 28))), record); },
         true},
        {"today's day file removed",
         [&](const QString& f) { SaveAtomically(at(f, DayFileName(kToday)), record); },
         [&](const QString& f) { QFile::remove(at(f, DayFileName(kToday))); }, true},
        {"an unrelated file written",
         {},
         [&](const QString& f) { SaveAtomically(at(f, QStringLiteral("notes.txt")), record); },
         false},
        {"a server calendar's file of today replaced by a sync",
         [&](const QString& f) { QDir(f).mkpath(QStringLiteral("caldav/0a1b")); },
         [&](const QString& f) {
             SaveAtomically(at(f, QStringLiteral("caldav/0a1b/") + DayFileName(kToday)), record);
         },
         true},
        {"a server calendar's first files, its folder new",
         {},
         [&](const QString& f) {
             // The subfolder is created together with its first file, so the watch has to pick up
             // a caldav folder that did not exist when it started.
             QDir(f).mkpath(QStringLiteral("caldav/0a1b"));
             SaveAtomically(at(f, QStringLiteral("caldav/0a1b/") + EverydayFileName()), record);
         },
         true},
        {"a server calendar's own state written",
         [&](const QString& f) { QDir(f).mkpath(QStringLiteral("caldav/0a1b")); },
         [&](const QString& f) { SaveAtomically(at(f, QStringLiteral("caldav/0a1b/caldav.txt")), record); },
         false},
        {"a day file of another month written",
         {},
         [&](const QString& f) { SaveAtomically(at(f, DayFileName(QDate(2027, 3, 1))), record); },
         false},
        {"a day file outside the two days and the month on show appended to",
         [&](const QString& f) { SaveAtomically(at(f, DayFileName(QDate(2027, 1, 2))), record); },
         [&](const QString& f) { WriteInPlaceFromOutside(at(f, DayFileName(QDate(2027, 1, 2))), record); },
         false},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        if (c.before)
            c.before(dir.path());
        int count = 0;
        ScheduleWatch watch(dir.path(), [&] { ++count; });
        // The second argument picks the month on show; an invalid QDate means no month grid is
        // shown.
        watch.setDays(kToday, c.monthShown ? kToday : QDate());
        c.change(dir.path());
        // Only expected notices are waited for; every case then runs three settle periods so that
        // a second or stray notice is counted too.
        if (c.noticed) {
            const qint64 took = WaitFor(count, 1);
            EXPECT_GE(took, 0) << "not noticed within a second";
        }
        RunFor(ScheduleWatch::kSettleMs * 3);
        EXPECT_EQ(count, c.noticed ? 1 : 0);
    }
}

TEST(ScheduleWatch, KeepsWatchingAFileAfterARenameReplacedIt) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const QString today = dir.path() + u'/' + DayFileName(kToday);
    SaveAtomically(today, "a\r\n");
    int count = 0;
    ScheduleWatch watch(dir.path(), [&] { ++count; });
    watch.setDays(kToday, kToday);
    // Each round replaces the inode the watch was laid on; the in-place write after it is seen only
    // on the file's new inode.
    for (int round = 1; round <= 3; ++round) {
        SaveFromOutside(today);
        // Each outside save brings the count to an odd total and each append to the next even one,
        // so 2 * round - 1 and 2 * round are the totals after each step; the settle run between
        // them keeps the two changes from merging.
        ASSERT_GE(WaitFor(count, 2 * round - 1), 0) << round;
        RunFor(ScheduleWatch::kSettleMs * 2);
        WriteInPlaceFromOutside(today, "more\r\n");
        ASSERT_GE(WaitFor(count, 2 * round), 0) << round;
        RunFor(ScheduleWatch::kSettleMs * 2);
    }
    EXPECT_EQ(count, 6);
}

TEST(ScheduleWatch, FollowsTheDateToTheNewDaysFiles) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    QTemporaryDir dir;
    const QDate later = kToday.addDays(5);
    const QString laterFile = dir.path() + u'/' + DayFileName(later);
    SaveAtomically(laterFile, "a\r\n");
    int count = 0;
    ScheduleWatch watch(dir.path(), [&] { ++count; });
    watch.setDays(kToday, kToday);
    // Before the date moves, this in-place append must bring no notice within three settle
    // periods.
    WriteInPlaceFromOutside(laterFile, "b\r\n");
    RunFor(ScheduleWatch::kSettleMs * 3);
    EXPECT_EQ(count, 0);
    // Once the later day is both the alarm day and the month on show, the same kind of append to
    // its file must be noticed.
    watch.setDays(later, later);
    WriteInPlaceFromOutside(laterFile, "c\r\n");
    EXPECT_GE(WaitFor(count, 1), 0);
}
