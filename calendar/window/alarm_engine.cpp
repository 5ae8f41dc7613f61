#include "alarm_engine.h"

#include "calendar/core/next_alarm.h"
#include "calendar/core/random_play.h"
#include "calendar/core/schedule_files.h"
#include "calendar/core/snooze_store.h"
#include "calendar/core/weekday_wallpaper.h"
#include "foundation/text.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace pemika {
namespace {

const QString kViewerTitle = QStringLiteral("Viewer");
// The tick comes on every minute; a longer silence means the computer slept or the clock was set
// on.
constexpr qint64 kAsleepMs = 90 * 1000;

// Set back by the seconds rather than set to hh:mm: in the hour the clock shows twice a set time
// may land in the other pass of it.
QDateTime MinuteOf(const QDateTime& at) {
    return at.addMSecs(-(at.time().second() * 1000 + at.time().msec()));
}

} // namespace

AlarmEngine::AlarmEngine(const ProgramFolder& folder, CalendarCore& core, RunState& state, const Clock& clock,
                         Random& random, Desktop& desktop, ViewerPort& viewer, EngineHost host)
    : m_folder(folder), m_core(core), m_state(state), m_clock(clock), m_random(random), m_desktop(desktop),
      m_viewer(viewer), m_host(std::move(host)), m_lastSeenDate(clock.now().date()),
      m_rang(ReachedMinute(clock.now())) {
    m_viewer.onFinished = [this] { Complete(); };
    m_viewer.onHung = [this](const QString& path) { CompleteHung(path); };
}

std::optional<QString> AlarmEngine::movieFile(const QString& stored) const {
    // A record imported or written by another program may name any file on the machine.
    if (!IsMemberMediaPath(stored))
        return std::nullopt;
    return m_folder.path(m_core.paths.MovieFolder + stored);
}

void AlarmEngine::refuse(const QString& stored) {
    // Beside the player's own failures, for whoever wonders why the alarm was silent.
    qWarning("%s",
             qUtf8Printable(
                 QStringLiteral("アラームのファイル「%1」はメンバーのフォルダーの外を指すため、再生しません")
                     .arg(stored)));
    // An alarm's file replaces what the user plays, even one that fails; the completion then
    // takes the viewer away, which must not leave that playing unseen.
    if (m_viewer.IsPlaying())
        m_viewer.Stop();
    Complete();
}

void AlarmEngine::Tick() {
    const QDateTime tick = m_clock.now();
    if (m_lastTick.isValid() && m_lastTick.msecsTo(tick) > kAsleepMs) {
        const WallMinute slept = ReachedMinute(tick).previous();
        // Only the pending alarm rings late: every other one of those minutes is said instead.
        const WallMinute from = std::max(handledThrough(ReachedMinute(m_lastTick)), m_sleptThrough);
        if (from < slept && m_host.passedOver)
            m_host.passedOver(from, slept, unrungSlot());
        m_sleptThrough = std::max(m_sleptThrough, slept);
        if (m_host.handled)
            m_host.handled(HandledThrough());
    }
    m_lastTick = tick;
    CheckAlarm();
    const QDateTime now = m_clock.now();
    if (now.date() != m_lastSeenDate)
        changeDate(now);
}

