// One iCalendar import of pemika_config, timed and weighed in a process of its own (bench/ics_import
// runs it several times and takes the medians). The calendar is generated into a temporary program
// folder and read back as the command line reads it; then PlanIcsImport and ApplyIcsImport run
// into that folder's empty alarm folder, as "pemika_config --import-ics" does.
//
//   bench_ics_import events [COUNT]   COUNT (default 100,000) single timed events in Tokyo's zone,
//                                     spread over the two years around today
//   bench_ics_import secondly         one event repeating every second from a few days ago
//
// Prints a line of NAME=VALUE fields as the import starts (the file's size, the resident memory
// with the file's bytes read) and one when it is done: the seconds of the plan and the write, the
// resident memory before and at its peak during the import, and what the plan said. The peak is
// the kernel's high-water mark, reset just before the import (/proc/self/clear_refs), so the
// generation of the file does not count.
#include "config/core/icalendar.h"

#include <QByteArray>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

using namespace pemika;

const QString kAlarmFolder = QStringLiteral("alarm\\user1\\");

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); -1 when it cannot be read.
long StatusKib(const char* field) {
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return -1;
    char line[256];
    long kib = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            kib = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(status);
    return kib;
}

// Sets the high-water mark back to the resident size now (Linux 4.0 and later).
bool ResetPeak() {
    FILE* clear = std::fopen("/proc/self/clear_refs", "w");
    if (!clear)
        return false;
    const bool ok = std::fputs("5", clear) >= 0;
    return std::fclose(clear) == 0 && ok;
}

long MaxRssKib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

[[noreturn]] void Die(const QString& what) {
    std::fprintf(stderr, "bench_ics_import: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

QByteArray Stamp(const QDateTime& at) {
    return at.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'")).toLatin1();
}

// A clock time of the calendar's zone, "20261214T093000".
QByteArray Local(QDate date, int minute) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d00", date.year(), date.month(), date.day(),
                  minute / 60, minute % 60);
    return text;
}

constexpr char kHead[] = "BEGIN:VCALENDAR\r\n"
                         "VERSION:2.0\r\n"
                         "PRODID:-//Example Corp.//Team Planner 4.2//EN\r\n"
                         "CALSCALE:GREGORIAN\r\n";

// Written as it goes: the file never sits in memory whole before the import reads it.
void WriteEvents(QFile& out, int count, QDate today, const QDateTime& now) {
    QByteArray text = kHead;
    text += "BEGIN:VTIMEZONE\r\n"
            "TZID:Asia/Tokyo\r\n"
            "BEGIN:STANDARD\r\n"
            "TZOFFSETFROM:+0900\r\n"
            "TZOFFSETTO:+0900\r\n"
            "TZNAME:JST\r\n"
            "DTSTART:19700101T000000\r\n"
            "END:STANDARD\r\n"
            "END:VTIMEZONE\r\n";
    const QByteArray stamp = Stamp(now);
    const QDate first = today.addDays(-365);
    constexpr int kDays = 731;
    for (int i = 0; i < count; ++i) {
        // Each day gets every tenth minute in turn, shifted by the day: no two events share a
        // day and a minute, so every one of them becomes an alarm.
        const QDate date = first.addDays(i % kDays);
        const int minute = ((i / kDays) * 10 + i % 10) % 1440;
        text += "BEGIN:VEVENT\r\nUID:" + QByteArray::number(i) + "-" +
                QByteArray::number(today.toJulianDay()) + "@planner.example.com\r\nDTSTAMP:" + stamp +
                "\r\nDTSTART;TZID=Asia/Tokyo:" + Local(date, minute) + "\r\nDTEND;TZID=Asia/Tokyo:" +
                Local(date.addDays(minute + 30 >= 1440 ? 1 : 0), (minute + 30) % 1440) +
                "\r\nSUMMARY:" + QStringLiteral("定例ミーティング #%1").arg(i).toUtf8() +
                "\r\nLOCATION:Room " + QByteArray::number(i % 12 + 1) +
                "\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nTRIGGER:-PT10M\r\nDESCRIPTION:Reminder\r\n"
                "END:VALARM\r\nEND:VEVENT\r\n";
        if (text.size() > (1 << 20)) {
            if (out.write(text) != text.size())
                Die(QStringLiteral("cannot write the calendar"));
            text.clear();
        }
    }
    text += "END:VCALENDAR\r\n";
    if (out.write(text) != text.size())
        Die(QStringLiteral("cannot write the calendar"));
}

