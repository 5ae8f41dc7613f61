/*
 * Tests the start-up check that every alarm in the coming days has a file the media player can
 * play. AlarmPathCheck takes a temporary program folder, the movie folder and a fake player, and
 * Run turns a list of AlarmAhead records into an AlarmPathReport. The report holds package faults,
 * missing, refused, unplayable and unchecked files, and AlarmPathMessage and AlarmPathBarText
 * render it as text. The fakes count loads, audio probes and file questions, so each test can also
 * assert what the check did not ask. The last tests cover PlayerSourceOf, which tells an install
 * from a build, and AlarmsAhead, which gathers the records that feed the check.
 */
#include "calendar/core/alarm_path_check.h"
#include "calendar/core/schedule_files.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

#include <QFileInfo>

#include <map>
#include <set>

using namespace pemika;
using pemika::testing::TempProgramFolder;

namespace {

// Relative folders use backslashes and end with one, because the tests join them straight onto
// file names, as in kMovieFolder + file.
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

// Answers element lookups from a set that starts as the full kEverything list. Tests erase or
// insert names to model missing or alternative GStreamer elements.
class FakePlugins final : public MediaPlugins {
public:
    // Each test or case mutates its own copy; the shared kEverything set is never touched.
    std::set<QString> elements = kEverything;
    // Result of every audio output probe; false models a system where no sound output opens.
    bool audioOutput = true;
    // Counts AudioOutputOpens calls, so tests can prove that no probe happened when nothing needed
    // one.
    int audioProbes = 0;

    // Presence is exact string membership; a name inserted through PathCase::added counts just
    // like a built-in one.
    bool HasElement(const QString& name) override { return elements.count(name) > 0; }
    bool AudioOutputOpens() override {
        ++audioProbes;
        return audioOutput;
    }
};

// Stands in for the external player program. Load reports a configurable failure, Plugins may
// withhold the plugin view, and CheckFiles answers from a per-name verdict table while recording
// every list it was given.
class FakePlayer final : public PlayerProbe {
public:
    // Value-initialized by default. The all-present cases get no faults with it, so that default
    // acts as a player that loaded.
    PlayerFailure failure;
    // When false, Plugins returns nullptr, modelling a player that offers no plugin view at all.
    bool offersPlugins = true;
    FakePlugins plugins;
    // Counts Load calls; zero proves the check never started the player.
    int loads = 0;
    // By file name; a file not named here is playable. Fewer verdicts than files asked, when set.
    std::map<QString, FileVerdict> verdicts;
    // A negative value answers every path. A value of n or more truncates the answer list to its
    // first n verdicts, modelling a player that stops answering partway through.
    qsizetype answerOnly = -1;
    // Each CheckFiles call appends its whole path list as one entry, so asked.size() is the number
    // of calls and asked[i] is the exact paths and order of call i.
    QList<QStringList> asked;