void AlarmEngine::CheckAlarm() {
    const QDateTime now = m_clock.now();
    Settings& s = m_core.settings;
    // Due once the clock has reached the slot's date and minute: a minute the engine was busy
    // for, or the computer slept through, still rings, once, as soon as nothing plays.
    if (m_state.PlaybackState == 0 && IsNextAlarmDue(s, now)) {
        m_state.PlaybackState = 1;
        const WallMinute minute = NextAlarmMinute(s);
        if (s.NextAlarmSnoozed) {
            // Once only: a crash while it plays must not ring it at every start. Stored alarms of
            // its minute still ring after it, but none the clock passed before.
            const QString failed =
                TakeSnooze(m_folder.path(m_core.paths.AlarmFolder + SnoozeFileName()),
                           SnoozedAlarm{minute, {s.NextAlarmTime, s.NextAlarmMessage, s.NextAlarmFile}});
            if (!failed.isEmpty())
                qWarning("%s", qUtf8Printable(failed));
            m_rang = std::max(m_rang, minute.previous());
        } else {
            m_rang = minute;
        }
        m_ringingMessage = s.NextAlarmMessage;
        m_ringingFile = s.NextAlarmFile;
        // Taken before the play: a file that fails at once completes and moves the slot on.
        const QString time = s.NextAlarmTime;
        const QString message = s.NextAlarmMessage;
        const QString file = s.NextAlarmFile;
        const MediaKind kind = MediaKindOf(file);
        const std::optional<QString> path = movieFile(file);
        if (path)
            m_viewer.PlayMedia(kViewerTitle, *path, kind);
        if (m_host.alarmStarted)
            m_host.alarmStarted(time, message, file, kind);
        // Written once the clip is on its way: the disk must not hold up the first sound.
        if (m_host.handled)
            m_host.handled(HandledThrough());
        if (!path)
            refuse(file);
    }
    checkDelivery(now);
}

WallMinute AlarmEngine::unrungSlot() const {
    const WallMinute slot = NextAlarmMinute(m_core.settings);
    if (m_state.PlaybackState == 1 && slot == m_rang)
        return {};
    return slot;
}

WallMinute AlarmEngine::handledThrough(const WallMinute& reached) const {
    WallMinute through = reached;
    // While an alarm plays, the ones whose minutes come meanwhile ring after it.
    if (m_state.PlaybackState == 1 && m_rang.isValid())
        through = std::min(through, m_rang);
    // Those of minutes slept through are reported.
    through = std::max(through, m_sleptThrough);
    // A pending alarm not yet rung rings when nothing plays, however late: after a crash before
    // then it is reported, at the cost of saying again the ones reported after it.
    if (const WallMinute slot = unrungSlot(); slot.isValid())
        through = std::min(through, slot.previous());
    return through;
}

WallMinute AlarmEngine::HandledThrough() const {
    return handledThrough(ReachedMinute(m_clock.now()));
}

QDateTime AlarmEngine::PrepareMoment() const {
    const Settings& s = m_core.settings;
    const WallMinute minute = NextAlarmMinute(s);
    // A blank or refused file: nothing to open ahead.
    if (!minute.isValid() || !IsMemberMediaPath(s.NextAlarmFile))
        return {};
    const QDateTime now = m_clock.now();
    const QDateTime at = FirstMomentOf(minute, now);
    // Beyond the next tick, that tick looks again: one timer a minute at most.
    if (!at.isValid() || now.msecsTo(at) > 60 * 1000 + kPrepareAheadMs)
        return {};
    return at.addMSecs(-kPrepareAheadMs);
}

void AlarmEngine::PrepareAlarm() {
    const QDateTime moment = PrepareMoment();
    if (!moment.isValid() || m_clock.now() < moment || m_state.PlaybackState != 0)
        return;
    const QString& file = m_core.settings.NextAlarmFile;
    if (const std::optional<QString> path = movieFile(file))
        m_viewer.Prepare(*path, MediaKindOf(file));
}

bool AlarmEngine::CanSnooze() const {
    return m_state.PlaybackState == 1;
}

QString AlarmEngine::Snooze(int minutes) {
    if (!CanSnooze())
        return {};
    // Minutes that pass, as for a delivery: never into the hour summer time skips.
    const QDateTime at = MinuteOf(m_clock.now()).addSecs(60 * minutes);
    const QString failed = AddSnooze(m_folder.path(m_core.paths.AlarmFolder + SnoozeFileName()),
                                     WallMinute{at.date(), at.time().hour() * 60 + at.time().minute()},
                                     m_ringingMessage, m_ringingFile);
    if (!failed.isEmpty()) {
        qWarning("%s", qUtf8Printable(failed));
        return failed;
    }
    if (m_viewer.IsPlaying())
        m_viewer.Stop();
    Complete();
    return {};
}

