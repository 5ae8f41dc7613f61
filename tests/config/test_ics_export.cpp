// The iCalendar export's times in each kind of zone the user's clock can keep: a zone libical
// describes, UTC under its many names, and a zone libical does not know. Each must give a file
// other programs accept (no TZID without its VTIMEZONE) and read back into the same alarm files.
#include "config/core/icalendar.h"

#include "temp_program_folder.h"
#include "time_zone_scope.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

using namespace pemika;
using pemika::testing::Contents;
using pemika::testing::TempProgramFolder;
using pemika::testing::TimeZoneScope;

namespace {

const QString kAlarm = QStringLiteral("alarm\\user1\\");
const QString kAlarms = QStringLiteral(PEMIKA_FIXTURES "/icalendar/alarms");

IcsOptions Options(const QTimeZone& zone) {
    return IcsOptions{zone, QDate(2026, 12, 13), QDateTime(QDate(2026, 12, 13), QTime(10, 0), zone), {}};
}

// Every TZID a property names is described by a VTIMEZONE of the file, and no VTIMEZONE is
// there for nothing.
void ExpectZonesDescribed(const QByteArray& text) {
    static const QRegularExpression used(QStringLiteral(";TZID=([^:;]+)"));
    static const QRegularExpression described(QStringLiteral("\r\nTZID:([^\r]+)\r\n"));
    const QString ics = QString::fromUtf8(text);
    QStringList names;
    for (const QRegularExpressionMatch& match : used.globalMatch(ics))
        names.append(match.captured(1));
    QStringList vtimezones;
    for (const QRegularExpressionMatch& match : described.globalMatch(ics))
        vtimezones.append(match.captured(1));
    names.removeDuplicates();
    EXPECT_EQ(names, vtimezones) << text.toStdString();
}

// The date alarm "07:30" of sc_20261224.txt shows how every time of the file is written.
TEST(IcsExportTest, TimesAreWrittenSoThatTheZoneIsKnownAndComeBackUnchanged) {
    const struct {
        const char* zone;
        const char* start;
    } cases[] = {
        // libical gives UTC no VTIMEZONE, and for its other names one that only restates UTC.
        {"UTC", "\r\nDTSTART:20261224T073000Z\r\n"},
        {"Etc/UTC", "\r\nDTSTART:20261224T073000Z\r\n"},
        {"GMT", "\r\nDTSTART:20261224T073000Z\r\n"},
        // A fixed offset of zero that libical has no name for is UTC all the same.
        {"UTC+00:00", "\r\nDTSTART:20261224T073000Z\r\n"},
        // Zero today, but a zone with a history: it keeps its own description.
        {"Africa/Abidjan", "\r\nDTSTART;TZID=Africa/Abidjan:20261224T073000\r\n"},
        // A zone libical does not know leaves the clock time floating.
        {"UTC+09:00", "\r\nDTSTART:20261224T073000\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const QTimeZone zone(c.zone);
        ASSERT_TRUE(zone.isValid());
        const Result<IcsExport> exported = ExportIcs(kAlarms, Options(zone));
        ASSERT_TRUE(exported.ok()) << exported.error.toStdString();
        const QByteArray& text = exported.value.text;
        EXPECT_TRUE(text.contains(c.start)) << text.toStdString();
        ExpectZonesDescribed(text);

        TempProgramFolder target;
        target.mkdir(kAlarm);
        const Result<IcsImportPlan> planned =
            PlanIcsImport(text, QStringLiteral("export.ics"), target.path(kAlarm), Options(zone));
        ASSERT_TRUE(planned.ok()) << planned.error.toStdString();
        EXPECT_EQ(planned.value.skipped, 0) << planned.value.lines.join(u'\n').toStdString();
        ASSERT_EQ(ApplyIcsImport(planned.value, target.folder(), kAlarm, false), QString());
        EXPECT_EQ(Contents(target.path(kAlarm)), Contents(kAlarms));
    }
}

// A machine set to UTC names its zone either way; the command line and the window export in it.
TEST(IcsExportTest, SystemZoneOfUtcIsWrittenAsUtc) {
    for (const char* name : {"UTC", "Etc/UTC"}) {
        SCOPED_TRACE(name);
        const TimeZoneScope scope(name);
        const Result<IcsExport> exported = ExportIcs(kAlarms, CurrentIcsOptions());
        ASSERT_TRUE(exported.ok()) << exported.error.toStdString();
        EXPECT_TRUE(exported.value.text.contains("\r\nDTSTART:20261224T073000Z\r\n"))
            << exported.value.text.toStdString();
        EXPECT_FALSE(exported.value.text.contains("TZID")) << exported.value.text.toStdString();
    }
}

} // namespace

// Alarms put off for minutes are no events of the calendar: the export passes them by.
TEST(IcsExportTest, SnoozedAlarmsAreNotExported) {
    TempProgramFolder dir;
    dir.mkdir(kAlarm);
    for (const auto& [name, bytes] : Contents(kAlarms))
        dir.writeBytes(kAlarm + name, bytes);
    dir.writeRecords(kAlarm + QStringLiteral("snooze.txt"),
                     {QStringLiteral(";x"), QStringLiteral("2026/12/13 10:05@nlater@nmomo\\a.wav")});
    const QTimeZone zone("Asia/Tokyo");
    const Result<IcsExport> with = ExportIcs(dir.path(kAlarm), Options(zone));
    const Result<IcsExport> without = ExportIcs(kAlarms, Options(zone));
    ASSERT_TRUE(with.ok()) << with.error.toStdString();
    EXPECT_EQ(with.value.text, without.value.text);
    EXPECT_EQ(with.value.lines, without.value.lines);
}
