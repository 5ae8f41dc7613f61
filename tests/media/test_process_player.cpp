// The real player on clips made for the test, sounding into a null sink of a private server.
#include "calendar/media/process_player.h"
#include "calendar/media/viewer_window.h"
#include "foundation/fake_desktop.h"

#include "media_clips.h"
#include "printers.h"
#include "sound_server.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>

using namespace pemika;
using namespace pemika::testing;

namespace {

const QString kProgram = QStringLiteral(PEMIKA_PLAY_PROGRAM);

class SoundServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_server = std::make_unique<SoundServer>();
        const QString error = m_server->Start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    void TearDown() override { m_server.reset(); }

private:
    std::unique_ptr<SoundServer> m_server;
};

[[maybe_unused]] ::testing::Environment* const kSoundServer =
    ::testing::AddGlobalTestEnvironment(new SoundServerEnvironment);

class ProcessPlayerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString tone() const {
        return made(path("tone.wav"), [](const QString& p) { return WriteSineWav(p, 1.0); });
    }
    // For the tests that play many clips: they care about the reports, not the length.
    QString beep() const {
        return made(path("beep.wav"), [](const QString& p) { return WriteSineWav(p, 0.3); });
    }
    QString movie() const {
        return made(path("clip.mpg"), [](const QString& p) { return WriteMpeg1Clip(p, 1); });
    }

private:
    static QString made(const QString& file, const std::function<QString(const QString&)>& make) {
        if (!QFile::exists(file)) {
            const QString error = make(file);
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        return file;
    }

    QTemporaryDir m_dir;
};

TEST_F(ProcessPlayerTest, AToneWaveFilePlaysToItsEnd) {
    const QString file = tone();
    ProcessPlayer player(kProgram);
    Reports reports;
    reports.listenTo(player);
    QElapsedTimer clock;
    clock.start();

    player.Play(file);
    EXPECT_TRUE(player.IsPlaying());
    ASSERT_TRUE(WaitForReport(reports, 0, kReportLimit));

    EXPECT_EQ(reports.finished, 1) << reports.descriptions.join(u'\n').toStdString();
    EXPECT_EQ(reports.failed, 0);
    EXPECT_GE(clock.elapsed(), 800) << "a one-second tone ended before it could have played";
    EXPECT_FALSE(player.IsPlaying());
    EXPECT_FALSE(player.VideoSize().isValid());
}

// Prepared or not, a movie shows pictures from its first frame, and a clip that plays never trips
// a stall limit shorter than itself. (Not much shorter: in the sanitizer build the null sink now
// and then runs dry for most of a second, and the clip waits for it.)
TEST_F(ProcessPlayerTest, AnMpeg1MoviePlaysToItsEndAtItsSizeWithPicturesFromItsStart) {
    const QString file = path("three.mpg");
    ASSERT_EQ(WriteMpeg1Clip(file, 3), QString());
    for (const bool prepared : {false, true}) {
        SCOPED_TRACE(prepared ? "prepared" : "played at once");
        ProcessPlayer player(kProgram, std::chrono::milliseconds(2500));
        Reports reports;
        reports.listenTo(player);
        const auto* view = dynamic_cast<const FrameView*>(player.VideoWidget());
        ASSERT_NE(view, nullptr);
        if (prepared) {
            player.Prepare(file);
            QTest::qWait(2000);
        }

        player.Play(file);
        if (prepared) {
            EXPECT_EQ(view->frame().size(), QSize(320, 240)) << "no picture at the start";
        }
        ASSERT_TRUE(WaitForReport(reports, 0, kReportLimit));

        EXPECT_EQ(reports.finished, 1) << reports.descriptions.join(u'\n').toStdString();
        EXPECT_EQ(reports.failed, 0);
        EXPECT_TRUE(reports.sizes.contains(QSize(320, 240)));
        EXPECT_EQ(player.VideoSize(), QSize(320, 240));
        EXPECT_FALSE(view->frame().isNull());
    }
}