    // Counts the attempt before returning, so a failing load is counted as well.
    PlayerFailure Load() override {
        ++loads;
        return failure;
    }
    MediaPlugins* Plugins() override { return offersPlugins ? &plugins : nullptr; }
    // Verdicts are looked up by the part QFileInfo gives as the file name, so full paths under the
    // temporary folder match the short keys the tests set.
    QList<FileVerdict> CheckFiles(const QStringList& paths) override {
        asked << paths;
        QList<FileVerdict> answers;
        for (const QString& path : paths) {
            const auto found = verdicts.find(QFileInfo(path).fileName());
            answers << (found == verdicts.end() ? FileVerdict{} : found->second);
        }
        // For example, 5 paths with answerOnly 3 return only the first 3 verdicts; the check is
        // left to handle the 2 unanswered paths itself.
        return answerOnly < 0 ? answers : answers.mid(0, answerOnly);
    }
};

// Builds a verdict with the Unplayable state, an empty middle field and the given reason, which
// the report is expected to carry through unchanged.
FileVerdict Unplayable(const QString& reason) {
    return {FileVerdict::State::Unplayable, {}, reason};
}

// Fixes the schedule file and time, so that in these cases only the alarm's file varies.
AlarmAhead Alarm(const QString& file) {
    return {QStringLiteral("everyday.txt"), QStringLiteral("07:30"), file};
}

// A set merges duplicates and ignores order, so two faults naming one package compare as one.
std::set<QString> PackagesOf(const AlarmPathReport& report) {
    std::set<QString> packages;
    for (const AlarmPathFault& fault : report.faults)
        packages.insert(fault.package);
    return packages;
}

// One row of the table-driven package test.
struct PathCase {
    const char* name;
    QStringList files; // alarms' files, each present in the movie folder
    // Element names erased from the fake's full set before the check runs.
    std::set<QString> removed;
    // Element names inserted after the removals, modelling an alternative plugin that covers the
    // same need.
    std::set<QString> added;
    bool audioOutput = true;
    // The expected set also decides ok(): the report must be ok exactly when this is empty.
    std::set<QString> packages; // the faults' packages; none when all is well
    // Empty means no extra text is checked for that case.
    QString named;              // a text the message must hold
};

// Each case removes or adds elements, or turns off audio output, and expects exactly the listed
// packages as faults, with each package named in both the message and the bar text.
TEST(AlarmPathCheck, NamesThePackageOfEachMissingPieceForTheKindsTheAlarmsName) {
    const QString bad = QStringLiteral("gstreamer1.0-plugins-bad");
    const QString good = QStringLiteral("gstreamer1.0-plugins-good");
    const QString base = QStringLiteral("gstreamer1.0-plugins-base");
    const QString libav = QStringLiteral("gstreamer1.0-libav");
    const QStringList mpg = {QStringLiteral("team\\ring.mpg")};
    const QStringList wav = {QStringLiteral("team\\chime.wav")};
    // Some cases pin down less obvious rules: an upper-case ending such as RING.MPG is still
    // recognized; a missing MPEG demuxer is no fault when only a WAV file rings; mpeg2dec stands
    // in for the libav decoder; an unknown ending needs nothing, even with wavparse gone; and two
    // missing packages must appear as one apt install command listing both, in the order shown.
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
    // Each case gets a fresh folder and a fresh player, so removed elements and written files
    // never leak into the next case.
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder dir;
        QList<AlarmAhead> alarms;
        for (const QString& file : c.files) {
            // Every file exists with some content, which is why each case also expects an empty
            // missingFiles.
            dir.write(kMovieFolder + file, QStringLiteral("x"));
            alarms.append(Alarm(file));
        }
        FakePlayer player;
        for (const QString& element : c.removed)
            player.plugins.elements.erase(element);
        // Inserting after erasing means that a name both removed and added ends up present.
        player.plugins.elements.insert(c.added.begin(), c.added.end());
        player.plugins.audioOutput = c.audioOutput;

        const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player).Run(alarms);

        EXPECT_EQ(PackagesOf(report), c.packages);
        // Files are all there, so any failure in this test must come from plugins or audio, never
        // from missing files.
        EXPECT_TRUE(report.missingFiles.isEmpty());
        EXPECT_EQ(report.ok(), c.packages.empty());
        const QString message = AlarmPathMessage(report);
        const QString bar = AlarmPathBarText(report);
        // The message must be empty exactly when the report is ok; the stream prints the text when
        // it is not.
        EXPECT_EQ(message.isEmpty(), report.ok()) << message.toStdString();
        EXPECT_EQ(bar.isEmpty(), report.ok());
        if (!c.named.isEmpty()) {
            EXPECT_TRUE(message.contains(c.named)) << message.toStdString();
        }
        // Every expected package must reach both texts, not just the report's fault list.
        for (const QString& package : c.packages) {
            EXPECT_TRUE(message.contains(package)) << message.toStdString();
            EXPECT_TRUE(bar.contains(package)) << bar.toStdString();
        }
    }
}

