// The check of the alarm path against a real GStreamer registry from which one plugin has been
// taken away, asked of the real player program: the check must name the package that brings it.
#include "calendar/core/alarm_path_check.h"
#include "calendar/core/schedule_files.h"
#include "calendar/media/player_program_probe.h"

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

// A program folder whose every-day file rings the given files, all present.
QList<AlarmAhead> AlarmsFor(const QTemporaryDir& dir, const QStringList& files) {
    const ProgramFolder folder(dir.path());
    QStringList records{kHeaderRecord.toString()};
    int minute = 0;
    for (const QString& file : files) {
        const QString path = folder.path(kMovieFolder + file);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile media(path);
        EXPECT_TRUE(media.open(QIODevice::WriteOnly));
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
}

TEST(AlarmPathWithRealGStreamer, SoundsAndAvisNeedNothingThatIsHidden) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QList<AlarmAhead> alarms =
        AlarmsFor(dir, {QStringLiteral("team\\chime.wav"), QStringLiteral("team\\clip.avi")});
    PlayerProgramProbe player(QStringLiteral(PEMIKA_PLAY_PROGRAM));

    const AlarmPathReport report =
        AlarmPathCheck(ProgramFolder(dir.path()), kMovieFolder, player).Run(alarms);

    EXPECT_TRUE(report.ok()) << AlarmPathMessage(report).toStdString();
}

// The registry as the player program reports it, and the audio sinks it tries against the test's
// own server and then against none.
TEST(AlarmPathWithRealGStreamer, RegistryAndAudioOutput) {
    PlayerProgramProbe player(QStringLiteral(PEMIKA_PLAY_PROGRAM));
    ASSERT_EQ(player.Load(), QString());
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
    ASSERT_EQ(deaf.Load(), QString());
    EXPECT_FALSE(deaf.Plugins()->AudioOutputOpens());
}

// A player program that fails, says nothing useful or never answers is named, with what it said,
// and offers no view; the check goes on without waiting for ever.
TEST(AlarmPathWithRealGStreamer, APlayerThatCannotAnswerIsNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    struct Case {
        const char* what;
        QByteArray script;
        QString expected;
    } cases[] = {
        {"fails", "#!/bin/sh\necho 'libgstreamer-1.0.so.0: cannot open shared object file' >&2\nexit 127\n",
         QStringLiteral("libgstreamer-1.0.so.0")},
        {"says nothing", "#!/bin/sh\nexit 0\n", QStringLiteral("答えが読めません")},
        {"never answers", "#!/bin/sh\nexec sleep 30\n", QStringLiteral("答えません")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString program = dir.filePath(QString::fromLatin1(c.what).replace(u' ', u'_'));
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.script);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        PlayerProgramProbe player(program, 1000);

        QElapsedTimer clock;
        clock.start();
        const QString error = player.Load();
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_TRUE(error.contains(program)) << error.toStdString();
        EXPECT_TRUE(error.contains(c.expected)) << error.toStdString();
        EXPECT_EQ(player.Plugins(), nullptr);
    }
}

} // namespace
