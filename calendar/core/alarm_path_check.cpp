/*
 * Finds the alarms of the coming days and checks, before they ring, that each can reach the
 * speaker. AlarmsAhead reads the everyday, day and weekday files of the alarm folder and of each
 * subscribed server folder into one list without repeats. AlarmPathCheck::Run sorts those alarms
 * into refused, missing, not-a-file and present ones. It then loads the player, checks the
 * framework elements the player and the named file kinds need, and has the player judge the
 * present files. PlayerSourceOf and PlayerFault choose the remedy for a broken player.
 * AlarmPathMessage and AlarmPathBarText turn the resulting report into text.
 */
#include "alarm_path_check.h"

#include "calendar/core/schedule_files.h"
#include "foundation/record_file.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace pemika {

namespace {

// What GStreamer needs, beyond its core, to play a kind of file in the player's pipeline,
// and where Debian 12 keeps it. Elements that do the same work stand together: any one will do.
struct Need {
    // require() is satisfied by the first of these names the framework can make, and records a
    // fault only when none can.
    QStringList anyOf;
    // Kept as static UTF-16 literals and turned into QString at each require() call.
    const char16_t* what;
    const char16_t* package;
};

// A row of the kind table: its needs apply once any alarm file has one of its endings.
struct KindNeeds {
    QStringList endings; // lower case, no dot
    QList<Need> needs;
};

// The player's own pipeline: the decoding bin, the audio and video converters, the volume.
QList<Need> PlayerNeeds() {
    // Checked on every run with at least one playable alarm, whatever kinds of file the alarms
    // name.
    return {
        {{QStringLiteral("uridecodebin")}, u"再生の土台 (uridecodebin)", u"gstreamer1.0-plugins-base"},
        {{QStringLiteral("playbin")}, u"再生の組み立て (playbin)", u"gstreamer1.0-plugins-base"},
        {{QStringLiteral("appsink")}, u"映像の受け渡し (appsink)", u"gstreamer1.0-plugins-base"},
        {{QStringLiteral("audioconvert")}, u"音声の変換 (audioconvert)", u"gstreamer1.0-plugins-base"},
        {{QStringLiteral("audioresample")}, u"音声の再標本化 (audioresample)", u"gstreamer1.0-plugins-base"},
        {{QStringLiteral("volume")}, u"音量 (volume)", u"gstreamer1.0-plugins-base"},
        {{QStringLiteral("videoconvert")}, u"映像の変換 (videoconvert)", u"gstreamer1.0-plugins-base"},
        {{QStringLiteral("autoaudiosink")},
         u"音声の出力先の選択 (autoaudiosink)",
         u"gstreamer1.0-plugins-good"},
    };
}

// Built once on first use and shared by every check. An ending that no row lists, an unknown one
// or none, adds no need.
const QList<KindNeeds>& KindTable() {
    static const QList<KindNeeds> table = {
        {{QStringLiteral("wav")},
         {{{QStringLiteral("wavparse")}, u"WAV の読み取り (wavparse)", u"gstreamer1.0-plugins-good"}}},
        // A program stream of MPEG-1 video and MPEG audio. Debian has no mpeg2dec without
        // plugins-ugly; libav's decoder is the one its main repository offers.
        {{QStringLiteral("mpg"), QStringLiteral("mpeg")},
         {{{QStringLiteral("mpegpsdemux")}, u"MPEG 動画の分離 (mpegpsdemux)", u"gstreamer1.0-plugins-bad"},
          {{QStringLiteral("avdec_mpeg2video"), QStringLiteral("avdec_mpeg1video"),
            QStringLiteral("mpeg2dec")},
           u"MPEG-1 映像の復号 (avdec_mpeg2video)",
           u"gstreamer1.0-libav"},
          {{QStringLiteral("mpg123audiodec"), QStringLiteral("avdec_mp2float")},
           u"MPEG 音声の復号 (mpg123audiodec)",
           u"gstreamer1.0-plugins-good"}}},
        {{QStringLiteral("avi")},
         {{{QStringLiteral("avidemux")}, u"AVI の分離 (avidemux)", u"gstreamer1.0-plugins-good"}}},
        {{QStringLiteral("mp3")},
         {{{QStringLiteral("mpg123audiodec"), QStringLiteral("avdec_mp3")},
           u"MP3 の復号 (mpg123audiodec)",
           u"gstreamer1.0-plugins-good"}}},
        {{QStringLiteral("ogg"), QStringLiteral("oga")},
         {{{QStringLiteral("oggdemux")}, u"Ogg の分離 (oggdemux)", u"gstreamer1.0-plugins-base"},
          {{QStringLiteral("vorbisdec")}, u"Vorbis の復号 (vorbisdec)", u"gstreamer1.0-plugins-base"}}},
        {{QStringLiteral("mp4"), QStringLiteral("m4a"), QStringLiteral("mov")},
         {{{QStringLiteral("qtdemux")}, u"MP4 の分離 (qtdemux)", u"gstreamer1.0-plugins-good"}}},
        {{QStringLiteral("mkv"), QStringLiteral("webm")},
         {{{QStringLiteral("matroskademux")},
           u"Matroska の分離 (matroskademux)",
           u"gstreamer1.0-plugins-good"}}},
        {{QStringLiteral("flac")},
         {{{QStringLiteral("flacdec")}, u"FLAC の復号 (flacdec)", u"gstreamer1.0-plugins-good"}}},
    };
    return table;
}

// The text after the last dot, lower-cased, but only when that dot comes after the last backslash.
// "team\alarm1.WAV" gives "wav"; "a.b\tone" (dot at 1, backslash at 3) gives an empty string. A
// name with neither dot nor backslash also gives an empty string, since -1 > -1 fails.
QString Ending(const QString& storedFile) {
    const qsizetype dot = storedFile.lastIndexOf(u'.');
    const qsizetype slash = storedFile.lastIndexOf(u'\\');
    return dot > slash ? storedFile.mid(dot + 1).toLower() : QString();
}

// The read's error is not looked at here; only the records it returns are walked.
void ReadAlarms(const QString& path, const QString& source, QList<AlarmAhead>& alarms) {
    const Result<QStringList> records = ReadRecordFile(path);
    for (const QString& record : records.value) {
        if (IsCommentRecord(record))
            continue;
        const std::optional<AlarmRecord> alarm = ParseAlarmRecord(record);
        if (!alarm || alarm->file.trimmed().isEmpty())
            continue;
        const AlarmAhead ahead{source, alarm->time, alarm->file};
        // Equality covers source, time and file. A record repeated within one file is listed once,
        // while the same time and file in two schedule files stays two alarms.
        if (!alarms.contains(ahead))
            alarms.append(ahead);
    }
}

// Each package once, in the order the faults name them; a fault may name several. Those of faults
// with a remedy of their own are left out when only the packages to install are asked for.
QStringList PackagesOf(const AlarmPathReport& report, bool toInstallOnly = false) {
    QStringList packages;
    for (const AlarmPathFault& fault : report.faults) {
        // The player fault of an installed package carries both a package and a reinstall command.
        // With toInstallOnly it is left to its remedy line rather than the apt install line.
        if (toInstallOnly && !fault.remedy.isEmpty())
            continue;
        // A fault's package field may name several packages separated by spaces. Each is added
        // once, so two faults naming gstreamer1.0-plugins-base give one entry.
        for (const QString& package : fault.package.split(u' ', Qt::SkipEmptyParts))
            if (!packages.contains(package))
                packages << package;
    }
    return packages;
}

QString Quoted(const QString& path) {
    // Only a space makes it quote the path; the result goes into the chmod and cmake remedies
    // shown to the user.
    return path.contains(u' ') ? u'"' + path + u'"' : path;
}

// Used both as the helper program's name and as the build target in the cmake remedy.
const QString kPlayerName = QStringLiteral("pemika_play");

// What a file that is there, but is no regular file, is.
QString NotAFileReason(const QFileInfo& info) {
    return info.isDir() ? QStringLiteral("ファイルではなくフォルダーです")
                        : QStringLiteral("通常のファイルではありません (デバイスやパイプなど)");
}

} // namespace

