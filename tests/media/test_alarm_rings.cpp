// The real calendar window, viewer and player (in its own process, as pemika plays) on a fake clock: an
// every-day alarm rings at its minute, plays to its end, and its message slides into the bar.
#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/media/process_player.h"
#include "calendar/media/viewer_window.h"
#include "calendar/window/calendar_window.h"
#include "foundation/gui/qt_desktop.h"

#include "media_clips.h"
#include "sound_server.h"
#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

using namespace pemika;
using namespace pemika::testing;

namespace {

// The pictures the calendar window and the viewer need to show.
void WriteSkin(TempProgramFolder& dir) {
    // The paths use backslashes, as the program's own file names do.
    WritePicture(dir, QStringLiteral("hq.ico"), Qt::darkCyan, {32, 32}, "PNG");
    WritePicture(dir, QStringLiteral("graphic\\wallpaper\\winter.jpg"), Qt::darkCyan, {634, 320}, "JPG");
    WritePicture(dir, QStringLiteral("graphic\\system\\viewer.jpg"), Qt::darkCyan, {240, 180}, "JPG");
    for (int n : {1, 2, 3, 7, 8, 9, 12, 15, 16, 17, 21, 25})
        WritePicture(dir, QStringLiteral("graphic\\system\\button%1.jpg").arg(n), Qt::darkCyan, {65, 17},
                     "JPG");
}

} // namespace

// The server starts before any player exists, because Qt looks for sound devices only once per
// process.
TEST(AlarmRings, AnEverydayMovieAlarmPlaysToItsEndAndItsMessageSlidesIn) {
    SoundServer sound;
    ASSERT_EQ(sound.Start(), QString());

    TempProgramFolder dir;
    WriteSkin(dir);
    dir.mkdir(QStringLiteral("movie\\team\\"));
    // The clip is one second long, so it ends well within the 20 s wait below.
    ASSERT_EQ(WriteMpeg1Clip(dir.path(QStringLiteral("movie\\team\\wake.mpg")), 1), QString());
    // Each record holds a time, a message and a file, separated by "@n", after the header record.
    dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                     {kHeaderRecord.toString(), S(u"07:30@n起きる時間です@nteam\\wake.mpg")});

    // The clock starts three seconds before the alarm, so the first Tick must not ring.
    FakeClock clock(QDateTime(QDate(2002, 1, 5), QTime(7, 29, 57)));
    CalendarCore core;
    core.paths =
        StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};
    core.settings.Title = S(u"予定");
    core.settings.TodayMessage = S(u"今日");
    core.settings.Today = clock.now();
    core.settings.ShownDate = clock.now();
    core.settings.WPSE[3] = QStringLiteral("winter.jpg");
    // The next alarm is worked out from the alarm folder before the window exists, and the test
    // checks it.
    UpdateNextAlarm(dir.folder(), core.paths.AlarmFolder, clock.now(), core.settings);
    ASSERT_EQ(core.settings.NextAlarmTime, QStringLiteral("07:30"));

    RunState state;
    QtDesktop desktop(QStringLiteral("Pemika"));
    FakeRandom random;
    // The player runs in its own process, so the test waits in real time for its reports.
    ViewerWindow viewer(state, desktop, std::make_unique<ProcessPlayer>(QStringLiteral(PEMIKA_PLAY_PROGRAM)),
                        dir.path(QStringLiteral("graphic\\system\\viewer.jpg")));
    CalendarWindow window(dir.folder(), core, state, desktop, clock, random, viewer);
    // Lets the viewer keep the window's view-menu check in step with its visibility; the check is
    // tested again once playback ends.
    viewer.setViewChecked = [&window](bool on) { window.mnuView()->setChecked(on); };
    ASSERT_EQ(window.ShowForm(), QString());

    window.Tick(); // 07:29:57: not yet
    EXPECT_FALSE(viewer.IsPlaying());
    clock.set(QDateTime(QDate(2002, 1, 5), QTime(7, 30, 0)));
    window.Tick();
    // As this test reads it, PlaybackState is 1 while a clip plays and 0 once it has ended.
    EXPECT_EQ(state.PlaybackState, 1);
    EXPECT_TRUE(viewer.IsPlaying());
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // Real time for the clip; the fake clock stays inside the alarm's minute.
    QElapsedTimer waited;
    waited.start();
    // qWait runs the event loop so that the player's reports reach the viewer. The loop gives up
    // after 20 s of real time.
    while (state.PlaybackState != 0 && waited.elapsed() < 20000)
        QTest::qWait(50);
    ASSERT_EQ(state.PlaybackState, 0) << "the clip never ended";
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_FALSE(window.mnuView()->isChecked());
    QLabel* bar = window.findChild<QLabel*>(QStringLiteral("lblMrq"));
    // With the clip finished normally, the bar holds the alarm's message alone.
    EXPECT_EQ(bar->text(), S(u"起きる時間です"));
    EXPECT_EQ(bar->x(), 582);
    EXPECT_TRUE(window.marquee().sliding());
    // Not again in the same minute: the slot moved to tomorrow.
    clock.set(QDateTime(QDate(2002, 1, 5), QTime(7, 30, 30)));
    window.Tick();
    EXPECT_EQ(state.PlaybackState, 0);
    // Once it has rung, the every-day slot moves to the next day.
    EXPECT_EQ(core.settings.NextAlarmDate, QDate(2002, 1, 6));
}