// With an empty alarm list nothing is checked: a player set to be missing and a dead audio output
// must still give an ok report, with no load and no audio probe.
TEST(AlarmPathCheck, NoAlarmAheadChecksNothing) {
    TempProgramFolder dir;
    FakePlayer player;
    // Fields are kind, program path and detail text; the path here names a player that is not
    // there.
    player.failure = {PlayerFailure::Kind::Missing, QStringLiteral("/nowhere/pemika_play"), {}};
    player.plugins.audioOutput = false;

    const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player).Run({});

    EXPECT_TRUE(report.ok());
    EXPECT_EQ(player.loads, 0);
    EXPECT_EQ(player.plugins.audioProbes, 0);
}

// What a missing or broken player program is called, and what brings it back: the package of an
// installed Pemika, the build's target in a build, the program folder's own copy otherwise. The
// GStreamer libraries bring no player back.
TEST(AlarmPathCheck, APlayerThatCannotBeAskedIsNamedWithWhatBringsItBack) {
    using Kind = PlayerFailure::Kind;
    // The expected program path of an installed player, which the package cases report as missing,
    // not executable or silent.
    const QString installed = QStringLiteral("/usr/lib/x86_64-linux-gnu/pemika/pemika_play");
    const PlayerSource package{PlayerSource::Kind::Package, {}, installed};
    const PlayerSource build{PlayerSource::Kind::BuildTree, QStringLiteral("/src/pemika/build"),
                             QStringLiteral("/src/pemika/build/pemika/pemika_play")};
    const PlayerSource own{PlayerSource::Kind::OwnFolder, QStringLiteral("/media/stick/pemika"),
                           QStringLiteral("/media/stick/pemika/pemika_play")};
    // A build without its player: the start fell back on the installed helpers' folder.
    const QString fallback = QStringLiteral("/src/pemika/build/lib/pemika/pemika_play");
    // Each case pairs a player failure with where the player came from, and expects one fault
    // naming the texts in said, the given package and the given remedy.
    struct Case {
        const char* name;
        PlayerFailure failure;
        PlayerSource source;
        QStringList said; // texts the fault names
        QString package;
        // Remedies depend on the source: a reinstall for the package, a CMake target build or
        // chmod for a build, and copying the program back for a carried folder.
        QString remedy;
    } cases[] = {
        {"installed, missing",
         {Kind::Missing, installed, {}},
         package,
         {QStringLiteral("「%1」がありません").arg(installed)},
         QStringLiteral("pemika"),
         QStringLiteral("sudo apt install --reinstall pemika")},
        {"installed, not executable",
         {Kind::NotExecutable, installed, {}},
         package,
         {installed, QStringLiteral("実行できません")},
         QStringLiteral("pemika"),
         QStringLiteral("sudo apt install --reinstall pemika")},
        {"installed, fails to answer",
         {Kind::NoAnswer, installed, QStringLiteral("終了コード 127 で終わりました (libgstreamer-1.0.so.0)")},
         package,
         {installed, QStringLiteral("終了コード 127"), QStringLiteral("libgstreamer-1.0.so.0")},
         QStringLiteral("pemika"),
         QStringLiteral("sudo apt install --reinstall pemika")},
        {"build, missing: both places named",
         {Kind::Missing, fallback, {}},
         build,
         {QStringLiteral("「/src/pemika/build/pemika/pemika_play」がありません"), fallback},
         {},
         QStringLiteral("cmake --build /src/pemika/build --target pemika_play")},
        {"build, not executable",
         {Kind::NotExecutable, build.program, {}},
         build,
         {build.program},
         {},
         QStringLiteral("chmod +x /src/pemika/build/pemika/pemika_play")},
        {"build, hangs",
         {Kind::NoAnswer, build.program, QStringLiteral("--probe に 120 秒たっても答えません")},
         build,
         {build.program, QStringLiteral("120 秒")},
         {},
         QStringLiteral("cmake --build /src/pemika/build --target pemika_play")},
        {"own folder, missing",
         {Kind::Missing, own.program, {}},
         own,
         {QStringLiteral("「/media/stick/pemika/pemika_play」がありません")},
         {},
         QStringLiteral("pemika_play を「/media/stick/pemika」に入れ直してください")},
    };
    // Elements are cleared and audio is off, so any plugin or audio question after the failed load
    // would add faults; the single expected fault proves that nothing else was asked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempProgramFolder dir;
        // One present MPEG file, so the check has an alarm to play and has to load the player.
        dir.write(kMovieFolder + QStringLiteral("team\\ring.mpg"), QStringLiteral("x"));
        FakePlayer player;
        player.failure = c.failure;
        player.plugins.elements.clear();
        player.plugins.audioOutput = false;

        // The fourth argument passes the player's source, which decides the remedy text.
        const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player, c.source)
                                           .Run({Alarm(QStringLiteral("team\\ring.mpg"))});

        ASSERT_EQ(report.faults.size(), 1) << "nothing else can be asked without the player";
        const AlarmPathFault& fault = report.faults[0];
        for (const QString& text : c.said)
            EXPECT_TRUE(fault.what.contains(text)) << fault.what.toStdString();
        EXPECT_EQ(fault.package, c.package);
        EXPECT_EQ(fault.remedy, c.remedy);
        // No file list may reach a player that failed to load.
        EXPECT_TRUE(player.asked.isEmpty());
        EXPECT_EQ(player.plugins.audioProbes, 0);
        const QString message = AlarmPathMessage(report);
        // The remedy must follow the literal prefix in the message, so a maintainer can find the
        // command after it.
        EXPECT_TRUE(message.contains(QStringLiteral("直すには: ") + c.remedy)) << message.toStdString();
        // GStreamer's own library package must never be suggested, and no install phrasing may
        // appear for a player failure.
        EXPECT_FALSE(message.contains(QStringLiteral("libgstreamer1.0-0"))) << message.toStdString();
        EXPECT_FALSE(message.contains(QStringLiteral("インストールするには"))) << message.toStdString();
        // The bar names the package when there is one; otherwise it shows the first expected text,
        // such as the missing path.
        EXPECT_TRUE(AlarmPathBarText(report).contains(c.package.isEmpty() ? c.said[0] : c.package));
    }
}