QList<AlarmAhead> AlarmsAhead(const ProgramFolder& folder, const QString& alarmFolder, QDate from, int days) {
    QList<AlarmAhead> alarms;
    // The server calendars' folders ring too; their files are named with the folder inside the
    // alarm folder, so that a missing file's alarm can be found.
    QStringList folders{QString()};
    // mid(alarmFolder.size()) keeps only the part below the alarm folder, so each subscribed path
    // is taken to begin with alarmFolder.
    for (const QString& calendar : SubscribedAlarmFolders(folder, alarmFolder))
        folders << calendar.mid(alarmFolder.size());
    for (const QString& inner : folders) {
        // The source joins the inner folder to the file name, so a server folder's alarms are told
        // apart from the main folder's.
        const auto read = [&](const QString& name) {
            ReadAlarms(folder.path(alarmFolder + inner + name), inner + name, alarms);
        };
        read(EverydayFileName());
        // Each weekday file is read once. With days = 7 all seven are read once each; with 10 days
        // the last three dates repeat weekdays already read, yet each date still gets its own day
        // file. With days of 0 or less only the everyday file is read.
        QSet<int> weekdays;
        for (int i = 0; i < days; ++i) {
            const QDate date = from.addDays(i);
            read(DayFileName(date));
            const int weekday = WeekdayIndex(date);
            if (!weekdays.contains(weekday)) {
                weekdays.insert(weekday);
                read(WeekFileName(weekday));
            }
        }
    }
    return alarms;
}