void AlarmEngine::checkDelivery(const QDateTime& now) {
    Settings& s = m_core.settings;
    if (s.RandomSV != 1 || !m_deliveryAt.isValid() || now < m_deliveryAt)
        return;
    // One question at a time: while one (or a message board) is open the delivery waits.
    if (m_state.PromptDepth > 0)
        return;
    // Its minute came while something played: the next delivery is chosen instead of a day's wait.
    if (m_state.PlaybackState != 0) {
        scheduleDelivery(true);
        return;
    }
    const QString file = s.RandomPlayFile;
    const QString ending = RightBytes(file, 3);
    if (ending == u"txt" || ending == u"TXT") {
        if (const std::optional<QString> message =
                ChooseRandomMessage(m_core.catalogues.Messages, m_core.catalogues.MessageCount, m_random))
            m_host.mrqStart(*message);
        scheduleDelivery(true);
        return;
    }
    const MediaKind kind = MediaKindOf(file);
    if (kind == MediaKind::Other) {
        scheduleDelivery(true);
        return;
    }

    // The sender is one of the members; with none the question names no one.
    QString text = QStringLiteral("何かのファイルが届いています\r\nこのファイルを再生しますか？");
    const int members = m_core.catalogues.MemberCount;
    if (members > 0) {
        const int m =
            1 + std::clamp(static_cast<int>(std::floor(m_random.fraction() * members)), 0, members - 1);
        text = m_core.catalogues.MemberName(m) + QStringLiteral("から") + text;
    }
    ++m_state.PromptDepth;
    const Desktop::Answer answer =
        m_desktop.ShowMessage(text, Desktop::MessageType::OkCancel, TrimSpaces(s.Title));
    --m_state.PromptDepth;
    // An alarm that started while the question was open wins: OK then counts as Cancel.
    if (answer == Desktop::Answer::Ok && m_state.PlaybackState == 0) {
        m_state.PlaybackState = 2;
        m_deliveryAt = QDateTime();
        m_viewer.PlayMedia(kViewerTitle, file, kind);
    } else {
        scheduleDelivery(true);
    }
}

void AlarmEngine::PickNextDelivery() {
    scheduleDelivery(false);
}

void AlarmEngine::scheduleDelivery(bool laterMinute) {
    const QDateTime now = m_clock.now();
    Settings& s = m_core.settings;
    const RandomPlay play = PickRandomPlay(now.time(), s.RTime, m_core.RandomPlayList, m_random);
    // Minutes that pass, not minutes the clock shows: where summer time begins or ends the moment
    // is still that far on, never in the skipped hour and never back in the hour shown twice.
    const QDateTime minute = MinuteOf(now);
    QDateTime at = minute.addSecs(60 * play.minutes);
    // A delivery is due once its moment has come, so one in the minute just dealt with would be
    // asked again at the next tick.
    if (laterMinute && at <= minute)
        at = minute.addSecs(60);
    s.RandomPlayTime = at.toString(QStringLiteral("hh:mm"));
    s.RandomPlayFile = play.file;
    m_deliveryAt = at;
}

void AlarmEngine::PlayFirstAlarm() {
    const QDate today = m_clock.now().date();
    const Result<AdMessage> ad =
        LoadAdMessage(m_folder.path(m_core.paths.AlarmFolder + AdMessageFileName(today)));
    const QString& file = ad.value.firstAlarm;
    if (IsBlank(file) || FindBytes(file, u"\\") == 1)
        return;
    if (m_state.PlaybackState == 0) {
        m_state.PlaybackState = 3;
        if (const std::optional<QString> path = movieFile(file))
            m_viewer.PlayMedia(kViewerTitle, *path, MediaKindOf(file));
        else
            refuse(file);
    }
    m_host.mrqStart(ad.value.firstAlarmMessage);
}

