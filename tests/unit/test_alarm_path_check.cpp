#include "calendar/core/alarm_path_check.h"
#include "calendar/core/schedule_files.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

#include <set>

using namespace pemika;
using pemika::testing::TempProgramFolder;

namespace {

const QString kAlarmFolder = QStringLiteral("alarm\\user1\\");
const QString kMovieFolder = QStringLiteral("movie\\");

// What a complete Debian 12 install offers the player.
const std::set<QString> kEverything = {
    QStringLiteral("uridecodebin"),   QStringLiteral("playbin"),          QStringLiteral("appsink"),
    QStringLiteral("audioconvert"),   QStringLiteral("audioresample"),    QStringLiteral("volume"),
    QStringLiteral("videoconvert"),   QStringLiteral("autoaudiosink"),    QStringLiteral("wavparse"),
    QStringLiteral("mpegpsdemux"),    QStringLiteral("avdec_mpeg2video"), QStringLiteral("mpg123audiodec"),
    QStringLiteral("avidemux"),       QStringLiteral("oggdemux"),         QStringLiteral("vorbisdec"),
    QStringLiteral("qtdemux"),        QStringLiteral("matroskademux"),    QStringLiteral("flacdec"),
    QStringLiteral("avdec_mp2float"), QStringLiteral("avdec_mp3"),
};

class FakePlugins final : public MediaPlugins {
public:
    std::set<QString> elements = kEverything;
    bool audioOutput = true;
    int audioProbes = 0;

    bool HasElement(const QString& name) override { return elements.count(name) > 0; }
    bool AudioOutputOpens() override {
        ++audioProbes;
        return audioOutput;
    }
};

class FakePlayer final : public PlayerProbe {
public:
    QString loadError;
    bool offersPlugins = true;
    FakePlugins plugins;
    int loads = 0;

    QString Load() override {
        ++loads;
        return loadError;
    }
    MediaPlugins* Plugins() override { return offersPlugins ? &plugins : nullptr; }
};

AlarmAhead Alarm(const QString& file) {
    return {QStringLiteral("everyday.txt"), QStringLiteral("07:30"), file};
}

std::set<QString> PackagesOf(const AlarmPathReport& report) {
    std::set<QString> packages;
    for (const AlarmPathFault& fault : report.faults)
        packages.insert(fault.package);
    return packages;
}

struct PathCase {
    const char* name;
    QStringList files; // alarms' files, each present in the movie folder
    std::set<QString> removed;
    std::set<QString> added;
    bool audioOutput = true;
    std::set<QString> packages; // the faults' packages; none when all is well
    QString named;              // a text the message must hold
};

TEST(AlarmPathCheck, NamesThePackageOfEachMissingPieceForTheKindsTheAlarmsName) {
    const QString bad = QStringLiteral("gstreamer1.0-plugins-bad");
    const QString good = QStringLiteral("gstreamer1.0-plugins-good");
    const QString base = QStringLiteral("gstreamer1.0-plugins-base");
    const QString libav = QStringLiteral("gstreamer1.0-libav");
    const QStringList mpg = {QStringLiteral("team\\ring.mpg")};
    const QStringList wav = {QStringLiteral("team\\chime.wav")};
    const PathCase cases[] = {
        {"everything there",
         {QStringLiteral("team\\ring.mpg"), QStringLiteral("team\\chime.wav")},
         {},
         {},
         true,
         {},
         {}},
        {"no MPEG demuxer",
         mpg,
         {QStringLiteral("mpegpsdemux")},
         {},
         true,
         {bad},
         QStringLiteral("mpegpsdemux")},
        {"no MPEG demuxer, upper-case ending",
         {QStringLiteral("team\\RING.MPG")},
         {QStringLiteral("mpegpsdemux")},
         {},
         true,
         {bad},
         QStringLiteral("gstreamer1.0-plugins-bad")},
        {"no MPEG demuxer, but only sounds ring", wav, {QStringLiteral("mpegpsdemux")}, {}, true, {}, {}},
        {"libav's decoder replaced by mpeg2dec",
         mpg,
         {QStringLiteral("avdec_mpeg2video")},
         {QStringLiteral("mpeg2dec")},
         true,
         {},
         {}},
        {"no MPEG video decoder at all", mpg, {QStringLiteral("avdec_mpeg2video")}, {}, true, {libav}, {}},
        {"no MPEG audio decoder at all",
         mpg,
         {QStringLiteral("mpg123audiodec"), QStringLiteral("avdec_mp2float")},
         {},
         true,
         {good},
         QStringLiteral("mpg123audiodec")},
        {"no WAV parser", wav, {QStringLiteral("wavparse")}, {}, true, {good}, QStringLiteral("wavparse")},
        {"no AVI demuxer",
         {QStringLiteral("team\\clip.AVI")},
         {QStringLiteral("avidemux")},
         {},
         true,
         {good},
         {}},
        {"plugins-base gone",
         wav,
         {QStringLiteral("uridecodebin"), QStringLiteral("audioconvert")},
         {},
         true,
         {base},
         {}},
        {"no audio output", wav, {}, {}, false, {QStringLiteral("pulseaudio")}, QStringLiteral("pulseaudio")},
        // autoaudiosink's absence is the fault; no sink is tried without it.
        {"no autoaudiosink",
         wav,
         {QStringLiteral("autoaudiosink")},
         {},
         false,
         {good},
         QStringLiteral("autoaudiosink")},
        {"an ending no table knows",
         {QStringLiteral("team\\notes.txt")},
         {QStringLiteral("wavparse")},
         {},
         true,
         {},
         {}},
        {"two packages missing",
         mpg,
         {QStringLiteral("mpegpsdemux"), QStringLiteral("avdec_mpeg2video")},
         {},
         true,
         {bad, libav},
         QStringLiteral("sudo apt install gstreamer1.0-plugins-bad gstreamer1.0-libav")},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder dir;
        QList<AlarmAhead> alarms;
        for (const QString& file : c.files) {
            dir.write(kMovieFolder + file, QStringLiteral("x"));
            alarms.append(Alarm(file));
        }
        FakePlayer player;
        for (const QString& element : c.removed)
            player.plugins.elements.erase(element);
        player.plugins.elements.insert(c.added.begin(), c.added.end());
        player.plugins.audioOutput = c.audioOutput;

        const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player).Run(alarms);

        EXPECT_EQ(PackagesOf(report), c.packages);
        EXPECT_TRUE(report.missingFiles.isEmpty());
        EXPECT_EQ(report.ok(), c.packages.empty());
        const QString message = AlarmPathMessage(report);
        const QString bar = AlarmPathBarText(report);
        EXPECT_EQ(message.isEmpty(), report.ok()) << message.toStdString();
        EXPECT_EQ(bar.isEmpty(), report.ok());
        if (!c.named.isEmpty()) {
            EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        }
        for (const QString& package : c.packages) {
            EXPECT_TRUE(message.contains(package)) << message.toStdString();
            EXPECT_TRUE(bar.contains(package)) << bar.toStdString();
        }
    }
}