PlayerSource PlayerSourceOf(const InstallPlaces& places) {
    const ProgramFolder beside(places.executables);
    // With no tvnk.ini beside the executables, this is an installed package, and the player is
    // looked for among the installed helpers.
    if (!QFileInfo(beside.path(u"tvnk.ini")).isFile())
        return {PlayerSource::Kind::Package, {}, ProgramFolder(places.helpers).helper(kPlayerName)};
    // The build lays its program folder out one level under the build folder.
    for (const QString& up : {QStringLiteral("."), QStringLiteral("..")}) {
        // With executables in "/home/u/build/bin", "." tries that folder first and ".." then tries
        // "/home/u/build". The first one holding CMakeCache.txt becomes the folder for the cmake
        // --build remedy.
        const QString folder = QDir::cleanPath(QDir(places.executables).absoluteFilePath(up));
        if (QFileInfo(folder + QStringLiteral("/CMakeCache.txt")).isFile())
            return {PlayerSource::Kind::BuildTree, folder, beside.helper(kPlayerName)};
    }
    return {PlayerSource::Kind::OwnFolder, QDir::cleanPath(places.executables), beside.helper(kPlayerName)};
}

AlarmPathFault PlayerFault(const PlayerFailure& failure, const PlayerSource& source) {
    using Kind = PlayerFailure::Kind;
    const QString program = QDir::toNativeSeparators(failure.program);
    AlarmPathFault fault;
    switch (failure.kind) {
    case Kind::None:
        // A failure of kind None gives a fault with all three fields empty.
        return {};
    case Kind::Missing: {
        // In a build or a carried folder it belongs beside pemika; the start then looked in the
        // installed helpers' folder as well. Both are named.
        const QString expected = QDir::toNativeSeparators(source.program);
        // When the expected path is unknown or is the one tried, one path is named; otherwise both
        // are, the expected one first.
        fault.what = expected.isEmpty() || expected == program
                         ? QStringLiteral("再生プログラム「%1」がありません").arg(program)
                         : QStringLiteral("再生プログラム「%1」がありません (「%2」にもありません)")
                               .arg(expected, program);
        break;
    }
    case Kind::NotExecutable:
        // A NotExecutable failure without detail gets the shorter message without the trailing
        // explanation.
        fault.what = failure.detail.isEmpty()
                         ? QStringLiteral("再生プログラム「%1」はありますが、実行できません").arg(program)
                         : QStringLiteral("再生プログラム「%1」はありますが、実行できません: %2")
                               .arg(program, failure.detail);
        break;
    case Kind::NoAnswer:
        fault.what = QStringLiteral("再生プログラム「%1」が答えません: %2").arg(program, failure.detail);
        break;
    }
    // Only the Package case sets a package. The others leave it empty, so PackagesOf passes them
    // over and the bar text shows their what instead.
    switch (source.kind) {
    case PlayerSource::Kind::Package:
        // A reinstall puts the program back with its mode and brings the libraries it needs.
        fault.package = QStringLiteral("pemika");
        fault.remedy = QStringLiteral("sudo apt install --reinstall pemika");
        break;
    case PlayerSource::Kind::BuildTree:
        // The build does not make again a program that is up to date but has lost its mode.
        fault.remedy = failure.kind == Kind::NotExecutable
                           ? QStringLiteral("chmod +x %1").arg(Quoted(program))
                           : QStringLiteral("cmake --build %1 --target %2")
                                 .arg(Quoted(QDir::toNativeSeparators(source.folder)), kPlayerName);
        break;
    case PlayerSource::Kind::OwnFolder:
        // Here Missing and NoAnswer ask the user to copy the program back into the programs'
        // folder.
        fault.remedy = failure.kind == Kind::NotExecutable
                           ? QStringLiteral("chmod +x %1").arg(Quoted(program))
                           : QStringLiteral("%1 を「%2」に入れ直してください")
                                 .arg(kPlayerName, QDir::toNativeSeparators(source.folder));
        break;
    }
    return fault;
}