// Alarms whose file is absent are listed in their given order, and a player without a plugin view
// still has its present files checked.
TEST(AlarmPathCheck, AlarmsWithoutTheirFileAreListedWhateverElseIsThere) {
    TempProgramFolder dir;
    dir.write(kMovieFolder + QStringLiteral("team\\here.wav"), QStringLiteral("x"));
    // Two alarms with different schedules and folders, neither of whose files exists.
    const AlarmAhead gone{QStringLiteral("sc_20261214.txt"), QStringLiteral("08:15"),
                          QStringLiteral("team\\gone.wav")};
    const AlarmAhead other{QStringLiteral("week1.txt"), QStringLiteral("09:00"),
                           QStringLiteral("other\\gone.wav")};
    FakePlayer player;
    player.offersPlugins = false; // a player that offers no view: the files are still checked

    const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player)
                                       .Run({Alarm(QStringLiteral("team\\here.wav")), gone, other});

    EXPECT_TRUE(report.faults.isEmpty());
    EXPECT_EQ(report.missingFiles, (QList<AlarmAhead>{gone, other}));
    ASSERT_EQ(player.asked.size(), 1);
    // Only the one present file is asked about, in a single call, using the full path under the
    // temporary folder.
    EXPECT_EQ(player.asked[0], QStringList{dir.path(kMovieFolder + QStringLiteral("team\\here.wav"))})
        << "a missing file is not asked about";
    const QString message = AlarmPathMessage(report);
    // Each missing alarm is listed as schedule file, time and relative path, separated by spaces.
    EXPECT_TRUE(message.contains(QStringLiteral("sc_20261214.txt 08:15 team\\gone.wav")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("here.wav")));
    // Missing files alone produce no install command, since no package fault exists.
    EXPECT_FALSE(message.contains(QStringLiteral("apt install")));
    // The bar text carries the count of missing alarms, here 2.
    EXPECT_TRUE(AlarmPathBarText(report).contains(u'2'));
}