TEST_F(ProcessPlayerTest, UnplayableFilesFailOnceNamingTheFile) {
    struct Bad {
        const char* name;
        std::function<QString(const QString&)> make;
    };
    const Bad files[] = {
        {"missing.mpg", [](const QString&) { return QString(); }},
        {"noise.mpg", [](const QString& p) { return WriteRandomBytes(p, 64 * 1024); }},
        {"empty.wav", [](const QString& p) { return WriteRandomBytes(p, 0); }},
    };
    for (const Bad& bad : files) {
        SCOPED_TRACE(bad.name);
        const QString file = path(bad.name);
        const QString error = bad.make(file);
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ProcessPlayer player(kProgram);
        Reports reports;
        reports.listenTo(player);

        player.Play(file);
        ASSERT_TRUE(WaitForReport(reports, 0, kReportLimit));

        EXPECT_EQ(reports.failed, 1);
        EXPECT_EQ(reports.finished, 0);
        ASSERT_FALSE(reports.descriptions.isEmpty());
        EXPECT_TRUE(reports.descriptions.first().contains(file))
            << reports.descriptions.first().toStdString();
        EXPECT_FALSE(player.IsPlaying());
    }
}

TEST_F(ProcessPlayerTest, EveryPlayReportsAgainEvenOfTheSameFile) {
    const QString missing = path("missing.wav");
    const QString file = beep();
    const struct {
        QString file;
        bool fails;
    } steps[] = {{missing, true}, {missing, true}, {file, false}, {file, false}};
    ProcessPlayer player(kProgram);
    Reports reports;
    reports.listenTo(player);
    int failures = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.file.toStdString());
        const int before = reports.total();
        QElapsedTimer clock;
        clock.start();
        player.Play(step.file);
        // The clip opens in its own process: the window thread only starts it.
        EXPECT_LT(clock.elapsed(), 100);
        ASSERT_TRUE(WaitForReport(reports, before, kReportLimit));
        failures += step.fails ? 1 : 0;
        EXPECT_EQ(reports.total(), before + 1);
        EXPECT_EQ(reports.failed, failures);
    }
}

TEST_F(ProcessPlayerTest, AReplacedOrStoppedPlaybackReportsNothing) {
    const QString clip = movie();
    const QString sound = beep();
    ProcessPlayer player(kProgram);
    Reports reports;
    reports.listenTo(player);
    const auto playingMovie = [&] {
        reports.sizes.clear();
        player.Play(clip);
        return QTest::qWaitFor([&] { return reports.sizes.contains(QSize(320, 240)); },
                               static_cast<int>(kReportLimit.count()));
    };

    ASSERT_TRUE(playingMovie());
    player.Play(sound);
    ASSERT_TRUE(WaitForReport(reports, 0, kReportLimit));
    QTest::qWait(500); // room for a late report of the replaced movie
    EXPECT_EQ(reports.finished, 1);
    EXPECT_EQ(reports.failed, 0);

    ASSERT_TRUE(playingMovie());
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    QTest::qWait(1500); // past the stopped movie's end
    EXPECT_EQ(reports.total(), 1);
}