// A file that blocks at open and a player stopped mid-clip are each given up within the player's
// deadline: the viewer goes, the bar names the file, and the alarm of the next minute rings.
TEST(AlarmRings, HungClipsAreGivenUpAndTheNextAlarmsRingOnTheirMinutes) {
    SoundServer sound;
    ASSERT_EQ(sound.Start(), QString());

    TempProgramFolder dir;
    WriteSkin(dir);
    dir.mkdir(QStringLiteral("movie\\team\\"));
    // Opening a named pipe for reading blocks until a writer appears, and nothing here ever
    // writes. The first alarm's file therefore never opens.
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(dir.path(QStringLiteral("movie\\team\\stuck.mpg"))).constData(), 0600), 0);
    // Six seconds is long enough that the clip is still playing when the player is stopped 2.5 s
    // in.
    ASSERT_EQ(WriteMpeg1Clip(dir.path(QStringLiteral("movie\\team\\long.mpg")), 6), QString());
    ASSERT_EQ(WriteSineWav(dir.path(QStringLiteral("movie\\team\\beep.wav")), 0.5), QString());
    dir.writeRecords(QStringLiteral("alarm\\everyday.txt"),
                     {kHeaderRecord.toString(), S(u"07:30@n一@nteam\\stuck.mpg"),
                      S(u"07:31@n二@nteam\\long.mpg"), S(u"07:32@n三@nteam\\beep.wav")});

    FakeClock clock(QDateTime(QDate(2002, 1, 5), QTime(7, 29, 57)));
    CalendarCore core;
    core.paths =
        StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};
    core.settings.Title = S(u"予定");
    core.settings.Today = clock.now();
    core.settings.ShownDate = clock.now();
    core.settings.WPSE[3] = QStringLiteral("winter.jpg");
    UpdateNextAlarm(dir.folder(), core.paths.AlarmFolder, clock.now(), core.settings);

    RunState state;
    QtDesktop desktop(QStringLiteral("Pemika"));
    FakeRandom random;
    // The calendar's limits shortened, so that the test waits seconds.
    const PlayDeadline::Limits limits{std::chrono::seconds(20), std::chrono::seconds(3),
                                      std::chrono::seconds(5), std::chrono::hours(3)};
    ViewerWindow viewer(state, desktop,
                        std::make_unique<ProcessPlayer>(QStringLiteral(PEMIKA_PLAY_PROGRAM),
                                                        std::chrono::seconds(30), limits),
                        dir.path(QStringLiteral("graphic\\system\\viewer.jpg")));
    CalendarWindow window(dir.folder(), core, state, desktop, clock, random, viewer);
    viewer.setViewChecked = [&window](bool on) { window.mnuView()->setChecked(on); };
    ASSERT_EQ(window.ShowForm(), QString());
    QLabel* bar = window.findChild<QLabel*>(QStringLiteral("lblMrq"));
    // Waits up to 20 s whatever `ms` is, then expects the wait to have taken less than `ms`.
    // Returns whether playback ended.
    const auto givenUpWithin = [&](int ms) {
        QElapsedTimer waited;
        waited.start();
        while (state.PlaybackState != 0 && waited.elapsed() < 20000)
            QTest::qWait(50);
        EXPECT_LT(waited.elapsed(), ms);
        return state.PlaybackState == 0;
    };

    window.Tick(); // 07:29:57: the named pipe is opened ahead of its minute, and blocks
    clock.set(QDateTime(QDate(2002, 1, 5), QTime(7, 30, 0)));
    window.Tick();
    // Playback counts as begun even though the file is still blocked at open.
    ASSERT_EQ(state.PlaybackState, 1);
    EXPECT_TRUE(viewer.isVisible());
    ASSERT_TRUE(givenUpWithin(10000)) << "the blocked file was never given up";
    EXPECT_FALSE(viewer.isVisible());
    // When a clip is given up, the bar shows the alarm's message, two spaces, and a sentence
    // naming the file.
    EXPECT_EQ(bar->text(), S(u"一  「team\\stuck.mpg」の再生が応答しないため打ち切りました"));
    // Giving up still moves the next alarm on to the following minute.
    EXPECT_EQ(core.settings.NextAlarmTime, QStringLiteral("07:31"));

    clock.set(QDateTime(QDate(2002, 1, 5), QTime(7, 31, 0)));
    window.Tick();
    ASSERT_EQ(state.PlaybackState, 1);
    EXPECT_TRUE(viewer.isVisible());
    // After 2.5 s the clip must still be playing, so a later end is due only to the stop below.
    QTest::qWait(2500);
    ASSERT_EQ(state.PlaybackState, 1) << "the six-second clip ended early";
    // Exactly one player process must be running. SIGSTOP freezes it without ending it, so only
    // the deadline can notice that it no longer answers.
    const QList<qint64> players = PlayerProcesses();
    ASSERT_EQ(players.size(), 1);
    ASSERT_EQ(::kill(static_cast<pid_t>(players[0]), SIGSTOP), 0);
    ASSERT_TRUE(givenUpWithin(6000)) << "the stopped player was never given up";
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_EQ(bar->text(), S(u"二  「team\\long.mpg」の再生が応答しないため打ち切りました"));
    // After giving up, the frozen player process must be gone within 5 s.
    EXPECT_TRUE(QTest::qWaitFor([] { return PlayerProcesses().isEmpty(); }, 5000));

    clock.set(QDateTime(QDate(2002, 1, 5), QTime(7, 32, 0)));
    // The half-second sound plays to its end, so the bar holds only its message, with no given-up
    // text.
    window.Tick();
    EXPECT_EQ(state.PlaybackState, 1);
    EXPECT_TRUE(viewer.IsPlaying());
    ASSERT_TRUE(givenUpWithin(15000));
    EXPECT_EQ(bar->text(), S(u"三"));
}