// Files that are there but cannot be played are listed beside the missing ones, each alarm with
// the player's reason; the player is asked about each file once, and only about files.
TEST(AlarmPathCheck, AlarmsWhoseFileCannotBePlayedAreListedWithTheReason) {
    // Four real files are written; folder.wav is then made a directory, so a name with a sound
    // ending can still be no file.
    TempProgramFolder dir;
    for (const char* name : {"good.wav", "empty.wav", "cut.wav", "clip.mpg"})
        dir.write(kMovieFolder + QStringLiteral("team\\") + QString::fromLatin1(name), QStringLiteral("x"));
    dir.mkdir(kMovieFolder + QStringLiteral("team\\folder.wav"));
    const auto at = [](const char* time, const QString& file) {
        return AlarmAhead{QStringLiteral("everyday.txt"), QString::fromLatin1(time), file};
    };
    const AlarmAhead good = at("06:00", QStringLiteral("team\\good.wav"));
    const AlarmAhead empty = at("06:30", QStringLiteral("team\\empty.wav"));
    // A second alarm on the same empty file, from another schedule, checks that duplicates are
    // reported per alarm.
    const AlarmAhead emptyAgain{QStringLiteral("week3.txt"), QStringLiteral("07:00"),
                                QStringLiteral("team\\empty.wav")};
    const AlarmAhead cut = at("07:30", QStringLiteral("team\\cut.wav"));
    const AlarmAhead folder = at("08:00", QStringLiteral("team\\folder.wav"));
    const AlarmAhead gone = at("08:30", QStringLiteral("team\\gone.wav"));
    const AlarmAhead clip = at("09:00", QStringLiteral("team\\clip.mpg"));
    // A parent-relative path leaves the movie folder, so it is refused and not looked for.
    const AlarmAhead outside = at("09:30", QStringLiteral("..\\tvnk.ini"));
    FakePlayer player;
    // Only the file name keys the fake's verdict; good.wav and clip.mpg get the default verdict
    // and count as playable.
    player.verdicts[QStringLiteral("empty.wav")] = Unplayable(QStringLiteral("空のファイルです (0 バイト)"));
    player.verdicts[QStringLiteral("cut.wav")] = Unplayable(QStringLiteral("途中で切れています"));

    const AlarmPathReport report = AlarmPathCheck(dir.folder(), kMovieFolder, player)
                                       .Run({good, empty, emptyAgain, cut, folder, gone, clip, outside});

    EXPECT_TRUE(report.faults.isEmpty());
    EXPECT_EQ(report.missingFiles, QList<AlarmAhead>{gone});
    EXPECT_EQ(report.refusedFiles, QList<AlarmAhead>{outside});
    // The check itself reports the directory, ahead of the player's answers, which follow in the
    // order asked. Each of the two alarms on empty.wav gets its own entry with the same reason.
    const QList<UnplayableAlarm> expected = {
        {folder, QStringLiteral("ファイルではなくフォルダーです")},
        {empty, QStringLiteral("空のファイルです (0 バイト)")},
        {emptyAgain, QStringLiteral("空のファイルです (0 バイト)")},
        {cut, QStringLiteral("途中で切れています")},
    };
    EXPECT_EQ(report.unplayableFiles, expected);
    // All four regular files got an answer, so none is counted as unchecked.
    EXPECT_EQ(report.uncheckedFiles, 0);
    ASSERT_EQ(player.asked.size(), 1);
    const auto path = [&](const char* name) {
        return dir.path(kMovieFolder + QStringLiteral("team\\") + QString::fromLatin1(name));
    };
    // One call with each regular file once, in first-alarm order: the directory, the missing file,
    // the refused path and the second empty.wav alarm are not in it.
    EXPECT_EQ(player.asked[0],
              (QStringList{path("good.wav"), path("empty.wav"), path("cut.wav"), path("clip.mpg")}));

    const QString message = AlarmPathMessage(report);
    // The block is a header line followed by one bullet per alarm, each ending in CRLF and joining
    // schedule file, time and path to the reason with an ellipsis.
    EXPECT_TRUE(message.contains(
        QStringLiteral("次のアラームのファイルは再生できません:\r\n"
                       "・everyday.txt 08:00 team\\folder.wav … ファイルではなくフォルダーです\r\n"
                       "・everyday.txt 06:30 team\\empty.wav … 空のファイルです (0 バイト)\r\n"
                       "・week3.txt 07:00 team\\empty.wav … 空のファイルです (0 バイト)\r\n")))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("team\\gone.wav")));
    EXPECT_FALSE(message.contains(QStringLiteral("good.wav")));
    // The count 4 is the directory, both empty.wav alarms and cut.wav.
    EXPECT_TRUE(AlarmPathBarText(report).contains(QStringLiteral("再生できないファイルのアラームが 4 件")))
        << AlarmPathBarText(report).toStdString();
}