TEST_F(ProcessPlayerTest, ASourceThatStopsDeliveringFailsAfterTheStallLimit) {
    QFile clip(movie());
    ASSERT_TRUE(clip.open(QIODevice::ReadOnly));
    const QByteArray head = clip.read(30000);
    const QString fifo = path("stalled.mpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Held open for writing, the pipe lets the player open it and then leaves it waiting.
    const int writer = ::open(QFile::encodeName(fifo).constData(), O_RDWR);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(::write(writer, head.constData(), head.size()), head.size());

    ProcessPlayer player(kProgram, std::chrono::milliseconds(2500));
    Reports reports;
    reports.listenTo(player);
    player.Play(fifo);
    const bool reported = WaitForReport(reports, 0, kReportLimit);
    ::close(writer); // the reading thread sees the end, and the pipeline can be torn down

    ASSERT_TRUE(reported);
    EXPECT_EQ(reports.failed, 1);
    EXPECT_EQ(reports.finished, 0);
    EXPECT_TRUE(reports.descriptions.value(0).contains(fifo)) << reports.descriptions.value(0).toStdString();
}

TEST_F(ProcessPlayerTest, TheViewerCompletesAnAlarmWhoseFileIsMissing) {
    const QString missing = path("team/alarm.mpg");
    RunState state;
    state.PlaybackState = 1;
    FakeDesktop desktop;
    ViewerWindow viewer(state, desktop, std::make_unique<ProcessPlayer>(kProgram), QString());
    int finished = 0;
    viewer.onFinished = [&] { ++finished; };

    ::testing::internal::CaptureStderr();
    viewer.PlayMedia(QStringLiteral("Viewer"), missing, MediaKind::Movie);
    const int duringPlayMedia = finished;
    const bool reported =
        QTest::qWaitFor([&] { return finished > 0; }, static_cast<int>(kReportLimit.count()));
    QTest::qWait(300);
    const std::string written = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(duringPlayMedia, 0) << "the completion step ran inside PlayMedia";
    ASSERT_TRUE(reported);
    EXPECT_EQ(finished, 1);
    EXPECT_NE(written.find(missing.toStdString()), std::string::npos) << written;
}

TEST_F(ProcessPlayerTest, TheViewerFitsAMovieAndComesBackFromFullScreen) {
    const QString clip = movie();
    RunState state;
    FakeDesktop desktop;
    ViewerWindow viewer(state, desktop, std::make_unique<ProcessPlayer>(kProgram), QString());
    int finished = 0;
    viewer.onFinished = [&] { ++finished; };
    QWidget* player = viewer.findChild<QWidget*>(QStringLiteral("mdpPlayer"));
    ASSERT_NE(player, nullptr);

    viewer.PlayMedia(QStringLiteral("Viewer"), clip, MediaKind::Movie);
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewer.size() == QSize(320, 278); },
                                static_cast<int>(kReportLimit.count())));

    const QRect inTheWindow(0, 4, 320, 240);
    ASSERT_EQ(player->geometry(), inTheWindow);
    const std::function<void()> waysBack[] = {
        [&] { QTest::keyClick(player, Qt::Key_Escape); },
        [&] { QTest::mouseClick(player, Qt::LeftButton); },
    };
    for (const auto& back : waysBack) {
        viewer.ButtonClick(0);
        EXPECT_TRUE(player->isFullScreen());
        EXPECT_TRUE(player->isWindow());
        back();
        EXPECT_FALSE(player->isFullScreen());
        EXPECT_EQ(player->parentWidget(), &viewer);
        EXPECT_EQ(player->geometry(), inTheWindow);
    }

    ASSERT_TRUE(QTest::qWaitFor([&] { return finished > 0; }, static_cast<int>(kReportLimit.count())));
    EXPECT_EQ(finished, 1);
    EXPECT_TRUE(viewer.isVisible());
}

// An alarm's clip is opened seconds before its minute: nothing may be heard until it is played,
// then it is heard at once; a file rewritten since it was opened plays as it now is.
TEST_F(ProcessPlayerTest, APreparedClipIsSilentUntilPlayedAndAChangedOnePlaysAsItIsNow) {
    SinkRecorder sink;
    ASSERT_EQ(sink.Start(), QString());
    const QString file = path("alarm.wav");
    ASSERT_EQ(WriteSineWav(file, 1.0), QString());
    ProcessPlayer player(kProgram);
    Reports reports;
    reports.listenTo(player);

    const qint64 prepared = sink.now();
    player.Prepare(file);
    EXPECT_FALSE(player.IsPlaying());
    QTest::qWait(2000);
    EXPECT_EQ(sink.firstLoudAfter(prepared), -1) << "heard before its minute";
    EXPECT_EQ(reports.total(), 0);

    const qint64 minute = sink.now();
    player.Play(file);
    ASSERT_TRUE(WaitForReport(reports, 0, kReportLimit));
    EXPECT_EQ(reports.finished, 1) << reports.descriptions.join(u'\n').toStdString();
    const qint64 heard = sink.firstLoudAfter(minute);
    ASSERT_GE(heard, 0) << "never heard";
    // Generous for a sanitizer build beside other work; the benchmark measures the real figure.
    EXPECT_LT(heard - minute, 500);

    // Prepared, then rewritten as silence (the alarm's file replaced): the silence plays.
    player.Prepare(file);
    QTest::qWait(1000);
    ASSERT_EQ(WriteSineWav(file, 1.0, 0), QString());
    const qint64 rewritten = sink.now();
    player.Play(file);
    ASSERT_TRUE(WaitForReport(reports, 1, kReportLimit));
    EXPECT_EQ(reports.finished, 2) << reports.descriptions.join(u'\n').toStdString();
    EXPECT_EQ(sink.firstLoudAfter(rewritten), -1) << "the file as it was prepared played";
}

} // namespace

namespace {

// Short limits, so that the test waits seconds rather than the calendar's real ones.
const PlayDeadline::Limits kQuickLimits{std::chrono::seconds(20), std::chrono::seconds(3),
                                        std::chrono::seconds(5), std::chrono::hours(3)};

} // namespace