void WriteSecondly(QFile& out, QDate today, const QDateTime& now) {
    const QByteArray text = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Example//Ticker//EN\r\n"
                            "BEGIN:VEVENT\r\nUID:tick@example.com\r\nDTSTAMP:" +
                            Stamp(now) + "\r\nDTSTART;TZID=Asia/Tokyo:" + Local(today.addDays(-5), 9 * 60) +
                            "\r\nRRULE:FREQ=SECONDLY\r\nSUMMARY:Tick\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n";
    if (out.write(text) != text.size())
        Die(QStringLiteral("cannot write the calendar"));
}

} // namespace

int main(int argc, char** argv) {
    const std::string_view input = argc > 1 ? argv[1] : "";
    if (input != "events" && input != "secondly") {
        std::fprintf(stderr, "usage: bench_ics_import events [COUNT] | secondly\n");
        return 2;
    }
    const int count = argc > 2 ? std::atoi(argv[2]) : 100000;

    QTemporaryDir dir;
    if (!dir.isValid())
        Die(QStringLiteral("no temporary folder"));
    const ProgramFolder folder(dir.path());
    QDir().mkpath(folder.path(kAlarmFolder));
    const QTimeZone zone("Asia/Tokyo");
    const QDateTime now = QDateTime::currentDateTimeUtc().toTimeZone(zone);
    const QDate today = now.date();
    const QString path = dir.filePath(QStringLiteral("calendar.ics"));
    {
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            Die(QStringLiteral("cannot make the calendar"));
        if (input == "events")
            WriteEvents(out, count, today, now);
        else
            WriteSecondly(out, today, now);
    }
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        Die(QStringLiteral("cannot read the calendar back"));
    const QByteArray ics = in.readAll();
    in.close();

    const IcsOptions options{zone, today, now, QStringLiteral("team\\alarm1.wav")};
    const bool peakReset = ResetPeak();
    const long before = StatusKib("VmRSS");
    // Said before the import, for a run that a guard ends.
    std::printf("ready input=%s bytes=%lld rss_before_kib=%ld\n", input.data(),
                static_cast<long long>(ics.size()), before);
    std::fflush(stdout);
    QElapsedTimer clock;
    clock.start();
    const Result<IcsImportPlan> plan =
        PlanIcsImport(ics, QStringLiteral("calendar.ics"), folder.path(kAlarmFolder), options);
    const qint64 planNs = clock.nsecsElapsed();
    QString applied;
    if (plan.ok())
        applied = ApplyIcsImport(plan.value, folder, kAlarmFolder, true);
    const qint64 totalNs = clock.nsecsElapsed();
    const long peak = StatusKib("VmHWM");

    // A refusal of the repeating event is an answer, not a failure of the run; events that do
    // not all become alarms are.
    const char* outcome = !plan.ok() ? "refused" : !applied.isEmpty() ? "write-failed" : "planned";
    std::printf("input=%s bytes=%lld plan_s=%.3f apply_s=%.3f seconds=%.3f rss_before_kib=%ld peak_kib=%ld "
                "growth_kib=%ld peak_reset=%d maxrss_kib=%ld outcome=%s added=%d skipped=%d files=%lld\n",
                input.data(), static_cast<long long>(ics.size()), planNs / 1e9, (totalNs - planNs) / 1e9,
                totalNs / 1e9, before, peak, peak - before, peakReset ? 1 : 0, MaxRssKib(), outcome,
                plan.ok() ? plan.value.added : 0, plan.ok() ? plan.value.skipped : 0,
                plan.ok() ? static_cast<long long>(plan.value.files.size()) : 0LL);
    if (!plan.ok())
        std::fprintf(stderr, "%s\n", plan.error.toLocal8Bit().constData());
    else if (input == "secondly")
        std::fprintf(stderr, "%s\n", plan.value.lines.join(u'\n').toLocal8Bit().constData());
    if (!applied.isEmpty())
        Die(applied);
    if (input == "events" && (!plan.ok() || plan.value.added != count))
        Die(QStringLiteral("not every event became an alarm"));
    return 0;
}
