// How long the alarm dialog holds the window thread: a save of a date (files, the next alarm and
// the calendar's month redrawn), a move to another date and the opening from a day cell, on a
// year of TODAY MESSAGEs and a month of day files.
#include "calendar/editing/alarm_input_dialog.h"
#include "calendar/window/calendar_window.h"
#include "foundation/cp932.h"
#include "foundation/fake_desktop.h"

#include "no_viewer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pemika;

namespace {

// Makes the parent folder, then writes each record wrapped in double quotes and ended by CR LF,
// converted to CP932. If the file cannot be opened, the process aborts, so no benchmark runs on a
// half-made program folder.
void WriteRecords(const QString& path, const QStringList& records) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        std::abort();
    for (const QString& record : records)
        file.write(ToCp932(u'"' + record + QStringLiteral("\"\r\n")));
}

// Writes a solid dark gray JPEG of the given size, after making the folders on its path.
void WritePicture(const QString& path, QSize size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGray);
    image.save(path, "JPG");
}

// The program folder, the core and both windows, as the running program holds them.
struct Setup {
    QTemporaryDir dir;
    ProgramFolder folder{dir.path()};
    // Every run sees the same "now", 2002-03-09 08:00. This is the date that SetSchedule and
    // ShowForm open below, and it falls inside the March day files written here.
    FakeClock clock{QDateTime(QDate(2002, 3, 9), QTime(8, 0))};
    FakeDesktop desktop;
    FakeRandom random;
    NoViewer viewer;
    RunState state;
    CalendarCore core;
    std::unique_ptr<CalendarWindow> calendar;
    std::unique_ptr<AlarmInputDialog> dialog;

    Setup() {
        // The wallpapers season1.jpg to season4.jpg, which the WPSE settings below name.
        for (int s = 1; s <= 4; ++s)
            WritePicture(folder.path(QStringLiteral("graphic\\wallpaper\\season%1.jpg").arg(s)), {634, 404});
        for (int n : {5, 6, 10, 11, 18, 19, 20})
            WritePicture(folder.path(QStringLiteral("graphic\\system\\button%1.jpg").arg(n)), {65, 17});
        // The sound file that the alarm records name as sample\wake.wav. Its contents are one text
        // record.
        WriteRecords(folder.path(u"movie\\sample\\wake.wav"), {QStringLiteral("x")});
        // A header line, then one record for each of the 365 days of 2002. For example, d = 67
        // gives "2002/03/09--message of the day".
        QStringList today{QStringLiteral(";header")};
        for (int d = 0; d < 365; ++d)
            today.append(QDate(2002, 1, 1).addDays(d).toString(QStringLiteral("yyyy/MM/dd")) +
                         QStringLiteral("--message of the day"));
        WriteRecords(folder.path(u"alarm\\today.txt"), today);
        // The day files sc_20020301.txt to sc_20020331.txt; d is padded to two digits, so 9 gives
        // sc_20020309.txt. Each file holds a ";1" header and alarms at 07:00 and 21:00.
        for (int d = 1; d <= 31; ++d)
            WriteRecords(
                folder.path(QStringLiteral("alarm\\sc_200203%1.txt").arg(d, 2, 10, QLatin1Char('0'))),
                {QStringLiteral(";1"), QStringLiteral("07:00@nmorning@nsample\\wake.wav"),
                 QStringLiteral("21:00@nnight@nsample\\wake.wav")});

        core.paths =
            StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};
        core.settings.Today = clock.now();
        core.settings.ShownDate = clock.now();
        // WPSE[0] to WPSE[3] get season1.jpg to season4.jpg.
        for (int s = 0; s < 4; ++s)
            core.settings.WPSE[static_cast<size_t>(s)] = QStringLiteral("season%1.jpg").arg(s + 1);
        // Index 0 of both lists is empty and MemberCount is 1, so the single member "sample" sits
        // at index 1.
        core.catalogues.MemberNames = {QString(), QStringLiteral("sample")};
        core.catalogues.MemberDirs = {QString(), QStringLiteral("sample")};
        core.catalogues.MemberCount = 1;
        // Twelve face marks, "(0)" to "(11)".
        for (int k = 0; k < 12; ++k)
            core.catalogues.FaceMarks[static_cast<size_t>(k)] = QStringLiteral("(%1)").arg(k);

        // The calendar window is built and shown on March 2002 before the dialog exists. The
        // dialog's setSchedule callback calls into it.
        calendar = std::make_unique<CalendarWindow>(folder, core, state, desktop, clock, random, viewer);
        calendar->SetSchedule(QDate(2002, 3, 9));
        DialogHost host;
        host.setSchedule = [this](QDate date) { return calendar->SetSchedule(date); };
        dialog = std::make_unique<AlarmInputDialog>(
            DialogContext{folder, core, state, desktop, clock, random, viewer}, host);
        // If the dialog cannot open the date, the process aborts instead of timing an unopened
        // dialog.
        if (!dialog->ShowForm(QDate(2002, 3, 9), 0, 7))
            std::abort();
        auto* hour = dialog->findChild<QScrollBar*>(QStringLiteral("hscAny_3"));
        // Adds 24 alarms, one for each hour 0 to 23, by setting the hour scroll bar and the text
        // before each AddAlarm. Each save then has a full day's list to write.
        for (int h = 0; h < 24; ++h) {
            hour->setValue(h);
            dialog->findChild<QLineEdit*>(QStringLiteral("txtAny_0"))->setText(QStringLiteral("every hour"));
            dialog->AddAlarm();
        }
        dialog->findChild<QLineEdit*>(QStringLiteral("txtAny_1"))->setText(QStringLiteral("saved quickly"));
    }
};

// Setup runs before the loop, so only Save is timed. Each iteration saves the same date and the
// same state again.
void BM_SaveDate(benchmark::State& state) {
    Setup setup;
    for (auto _ : state)
        setup.dialog->Save();
}
BENCHMARK(BM_SaveDate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// The day scroll bar starts on 9.
void BM_MoveToAnotherDate(benchmark::State& state) {
    Setup setup;
    auto* day = setup.dialog->findChild<QScrollBar*>(QStringLiteral("hscAny_2"));
    int d = 9;
    for (auto _ : state) {
        // Alternates 10, 9, 10, and so on. Each setValue is a real change of value, and a
        // QScrollBar emits no valueChanged for the value it already holds.
        d = d == 9 ? 10 : 9;
        day->setValue(d);
    }
}
BENCHMARK(BM_MoveToAnotherDate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Reopens the same date each iteration. The result of ShowForm is not looked at inside the timed
// loop.
void BM_OpenDate(benchmark::State& state) {
    Setup setup;
    for (auto _ : state)
        setup.dialog->ShowForm(QDate(2002, 3, 9), 0, 7);
}
BENCHMARK(BM_OpenDate)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless the caller chose one, so the benchmarks run without a
    // display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The QApplication must exist before any Setup builds its widgets, and every Setup is built
    // inside RunSpecifiedBenchmarks.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
