// The check of the alarm path against a real GStreamer registry from which one plugin has been
// taken away, asked of the real player program: the check must name the package that brings it.
#include "calendar/core/alarm_path_check.h"
#include "calendar/core/schedule_files.h"
#include "calendar/media/player_program_probe.h"

#include "media_clips.h"
#include "printers.h"
#include "sound_server.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pemika;
using namespace pemika::testing;

namespace {

// The plugin that holds mpegpsdemux, as Debian 12 installs it.
const QString kHiddenPlugin = QStringLiteral("libgstmpegpsdemux.so");

// For every player program the tests start: a plugin folder of links to every installed plugin but one,
// a registry file of its own (the user's would still list the hidden plugin), a sound server.
class HiddenPluginEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        const QString plugins = m_dir->filePath(QStringLiteral("plugins"));
        ASSERT_TRUE(QDir().mkpath(plugins));
        const QDir installed(QStringLiteral(PEMIKA_GST_PLUGINS_DIR));
        const QStringList files = installed.entryList({QStringLiteral("*.so")}, QDir::Files);
        ASSERT_TRUE(files.contains(kHiddenPlugin)) << "scripts/setup installs gstreamer1.0-plugins-bad";
        for (const QString& file : files) {
            if (file != kHiddenPlugin) {
                ASSERT_TRUE(QFile::link(installed.filePath(file), QDir(plugins).filePath(file)));
            }
        }
        qputenv("GST_PLUGIN_SYSTEM_PATH", QFile::encodeName(plugins));
        qunsetenv("GST_PLUGIN_PATH");
        qputenv("GST_REGISTRY", QFile::encodeName(m_dir->filePath(QStringLiteral("registry.bin"))));
        m_sound = std::make_unique<SoundServer>();
        const QString error = m_sound->Start();
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    }
    void TearDown() override {
        m_sound.reset();
        m_dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<SoundServer> m_sound;
};

[[maybe_unused]] ::testing::Environment* const kHidden =
    ::testing::AddGlobalTestEnvironment(new HiddenPluginEnvironment);

const QString kAlarmFolder = QStringLiteral("alarm\\user1\\");
const QString kMovieFolder = QStringLiteral("movie\\");

// A program folder whose every-day file rings the given files, all present: a sound for each
// ".wav", `placeholder`'s bytes for the others.
QList<AlarmAhead> AlarmsFor(const QTemporaryDir& dir, const QStringList& files,
                            const QByteArray& placeholder = "x") {
    const ProgramFolder folder(dir.path());
    QStringList records{kHeaderRecord.toString()};
    int minute = 0;
    for (const QString& file : files) {
        const QString path = folder.path(kMovieFolder + file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (file.endsWith(u".wav")) {
            EXPECT_EQ(WriteSineWav(path, 0.2), QString());
        } else {
            QFile media(path);
            EXPECT_TRUE(media.open(QIODevice::WriteOnly));
            media.write(placeholder);
        }
        records << QStringLiteral("07:%1@n@n%2").arg(minute++, 2, 10, QLatin1Char('0')).arg(file);
    }
    QDir().mkpath(folder.path(kAlarmFolder));
    EXPECT_TRUE(WriteAlarmListFile(folder.path(kAlarmFolder + EverydayFileName()), records.mid(1)).isEmpty());
    return AlarmsAhead(folder, kAlarmFolder, QDate(2026, 12, 14));
}

TEST(AlarmPathWithRealGStreamer, TheHiddenMpegDemuxerIsNamedWithItsPackage) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<AlarmAhead> alarms =
        AlarmsFor(dir, {QStringLiteral("team\\chime.wav"), QStringLiteral("team\\ring.mpg")});
    ASSERT_EQ(alarms.size(), 2);
    ASSERT_EQ(
        WriteMpeg1Clip(ProgramFolder(dir.path()).path(kMovieFolder + QStringLiteral("team\\ring.mpg")), 1),
        QString());
    PlayerProgramProbe player(QStringLiteral(PEMIKA_PLAY_PROGRAM));

    const AlarmPathReport report =
        AlarmPathCheck(ProgramFolder(dir.path()), kMovieFolder, player).Run(alarms);

    ASSERT_NE(player.Plugins(), nullptr) << "the player offers no registry";
    const QString message = AlarmPathMessage(report);
    ASSERT_EQ(report.faults.size(), 1) << message.toStdString();
    EXPECT_EQ(report.faults[0].package, QStringLiteral("gstreamer1.0-plugins-bad"));
    EXPECT_TRUE(message.contains(QStringLiteral("mpegpsdemux"))) << message.toStdString();
    EXPECT_TRUE(AlarmPathBarText(report).contains(QStringLiteral("gstreamer1.0-plugins-bad")));
    EXPECT_TRUE(report.missingFiles.isEmpty());
    // A good clip, but nothing here takes its type in: said of its own, the sound not.
    ASSERT_EQ(report.unplayableFiles.size(), 1) << message.toStdString();
    EXPECT_EQ(report.unplayableFiles[0].alarm.file, QStringLiteral("team\\ring.mpg"));
    EXPECT_EQ(report.unplayableFiles[0].reason, QStringLiteral("形式 video/mpeg を再生する部品がありません"));
}