// m_player is a reference, so the probe must outlive this check.
AlarmPathCheck::AlarmPathCheck(ProgramFolder folder, QString movieFolder, PlayerProbe& player,
                               PlayerSource source)
    : m_folder(std::move(folder)), m_movieFolder(std::move(movieFolder)), m_player(player),
      m_source(std::move(source)) {}

// A fault recorded here never has a remedy. Equality compares all three fields: the MPEG-audio and
// MP3 needs name the same decoder with different texts, so they become two faults, while
// PackagesOf lists their shared package once.
void AlarmPathCheck::require(AlarmPathReport& report, MediaPlugins& plugins, const QStringList& anyOf,
                             const QString& what, const QString& package) {
    for (const QString& element : anyOf)
        if (plugins.HasElement(element))
            return;
    const AlarmPathFault fault{what, package, {}};
    if (!report.faults.contains(fault))
        report.faults.append(fault);
}

AlarmPathReport AlarmPathCheck::Run(const QList<AlarmAhead>& alarms) {
    AlarmPathReport report;
    // A file the engine refuses is neither looked for (it may well be there) nor asked a decoder
    // of: those alarms ring without it.
    QList<AlarmAhead> playable;
    for (const AlarmAhead& alarm : alarms)
        (IsMemberMediaPath(alarm.file) ? playable : report.refusedFiles).append(alarm);
    // With no playable alarm the player is never loaded, so a report holding only refused files
    // needs no player at all.
    if (playable.isEmpty())
        return report;
    QList<AlarmAhead> present;
    for (const AlarmAhead& alarm : playable) {
        const QFileInfo info(m_folder.path(m_movieFolder + alarm.file));
        // A missing file is still in playable, which checkPlugins receives, so the decoder its
        // ending needs is reported as well.
        if (!info.exists())
            report.missingFiles.append(alarm);
        else if (!info.isFile())
            report.unplayableFiles.append({alarm, NotAFileReason(info)});
        else
            present.append(alarm);
    }

    // Loading comes after the existence checks, so missing and not-a-file alarms are reported even
    // when the player fails.
    if (const PlayerFailure failure = m_player.Load(); !failure.ok()) {
        // Without the player nothing plays at all, and nothing else can be asked.
        report.faults.append(PlayerFault(failure, m_source));
        return report;
    }
    // With no plugin view the element checks are skipped, but the files are still put to the
    // player.
    if (MediaPlugins* plugins = m_player.Plugins())
        checkPlugins(report, *plugins, playable);
    checkFiles(report, present);
    return report;
}

