// The window thread's work on a given program folder, as the running calendar does it: the start's
// reading of the folder and its look back at the alarms missed while it was off, a change of month (the NEXT
// and PREV buttons: the grid rebuilt from the month's day files, its titles and pictures, the schedule
// watch's stamps, and the window repainted), the next-alarm search of a tick, and the alarm dialog's opening
// and save of a date with the schedule store's load and save inside them. bench/deep_folder runs it on a
// folder of twenty years and on the small one.
//
// usage: bench_deep_folder PROGRAM-FOLDER USER [benchmark flags]
//
// The dialog's saves write what it loaded back into the folder: give it a copy. "Today" is the
// clock's date when the program starts, the date the folder's files are laid around.
#include "calendar/core/missed_alarms.h"
#include "calendar/core/next_alarm.h"
#include "calendar/core/startup.h"
#include "calendar/editing/alarm_input_dialog.h"
#include "calendar/editing/schedule_editing.h"
#include "calendar/window/calendar_window.h"
#include "foundation/fake_desktop.h"

#include "no_viewer.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace pemika;

namespace {

[[noreturn]] void Die(const QString& what) {
    std::fprintf(stderr, "bench_deep_folder: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

// The program folder opened as the calendar opens it, the calendar window started and expanded,
// and the alarm dialog made on it.
struct Calendar {
    ProgramFolder folder;
    FakeClock clock{QDateTime::currentDateTime()};
    FakeDesktop desktop;
    FakeRandom random;
    NoViewer viewer;
    RunState state;
    CalendarCore core;
    std::unique_ptr<CalendarWindow> window;
    std::unique_ptr<AlarmInputDialog> dialog;

    Calendar(const QString& path, const QString& user) : folder(path) {
        const Result<StartupPaths> paths = PrepareUserFiles(folder, user);
        if (!paths.ok())
            Die(paths.error);
        Result<CalendarCore> loaded = LoadCalendarCore(folder, paths.value, clock);
        if (!loaded.ok())
            Die(loaded.error);
        core = std::move(loaded.value);
        window = std::make_unique<CalendarWindow>(folder, core, state, desktop, clock, random, viewer);
        bool started = false;
        QObject::connect(window.get(), &CalendarWindow::started, [&started] { started = true; });
        if (const QString error = window->ShowForm(); !error.isEmpty())
            Die(error);
        // The schedule watch, which every month change gives its new days, comes after the start.
        const QDeadlineTimer deadline(10'000);
        while (!started && !deadline.hasExpired())
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (!started)
            Die(QStringLiteral("the calendar window did not finish its start"));
        window->ClickSkinButton(2); // CALENDAR: the month grid opens

        DialogHost host;
        host.setSchedule = [this](QDate date) { return window->SetSchedule(date); };
        dialog = std::make_unique<AlarmInputDialog>(
            DialogContext{folder, core, state, desktop, clock, random, viewer}, host);
    }

    QDate today() const { return clock.now().date(); }
    QString alarmFolder() const { return core.paths.AlarmFolder; }
    // Boxes the window or the dialog showed: each names a failure the figures must not hide.
    qsizetype messages() const {
        return std::count_if(desktop.calls.begin(), desktop.calls.end(), [](const QString& call) {
            return call.startsWith(QStringLiteral("ShowMessage"));
        });
    }
};

QString g_folder;
QString g_user;
// Made at the first benchmark and gone before the application object.
std::unique_ptr<Calendar> g_calendar;

Calendar& Open() {
    if (!g_calendar)
        g_calendar = std::make_unique<Calendar>(g_folder, g_user);
    return *g_calendar;
}

void FailOnMessages(benchmark::State& state, const Calendar& calendar, qsizetype before) {
    if (calendar.messages() != before)
        state.SkipWithError(("a box was shown: " + calendar.desktop.calls.last().toStdString()).c_str());
}

// NEXT and PREV in turns, from the first of `month` of this year: each iteration is one change
// of month and the repaint it asks for. `max_ms` is the slowest change of the repetition.
void BM_MonthChange(benchmark::State& state, int month) {
    Calendar& calendar = Open();
    const qsizetype before = calendar.messages();
    calendar.core.settings.ShownDate = QDateTime(QDate(calendar.today().year(), month, 1), QTime());
    calendar.window->SetSchedule(calendar.core.settings.ShownDate.date());
    bool forward = true;
    double slowest = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        calendar.window->ClickSkinButton(forward ? 6 : 5);
        calendar.window->repaint();
        slowest = std::max(slowest, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        forward = !forward;
    }
    // Face-marks on show: a deep folder's month has one on every day, the small folder's none.
    int marks = 0;
    for (int i = 0; i < 42; ++i) {
        const auto* mark = calendar.window->findChild<QLabel*>(QStringLiteral("lblMark_%1").arg(i));
        marks += mark && !mark->text().isEmpty() ? 1 : 0;
    }
    state.counters["max_ms"] = slowest;
    state.SetLabel(std::to_string(marks) + " face-marks");
    FailOnMessages(state, calendar, before);
}
// April and May share their season's background; June to July changes it.
BENCHMARK_CAPTURE(BM_MonthChange, same_season, 4)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_MonthChange, new_season, 6)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// A tick's search from 08:00 today; and from 23:59, where the rest of today is passed over and
// tomorrow's files are read as well.
void BM_FindNextAlarm(benchmark::State& state, int minuteOfDay) {
    Calendar& calendar = Open();
    const WallMinute after{calendar.today(), minuteOfDay};
    for (auto _ : state) {
        NextAlarmSearch search = FindNextAlarm(calendar.folder, calendar.alarmFolder(), after, QString());
        if (!search.error.isEmpty()) {
            state.SkipWithError(search.error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(search);
    }
}
BENCHMARK_CAPTURE(BM_FindNextAlarm, at_08_00, 8 * 60)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_FindNextAlarm, at_23_59, 23 * 60 + 59)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the first frame is followed by on the window thread after `days` away (the computer off
// or asleep): the alarms that came due meanwhile, a week of them listed and up to a year counted.
void BM_MissedAlarms(benchmark::State& state, int days) {
    Calendar& calendar = Open();
    const MissedAlarms missed(calendar.folder, calendar.alarmFolder(), calendar.clock);
    const WallMinute now = ReachedMinute(calendar.clock.now());
    const WallMinute away{now.date.addDays(-days), now.minute};
    int found = 0;
    for (auto _ : state) {
        const MissedAlarmReport report = missed.Between(away, now);
        found = report.total();
        benchmark::DoNotOptimize(report);
    }
    state.SetLabel(std::to_string(found) + " alarms");
}
BENCHMARK_CAPTURE(BM_MissedAlarms, week_away, 7)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_MissedAlarms, year_away, 366)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The same walk with every search reading its files afresh, as the look back did before it kept
// them for the walk: its figure beside the one above, from the same build.
void BM_MissedAlarmsSearchByFiles(benchmark::State& state, int days) {
    Calendar& calendar = Open();
    const WallMinute through = ReachedMinute(calendar.clock.now());
    int found = 0;
    for (auto _ : state) {
        found = 0;
        WallMinute cursor{through.date.addDays(-days), through.minute};
        while (cursor < through) {
            const NextAlarmSearch search =
                FindNextAlarm(calendar.folder, calendar.alarmFolder(), cursor, QString());
            Settings slot;
            slot.NextAlarmTime = search.alarm.time;
            slot.NextAlarmDate = search.alarm.date;
            const WallMinute next = NextAlarmMinute(slot);
            if (!next.isValid()) {
                cursor = WallMinute{cursor.date.addDays(1), WallMinute::kMinutesPerDay - 1};
                continue;
            }
            if (next > through)
                break;
            cursor = next;
            ++found;
        }
    }
    state.SetLabel(std::to_string(found) + " alarms");
}
BENCHMARK_CAPTURE(BM_MissedAlarmsSearchByFiles, week_away, 7)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_MissedAlarmsSearchByFiles, year_away, 366)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// What the start reads of the folder before the window is built: the settings, the catalogues,
// today's message from "today.txt" and the next alarm.
void BM_LoadCalendarCore(benchmark::State& state) {
    Calendar& calendar = Open();
    for (auto _ : state) {
        Result<CalendarCore> loaded = LoadCalendarCore(calendar.folder, calendar.core.paths, calendar.clock);
        if (!loaded.ok()) {
            state.SkipWithError(loaded.error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_LoadCalendarCore)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The store's part of the dialog: today's day file and its TODAY MESSAGE from "today.txt".
void BM_StoreLoad(benchmark::State& state) {
    Calendar& calendar = Open();
    const ScheduleStore store(calendar.folder, calendar.alarmFolder());
    const ListKey key{EditMode::Date, calendar.today(), 0};
    for (auto _ : state) {
        Result<DaySchedule> day = store.load(key);
        if (!day.ok()) {
            state.SkipWithError(day.error.toStdString().c_str());
            break;
        }
        benchmark::DoNotOptimize(day);
    }
}
BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Today's files written back as loaded, under the alarm folder's lock: the day file rewritten;
// "today.txt" only where the date's message changed.
void BM_StoreSave(benchmark::State& state) {
    Calendar& calendar = Open();
    const ScheduleStore store(calendar.folder, calendar.alarmFolder());
    const ListKey key{EditMode::Date, calendar.today(), 0};
    const Result<DaySchedule> day = store.load(key);
    if (!day.ok()) {
        state.SkipWithError(day.error.toStdString().c_str());
        return;
    }
    const DayScheduleEdit edit{day.value.faceMark ? day.value.records.mid(1) : day.value.records,
                               day.value.faceMark.value_or(0), day.value.todayMessage};
    for (auto _ : state) {
        if (const QString error = store.save(key, edit, day.value).error; !error.isEmpty()) {
            state.SkipWithError(error.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_StoreSave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A double-click on today's cell: the dialog prepared and shown.
void BM_DialogOpen(benchmark::State& state) {
    Calendar& calendar = Open();
    const qsizetype before = calendar.messages();
    for (auto _ : state) {
        if (!calendar.dialog->ShowForm(calendar.today(), 0, 7)) {
            state.SkipWithError("the dialog did not open");
            break;
        }
    }
    FailOnMessages(state, calendar, before);
}
BENCHMARK(BM_DialogOpen)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// SAVE: the files, the next alarm and the month redrawn.
void BM_DialogSave(benchmark::State& state) {
    Calendar& calendar = Open();
    if (!calendar.dialog->ShowForm(calendar.today(), 0, 7)) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    const qsizetype before = calendar.messages();
    for (auto _ : state)
        calendar.dialog->Save();
    FailOnMessages(state, calendar, before);
}
BENCHMARK(BM_DialogSave)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_deep_folder PROGRAM-FOLDER USER [benchmark flags]\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    g_user = QString::fromLocal8Bit(argv[2]);
    benchmark::RunSpecifiedBenchmarks();
    g_calendar.reset();
    benchmark::Shutdown();
    return 0;
}