// However many alarms the week holds, the player is asked about a bounded number of files; those
// left over, and those it gave up on, are counted and said with the reason, not taken for bad.
TEST(AlarmPathCheck, FilesNotAskedAboutAreCountedWithTheReason) {
    TempProgramFolder dir;
    QList<AlarmAhead> alarms;
    // Three more distinct files than the cap. Each file is named by two alarms, so the cap counts
    // distinct files, not alarms.
    const int files = AlarmPathCheck::kMostFilesAsked + 3;
    for (int i = 0; i < files; ++i) {
        const QString file = QStringLiteral("team\\f%1.wav").arg(i);
        dir.write(kMovieFolder + file, QStringLiteral("x"));
        alarms << Alarm(file) << AlarmAhead{QStringLiteral("week2.txt"), QStringLiteral("12:00"), file};
    }
    FakePlayer player;
    const AlarmPathReport capped = AlarmPathCheck(dir.folder(), kMovieFolder, player).Run(alarms);
    ASSERT_EQ(player.asked.size(), 1);
    // One call carrying exactly kMostFilesAsked paths; the other 3 files are left over.
    EXPECT_EQ(player.asked[0].size(), AlarmPathCheck::kMostFilesAsked);
    EXPECT_EQ(capped.uncheckedFiles, 3);
    // Unchecked files alone make the report not ok, even though nothing was found bad.
    EXPECT_FALSE(capped.ok());
    EXPECT_TRUE(AlarmPathMessage(capped).contains(QStringLiteral("ほかに 3 個のファイル")))
        << AlarmPathMessage(capped).toStdString();

    // A player that answers about the first two, gives up on the third and says nothing more.
    FakePlayer quitting;
    // The first 10 alarms name files f0 to f4. The player answers f0 and f1 as playable, marks f2
    // unchecked with a reason, and drops f3 and f4, so 3 files end up unchecked.
    quitting.answerOnly = 3;
    quitting.verdicts[QStringLiteral("f2.wav")] = {
        FileVerdict::State::Unchecked, {}, QStringLiteral("再生プログラムが 3 回続けて途中で止まりました")};
    const AlarmPathReport gaveUp =
        AlarmPathCheck(dir.folder(), kMovieFolder, quitting).Run(alarms.mid(0, 2 * 5));
    EXPECT_EQ(gaveUp.uncheckedFiles, 3);
    // An unchecked verdict and an unanswered path are counted, never listed as unplayable.
    EXPECT_TRUE(gaveUp.unplayableFiles.isEmpty());
    EXPECT_TRUE(AlarmPathMessage(gaveUp).contains(QStringLiteral("3 回続けて途中で止まりました")))
        << AlarmPathMessage(gaveUp).toStdString();
    // The bar gives the unchecked count, 3.
    EXPECT_TRUE(AlarmPathBarText(gaveUp).contains(QStringLiteral("3 個")));
}