void AlarmEngine::Complete() {
    const int state = m_state.PlaybackState;
    switch (state) {
    case 1: {
        m_state.PlaybackState = 0;
        // A question open on the screen keeps the viewer where it is.
        if (m_state.PromptDepth == 0) {
            CloseViewer(m_viewer, m_state, {}, m_host.setViewChecked);
            m_host.restoreWindow();
        } else {
            m_state.ViewerShown = false;
        }
        if (m_host.alarmEnded)
            m_host.alarmEnded();
        const QString message = m_core.settings.NextAlarmMessage;
        const WallMinute rang = m_rang.isValid() ? m_rang : ReachedMinute(m_clock.now());
        UpdateNextAlarm(m_folder, m_core.paths.AlarmFolder, std::max(rang, m_sleptThrough), m_core.settings);
        m_host.mrqStart(message);
        break;
    }
    case 2:
        m_state.PlaybackState = 0;
        CloseViewer(m_viewer, m_state, {}, m_host.setViewChecked);
        scheduleDelivery(true);
        break;
    case 3:
        m_state.PlaybackState = 0;
        if (m_state.PromptDepth != 0) {
            m_state.ViewerShown = false;
            break;
        }
        CloseViewer(m_viewer, m_state, {}, m_host.setViewChecked);
        m_host.restoreWindow();
        break;
    default:
        m_state.PlaybackState = 0;
        break;
    }
    // An alarm or a delivery that came due while this played waits for no minute tick.
    if (m_host.checkSoon)
        m_host.checkSoon();
}

void AlarmEngine::CompleteHung(const QString& path) {
    // Named as the alarm records name it when it is a member's file.
    const QString relative = QDir(m_folder.path(m_core.paths.MovieFolder)).relativeFilePath(path);
    const QString name = relative.startsWith(u"..") || QDir::isAbsolutePath(relative)
                             ? QDir::toNativeSeparators(path)
                             : QString(relative).replace(u'/', u'\\');
    const QString note = QStringLiteral("「%1」の再生が応答しないため打ち切りました").arg(name);
    // The alarm's own message still comes: it is what the alarm was for.
    const QString message = m_state.PlaybackState == 1 ? m_core.settings.NextAlarmMessage : QString();
    Complete();
    m_host.mrqStart(IsBlank(message) ? note : message + QStringLiteral("  ") + note);
}

void AlarmEngine::ScheduleChanged() {
    // An alarm that plays looks for the next when it ends, and one that is due rings first: either
    // way the files are read again then.
    const QDateTime now = m_clock.now();
    if (m_state.PlaybackState == 1 || IsNextAlarmDue(m_core.settings, now))
        return;
    UpdateNextAlarm(m_folder, m_core.paths.AlarmFolder,
                    std::max({ReachedMinute(now), m_rang, m_sleptThrough}), m_core.settings);
}

void AlarmEngine::changeDate(const QDateTime& now) {
    const QDate today = now.date();
    const QDate previous = m_lastSeenDate;
    m_lastSeenDate = today;
    Settings& s = m_core.settings;
    s.Today = now;
    s.ShownDate = QDateTime(today, QTime());
    m_host.dateChanged(today, previous);
    // Every new day gets its wallpaper, the first of a month included.
    ApplyWeekdayWallpaper(m_folder, today, m_desktop);
    // With nothing playing the slot is looked for again, so an alarm days ahead is found on its day:
    // from the new day's first minute on, unless that was slept through or has rung already.
    if (m_state.PlaybackState == 0) {
        const WallMinute yesterdaysLast{today.addDays(-1), WallMinute::kMinutesPerDay - 1};
        UpdateNextAlarm(m_folder, m_core.paths.AlarmFolder,
                        std::max({yesterdaysLast, m_rang, m_sleptThrough}), s);
    }
    if (m_host.handled)
        m_host.handled(HandledThrough());

    const QString todayFile = m_folder.path(m_core.paths.AlarmFolder + TodayFileName());
    if (!QFileInfo::exists(todayFile)) {
        s.TodayMessage = s.Title;
        return;
    }
    const Result<QString> message = ReadTodayMessage(todayFile, today);
    s.TodayMessage = IsBlank(message.value) ? s.Title : message.value;
    m_host.normalDraw(s.TodayMessage);
}

} // namespace pemika
