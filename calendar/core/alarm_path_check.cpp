#include "alarm_path_check.h"

#include "calendar/core/schedule_files.h"
#include "foundation/record_file.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace pemika {

namespace {

// What GStreamer needs, beyond its core, to play a kind of file in the player's pipeline,
// and where Debian 12 keeps it. Elements that do the same work stand together: any one will do.
struct Need {
    QStringList anyOf;
    const char16_t* what;
    const char16_t* package;
};

struct KindNeeds {
    QStringList endings; // lower case, no dot
    QList<Need> needs;
};

// The player's own pipeline: the decoding bin, the audio and video converters, the volume.
QList<Need> PlayerNeeds() {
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

QString Ending(const QString& storedFile) {
    const qsizetype dot = storedFile.lastIndexOf(u'.');
    const qsizetype slash = storedFile.lastIndexOf(u'\\');
    return dot > slash ? storedFile.mid(dot + 1).toLower() : QString();
}

void ReadAlarms(const QString& path, const QString& source, QList<AlarmAhead>& alarms) {
    const Result<QStringList> records = ReadRecordFile(path);
    for (const QString& record : records.value) {
        if (IsCommentRecord(record))
            continue;
        const std::optional<AlarmRecord> alarm = ParseAlarmRecord(record);
        if (!alarm || alarm->file.trimmed().isEmpty())
            continue;
        const AlarmAhead ahead{source, alarm->time, alarm->file};
        if (!alarms.contains(ahead))
            alarms.append(ahead);
    }
}

// Each package once, in the order the faults name them; a fault may name several.
QStringList PackagesOf(const AlarmPathReport& report) {
    QStringList packages;
    for (const AlarmPathFault& fault : report.faults)
        for (const QString& package : fault.package.split(u' ', Qt::SkipEmptyParts))
            if (!packages.contains(package))
                packages << package;
    return packages;
}

} // namespace

QList<AlarmAhead> AlarmsAhead(const ProgramFolder& folder, const QString& alarmFolder, QDate from, int days) {
    QList<AlarmAhead> alarms;
    // The server calendars' folders ring too; their files are named with the folder inside the
    // alarm folder, so that a missing file's alarm can be found.
    QStringList folders{QString()};
    for (const QString& calendar : SubscribedAlarmFolders(folder, alarmFolder))
        folders << calendar.mid(alarmFolder.size());
    for (const QString& inner : folders) {
        const auto read = [&](const QString& name) {
            ReadAlarms(folder.path(alarmFolder + inner + name), inner + name, alarms);
        };
        read(EverydayFileName());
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

AlarmPathCheck::AlarmPathCheck(ProgramFolder folder, QString movieFolder, PlayerProbe& player)
    : m_folder(std::move(folder)), m_movieFolder(std::move(movieFolder)), m_player(player) {}

void AlarmPathCheck::require(AlarmPathReport& report, MediaPlugins& plugins, const QStringList& anyOf,
                             const QString& what, const QString& package) {
    for (const QString& element : anyOf)
        if (plugins.HasElement(element))
            return;
    const AlarmPathFault fault{what, package};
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
    if (playable.isEmpty())
        return report;
    for (const AlarmAhead& alarm : playable)
        if (!QFileInfo(m_folder.path(m_movieFolder + alarm.file)).isFile())
            report.missingFiles.append(alarm);

    if (const QString error = m_player.Load(); !error.isEmpty()) {
        // Without the player nothing plays at all; what the framework lacks is the next question.
        report.faults.append({QStringLiteral("再生プログラム: %1").arg(error),
                              QStringLiteral("libgstreamer1.0-0 libgstreamer-plugins-base1.0-0")});
        return report;
    }
    MediaPlugins* plugins = m_player.Plugins();
    if (!plugins)
        return report;

    for (const Need& need : PlayerNeeds())
        require(report, *plugins, need.anyOf, QString::fromUtf16(need.what),
                QString::fromUtf16(need.package));
    QSet<QString> endings;
    for (const AlarmAhead& alarm : playable)
        endings.insert(Ending(alarm.file));
    for (const KindNeeds& kind : KindTable()) {
        const bool named = std::any_of(kind.endings.begin(), kind.endings.end(),
                                       [&](const QString& ending) { return endings.contains(ending); });
        if (!named)
            continue;
        for (const Need& need : kind.needs)
            require(report, *plugins, need.anyOf, QString::fromUtf16(need.what),
                    QString::fromUtf16(need.package));
    }
    // Without autoaudiosink the player has no output to try; that is said above.
    if (plugins->HasElement(QStringLiteral("autoaudiosink")) && !plugins->AudioOutputOpens())
        report.faults.append(
            {QStringLiteral("音声の出力先 (サウンドサーバーにもサウンドデバイスにもつながりません)"),
             QStringLiteral("pulseaudio")});
    return report;
}

QString AlarmPathMessage(const AlarmPathReport& report) {
    QStringList lines;
    if (!report.faults.isEmpty()) {
        lines << QStringLiteral(
            "アラームを鳴らすのに必要な次のものが見つかりません。アラームは鳴らないおそれがあります:");
        for (const AlarmPathFault& fault : report.faults)
            lines << QStringLiteral("・%1 … パッケージ %2").arg(fault.what, fault.package);
        lines
            << QStringLiteral("インストールするには: sudo apt install %1").arg(PackagesOf(report).join(u' '));
    }
    const auto listAlarms = [&lines](const QString& heading, const QList<AlarmAhead>& alarms) {
        if (alarms.isEmpty())
            return;
        if (!lines.isEmpty())
            lines << QString();
        lines << heading;
        for (const AlarmAhead& alarm : alarms)
            lines << QStringLiteral("・%1 %2 %3").arg(alarm.source, alarm.time, alarm.file);
    };
    listAlarms(QStringLiteral("次のアラームのファイルがありません:"), report.missingFiles);
    listAlarms(QStringLiteral("次のアラームのファイルはメンバーのフォルダーの外を指すため、再生しません:"),
               report.refusedFiles);
    return lines.join(QStringLiteral("\r\n"));
}

QString AlarmPathBarText(const AlarmPathReport& report) {
    QStringList parts;
    if (!report.faults.isEmpty())
        parts << QStringLiteral("アラームの再生に必要なものがありません: %1")
                     .arg(PackagesOf(report).join(QStringLiteral(", ")));
    if (!report.missingFiles.isEmpty())
        parts << QStringLiteral("ファイルのないアラームが %1 件あります").arg(report.missingFiles.size());
    if (!report.refusedFiles.isEmpty())
        parts << QStringLiteral("メンバーのフォルダーの外を指すアラームが %1 件あります")
                     .arg(report.refusedFiles.size());
    return parts.join(QStringLiteral("  "));
}

} // namespace pemika
