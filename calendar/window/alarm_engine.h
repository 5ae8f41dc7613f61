#pragma once

#include "calendar/core/next_alarm.h"
#include "calendar/core/startup.h"
#include "calendar/media/viewer_port.h"
#include "calendar/window/run_state.h"
#include "foundation/clock.h"
#include "foundation/desktop.h"
#include "foundation/program_folder.h"
#include "foundation/random.h"

#include <QDate>
#include <QDateTime>

#include <functional>
#include <optional>

namespace pemika {

// What the engine asks of the calendar window.
struct EngineHost {
    std::function<void(const QString&)> mrqStart;
    std::function<void(const QString&)> normalDraw;
    // A new day: rebuild the grid for another month, or move today's colour within it.
    // `previous`: the date the engine saw last, which may be days back after a sleep.
    std::function<void(QDate today, QDate previous)> dateChanged;
    // Brings a minimised calendar window back (after an alarm ends).
    std::function<void()> restoreWindow;
    std::function<void(bool)> setViewChecked;
    // Asks for a tick as soon as the current event is handled: the ticks come only on minutes.
    std::function<void()> checkSoon;
    // An alarm began to play: its "hh:mm", message and stored file ("dir\\name").
    std::function<void(const QString& time, const QString& message, const QString& file, MediaKind kind)>
        alarmStarted;
    // The pending alarm stopped playing: ended, stopped or put off.
    std::function<void()> alarmEnded;
    // The minute every alarm up to which has rung or been reported, to be remembered past an exit
    // or a crash.
    std::function<void(const WallMinute&)> handled;
    // The alarms after `after` up to `through` were passed over while the computer slept or the
    // calendar stood still; `except`, when it lies among them, still rings late.
    std::function<void(const WallMinute& after, const WallMinute& through, const WallMinute& except)>
        passedOver;
};

// Plays what is due: the pending alarm, the random delivery and the day's first alarm, and
// notices the change of date. Driven by the window's tick on every minute of the clock.
class AlarmEngine {
public:
    AlarmEngine(const ProgramFolder& folder, CalendarCore& core, RunState& state, const Clock& clock,
                Random& random, Desktop& desktop, ViewerPort& viewer, EngineHost host);

    // The clock label is the window's; the rest of the tick is here.
    void Tick();
    void CheckAlarm();
    // Plays the first alarm of today's extended message file, once, at start-up.
    void PlayFirstAlarm();
    // Runs when any playback is over; what it does depends on what was playing.
    void Complete();
    // A playback whose player was ended at its deadline: completes as any, and the bar says
    // which file was given up.
    void CompleteHung(const QString& path);
    // Schedules the next delivery from now (at start-up: with "RTime" 0 it is offered at once).
    void PickNextDelivery();
    // When the pending alarm's clip should be opened, kPrepareAhead before its minute; invalid
    // when no alarm comes before the next tick's minute has passed.
    QDateTime PrepareMoment() const;
    // Opens the pending alarm's clip ahead of its minute, when that minute is near and nothing
    // plays. At the minute CheckAlarm plays what the slot then says, prepared or not.
    void PrepareAlarm();
    // The schedule files changed behind the calendar's back: looks for the next alarm again.
    void ScheduleChanged();

    // The pending alarm plays: it can be put off.
    bool CanSnooze() const;
    // Stops the alarm that plays and rings it again once, with its file and message, `minutes`
    // from now ("snooze.txt" keeps it over a restart). Returns the description of a failure to
    // store it; the alarm then plays on, as nothing was put off.
    QString Snooze(int minutes);

    // The latest minute whose alarms have all rung, are ringing or were reported.
    WallMinute HandledThrough() const;

    static constexpr int kPrepareAheadMs = 5000;

    const QDateTime& deliveryAt() const { return m_deliveryAt; }

private:
    void checkDelivery(const QDateTime& now);
    // `laterMinute`: a delivery was just dealt with, so the next comes in a later minute.
    void scheduleDelivery(bool laterMinute);
    void changeDate(const QDateTime& now);
    // The slot's minute while it has not rung; invalid otherwise.
    WallMinute unrungSlot() const;
    WallMinute handledThrough(const WallMinute& reached) const;
    // The file a stored media path names, when it names one inside a member's folder.
    std::optional<QString> movieFile(const QString& stored) const;
    // An alarm whose file is not played ends as one whose file is missing.
    void refuse(const QString& stored);

    ProgramFolder m_folder;
    CalendarCore& m_core;
    RunState& m_state;
    const Clock& m_clock;
    Random& m_random;
    Desktop& m_desktop;
    ViewerPort& m_viewer;
    EngineHost m_host;
    QDate m_lastSeenDate;
    // The slot's minute when it rang. The next alarm is looked for after it, not after the minute
    // the playback ends in: an alarm whose minute came while it played rings when it is over.
    WallMinute m_rang;
    // What plays as the pending alarm, as it was when it began: a snooze repeats exactly that.
    QString m_ringingMessage;
    QString m_ringingFile;
    // The last minute the computer slept through: of the alarms it missed, only the pending one
    // rings when it wakes, not each in turn.
    WallMinute m_sleptThrough;
    QDateTime m_lastTick;
    // The delivery carries its moment like the alarm slot: a minute missed while busy is noticed.
    QDateTime m_deliveryAt;
};

} // namespace pemika