TEST(AlarmPathCheck, NoAlarmAheadChecksNothing) {
    TempProgramFolder dir;
    FakePlayer player;
    player.loadError = QStringLiteral("not there");
    player.plugins.audioOutput = false;

    const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player).Run({});

    EXPECT_TRUE(report.ok());
    EXPECT_EQ(player.loads, 0);
    EXPECT_EQ(player.plugins.audioProbes, 0);
}

TEST(AlarmPathCheck, APlayerThatDoesNotAnswerIsTheOnlyFaultNamed) {
    TempProgramFolder dir;
    dir.write(kMovieFolder + QStringLiteral("team\\ring.mpg"), QStringLiteral("x"));
    FakePlayer player;
    player.loadError = QStringLiteral("libgstreamer-1.0.so.0: cannot open shared object file");
    player.plugins.elements.clear();
    player.plugins.audioOutput = false;

    const AlarmPathReport report =
        AlarmPathCheck(dir.folder(), kMovieFolder, player).Run({Alarm(QStringLiteral("team\\ring.mpg"))});

    ASSERT_EQ(report.faults.size(), 1);
    EXPECT_TRUE(report.faults[0].what.contains(player.loadError));
    EXPECT_TRUE(report.faults[0].package.contains(QStringLiteral("libgstreamer1.0-0")));
    EXPECT_EQ(player.plugins.audioProbes, 0);
}

TEST(AlarmPathCheck, AlarmsWithoutTheirFileAreListedWhateverElseIsThere) {
    TempProgramFolder dir;
    dir.write(kMovieFolder + QStringLiteral("team\\here.wav"), QStringLiteral("x"));
    dir.mkdir(kMovieFolder + QStringLiteral("team\\folder.wav"));
    const AlarmAhead gone{QStringLiteral("sc_20261214.txt"), QStringLiteral("08:15"),
                          QStringLiteral("team\\gone.wav")};
    const AlarmAhead folder{QStringLiteral("week1.txt"), QStringLiteral("09:00"),
                            QStringLiteral("team\\folder.wav")};
    FakePlayer player;
    player.offersPlugins = false; // a player that offers no view: the files are still checked

    const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player)
                                       .Run({Alarm(QStringLiteral("team\\here.wav")), gone, folder});

    EXPECT_TRUE(report.faults.isEmpty());
    EXPECT_EQ(report.missingFiles, (QList<AlarmAhead>{gone, folder}));
    const QString message = AlarmPathMessage(report);
    EXPECT_TRUE(message.contains(QStringLiteral("sc_20261214.txt 08:15 team\\gone.wav")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("here.wav")));
    EXPECT_FALSE(message.contains(QStringLiteral("apt install")));
    EXPECT_TRUE(AlarmPathBarText(report).contains(u'2'));
}