TEST(AlarmPathWithRealGStreamer, SoundsAndAvisNeedNothingThatIsHidden) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<AlarmAhead> alarms =
        AlarmsFor(dir, {QStringLiteral("team\\chime.wav"), QStringLiteral("team\\clip.avi")});
    PlayerProgramProbe player(QStringLiteral(PEMIKA_PLAY_PROGRAM));

    const AlarmPathReport report =
        AlarmPathCheck(ProgramFolder(dir.path()), kMovieFolder, player).Run(alarms);

    EXPECT_TRUE(report.faults.isEmpty()) << AlarmPathMessage(report).toStdString();
    EXPECT_TRUE(report.missingFiles.isEmpty());
}

// The files of the week's alarms asked of the real player: a good sound passes; an empty file,
// a cut one, a text under a sound's name and a folder are listed with why, in the box's text.
TEST(AlarmPathWithRealGStreamer, FilesThatCannotBePlayedAreListedWithTheirReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const ProgramFolder folder(dir.path());
    QList<AlarmAhead> alarms =
        AlarmsFor(dir, {QStringLiteral("team\\chime.wav"), QStringLiteral("team\\cut.wav")});
    ASSERT_EQ(alarms.size(), 2);
    QFile::resize(folder.path(kMovieFolder + QStringLiteral("team\\cut.wav")), 30);
    const auto add = [&](const QString& file, const QByteArray& bytes) {
        QFile media(folder.path(kMovieFolder + file));
        ASSERT_TRUE(media.open(QIODevice::WriteOnly));
        media.write(bytes);
        alarms.append({QStringLiteral("week2.txt"), QStringLiteral("08:00"), file});
    };
    add(QStringLiteral("team\\empty.wav"), {});
    add(QStringLiteral("team\\notes.wav"), "7:00 wake up\r\n");
    ASSERT_TRUE(QDir().mkpath(folder.path(kMovieFolder + QStringLiteral("team\\folder.wav"))));
    alarms.append({QStringLiteral("week2.txt"), QStringLiteral("09:00"), QStringLiteral("team\\folder.wav")});
    PlayerProgramProbe player(QStringLiteral(PEMIKA_PLAY_PROGRAM));

    const AlarmPathReport report = AlarmPathCheck(folder, kMovieFolder, player).Run(alarms);

    const QString message = AlarmPathMessage(report);
    EXPECT_TRUE(report.faults.isEmpty()) << message.toStdString();
    QStringList unplayable;
    for (const UnplayableAlarm& alarm : report.unplayableFiles)
        unplayable << alarm.alarm.file;
    EXPECT_EQ(unplayable, (QStringList{QStringLiteral("team\\folder.wav"), QStringLiteral("team\\cut.wav"),
                                       QStringLiteral("team\\empty.wav"), QStringLiteral("team\\notes.wav")}))
        << message.toStdString();
    EXPECT_EQ(report.uncheckedFiles, 0) << message.toStdString();
    for (const char* said :
         {"team\\cut.wav … 形式 audio/x-wav のデータが壊れているか、途中で切れています",
          "team\\empty.wav … 空のファイルです", "team\\notes.wav … 音声や動画のファイルではない"})
        EXPECT_TRUE(message.contains(QString::fromUtf8(said))) << message.toStdString();
}