// The start tells an installed Pemika from a build and from a folder carried whole by where its
// executables are; the player's remedy follows.
TEST(PlayerSourceOf, TellsThePackageTheBuildAndAFolderOfItsOwnApart) {
    // Three layouts are built one after another in one temporary folder; each call gets its own
    // InstallPlaces and reads what has been written by then.
    TempProgramFolder dir;
    // The root ends with a separator, which is why the places below append paths with no leading
    // slash.
    const QString root = dir.path(QString());
    // Installed: executables in bin/, the template under share/pemika/, helpers under lib/.
    dir.write(QStringLiteral("usr\\share\\pemika\\tvnk.ini"), QStringLiteral("x"));
    dir.mkdir(QStringLiteral("usr\\bin"));
    // The fields are the executables, helper, shared data and user data folders, each ending with
    // a slash.
    const InstallPlaces installed{root + QStringLiteral("usr/bin/"), root + QStringLiteral("usr/lib/pemika/"),
                                  root + QStringLiteral("usr/share/pemika/"),
                                  root + QStringLiteral("home/.local/share/pemika/")};
    const PlayerSource package = PlayerSourceOf(installed);
    EXPECT_EQ(package.kind, PlayerSource::Kind::Package);
    // A package install's player lives in the helper folder, not beside the executables.
    EXPECT_EQ(package.program, root + QStringLiteral("usr/lib/pemika/pemika_play"));

    // A build: its program folder one level under the folder with the CMake cache.
    dir.write(QStringLiteral("src\\build\\CMakeCache.txt"), QStringLiteral("x"));
    dir.write(QStringLiteral("src\\build\\pemika\\tvnk.ini"), QStringLiteral("x"));
    InstallPlaces built = installed;
    built.executables = root + QStringLiteral("src/build/pemika/");
    const PlayerSource build = PlayerSourceOf(built);
    EXPECT_EQ(build.kind, PlayerSource::Kind::BuildTree);
    EXPECT_EQ(build.folder, root + QStringLiteral("src/build"));
    EXPECT_EQ(build.program, root + QStringLiteral("src/build/pemika/pemika_play"));

    // The build's program folder copied elsewhere.
    dir.write(QStringLiteral("stick\\pemika\\tvnk.ini"), QStringLiteral("x"));
    InstallPlaces carried = installed;
    carried.executables = root + QStringLiteral("stick/pemika/");
    const PlayerSource own = PlayerSourceOf(carried);
    EXPECT_EQ(own.kind, PlayerSource::Kind::OwnFolder);
    EXPECT_EQ(own.folder, root + QStringLiteral("stick/pemika"));
    EXPECT_EQ(own.program, root + QStringLiteral("stick/pemika/pemika_play"));
}