TEST(AlarmPathCheck, AlarmsWhoseFileLiesOutsideTheMemberFoldersAreNamedAndNotLookedFor) {
    TempProgramFolder dir;
    // There, beside the movie folder: refused for where it lies, not missed.
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("x"));
    dir.write(kMovieFolder + QStringLiteral("team\\here.wav"), QStringLiteral("x"));
    const AlarmAhead up{QStringLiteral("everyday.txt"), QStringLiteral("06:00"),
                        QStringLiteral("..\\tvnk.ini")};
    const AlarmAhead rooted{QStringLiteral("week1.txt"), QStringLiteral("09:00"),
                            QStringLiteral("/etc/hostname")};
    FakePlayer player;
    player.plugins.elements.erase(QStringLiteral("wavparse"));

    const AlarmPathReport refusedOnly = AlarmPathCheck(dir.folder(), kMovieFolder, player).Run({up, rooted});
    EXPECT_EQ(refusedOnly.refusedFiles, (QList<AlarmAhead>{up, rooted}));
    EXPECT_TRUE(refusedOnly.missingFiles.isEmpty());
    EXPECT_TRUE(refusedOnly.faults.isEmpty());
    EXPECT_FALSE(refusedOnly.ok());
    EXPECT_EQ(player.loads, 0) << "no alarm left to play: the player is not asked";

    const AlarmPathReport report =
        AlarmPathCheck(dir.folder(), kMovieFolder, player).Run({up, Alarm(QStringLiteral("team\\here.wav"))});
    EXPECT_EQ(report.refusedFiles, QList<AlarmAhead>{up});
    EXPECT_TRUE(report.missingFiles.isEmpty());
    EXPECT_EQ(PackagesOf(report), std::set<QString>{QStringLiteral("gstreamer1.0-plugins-good")});
    const QString message = AlarmPathMessage(report);
    EXPECT_TRUE(message.contains(QStringLiteral("everyday.txt 06:00 ..\\tvnk.ini"))) << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("here.wav")));
    EXPECT_TRUE(AlarmPathBarText(report).contains(u'1'));
}

// Monday 14 December 2026: seven days reach Sunday the 20th; week1.txt is Monday's.
TEST(AlarmsAhead, ReadsTheSevenDaysFilesAndNamesEachRecordOnce) {
    TempProgramFolder dir;
    const QDate monday(2026, 12, 14);
    const auto alarms = [&](const QString& name, const QStringList& records) {
        const QString first = name.startsWith(u"sc_") ? QStringLiteral(";3") : kHeaderRecord.toString();
        dir.writeRecords(kAlarmFolder + name, QStringList{first} + records);
    };
    alarms(EverydayFileName(), {QStringLiteral("06:00@nおはよう@nteam\\a.wav"), QStringLiteral("07:00@n@n")});
    alarms(WeekFileName(1), {QStringLiteral("08:00@n@nteam\\b.mpg")});
    alarms(DayFileName(monday.addDays(6)),
           {QStringLiteral("09:00@n@nteam\\c.avi"), QStringLiteral("bad record")});
    alarms(DayFileName(monday.addDays(7)), {QStringLiteral("10:00@n@nteam\\late.wav")});
    alarms(DayFileName(monday.addDays(-1)), {QStringLiteral("10:00@n@nteam\\sunday.wav")});

    const QList<AlarmAhead> found = AlarmsAhead(dir.folder(), kAlarmFolder, monday);

    const QList<AlarmAhead> expected = {
        {QStringLiteral("everyday.txt"), QStringLiteral("06:00"), QStringLiteral("team\\a.wav")},
        {QStringLiteral("week1.txt"), QStringLiteral("08:00"), QStringLiteral("team\\b.mpg")},
        {QStringLiteral("sc_20261220.txt"), QStringLiteral("09:00"), QStringLiteral("team\\c.avi")},
    };
    EXPECT_EQ(found, expected);
    // Two days from Saturday: the every-day alarm and Sunday's day file, not Monday's weekday file.
    const QList<AlarmAhead> weekend = AlarmsAhead(dir.folder(), kAlarmFolder, monday.addDays(-2), 2);
    ASSERT_EQ(weekend.size(), 2);
    EXPECT_EQ(weekend[1].file, QStringLiteral("team\\sunday.wav"));

    // A server calendar's alarms are checked too, named with their folder.
    const QString calendar = CalDavFolderName() + QStringLiteral("0a1b\\");
    dir.writeRecords(kAlarmFolder + calendar + DayFileName(monday),
                     {QStringLiteral(";0"), QStringLiteral("11:00@n会議@nteam\\server.wav")});
    const QList<AlarmAhead> withCalendar = AlarmsAhead(dir.folder(), kAlarmFolder, monday);
    ASSERT_EQ(withCalendar.size(), expected.size() + 1);
    EXPECT_EQ(withCalendar.last(), (AlarmAhead{calendar + QStringLiteral("sc_20261214.txt"),
                                               QStringLiteral("11:00"), QStringLiteral("team\\server.wav")}));
}

} // namespace
