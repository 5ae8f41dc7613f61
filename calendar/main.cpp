// The pemika executable: start-up only.
#include "calendar/core/alarm_path_check.h"
#include "calendar/core/startup.h"
#include "calendar/core/weekday_wallpaper.h"
#include "calendar/editing/alarm_input_dialog.h"
#include "calendar/media/player_program_probe.h"
#include "calendar/media/process_player.h"
#include "calendar/media/splash_window.h"
#include "calendar/media/viewer_window.h"
#include "calendar/media/wallpaper_window.h"
#include "calendar/window/alarm_path_watch.h"
#include "calendar/window/calendar_sync.h"
#include "calendar/window/calendar_window.h"
#include "calendar/window/picture_preload.h"
#include "calendar/window/run_state.h"
#include "calendar/window/sleep_guard.h"
#include "calendar/window/window_places.h"
#include "foundation/clock.h"
#include "foundation/command_line.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/qt_desktop.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/gui/session_platform.h"
#include "foundation/random.h"
#include "foundation/text.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include <memory>

#ifdef PEMIKA_STALL_PROBE
#include "bench/stall_probe.h"
#endif

using namespace pemika;

namespace {

void Wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

int Fail(Desktop& desktop, const QString& description) {
    desktop.ShowMessage(description, Desktop::MessageType::Ok, QString());
    return 1;
}

ProgramUsage Usage() {
    return {QStringLiteral("pemika"), QStringLiteral("[OPTION]..."),
            QStringLiteral("Show Pemika's calendar window: the month with a face-mark for each day with\n"
                           "plans, a message bar and a clock. At an alarm's minute its sound or movie plays\n"
                           "and its message slides into the bar. Settings, alarms and media live in the\n"
                           "program folder: the executable's own folder when it holds tvnk.ini and can be\n"
                           "written, otherwise $XDG_DATA_HOME/pemika (~/.local/share/pemika), made from the\n"
                           "installed template at the first start.\n"),
            QString(),
            QStringLiteral("Qt's own options are taken as Qt documents them, among them -platform NAME,\n"
                           "-display DISPLAY, -session ID and -style STYLE. See pemika(1).\n")};
}

} // namespace

