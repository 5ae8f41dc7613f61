// frmSKE001: the calendar window
#pragma once

#include "calendar/core/missed_alarms.h"
#include "calendar/core/startup.h"
#include "calendar/media/viewer_port.h"
#include "calendar/window/alarm_engine.h"
#include "calendar/window/marquee.h"
#include "calendar/window/minute_ticker.h"
#include "calendar/window/month_grid.h"
#include "calendar/window/picture_preload.h"
#include "calendar/window/run_state.h"
#include "calendar/window/schedule_watch.h"
#include "calendar/window/wake_client.h"
#include "calendar/window/window_places.h"
#include "foundation/clock.h"
#include "foundation/desktop.h"
#include "foundation/program_folder.h"
#include "foundation/random.h"

#include <QAction>
#include <QDate>
#include <QLabel>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

namespace pemika {

class MarqueeBar;
class MissedAlarmWindow;
class MonthGridView;
class SkinButton;

// The program's main window: the message bar with the clock, the skin buttons, and the month
// grid shown when the window is expanded. It lives in the notification area.
class CalendarWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 634;
    static constexpr int kCollapsedHeight = 52; // the strip: message bar and button row
    static constexpr int kExpandedHeight = 294; // with the grid

    CalendarWindow(const ProgramFolder& folder, CalendarCore& core, RunState& state, Desktop& desktop,
                   const Clock& clock, Random& random, ViewerPort& viewer, QWidget* parent = nullptr);
    ~CalendarWindow() override;

    // The pictures InitWindow shows, for a PicturePreload started before the window is built.
    static QList<PicturePreload::Request> FirstPictures(const ProgramFolder& folder, const Settings& settings,
                                                        QDate today);
    // InitWindow takes its pictures from here when they are there; it must outlive InitWindow.
    void usePreloadedPictures(PicturePreload* preload) { m_preload = preload; }

    // Prepares the window; the description of what is missing when it cannot.
    QString InitWindow();
    // InitWindow, today's message at rest, and the window shown; the tray icon and the day's first
    // alarm follow its first frame (started() then).
    QString ShowForm();
    // Rebuilds the grid, its titles and pictures for the month of `date`.
    QString SetSchedule(QDate date);
    void MrqStart(const QString& text);
    void NormalDraw(const QString& text);
    // The tick on every minute of the clock: the clock, the alarms and the change of date.
    void Tick();
    // The alarm dialog filled the next-alarm slot again: prepares its clip if it is that close.
    void NextAlarmChanged();
    // Another program changed the schedule files: the next alarm and the month's marks again.
    void ScheduleChanged();
    // Keeps `helper` (pemika_wake) armed for the next alarm of the coming week, so that a
    // suspended computer wakes for it. `leadSeconds`: how long before the alarm it wakes.
    void startWake(const QString& helper, int leadSeconds);
    // Arms the wake helper for the next alarm now (before the system sleeps); `settled` runs once
    // it has answered, or at once when there is no helper.
    void armWakeNow(std::function<void()> settled);
    // The computer resumed: the clock, the alarms and the wake-up alarm at once.
    void Resumed();
    // One step of the sliding text (the 100 ms timer calls it).
    void SlideStep();
    // Saves the places and keys, removes the icon and ends the program.
    void Exit();
    // Stops a playing alarm and runs what follows its end.
    void stopPlayback();
    // Puts the alarm that plays off by `minutes`: the viewer's "あとで", the tray menu's and the
    // notification's.
    void Snooze(int minutes);
    // The list of the alarms that came due while Pemika was off or asleep, this run's so far.
    void showMissedAlarms();

    // The places as read from the settings file at the start; the exit writes only the places
    // that moved since, so what pemika_config wrote meanwhile is kept.
    void setPlacesRead(const WindowPlaces& places) {
        m_exitKeysRead.places = places;
        m_placesRead = true;
    }

    // The window whose place is saved for the viewer and the alarm dialog, once they exist.
    std::function<QPoint()> viewerPlace;
    std::function<QPoint()> alarmDialogPlace;
    // Opens the alarm dialog for a date (mode 0 one day, 1 every day, 2 weekly) with a face-mark.
    std::function<void(QDate date, int mode, int kao)> openAlarmDialog;
    // Opens the weekly wallpaper scheduler (skin button 11).
    std::function<void()> openWallpaperWindow;
    // Hides the alarm dialog (the tray menu's entry, and minimising to the notification area).
    std::function<void()> hideAlarmDialog;