void AlarmPathCheck::checkPlugins(AlarmPathReport& report, MediaPlugins& plugins,
                                  const QList<AlarmAhead>& playable) {
    // The pipeline's own needs are checked first, so their faults lead the list.
    for (const Need& need : PlayerNeeds())
        require(report, plugins, need.anyOf, QString::fromUtf16(need.what), QString::fromUtf16(need.package));
    QSet<QString> endings;
    for (const AlarmAhead& alarm : playable)
        endings.insert(Ending(alarm.file));
    for (const KindNeeds& kind : KindTable()) {
        // A row applies when any alarm has any of its endings: one ".oga" file brings in both
        // oggdemux and vorbisdec.
        const bool named = std::any_of(kind.endings.begin(), kind.endings.end(),
                                       [&](const QString& ending) { return endings.contains(ending); });
        if (!named)
            continue;
        for (const Need& need : kind.needs)
            require(report, plugins, need.anyOf, QString::fromUtf16(need.what),
                    QString::fromUtf16(need.package));
    }
    // Without autoaudiosink the player has no output to try; that is said above.
    if (plugins.HasElement(QStringLiteral("autoaudiosink")) && !plugins.AudioOutputOpens())
        report.faults.append(
            {QStringLiteral("音声の出力先 (サウンドサーバーにもサウンドデバイスにもつながりません)"),
             QStringLiteral("pulseaudio"),
             {}});
}

// Each file once, however many alarms name it, and no more than kMostFilesAsked of them.
void AlarmPathCheck::checkFiles(AlarmPathReport& report, const QList<AlarmAhead>& present) {
    // paths holds the asked files in first-seen order, indexOf maps each to its position, and
    // beyond holds the distinct files past the limit. With 105 distinct files, the first 100 are
    // asked and uncheckedFiles starts at 5.
    QStringList paths;
    QHash<QString, qsizetype> indexOf;
    QSet<QString> beyond;
    for (const AlarmAhead& alarm : present) {
        // Cleaned so that spellings cleanPath folds into one path are asked about once.
        const QString path = QDir::cleanPath(m_folder.path(m_movieFolder + alarm.file));
        if (indexOf.contains(path) || beyond.contains(path))
            continue;
        if (paths.size() < kMostFilesAsked) {
            indexOf.insert(path, paths.size());
            paths << path;
        } else {
            beyond.insert(path);
        }
    }
    // A limit reason set here takes precedence, because the loop below only fills an empty reason.
    report.uncheckedFiles = static_cast<int>(beyond.size());
    if (!beyond.isEmpty())
        report.uncheckedReason = QStringLiteral("調べるのは %1 個までです").arg(kMostFilesAsked);
    if (paths.isEmpty())
        return;
    const QList<FileVerdict> verdicts = m_player.CheckFiles(paths);
    // A verdict list shorter than paths counts every missing verdict as unchecked. The first such
    // file without a reason of its own gets the fallback text.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (i < verdicts.size() && verdicts[i].state != FileVerdict::State::Unchecked)
            continue;
        ++report.uncheckedFiles;
        if (report.uncheckedReason.isEmpty())
            report.uncheckedReason = i < verdicts.size() && !verdicts[i].reason.isEmpty()
                                         ? verdicts[i].reason
                                         : QStringLiteral("再生プログラムが答えませんでした");
    }
    // Every alarm naming an unplayable file is listed, even when several share it. Files past the
    // limit have no index (-1) and are skipped.
    for (const AlarmAhead& alarm : present) {
        const qsizetype at = indexOf.value(QDir::cleanPath(m_folder.path(m_movieFolder + alarm.file)), -1);
        if (at >= 0 && at < verdicts.size() && verdicts[at].state == FileVerdict::State::Unplayable)
            report.unplayableFiles.append({alarm, verdicts[at].reason});
    }
}

