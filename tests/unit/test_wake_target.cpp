/*
 * Tests FindWakeMoment. It looks through the user's day files, weekday files and every-day file
 * for the first alarm strictly after a given minute, up to the seventh day ahead. Each case writes
 * its own files into a fresh folder and compares the moment found with the expected one. An
 * invalid QDateTime means that nothing was found.
 */
#include "calendar/core/schedule_files.h"
#include "calendar/core/wake_target.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

#include <map>

using namespace pemika;
using pemika::testing::TempProgramFolder;

namespace {

// Saturday 5 January 2002: week6.txt today, week0.txt on Sunday.
const QDate kToday(2002, 1, 5);
const QString kAlarmFolder = QStringLiteral("alarm\\user1\\");

// A record in the form time@nmessage@nsound. Only the time matters for these cases.
QString Rec(const char* time) {
    return QString::fromLatin1(time) + QStringLiteral("@nwake@nteam\\a.wav");
}

} // namespace

TEST(WakeMoment, FirstAlarmOfTheNextSevenDaysFromEveryKindOfFile) {
    struct Case {
        const char* name;
        std::map<QString, QStringList> files;
        int afterMinute; // of today
        QDateTime expected;
    };
    const std::vector<Case> cases{
        {"today's day file, later today",
         {{DayFileName(kToday), {Rec("21:30")}}},
         8 * 60,
         QDateTime(kToday, QTime(21, 30))},
        {"an alarm of this minute is not ahead", {{DayFileName(kToday), {Rec("08:00")}}}, 8 * 60, {}},
        {"four days ahead, past the slot's two",
         {{DayFileName(kToday.addDays(4)), {Rec("06:45")}}},
         8 * 60,
         QDateTime(kToday.addDays(4), QTime(6, 45))},
        {"the seventh day still counts",
         {{DayFileName(kToday.addDays(7)), {Rec("00:05")}}},
         8 * 60,
         QDateTime(kToday.addDays(7), QTime(0, 5))},
        {"the eighth day is too far", {{DayFileName(kToday.addDays(8)), {Rec("00:05")}}}, 8 * 60, {}},
        {"the weekday file of Wednesday, when nothing comes before",
         {{WeekFileName(3), {Rec("07:00")}}, {DayFileName(kToday.addDays(6)), {Rec("05:00")}}},
         8 * 60,
         QDateTime(QDate(2002, 1, 9), QTime(7, 0))},
        {"the every-day file: tomorrow's if today's has passed",
         {{EverydayFileName(), {Rec("07:30")}}},
         8 * 60,
         QDateTime(kToday.addDays(1), QTime(7, 30))},
        {"no files at all", {}, 8 * 60, {}},
    };
    for (const Case& c : cases) {
        TempProgramFolder dir;
        dir.mkdir(kAlarmFolder);
        for (const auto& [name, records] : c.files) {
            // Day files start with a face-mark record, and every other kind of file starts with
            // the shared header record.
            const QString first = name.startsWith(u"sc_") ? QStringLiteral(";0") : kHeaderRecord.toString();
            dir.writeRecords(kAlarmFolder + name, QStringList{first} + records);
        }
        const QDateTime zone(kToday, QTime(8, 0));
        EXPECT_EQ(FindWakeMoment(dir.folder(), kAlarmFolder, WallMinute{kToday, c.afterMinute}, zone),
                  c.expected)
            << c.name;
    }
}