    void ClickSkinButton(int index, Qt::MouseButton button = Qt::LeftButton);
    AlarmEngine& engine() { return *m_engine; }
    const WakeClient* wakeClient() const { return m_wake.get(); }
    bool isExpanded() const { return m_calendarOpen == 1; }
    // The month grid, made at the first expansion; null before.
    MonthGridView* grid() const { return m_picCal; }
    const Marquee& marquee() const { return m_marquee; }
    QMenu* popUpMenu() const { return m_mnuPopUp; }
    QAction* mnuShow() const { return m_mnuShow; }
    QAction* mnuView() const { return m_mnuView; }
    QMenu* mnuSnooze() const { return m_mnuSnooze; }
    int seasonIndex() const { return m_seasonIndex; }
    bool exited() const { return m_exited; }

signals:
    void exitRequested();
    // The tray icon is there and the day's first alarm has been started.
    void started();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void ensureGrid();
    void onSkinButton(int index);
    void onTrayEvent(Desktop::TrayEvent event);
    void finishStart();
    // Prepares the slot's clip now, or sets the timer for a few seconds before its minute when
    // that falls before the next tick; otherwise stops the timer.
    void armPrepare();
    // The season picture's collapsed strip, which the first frame needs, replaced by all of it.
    void completeBackground();
    void toggleShown();
    // A desktop notification for an alarm that starts unseen: the calendar minimised or in the
    // tray, or a sound, which the viewer does not show.
    void notifyAlarm(const QString& time, const QString& message, const QString& file, MediaKind kind);
    // Says once, in the bar and in one notification, what came due unseen; nothing when nothing did.
    void reportMissed(const MissedAlarmReport& report);
    void rememberHandled(const WallMinute& minute);
    void playMissed(const QString& file);
    void toggleViewer();
    void restoreWindow();
    void onDateChanged(QDate today, QDate previous);
    void minimiseEverything();
    void setExpanded(bool expanded);
    void applySeason(int season);
    QPixmap loadRequired(const QString& path, QString* error);
    void showDayMessage(int index);
    void hideDayMessage();
    void cellMouseDown(int index, bool markLabel, Qt::MouseButton button, const QPoint& globalPos);
    void cellClick(int index, bool markLabel);
    void cellDoubleClick(int index, bool markLabel);
    // The keyboard went to a day of another month.
    void showMonthOf(QDate date);
    void moveTodayColour(QDate today);
    void renderCells();
    QString settingsFile() const;
    void startProgram(const QString& name, bool isConfig);

    ProgramFolder m_folder;
    CalendarCore& m_core;
    RunState& m_state;
    Desktop& m_desktop;
    const Clock& m_clock;
    ViewerPort& m_viewer;
    std::unique_ptr<AlarmEngine> m_engine;

    MarqueeBar* m_bar = nullptr;
    Marquee m_marquee;
    std::array<SkinButton*, 13> m_buttons{};
    MonthGridView* m_picCal = nullptr;
    std::array<QLabel*, 42> m_lblDay{};
    std::array<QLabel*, 42> m_lblMark{};
    std::array<QLabel*, 10> m_lblTitle{}; // 0..6 weekdays, 7 month, 8 month name, 9 year
    QLabel* m_imgLogo = nullptr;
    QLabel* m_lblAdMes = nullptr;
    QMenu* m_mnuPopUp = nullptr;
    QAction* m_mnuShow = nullptr;
    QAction* m_mnuView = nullptr;
    QAction* m_mnuSche = nullptr;
    QAction* m_mnuEnd = nullptr;
    QMenu* m_mnuSnooze = nullptr;
    // The resident notification of the alarm that rings; 0 when none is out.
    quint32 m_alarmNotice = 0;
    QMenu* m_mnuRightClick = nullptr;
    MinuteTicker m_ticker;
    // Opens the next alarm's clip a few seconds before its minute.
    QTimer m_prepareTimer;
    QTimer m_timMrq;

    QPixmap m_background;
    int m_seasonIndex = -1;
    int m_calendarOpen = 0;
    int m_lastButton = 1;
    MonthView m_view; // what the grid shows
    QPointer<QWidget> m_version;
    MissedAlarms m_missed;
    // Everything reported in this run, for the list.
    MissedAlarmReport m_missedReport;
    QPointer<MissedAlarmWindow> m_missedWindow;
    // The keys the exit writes, as they were read at the start.
    ExitKeys m_exitKeysRead;
    bool m_placesRead = false;
    bool m_exited = false;
    bool m_startPending = false;
    bool m_backgroundPart = false; // m_background holds only the collapsed strip
    PicturePreload* m_preload = nullptr;
    std::unique_ptr<ScheduleWatch> m_scheduleWatch;
    // Sends the wake helper the next alarm's moment when the slot or the day has changed, or
    // always when `force` (the files may hold a new alarm beyond the slot's two days).
    void updateWake(bool force);
    std::unique_ptr<WakeClient> m_wake;
    QString m_wakeHelper;
    QString m_wakeKey; // the slot and the day the helper was last armed for
};

} // namespace pemika