TEST(AlarmPathCheck, AlarmsWhoseFileLiesOutsideTheMemberFoldersAreNamedAndNotLookedFor) {
    TempProgramFolder dir;
    // There, beside the movie folder: refused for where it lies, not missed.
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("x"));
    dir.write(kMovieFolder + QStringLiteral("team\\here.wav"), QStringLiteral("x"));
    const AlarmAhead up{QStringLiteral("everyday.txt"), QStringLiteral("06:00"),
                        QStringLiteral("..\\tvnk.ini")};
    // An absolute path is refused as well.
    const AlarmAhead rooted{QStringLiteral("week1.txt"), QStringLiteral("09:00"),
                            QStringLiteral("/etc/hostname")};
    FakePlayer player;
    // With wavparse gone, a WAV alarm that is checked would yield a plugins-good fault.
    player.plugins.elements.erase(QStringLiteral("wavparse"));

    // With only refused alarms there is nothing left to play: no package fault, no load, and yet
    // the report is not ok.
    const AlarmPathReport refusedOnly = AlarmPathCheck(dir.folder(), kMovieFolder, player).Run({up, rooted});
    EXPECT_EQ(refusedOnly.refusedFiles, (QList<AlarmAhead>{up, rooted}));
    EXPECT_TRUE(refusedOnly.missingFiles.isEmpty());
    EXPECT_TRUE(refusedOnly.faults.isEmpty());
    EXPECT_FALSE(refusedOnly.ok());
    EXPECT_EQ(player.loads, 0) << "no alarm left to play: the player is not asked";

    // Adding one present WAV alarm makes the check load the player, so the missing wavparse now
    // shows up beside the refused path.
    const AlarmPathReport report =
        AlarmPathCheck(dir.folder(), kMovieFolder, player).Run({up, Alarm(QStringLiteral("team\\here.wav"))});
    EXPECT_EQ(report.refusedFiles, QList<AlarmAhead>{up});
    EXPECT_TRUE(report.missingFiles.isEmpty());
    EXPECT_EQ(PackagesOf(report), std::set<QString>{QStringLiteral("gstreamer1.0-plugins-good")});
    const QString message = AlarmPathMessage(report);
    EXPECT_TRUE(message.contains(QStringLiteral("everyday.txt 06:00 ..\\tvnk.ini"))) << message.toStdString();
    // The playable file is not listed anywhere in the message.
    EXPECT_FALSE(message.contains(QStringLiteral("here.wav")));
    // The bar counts the single refused alarm.
    EXPECT_TRUE(AlarmPathBarText(report).contains(u'1'));
}

// Monday 14 December 2026: seven days reach Sunday the 20th; week1.txt is Monday's.
TEST(AlarmsAhead, ReadsTheSevenDaysFilesAndNamesEachRecordOnce) {
    // The window runs seven days from the given day: the sixth day's file is read, while the
    // seventh day's and the previous day's are not.
    TempProgramFolder dir;
    const QDate monday(2026, 12, 14);
    const auto alarms = [&](const QString& name, const QStringList& records) {
        // Day files start with a different first record than the every-day and week files.
        const QString first = name.startsWith(u"sc_") ? QStringLiteral(";3") : kHeaderRecord.toString();
        dir.writeRecords(kAlarmFolder + name, QStringList{first} + records);
    };
    // The record with no file after its separators yields no alarm, so only the 06:00 record
    // appears in the results.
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
    // The results put the every-day file first, then the week file, then the day files, each
    // record once.
    EXPECT_EQ(found, expected);
    // Two days from Saturday: the every-day alarm and Sunday's day file, not Monday's weekday file.
    const QList<AlarmAhead> weekend = AlarmsAhead(dir.folder(), kAlarmFolder, monday.addDays(-2), 2);
    // With a span of 2 from the earlier day, only two records fall in the window.
    ASSERT_EQ(weekend.size(), 2);
    EXPECT_EQ(weekend[1].file, QStringLiteral("team\\sunday.wav"));

    // A server calendar's alarms are checked too, named with their folder.
    const QString calendar = CalDavFolderName() + QStringLiteral("0a1b\\");
    // A calendar subfolder under the alarm folder is also read; its records are appended last,
    // with the schedule name prefixed by the subfolder path.
    dir.writeRecords(kAlarmFolder + calendar + DayFileName(monday),
                     {QStringLiteral(";0"), QStringLiteral("11:00@n会議@nteam\\server.wav")});
    const QList<AlarmAhead> withCalendar = AlarmsAhead(dir.folder(), kAlarmFolder, monday);
    ASSERT_EQ(withCalendar.size(), expected.size() + 1);
    EXPECT_EQ(withCalendar.last(), (AlarmAhead{calendar + QStringLiteral("sc_20261214.txt"),
                                               QStringLiteral("11:00"), QStringLiteral("team\\server.wav")}));
}

} // namespace