int main(int argc, char** argv) {
    // Answered before anything needs a display.
    if (const std::optional<int> answered = AnswerInfoRequest(argc, argv, Usage()))
        return *answered;
    ChoosePlatformForSession();
    // Over shared memory every repaint ends in a round trip to the X server (it must be done
    // reading before the memory is drawn again): three wake-ups a minute for the clock alone where
    // one will do. The window is small; its pictures go over the connection.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
    FontConfigPreload fontConfig;
    QApplication app(argc, argv);
    fontConfig.finish();
    // What Qt left of the command line is no option of Qt's (-platform, -display, the -session
    // of a session manager's restart): the calendar takes none of its own.
    if (const std::optional<int> refused =
            RefuseLeftoverArguments(u"pemika", QCoreApplication::arguments().mid(1)))
        return *refused;
#ifdef PEMIKA_STALL_PROBE
    // Benchmark builds only: records how long the window thread leaves its events waiting.
    pemika::bench::StallProbe stallProbe;
#endif
    QApplication::setApplicationName(QStringLiteral("Pemika"));
    QApplication::setQuitOnLastWindowClosed(false);
    RegisterWindowsFontNames();
    QtDesktop desktop(QStringLiteral("Pemika"));

    if (!desktop.ClaimSingleInstance(QStringLiteral("pemika")))
        return 0;
    // The accessibility bridge starts at the first text given to a widget: a bus connection and,
    // without a session bus, a helper process forked. Started here, before the picture thread
    // below, it does not compete with the decoding.
    QAccessible::isActive();

    const InstallPlaces installPlaces = CurrentInstallPlaces();
    const Result<ProgramFolder> opened = OpenProgramFolder(installPlaces);
    if (!opened.ok())
        return Fail(desktop, opened.error);
    const ProgramFolder& folder = opened.value;
    const Result<StartupPaths> paths = PrepareUserFiles(folder, UserName());
    if (!paths.ok())
        return Fail(desktop, paths.error);
    // Said once now rather than at every save that would fail later.
    const QString unwritable =
        UnwritableWarning(UnwritablePaths(folder, {paths.value.SettingsFileName, paths.value.AlarmFolder}));

    std::unique_ptr<SplashWindow> splash;
    if (const std::optional<QString> picture = SplashPicture(folder, paths.value)) {
        splash = std::make_unique<SplashWindow>(desktop);
        splash->ShowDialog(*picture, 0);
    }

    SystemClock clock;
    SystemRandom random;
    Result<CalendarCore> loaded = LoadCalendarCore(folder, paths.value, clock);
    if (!loaded.ok())
        return Fail(desktop, loaded.error);
    CalendarCore& core = loaded.value;

    if (QString error = ApplyWeekdayWallpaper(folder, clock.now().date(), desktop); !error.isEmpty())
        return Fail(desktop, error);

    if (splash) {
        Wait(1500);
        splash->close();
        splash.reset();
    }
    QApplication::processEvents();

    // Decoded beside the building of the windows; InitWindow takes them.
    PicturePreload pictures(CalendarWindow::FirstPictures(folder, core.settings, clock.now().date()),
                            PrimaryScreenRatio());
    RunState state;
    // Loaded before the calendar window, placed where it stood last time, shown only to play.
    ViewerWindow viewer(state, desktop, std::make_unique<ProcessPlayer>(folder.helper(u"pemika_play")),
                        core.settings.ViewerPicture);
    CalendarWindow window(folder, core, state, desktop, clock, random, viewer);
    window.usePreloadedPictures(&pictures);
    viewer.setViewChecked = [&window](bool on) { window.mnuView()->setChecked(on); };
    viewer.canSnooze = [&window] { return window.engine().CanSnooze(); };
    viewer.snooze = [&window](int minutes) { window.Snooze(minutes); };
    window.viewerPlace = [&viewer] { return viewer.frameGeometry().topLeft(); };
    window.openWallpaperWindow = WallpaperWindowOpener(folder, core, desktop, clock, &window);
    QObject::connect(&window, &CalendarWindow::exitRequested, &app, &QApplication::quit);
    // Placed before they are shown, so the calendar does not appear in a corner and then jump.
    const QString settingsFile = folder.path(paths.value.SettingsFileName);
    const WindowPlaces places = ReadWindowPlaces(settingsFile);
    window.setPlacesRead(places);
    window.move(*places.main);
    viewer.move(places.viewer);
    // The alarm dialog: made at its first opening, then kept; placed where it stood last time.
    // Made here it would hold back the calendar's first frame by as long as the calendar takes.
    DialogHost dialogHost;
    dialogHost.setSchedule = [&window](QDate date) { return window.SetSchedule(date); };
    dialogHost.stopPlayback = [&window] { window.stopPlayback(); };
    dialogHost.setViewChecked = viewer.setViewChecked;
    dialogHost.nextAlarmChanged = [&window] { window.NextAlarmChanged(); };
    const QPoint alarmPlace = places.alarm;
    std::unique_ptr<AlarmInputDialog> alarmDialog;
    window.openAlarmDialog = [&](QDate date, int mode, int kao) {
        if (!alarmDialog) {
            alarmDialog = std::make_unique<AlarmInputDialog>(
                DialogContext{folder, core, state, desktop, clock, random, viewer}, dialogHost);
            alarmDialog->move(alarmPlace);
        }
        alarmDialog->ShowForm(date, mode, kao);
    };
    window.hideAlarmDialog = [&alarmDialog] {
        if (alarmDialog)
            alarmDialog->hide();
    };
    window.alarmDialogPlace = [&alarmDialog, alarmPlace] {
        return alarmDialog ? alarmDialog->frameGeometry().topLeft() : alarmPlace;
    };
    // Holidays of the user's own that no month can show, said once; the start goes on without them.
    if (const QString unread = UnreadHolidaysText(core.catalogues.UnreadHolidays); !unread.isEmpty()) {
        qWarning("%s: %s", qUtf8Printable(settingsFile), qUtf8Printable(unread));
        QObject::connect(&window, &CalendarWindow::started, &window,
                         [&window, unread] { window.MrqStart(unread); });
    }
    // An alarm that would ring silently (no player program, no decoder for its file, no audio
    // output, no file or one that cannot be played) is said once, after the first frame: the
    // check starts the player program, which starts GStreamer (seconds in a new home) and opens
    // each file, and the start needs neither.
    AlarmPathWatch pathWatch;
    QObject::connect(&window, &CalendarWindow::started, &window, [&] {
        pathWatch.Start(
            [folder, paths = core.paths, today = clock.now().date(), places = installPlaces] {
                PlayerProgramProbe player(folder.helper(u"pemika_play"));
                AlarmPathCheck check(folder, paths.MovieFolder, player, PlayerSourceOf(places));
                return check.Run(AlarmsAhead(folder, paths.AlarmFolder, today));
            },
            [&window, &desktop](const AlarmPathReport& report) {
                if (report.ok())
                    return;
                // Also for whoever started it from a terminal, or reads the session's log.
                qWarning("%s", qUtf8Printable(AlarmPathMessage(report)));
                window.MrqStart(AlarmPathBarText(report));
                desktop.ShowMessage(AlarmPathMessage(report), Desktop::MessageType::Ok, QString(),
                                    Desktop::MessageIcon::Warning);
            });
    });
    // The server calendars: fetched and published on a thread of their own, after the first frame.
    CalendarSyncHost calendarSync(folder, settingsFile, core.paths.AlarmFolder, window);
    QObject::connect(&window, &CalendarWindow::started, &calendarSync,
                     [&calendarSync] { calendarSync.start(); });
    if (QString error = window.ShowForm(); !error.isEmpty())
        return Fail(desktop, error + QStringLiteral(
                                         "\r\n壁紙ファイル、システムに必要な画像ファイルが存在していません"));
    window.mnuView()->setChecked(false);
    QApplication::processEvents();

    window.engine().PickNextDelivery();
    // The login manager waits for the wake-up alarm to be set before the computer sleeps.
    SleepGuard sleepGuard(
        QString(), [&window](std::function<void()> ready) { window.armWakeNow(std::move(ready)); },
        [&window] { window.Resumed(); });
    if (core.settings.WakeSV == 1) {
        window.startWake(folder.helper(u"pemika_wake"), core.settings.WakeLead);
        sleepGuard.start();
    }

    if (!unwritable.isEmpty())
        desktop.ShowMessage(unwritable, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
    // What the start passed over (malformed alarm records, a default it could not write): said
    // once, naming each.
    if (!core.problems.isEmpty())
        desktop.ShowMessage(core.problems.join(u'\n'), Desktop::MessageType::Ok, QString(),
                            Desktop::MessageIcon::Warning);

    QObject::connect(&app, &QApplication::commitDataRequest, &window,
                     [&window](QSessionManager&) { window.Exit(); });
    return app.exec();
}
