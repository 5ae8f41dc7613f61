#pragma once

#include "foundation/program_folder.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace pemika {

// An alarm the schedule files hold for the days ahead.
struct AlarmAhead {
    QString source; // the schedule file's name ("everyday.txt", "sc_20261214.txt")
    QString time;   // "hh:mm"
    QString file;   // relative to the movie folder ("team\alarm1.wav")
    bool operator==(const AlarmAhead&) const = default;
};

// The alarms of `days` days from `from` on: "everyday.txt", the weekday files and the day files,
// each record once however many of the days it rings on. Records without a file, malformed
// records and unreadable files are passed over: the start names those already.
QList<AlarmAhead> AlarmsAhead(const ProgramFolder& folder, const QString& alarmFolder, QDate from,
                              int days = 7);

// What the media framework under the player offers this process.
class MediaPlugins {
public:
    virtual ~MediaPlugins() = default;
    // An element (a demuxer, a decoder, a sink) of that name can be made.
    virtual bool HasElement(const QString& name) = 0;
    // One of the audio sinks opens: a sound server answers or a sound device can be opened.
    virtual bool AudioOutputOpens() = 0;
};

// The player, which every play goes through.
class PlayerProbe {
public:
    virtual ~PlayerProbe() = default;
    // Asks it; the description of why it cannot answer, or the empty text.
    virtual QString Load() = 0;
    // Its view of the media framework once it has answered; null when it offers none.
    virtual MediaPlugins* Plugins() = 0;
};

// Something an alarm's play needs that this machine lacks, and the Debian package that brings it.
struct AlarmPathFault {
    QString what;
    QString package;
    bool operator==(const AlarmPathFault&) const = default;
};

struct AlarmPathReport {
    QList<AlarmPathFault> faults;   // each once, in the order found
    QList<AlarmAhead> missingFiles; // alarms whose media file is not there
    // Alarms whose file lies outside the member folders: they ring without it.
    QList<AlarmAhead> refusedFiles;
    bool ok() const { return faults.isEmpty() && missingFiles.isEmpty() && refusedFiles.isEmpty(); }
};

// Checks the road an alarm takes to the speaker before an alarm takes it: the player program, the
// framework's elements for each kind of file the alarms name, an audio output, the files
// themselves. An alarm that rings silently is found out days later; this says it at the start.
// Slow (the framework reads its plugin registry): run it off the window thread.
class AlarmPathCheck {
public:
    AlarmPathCheck(ProgramFolder folder, QString movieFolder, PlayerProbe& player);

    // Nothing to say when no alarm is ahead: a machine without sound that rings no alarm is
    // not at fault.
    AlarmPathReport Run(const QList<AlarmAhead>& alarms);

private:
    void require(AlarmPathReport& report, MediaPlugins& plugins, const QStringList& anyOf,
                 const QString& what, const QString& package);

    ProgramFolder m_folder;
    QString m_movieFolder;
    PlayerProbe& m_player;
};

// The message box's text: what is missing with its package, then the alarms without a file and
// those whose file is not played.
// Empty when the report is clean.
QString AlarmPathMessage(const AlarmPathReport& report);
// The one line the message bar slides in. Empty when the report is clean.
QString AlarmPathBarText(const AlarmPathReport& report);

} // namespace pemika