// An empty report gives an empty string, since no branch adds a line.
QString AlarmPathMessage(const AlarmPathReport& report) {
    QStringList lines;
    if (!report.faults.isEmpty()) {
        lines << QStringLiteral(
            "アラームを鳴らすのに必要な次のものがないか、使えません。アラームは鳴らないおそれがあります:");
        QStringList remedies;
        for (const AlarmPathFault& fault : report.faults) {
            lines << (fault.package.isEmpty()
                          ? QStringLiteral("・%1").arg(fault.what)
                          : QStringLiteral("・%1 … パッケージ %2").arg(fault.what, fault.package));
            // Remedies are gathered without repeats and printed after the install line.
            if (!fault.remedy.isEmpty() && !remedies.contains(fault.remedy))
                remedies << fault.remedy;
        }
        // A Package-kind player fault is kept out of this line; its reinstall command appears
        // among the remedies instead.
        if (const QStringList packages = PackagesOf(report, true); !packages.isEmpty())
            lines << QStringLiteral("インストールするには: sudo apt install %1").arg(packages.join(u' '));
        for (const QString& remedy : remedies)
            lines << QStringLiteral("直すには: %1").arg(remedy);
    }
    // Puts a blank line before every heading except one that opens the text.
    const auto heading = [&lines](const QString& text) {
        if (!lines.isEmpty())
            lines << QString();
        lines << text;
    };
    const auto line = [](const AlarmAhead& alarm) {
        return QStringLiteral("・%1 %2 %3").arg(alarm.source, alarm.time, alarm.file);
    };
    if (!report.missingFiles.isEmpty()) {
        heading(QStringLiteral("次のアラームのファイルがありません:"));
        for (const AlarmAhead& alarm : report.missingFiles)
            lines << line(alarm);
    }
    if (!report.unplayableFiles.isEmpty()) {
        heading(QStringLiteral("次のアラームのファイルは再生できません:"));
        for (const UnplayableAlarm& unplayable : report.unplayableFiles)
            lines << QStringLiteral("%1 … %2").arg(line(unplayable.alarm), unplayable.reason);
    }
    if (report.uncheckedFiles > 0) {
        // The unchecked count follows the unplayable list directly; without that list it gets a
        // blank line of its own.
        if (report.unplayableFiles.isEmpty() && !lines.isEmpty())
            lines << QString();
        lines << QStringLiteral("ほかに %1 個のファイルは、再生できるかどうか確かめられませんでした: %2")
                     .arg(report.uncheckedFiles)
                     .arg(report.uncheckedReason);
    }
    if (!report.refusedFiles.isEmpty()) {
        heading(QStringLiteral("次のアラームのファイルはメンバーのフォルダーの外を指すため、再生しません:"));
        for (const AlarmAhead& alarm : report.refusedFiles)
            lines << line(alarm);
    }
    // Lines are joined with CR LF.
    return lines.join(QStringLiteral("\r\n"));
}

QString AlarmPathBarText(const AlarmPathReport& report) {
    QStringList parts;
    // Here every fault's packages are listed, the player's "pemika" included; faults without a
    // package follow as their own text.
    if (const QStringList packages = PackagesOf(report); !packages.isEmpty())
        parts << QStringLiteral("アラームの再生に必要なものがありません: %1")
                     .arg(packages.join(QStringLiteral(", ")));
    for (const AlarmPathFault& fault : report.faults)
        if (fault.package.isEmpty())
            parts << fault.what;
    if (!report.missingFiles.isEmpty())
        parts << QStringLiteral("ファイルのないアラームが %1 件あります").arg(report.missingFiles.size());
    if (!report.unplayableFiles.isEmpty())
        parts << QStringLiteral("再生できないファイルのアラームが %1 件あります")
                     .arg(report.unplayableFiles.size());
    if (report.uncheckedFiles > 0)
        parts << QStringLiteral("再生できるか確かめられなかったファイルが %1 個あります")
                     .arg(report.uncheckedFiles);
    if (!report.refusedFiles.isEmpty())
        parts << QStringLiteral("メンバーのフォルダーの外を指すアラームが %1 件あります")
                     .arg(report.refusedFiles.size());
    return parts.join(QStringLiteral("  "));
}

} // namespace pemika