// The registry as the player program reports it, and the audio sinks it tries against the test's
// own server and then against none.
TEST(AlarmPathWithRealGStreamer, RegistryAndAudioOutput) {
    PlayerProgramProbe player(QStringLiteral(PEMIKA_PLAY_PROGRAM));
    ASSERT_TRUE(player.Load().ok());
    MediaPlugins* plugins = player.Plugins();
    ASSERT_NE(plugins, nullptr);
    EXPECT_TRUE(plugins->HasElement(QStringLiteral("wavparse")));
    EXPECT_TRUE(plugins->HasElement(QStringLiteral("avidemux")));
    EXPECT_TRUE(plugins->HasElement(QStringLiteral("appsink")));
    EXPECT_FALSE(plugins->HasElement(QStringLiteral("mpegpsdemux")));
    EXPECT_FALSE(plugins->HasElement(QStringLiteral("no-such-element")));
    EXPECT_TRUE(plugins->AudioOutputOpens());

    QTemporaryDir nowhere;
    ASSERT_TRUE(nowhere.isValid());
    HideEverySoundDevice(nowhere);
    PlayerProgramProbe deaf(QStringLiteral(PEMIKA_PLAY_PROGRAM));
    ASSERT_TRUE(deaf.Load().ok());
    EXPECT_FALSE(deaf.Plugins()->AudioOutputOpens());
}

// A stand-in for the player program: a script, or nothing, at a path in `dir`.
QString FakePlayerProgram(const QTemporaryDir& dir, const QString& name, const QByteArray& script,
                          QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner |
                                                           QFile::ExeOwner) {
    const QString program = dir.filePath(name);
    if (script.isNull())
        return program;
    QFile file(program);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(script);
    file.close();
    file.setPermissions(permissions);
    return program;
}

// A player program that is not there, cannot be run, fails, says nothing useful or never answers
// is told apart and named with its path and what it did; the check goes on without waiting for
// ever.
TEST(AlarmPathWithRealGStreamer, APlayerThatCannotAnswerIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    using Kind = PlayerFailure::Kind;
    struct Case {
        const char* what;
        QByteArray script; // null: no file at all
        QFile::Permissions permissions;
        Kind kind;
        QString detail;
    } cases[] = {
        {"missing", QByteArray(), {}, Kind::Missing, {}},
        {"not executable",
         "#!/bin/sh\nexit 0\n",
         QFile::ReadOwner | QFile::WriteOwner,
         Kind::NotExecutable,
         {}},
        {"no program at all", "this is not a program\n", QFile::ReadOwner | QFile::ExeOwner,
         Kind::NotExecutable, QStringLiteral("Exec format error")},
        {"fails", "#!/bin/sh\necho 'libgstreamer-1.0.so.0: cannot open shared object file' >&2\nexit 127\n",
         QFile::ReadOwner | QFile::ExeOwner, Kind::NoAnswer,
         QStringLiteral(
             "終了コード 127 で終わりました (libgstreamer-1.0.so.0: cannot open shared object file)")},
        {"exits 1", "#!/bin/sh\nexit 1\n", QFile::ReadOwner | QFile::ExeOwner, Kind::NoAnswer,
         QStringLiteral("終了コード 1 で終わりました")},
        {"crashes", "#!/bin/sh\nkill -SEGV $$\n", QFile::ReadOwner | QFile::ExeOwner, Kind::NoAnswer,
         QStringLiteral("異常終了しました")},
        {"says nothing", "#!/bin/sh\nexit 0\n", QFile::ReadOwner | QFile::ExeOwner, Kind::NoAnswer,
         QStringLiteral("答えが読めません")},
        {"never answers", "#!/bin/sh\nexec sleep 30\n", QFile::ReadOwner | QFile::ExeOwner, Kind::NoAnswer,
         QStringLiteral("1 秒たっても答えません")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program =
            FakePlayerProgram(dir, QString::fromLatin1(c.what).replace(u' ', u'_'), c.script, c.permissions);
        PlayerProgramProbe player(program, 1000);

        QElapsedTimer clock;
        clock.start();
        const PlayerFailure failure = player.Load();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.program, program);
        EXPECT_TRUE(failure.detail.contains(c.detail)) << failure.detail.toStdString();
        EXPECT_EQ(player.Plugins(), nullptr);
    }
}