// A file that blocks at open (a named pipe nobody writes, as a file on a stalled network mount
// behaves) and a player stopped mid-clip: each is given up within its deadline, reported hung
// once, and its process is gone soon after, without the window thread waiting for it.
TEST_F(ProcessPlayerTest, AHungPlayerIsGivenUpWithinItsDeadlineAndEnded) {
    const QString fifo = path("blocked.mpg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString sound = path("long.wav");
    ASSERT_EQ(WriteSineWav(sound, 8.0), QString());
    struct Case {
        const char* name;
        QString file;
        bool prepared;
        bool stopMidClip;
    } cases[] = {
        {"a named pipe played at once", fifo, false, false},
        {"a named pipe prepared ahead of its minute", fifo, true, false},
        {"a player stopped mid-clip", sound, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessPlayer player(kProgram, std::chrono::seconds(30), kQuickLimits);
        Reports reports;
        reports.listenTo(player);
        if (c.prepared) {
            player.Prepare(c.file);
            QTest::qWait(1000);
        }
        QElapsedTimer clock;
        clock.start();
        player.Play(c.file);
        EXPECT_LT(clock.elapsed(), 100);
        if (c.stopMidClip) {
            QTest::qWait(2500);
            ASSERT_EQ(reports.total(), 0) << reports.descriptions.join(u'\n').toStdString();
            const QList<qint64> players = PlayerProcesses();
            ASSERT_EQ(players.size(), 1);
            ASSERT_EQ(::kill(static_cast<pid_t>(players[0]), SIGSTOP), 0);
            clock.restart();
        }

        ASSERT_TRUE(WaitForReport(reports, 0, kReportLimit));
        EXPECT_EQ(reports.hung, 1) << reports.descriptions.join(u'\n').toStdString();
        EXPECT_EQ(reports.total(), 1);
        // The silence limit and a second of the player's rhythm, and room for a slow machine.
        EXPECT_LT(clock.elapsed(), c.stopMidClip ? 6000 : 12000);
        EXPECT_TRUE(reports.descriptions.value(0).contains(c.file))
            << reports.descriptions.value(0).toStdString();
        EXPECT_FALSE(player.IsPlaying());
        EXPECT_TRUE(QTest::qWaitFor([] { return PlayerProcesses().isEmpty(); }, 5000))
            << "the hung player was left running";
    }
}

// A calendar that goes away (it closed the player's input, or was killed) takes with it a player
// blocked where its main loop cannot look: opening a named pipe nobody writes.
TEST_F(ProcessPlayerTest, APlayerWhoseCalendarHasGoneEndsEvenWhenBlocked) {
    const QString fifo = path("blocked.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(kProgram, {QStringLiteral("--play"), QStringLiteral("--"), fifo});
    ASSERT_TRUE(process.waitForStarted(5000));
    // Its first word comes as the media libraries are up; then it opens the pipe, and blocks.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.bytesAvailable() > 0; }, 15000));
    QTest::qWait(500);
    ASSERT_EQ(process.state(), QProcess::Running);

    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(3000)) << "the player stayed behind";
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(3000);
    }
}

// Killed outright, the calendar cannot close anything: the player ends with it all the same. A
// shell stands for the calendar; the player's input is held open by the test, so only its
// parent's end can tell it.
TEST_F(ProcessPlayerTest, APlayerWhoseCalendarWasKilledEndsWithIt) {
    const QString fifo = path("blocked.wav");
    const QString input = path("input");
    for (const QString& pipe : {fifo, input})
        ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const int holder = ::open(QFile::encodeName(input).constData(), O_RDWR);
    ASSERT_GE(holder, 0);
    QProcess calendar;
    calendar.start(QStringLiteral("/bin/sh"),
                   {QStringLiteral("-c"),
                    QStringLiteral("\"$0\" --play -- \"$1\" < \"$2\" & echo $! >&2; wait"), kProgram, fifo,
                    input});
    ASSERT_TRUE(calendar.waitForStarted(5000));
    // The shell says the player's id; the player's first word comes once it can tell its end.
    QByteArray said;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            said += calendar.readAllStandardError();
            return said.endsWith('\n') && calendar.bytesAvailable() > 0;
        },
        15000));
    const pid_t player = said.trimmed().toInt();
    ASSERT_GT(player, 0);
    const auto running = [player] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(player));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
    };
    QTest::qWait(500);
    ASSERT_TRUE(running());

    calendar.kill();
    calendar.waitForFinished(3000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !running(); }, 3000)) << "the player stayed behind";
    ::kill(player, SIGKILL);
    ::close(holder);
}
