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

// Why the player program could not be asked.
struct PlayerFailure {
    enum class Kind {
        None,          // it answered
        Missing,       // no file at its path
        NotExecutable, // there, but it cannot be run
        NoAnswer,      // it ran and failed, crashed, hung or said nothing readable
    };
    Kind kind = Kind::None;
    QString program; // its full path, as the calendar starts it
    QString detail;  // NoAnswer: its exit status or the time waited, and what it said
    bool ok() const { return kind == Kind::None; }
};

// What the player says of one alarm file.
struct FileVerdict {
    enum class State { Playable, Unplayable, Unchecked };
    State state = State::Playable;
    QString type;   // the media type it found ("audio/x-wav"); empty when none
    QString reason; // Unplayable, Unchecked: why, for the user
    bool operator==(const FileVerdict&) const = default;
};

// The player, which every play goes through.
class PlayerProbe {
public:
    virtual ~PlayerProbe() = default;
    // Asks it; what kept it from answering, or a failure of kind None.
    virtual PlayerFailure Load() = 0;
    // Its view of the media framework once it has answered; null when it offers none.
    virtual MediaPlugins* Plugins() = 0;
    // Whether it can play each of these files (full paths): one verdict each, in their order.
    // Bounded in time however the player behaves; a file it could not be asked about in time is
    // Unchecked.
    virtual QList<FileVerdict> CheckFiles(const QStringList& paths) = 0;
};

// Where this Pemika's player program comes from, and so what brings it back.
struct PlayerSource {
    enum class Kind {
        Package,   // an installed Pemika: the Debian package "pemika"
        BuildTree, // a build: its pemika_play target
        OwnFolder, // a program folder carried whole (a copy, a stick): its own copy of the program
    };
    Kind kind = Kind::Package;
    QString folder;  // BuildTree: the build folder; OwnFolder: the programs' folder
    QString program; // where the player program belongs
};

// Told apart as the start tells them apart: an executables' folder that holds the settings
// template is a program folder of its own, and one with a CMake cache beside it is a build.
PlayerSource PlayerSourceOf(const InstallPlaces& places);

// Something an alarm's play needs that this machine lacks, and the Debian package that brings it.
// A fault that a package install does not mend says its own remedy (a command).
struct AlarmPathFault {
    QString what;
    QString package;
    QString remedy;
    bool operator==(const AlarmPathFault&) const = default;
};

// An alarm whose file is there but cannot be played, and why.
struct UnplayableAlarm {
    AlarmAhead alarm;
    QString reason;
    bool operator==(const UnplayableAlarm&) const = default;
};

struct AlarmPathReport {
    QList<AlarmPathFault> faults;   // each once, in the order found
    QList<AlarmAhead> missingFiles; // alarms whose media file is not there
    // Alarms whose file is there but is no sound or movie the player can play.
    QList<UnplayableAlarm> unplayableFiles;
    // Files that could not be asked about: beyond the number asked, or the player gave up; and
    // why, the first reason found.
    int uncheckedFiles = 0;
    QString uncheckedReason;
    // Alarms whose file lies outside the member folders: they ring without it.
    QList<AlarmAhead> refusedFiles;
    bool ok() const {
        return faults.isEmpty() && missingFiles.isEmpty() && unplayableFiles.isEmpty() &&
               uncheckedFiles == 0 && refusedFiles.isEmpty();
    }
};

// Checks the road an alarm takes to the speaker before an alarm takes it: the player program, the
// framework's elements for each kind of file the alarms name, an audio output, the files
// themselves, there and playable. An alarm that rings silently is found out days later; this
// says it at the start. Slow (the framework reads its plugin registry, the player opens each
// file): run it off the window thread.
class AlarmPathCheck {
public:
    // The most distinct files the player is asked about: seven days of alarms name a few files
    // each, and each file costs the player a moment.
    static constexpr int kMostFilesAsked = 100;

    AlarmPathCheck(ProgramFolder folder, QString movieFolder, PlayerProbe& player, PlayerSource source = {});

    // Nothing to say when no alarm is ahead: a machine without sound that rings no alarm is
    // not at fault.
    AlarmPathReport Run(const QList<AlarmAhead>& alarms);

private:
    void require(AlarmPathReport& report, MediaPlugins& plugins, const QStringList& anyOf,
                 const QString& what, const QString& package);

    void checkPlugins(AlarmPathReport& report, MediaPlugins& plugins, const QList<AlarmAhead>& playable);
    void checkFiles(AlarmPathReport& report, const QList<AlarmAhead>& present);

    ProgramFolder m_folder;
    QString m_movieFolder;
    PlayerProbe& m_player;
    PlayerSource m_source;
};

// The fault of a player program that cannot be asked, with what brings it back for its source.
AlarmPathFault PlayerFault(const PlayerFailure& failure, const PlayerSource& source);

// The message box's text: what is missing with its package or remedy, then the alarms without a
// file, those whose file cannot be played and those whose file is not played.
// Empty when the report is clean.
QString AlarmPathMessage(const AlarmPathReport& report);
// The one line the message bar slides in. Empty when the report is clean.
QString AlarmPathBarText(const AlarmPathReport& report);

} // namespace pemika