// The files' answer has a deadline of its own. A player that hangs or ends on a file is ended
// there and the file named; the files after it go to a new player, a few times at most; one that
// fails before it reaches the files leaves them unchecked, with what it said.
TEST(AlarmPathWithRealGStreamer, APlayerThatStopsOnAFileNamesThatFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The scripts answer as the player does: "typefind N", then "INDEX CODE TYPE" per file.
    const QByteArray answering = "#!/bin/sh\nshift 2\necho \"typefind $#\"\ni=0\nfor f in \"$@\"; do\n"
                                 "  case \"$f\" in *bad*) %1 ;; esac\n"
                                 "  echo \"$i ok audio/x-wav\"; i=$((i + 1))\ndone\n";
    using State = FileVerdict::State;
    struct Case {
        const char* what;
        QByteArray script;
        QStringList files;
        QList<State> states;
        QString reason; // of the first file not playable
        qint64 withinMs;
    } cases[] = {
        {"hangs on a file",
         QByteArray(answering).replace("%1", "exec sleep 30"),
         {QStringLiteral("a.wav"), QStringLiteral("bad.wav"), QStringLiteral("c.wav")},
         {State::Playable, State::Unplayable, State::Playable},
         QStringLiteral("調べている途中で"),
         5000},
        {"crashes on a file",
         QByteArray(answering).replace("%1", "kill -SEGV $$"),
         {QStringLiteral("a.wav"), QStringLiteral("bad.wav"), QStringLiteral("c.wav")},
         {State::Playable, State::Unplayable, State::Playable},
         QStringLiteral("異常終了しました"),
         3000},
        {"hangs on every file",
         "#!/bin/sh\necho \"typefind 1\"\nexec sleep 30\n",
         {QStringLiteral("bad1.wav"), QStringLiteral("bad2.wav"), QStringLiteral("bad3.wav"),
          QStringLiteral("bad4.wav")},
         {State::Unplayable, State::Unplayable, State::Unplayable, State::Unchecked},
         QStringLiteral("秒たっても答えず"),
         10000},
        {"fails before the files",
         "#!/bin/sh\necho 'GStreamer cannot start' >&2\nexit 3\n",
         {QStringLiteral("a.wav"), QStringLiteral("b.wav")},
         {State::Unchecked, State::Unchecked},
         QStringLiteral("終了コード 3 で終わりました (GStreamer cannot start)"),
         3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program =
            FakePlayerProgram(dir, QString::fromLatin1(c.what).replace(u' ', u'_'), c.script);
        PlayerProgramProbe player(program, 1000, 300);
        QStringList paths;
        for (const QString& file : c.files)
            paths << dir.filePath(file);

        QElapsedTimer clock;
        clock.start();
        const QList<FileVerdict> verdicts = player.CheckFiles(paths);
        EXPECT_LT(clock.elapsed(), c.withinMs);

        ASSERT_EQ(verdicts.size(), c.files.size());
        QList<State> states;
        QString reason;
        for (const FileVerdict& verdict : verdicts) {
            states << verdict.state;
            if (verdict.state != State::Playable && reason.isEmpty())
                reason = verdict.reason;
        }
        EXPECT_EQ(states, c.states);
        EXPECT_TRUE(reason.contains(c.reason)) << reason.toStdString();
        if (c.states.last() == State::Unchecked) {
            EXPECT_FALSE(verdicts.last().reason.isEmpty());
        }
    }
}

} // namespace
