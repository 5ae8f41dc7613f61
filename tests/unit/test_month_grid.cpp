/*
 * Tests the month grid of the calendar window, its marquee and the saving of window places.
 * BuildMonth lays one month into 42 cells, seven per row starting on Sunday, from a date in the
 * month, today, the holiday catalogue, the RedSV switch, the computed-holiday switch and the
 * program and alarm folders. The tests check captions and tags, red Sundays, holidays and their
 * substitutes, computed holiday names, face marks read from day files including server calendars,
 * the spoken name of a cell and the key moves. Marquee tests trace its position step by step, and
 * the window-place tests check the ini keys written in fifteenths of a pixel and that only keys
 * changed since reading are written.
 */
#include "calendar/core/schedule_files.h"
#include "calendar/window/marquee.h"
#include "calendar/window/month_grid.h"
#include "calendar/window/window_places.h"
#include "foundation/profile_file.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Unlike the alarm tests there is no user subfolder; day files sit directly under this folder.
const QString kAlarmFolder = QStringLiteral("alarm\\");

// An empty list still gets one empty entry, and HolidayCount is the last index: -1 for no
// holidays, 1 for two. FaceMarks become "mark0" to "mark11", so a cell's mark caption shows which
// index it picked.
Catalogues WithHolidays(const QStringList& holidays) {
    Catalogues catalogues;
    catalogues.Holidays = holidays.isEmpty() ? QStringList{QString()} : holidays;
    catalogues.HolidayCount = static_cast<int>(holidays.size()) - 1;
    for (int k = 0; k < 12; ++k)
        catalogues.FaceMarks[k] = QStringLiteral("mark%1").arg(k);
    return catalogues;
}

// The day numbers drawn red in the month of `date`.
QList<int> RedDays(const MonthView& view) {
    // Only cells with a caption, the days of the month, count, so blank cells are ignored whether
    // red or not; days come out in cell order.
    QList<int> days;
    for (const DayCell& cell : view.cells) {
        if (cell.red && !cell.caption.isEmpty())
            days.append(cell.caption.toInt());
    }
    return days;
}

} // namespace

// The first cell is the weekday of the 1st with Sunday as 0, and the last is first + days - 1: 1
// January 2016 is a Friday, cell 5, and its 31st is cell 35.
TEST(MonthGrid, DaysFillTheirCellsFromTheFirstsWeekday) {
    TempProgramFolder dir;
    const Catalogues none = WithHolidays({});
    struct Case {
        QDate month;
        int firstCell, lastCell;
    } cases[] = {
        {QDate(2015, 2, 1), 0, 27}, // starts on a Sunday, 28 days: rows 0..3 exactly
        {QDate(2016, 1, 1), 5, 35}, // 31 days from a Friday reach row 5
        {QDate(2018, 9, 1), 6, 35}, // 30 days from a Saturday reach row 5
        {QDate(2021, 7, 1), 4, 34},
    };
    for (const Case& c : cases) {
        // Today is far outside every tested month, so no cell is marked today.
        const MonthView view =
            BuildMonth(c.month, QDate(2000, 1, 1), none, true, false, dir.folder(), kAlarmFolder);
        for (int i = 0; i < 42; ++i) {
            const bool inside = i >= c.firstCell && i <= c.lastCell;
            EXPECT_EQ(view.cells[i].caption, inside ? QString::number(i - c.firstCell + 1) : QString())
                << c.month.toString().toStdString() << " cell " << i;
            // Only cells of the month carry a tag; blanks have an empty one.
            EXPECT_EQ(view.cells[i].tag.isEmpty(), !inside);
        }
        // The first day's tag is the same text DateText gives for the 1st.
        EXPECT_EQ(view.cells[c.firstCell].tag, DateText(c.month));
    }
}

// An entry such as "01/-2" stands for January's second Monday, as the case names say; trailing
// text after it, as in "01/-2xyz", is still accepted. A holiday on a Sunday turns the Monday red,
// and if that Monday is itself a holiday the red moves on: 3 May 2009 is a Sunday, the 4th is
// listed, so the 5th is red too. Entries of other months add nothing.
TEST(MonthGrid, SundaysHolidaysSecondMondaysAndSubstitutes) {
    TempProgramFolder dir;
    struct Case {
        const char* name;
        QDate month;
        QStringList holidays;
        bool redSV;
        QList<int> red;
    } cases[] = {
        {"second Monday, the 1st a Sunday", QDate(2006, 1, 1), {S(u"01/-2")}, true, {1, 8, 9, 15, 22, 29}},
        {"second Monday, the 1st a Monday", QDate(2001, 1, 1), {S(u"01/-2")}, true, {7, 8, 14, 21, 28}},
        {"second Monday, the 1st a Tuesday", QDate(2002, 1, 1), {S(u"01/-2xyz")}, true, {6, 13, 14, 20, 27}},
        {"holiday on a Sunday reddens the Monday",
         QDate(2002, 11, 1),
         {S(u"11/03"), S(u"11/23")},
         true,
         {3, 4, 10, 17, 23, 24}},
        {"the red passes along a chain",
         QDate(2009, 5, 1),
         {S(u"05/03"), S(u"05/04")},
         true,
         {3, 4, 5, 10, 17, 24, 31}},
        {"other months' holidays do not count",
         QDate(2009, 5, 1),
         {S(u"06/01"), S(u"01/05")},
         true,
         {3, 10, 17, 24, 31}},
        {"RedSV off: nothing red", QDate(2002, 11, 1), {S(u"11/03")}, false, {}},
    };
    for (const Case& c : cases) {
        // Computed holidays are off in this test, so only the list and Sundays count.
        const MonthView view = BuildMonth(c.month, QDate(2000, 1, 1), WithHolidays(c.holidays), c.redSV,
                                          false, dir.folder(), kAlarmFolder);
        EXPECT_EQ(RedDays(view), c.red) << c.name;
    }
}

// Sundays in September 2024 are the 1st, 8th, 15th, 22nd and 29th. With the list on top of the
// computed days, a listed 09/01 (a Sunday) reddens the 2nd, and a listed 09/10 adds a plain
// Tuesday. For May 2019 the test expects the 1st to the 6th red from computed holidays alone.
TEST(MonthGrid, ComputedHolidaysAreRedAndNamedAndTheListAddsItsOwnDays) {
    TempProgramFolder dir;
    // September 2024: Respect for the Aged Day on Monday the 16th, the autumnal equinox on
    // Sunday the 22nd and its substitute on the 23rd.
    struct Case {
        const char* name;
        QDate month;
        QStringList holidays;
        bool redSV, computed;
        QList<int> red;
    } cases[] = {
        {"computed", QDate(2024, 9, 1), {}, true, true, {1, 8, 15, 16, 22, 23, 29}},
        {"off: Sundays and the list only",
         QDate(2024, 9, 1),
         {S(u"09/16")},
         true,
         false,
         {1, 8, 15, 16, 22, 29}},
        {"a listed day on a computed holiday passes nothing on",
         QDate(2024, 9, 1),
         {S(u"09/16")},
         true,
         true,
         {1, 8, 15, 16, 22, 23, 29}},
        {"the list adds its own days and their substitutes",
         QDate(2024, 9, 1),
         {S(u"09/10"), S(u"09/01")},
         true,
         true,
         {1, 2, 8, 10, 15, 16, 22, 23, 29}},
        {"a week of holidays", QDate(2019, 5, 1), {}, true, true, {1, 2, 3, 4, 5, 6, 12, 19, 26}},
        {"RedSV off: nothing red", QDate(2024, 9, 1), {}, false, true, {}},
    };
    for (const Case& c : cases) {
        const MonthView view = BuildMonth(c.month, QDate(2000, 1, 1), WithHolidays(c.holidays), c.redSV,
                                          c.computed, dir.folder(), kAlarmFolder);
        EXPECT_EQ(RedDays(view), c.red) << c.name;
    }

    // The names come with the computed holidays whether or not they are drawn red.
    for (const bool redSV : {true, false}) {
        // Both switch values give the same three names, so names come from the computed switch
        // alone while RedSV only decides colour.
        const MonthView september = BuildMonth(QDate(2024, 9, 1), QDate(2000, 1, 1), WithHolidays({}), redSV,
                                               true, dir.folder(), kAlarmFolder);
        QMap<int, QString> names;
        for (const DayCell& cell : september.cells) {
            if (!cell.holiday.isEmpty())
                names.insert(cell.caption.toInt(), cell.holiday);
        }
        EXPECT_EQ(names,
                  (QMap<int, QString>{{16, S(u"敬老の日")}, {22, S(u"秋分の日")}, {23, S(u"振替休日")}}));
    }
    // With the computed switch off, no cell carries a holiday name, though the day is still red
    // through the list or Sundays.
    const MonthView off = BuildMonth(QDate(2024, 9, 1), QDate(2000, 1, 1), WithHolidays({}), true, false,
                                     dir.folder(), kAlarmFolder);
    EXPECT_TRUE(std::all_of(off.cells.begin(), off.cells.end(),
                            [](const DayCell& c) { return c.holiday.isEmpty(); }));
}

// 1 August 2014 is a Friday, cell 5, so the 31st is cell 35; 1 November 2014 is a Saturday, cell
// 6, so the 30th is cell 35 as well. The entry with spaces round it is read the same as one
// without.
TEST(MonthGrid, AUserDayOnTheLastSundayPassesNoRedPastTheMonth) {
    TempProgramFolder dir;
    // 31 August 2014 is a Sunday in cell 35; cell 36 is blank. 30 November 2014 is a Sunday too,
    // with December's days nowhere in the grid.
    for (const auto& [month, entry, cell] : {std::tuple{QDate(2014, 8, 1), S(u"08/31"), 35},
                                             std::tuple{QDate(2014, 11, 1), S(u" 11/30 "), 35}}) {
        const MonthView view = BuildMonth(month, QDate(2000, 1, 1), WithHolidays({entry}), true, false,
                                          dir.folder(), kAlarmFolder);
        EXPECT_TRUE(view.cells[cell].red) << entry.toStdString();
        EXPECT_FALSE(view.cells[cell + 1].red) << entry.toStdString();
        EXPECT_TRUE(view.cells[cell + 1].caption.isEmpty());
    }
}

TEST(MonthGrid, FaceMarksFromTheDayFiles) {
    TempProgramFolder dir;
    // A day file's first record ";N" picks FaceMarks[N]: caption "markN" and tag "N". The 7th has
    // no face-mark record and the 8th has ";0"; both show mark 0, and the 9th, with no file, shows
    // nothing.
    dir.writeRecords(kAlarmFolder + DayFileName(QDate(2002, 1, 5)), {S(u";11"), S(u"07:00@na@nb")});
    dir.writeRecords(kAlarmFolder + DayFileName(QDate(2002, 1, 6)), {S(u";5")});
    dir.writeRecords(kAlarmFolder + DayFileName(QDate(2002, 1, 7)), {S(u"07:00@na@nb")});
    dir.writeRecords(kAlarmFolder + DayFileName(QDate(2002, 1, 8)), {S(u";0")});
    // A server calendar's days: its mark where the user has no day file, the user's own elsewhere.
    const QString calendar = kAlarmFolder + CalDavFolderName() + S(u"0a1b\\");
    // The 6th has both a user file (";5") and a calendar file (";3"); the user's mark 5 is
    // expected. The 10th has only the calendar's file, whose mark 0 is shown.
    dir.writeRecords(calendar + DayFileName(QDate(2002, 1, 6)), {S(u";3"), S(u"09:00@nserver@nb")});
    dir.writeRecords(calendar + DayFileName(QDate(2002, 1, 10)), {S(u";0"), S(u"09:00@nserver@nb")});
    // Any date in the month selects it: the 20th gives January 2002, with today on the 6th.
    const MonthView view = BuildMonth(QDate(2002, 1, 20), QDate(2002, 1, 6), WithHolidays({}), true, false,
                                      dir.folder(), kAlarmFolder);
    // Day d lies in cell first + d - 1, so the 5th is cell 6 and today, the 6th, is cell 7.
    const int first = 2; // 1 January 2002 is a Tuesday
    struct Expect {
        int day;
        const char* caption;
        const char* tag;
        // Of all the days checked, only the 5th, whose file has ";11" and an alarm record, is
        // expected green.
        bool green;
    } expected[] = {{5, "mark11", "11", true}, {6, "mark5", "5", false}, {7, "mark0", "0", false},
                    {8, "mark0", "0", false},  {9, "", "", false},       {10, "mark0", "0", false}};
    for (const Expect& e : expected) {
        const DayCell& cell = view.cells[first + e.day - 1];
        EXPECT_EQ(cell.markCaption, QString::fromLatin1(e.caption)) << e.day;
        EXPECT_EQ(cell.markTag, QString::fromLatin1(e.tag)) << e.day;
        EXPECT_EQ(cell.markGreen, e.green) << e.day;
    }
    // Today's cell only in today's month.
    EXPECT_TRUE(view.cells[first + 5].today);
    EXPECT_EQ(std::count_if(view.cells.begin(), view.cells.end(), [](const DayCell& c) { return c.today; }),
              1);
    // Built for February with today still in January, the grid marks no cell as today.
    const MonthView february = BuildMonth(QDate(2002, 2, 1), QDate(2002, 1, 6), WithHolidays({}), true, false,
                                          dir.folder(), kAlarmFolder);
    EXPECT_TRUE(
        std::none_of(february.cells.begin(), february.cells.end(), [](const DayCell& c) { return c.today; }));
}

TEST(MonthGrid, SeasonsAndMonthSteps) {
    // Months 1 to 3 give season 3, 4 to 6 give 0, 7 to 9 give 1 and 10 to 12 give 2.
    const int seasons[] = {3, 3, 3, 0, 0, 0, 1, 1, 1, 2, 2, 2};
    for (int m = 1; m <= 12; ++m)
        EXPECT_EQ(SeasonOfMonth(m), seasons[m - 1]) << m;
    EXPECT_EQ(MonthName(9), QStringLiteral("SEPTEMBER"));
    // Stepping months always lands on the 1st, crossing the year when needed.
    EXPECT_EQ(PreviousMonth(QDate(2002, 3, 31)), QDate(2002, 2, 1));
    EXPECT_EQ(NextMonth(QDate(2002, 1, 31)), QDate(2002, 2, 1));
    EXPECT_EQ(NextMonth(QDate(2002, 12, 15)), QDate(2003, 1, 1));
    EXPECT_EQ(PreviousMonth(QDate(2002, 1, 15)), QDate(2001, 12, 1));
}

// With computed holidays on, November 2026 names the 3rd and the 23rd; a day has plans when it has
// a day file, even one holding only ";0". Today's cell adds nothing to its name, and blank cells
// have an empty name.
TEST(MonthGrid, ACellSaysItsDateWeekdayHolidayAndPlans) {
    TempProgramFolder dir;
    dir.writeRecords(kAlarmFolder + DayFileName(QDate(2026, 11, 23)), {S(u";0")});
    dir.writeRecords(kAlarmFolder + DayFileName(QDate(2026, 11, 14)), {S(u";5"), S(u"07:00@na@nb")});
    // November 2026 starts on a Sunday: cell n - 1 is day n.
    const MonthView view = BuildMonth(QDate(2026, 11, 1), QDate(2026, 11, 10), WithHolidays({}), true, true,
                                      dir.folder(), kAlarmFolder);
    const struct {
        int cell;
        const char16_t* name;
    } cases[] = {
        {1, u"2026年11月2日 月曜日"},                         // a plain day
        {0, u"2026年11月1日 日曜日"},                         // a Sunday: red, but no holiday to name
        {2, u"2026年11月3日 火曜日 文化の日"},                // a holiday without plans
        {13, u"2026年11月14日 土曜日 予定あり"},              // plans: a day file
        {22, u"2026年11月23日 月曜日 勤労感謝の日 予定あり"}, // both
        {9, u"2026年11月10日 火曜日"},                        // today says nothing more
        {30, u""},                                            // after the month's end
        {41, u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DayCellName(view.cells[static_cast<size_t>(c.cell)]), S(c.name)) << c.cell;

    // A day file with no face-mark record still means plans; a server calendar's mark too.
    DayCell cell;
    cell.tag = QStringLiteral("2026/12/14");
    cell.markTag = QStringLiteral("0");
    EXPECT_EQ(DayCellName(cell), S(u"2026年12月14日 月曜日 予定あり"));
}

// Right and Left move one day and Down and Up seven, crossing month and year edges. NextMonth and
// PreviousMonth keep the day but clamp it to the target month's length (31 January goes to 28
// February 2002 but to 29 February 2004), and FirstDay and LastDay go to the month's ends.
TEST(MonthGrid, TheKeysMoveTheCurrentDayAcrossTheMonthsEdges) {
    const struct {
        QDate from;
        GridMove move;
        QDate to;
    } cases[] = {
        {QDate(2002, 3, 30), GridMove::Right, QDate(2002, 3, 31)},
        {QDate(2002, 3, 31), GridMove::Right, QDate(2002, 4, 1)}, // into the next month
        {QDate(2002, 3, 1), GridMove::Left, QDate(2002, 2, 28)},
        {QDate(2002, 3, 30), GridMove::Down, QDate(2002, 4, 6)},
        {QDate(2002, 3, 2), GridMove::Up, QDate(2002, 2, 23)},
        {QDate(2002, 12, 28), GridMove::Down, QDate(2003, 1, 4)},      // and into the next year
        {QDate(2002, 1, 31), GridMove::NextMonth, QDate(2002, 2, 28)}, // the shorter month's last day
        {QDate(2004, 1, 31), GridMove::NextMonth, QDate(2004, 2, 29)},
        {QDate(2002, 3, 31), GridMove::PreviousMonth, QDate(2002, 2, 28)},
        {QDate(2002, 12, 15), GridMove::NextMonth, QDate(2003, 1, 15)},
        {QDate(2002, 1, 15), GridMove::PreviousMonth, QDate(2001, 12, 15)},
        {QDate(2002, 3, 17), GridMove::FirstDay, QDate(2002, 3, 1)},
        {QDate(2002, 2, 10), GridMove::LastDay, QDate(2002, 2, 28)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MoveInGrid(c.from, c.move), c.to)
            << c.from.toString().toStdString() << " " << static_cast<int>(c.move);
}

TEST(MonthGrid, TheCurrentCellStartsOnTodayOrTheFirst) {
    // The current cell starts on today when the month shown is today's month, otherwise on the
    // 1st; the same month of another year counts as another month.
    EXPECT_EQ(StartingCell(QDate(2002, 3, 1), QDate(2002, 3, 30)), QDate(2002, 3, 30));
    EXPECT_EQ(StartingCell(QDate(2002, 4, 20), QDate(2002, 3, 30)), QDate(2002, 4, 1));
    EXPECT_EQ(StartingCell(QDate(2003, 3, 20), QDate(2002, 3, 30)), QDate(2003, 3, 1));

    TempProgramFolder dir;
    const MonthView march = BuildMonth(QDate(2002, 3, 1), QDate(2002, 3, 30), WithHolidays({}), true, false,
                                       dir.folder(), kAlarmFolder);
    // 1 March 2002 is a Friday: cell 5.
    EXPECT_EQ(CellOfDate(march, QDate(2002, 3, 1)), 5);
    // 31 March 2002 is 30 days after cell 5, so cell 35; dates outside the month, even March of
    // another year, give -1.
    EXPECT_EQ(CellOfDate(march, QDate(2002, 3, 31)), 35);
    EXPECT_EQ(march.cells[35].caption, QStringLiteral("31"));
    EXPECT_EQ(CellOfDate(march, QDate(2002, 4, 1)), -1);
    EXPECT_EQ(CellOfDate(march, QDate(2001, 3, 1)), -1);
}

TEST(Marquee, SlideTakes247StepsAndStopsAtRest) {
    Marquee marquee;
    // A slide keeps the text as given, spaces included, and starts at x 582.
    marquee.MrqStart(QStringLiteral("  spaced  "));
    EXPECT_EQ(marquee.text(), QStringLiteral("  spaced  "));
    EXPECT_EQ(marquee.x(), 582);
    // 247 steps take x from 582 to 88, two pixels a step (494 / 247); the slide still counts as
    // running until one step more.
    for (int step = 0; step < 247; ++step)
        marquee.Step();
    EXPECT_EQ(marquee.x(), 88);
    EXPECT_TRUE(marquee.sliding());
    marquee.Step();
    EXPECT_FALSE(marquee.sliding());
    EXPECT_EQ(marquee.x(), 88);

    // At rest during a slide: it stays there and the next step ends the slide.
    marquee.MrqStart(QStringLiteral("a"));
    marquee.Step();
    // Drawing at rest during a slide trims the text and puts it at 88 at once; the following step
    // then only ends the slide.
    marquee.NormalDraw(QStringLiteral("  b  "));
    EXPECT_EQ(marquee.text(), QStringLiteral("b"));
    EXPECT_EQ(marquee.x(), 88);
    marquee.Step();
    EXPECT_FALSE(marquee.sliding());
    EXPECT_EQ(marquee.x(), 88);
}

TEST(Marquee, ClicksToggleBetweenSlidingAndRest) {
    Marquee marquee;
    // A click trims the text and starts a slide at 582; the next click puts it at rest at 88.
    marquee.Toggle(QStringLiteral(" today "));
    EXPECT_TRUE(marquee.sliding());
    EXPECT_EQ(marquee.x(), 582);
    EXPECT_EQ(marquee.text(), QStringLiteral("today"));
    marquee.Step();
    marquee.Toggle(QStringLiteral(" today "));
    EXPECT_EQ(marquee.x(), 88);
    // An alarm's slide does not change what the next click does.
    marquee.MrqStart(QStringLiteral("alarm"));
    marquee.Toggle(QStringLiteral("today"));
    EXPECT_EQ(marquee.x(), 582);
}

TEST(Marquee, SchemesAndTheColourButton) {
    // Each scheme has a text colour and a set of band colours; scheme 7 takes its text colour from
    // scheme 5 but has its own bands.
    EXPECT_EQ(SchemeColors(0).text, (Rgb{0, 255, 0}));
    EXPECT_EQ(SchemeColors(0).bands[5], (Rgb{0, 0, 250}));
    EXPECT_EQ(SchemeColors(3).bands[0], (Rgb{125, 125, 0}));
    EXPECT_EQ(SchemeColors(4).text, (Rgb{0, 0, 0}));
    EXPECT_EQ(SchemeColors(7).text, SchemeColors(5).text); // 7 shows scheme 5
    EXPECT_EQ(SchemeColors(7).bands[2], (Rgb{175, 0, 175}));
    // The colour button steps 0 to 1 and 4 to 5, and returns to 0 after 5 or 7.
    EXPECT_EQ(NextScheme(7), 0);
    EXPECT_EQ(NextScheme(5), 0);
    EXPECT_EQ(NextScheme(4), 5);
    EXPECT_EQ(NextScheme(0), 1);
}

TEST(WindowPlaces, WrittenInOrderInFifteenthsOfAPixel) {
    TempProgramFolder dir;
    const QString file = dir.path(QStringLiteral("tvnk.ini"));
    // A value that is not a number, "abc", reads as 0.
    dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=x\r\nMainWindowX=abc\r\n"));
    EXPECT_EQ(ReadWindowPlaces(file).main, QPoint(0, 0));

    // Each key is a coordinate times 15: QPoint(100, 96) is written as MainWindowX=1440 (96 × 15)
    // and MainWindowY=1500 (100 × 15), and (5, 6) as 90 and 75. Keys not touched, such as Title,
    // stay in front, and the new keys follow in order with MrqColor 3 and Only 2.
    WindowPlaces places{QPoint(100, 96), QPoint(-8, 20), QPoint(5, 6)};
    ASSERT_EQ(SaveWindowPlaces(file, {places, 3, 2}), QString());
    EXPECT_EQ(FromCp932(dir.readBytes(QStringLiteral("tvnk.ini"))),
              S(u"[CONFIG]\r\nTitle=x\r\nMainWindowX=1440\r\nMainWindowY=1500\r\nViewWindowX="
                u"300\r\nViewWindowY=-120\r\n"
                u"AlarmWindowX=90\r\nAlarmWindowY=75\r\nMrqColor=3\r\nOnly=2\r\n"));
    const WindowPlaces read = ReadWindowPlaces(file);
    EXPECT_EQ(read.main, QPoint(100, 96));
    EXPECT_EQ(read.viewer, QPoint(-8, 20));
    EXPECT_EQ(read.alarm, QPoint(5, 6));

    // A main place with no value is written as 0 and 0.
    places.main.reset(); // minimised
    ASSERT_EQ(SaveWindowPlaces(file, {places, 3, 2}), QString());
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("MainWindowX"), file), QStringLiteral("0"));
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("MainWindowY"), file), QStringLiteral("0"));
}

TEST(WindowPlaces, OnlyTheKeysThatChangedSinceTheyWereReadAreWritten) {
    TempProgramFolder dir;
    const QString file = dir.path(QStringLiteral("tvnk.ini"));
    dir.write(QStringLiteral("tvnk.ini"),
              QStringLiteral("[CONFIG]\r\nMainWindowX=1440\r\nMainWindowY=1500\r\n"
                             "ViewWindowX=300\r\nAlarmWindowX=1441\r\nMrqColor=2\r\n"
                             "Only=0\r\n"));
    // The places as read from the file, with MrqColor and Only matching the file's 2 and 0; this
    // is the baseline the save compares against.
    const ExitKeys read{ReadWindowPlaces(file), 2, 0};
    // pemika_config writes meanwhile.
    ASSERT_EQ(WriteIniKeys(
                  file, {{QStringLiteral("CONFIG"), QStringLiteral("ViewWindowX"), QStringLiteral("450"), {}},
                         {QStringLiteral("CONFIG"), QStringLiteral("Only"), QStringLiteral("1"), {}}}),
              QString());

    // Only the main place and the colour change from the baseline.
    ExitKeys now = read;
    now.places.main = QPoint(200, 100);
    now.MrqColor = 3;
    // Keys equal to the baseline are not written, so the viewer X of 450 and Only=1 written
    // meanwhile survive. The new main place (200, 100) becomes X=1500 and Y=3000, and MrqColor
    // becomes 3.
    ASSERT_EQ(SaveWindowPlaces(file, now, read), QString());
    // 1441 reads as 96 pixels and stays as written while the dialog stays there.
    EXPECT_EQ(FromCp932(dir.readBytes(QStringLiteral("tvnk.ini"))),
              QStringLiteral("[CONFIG]\r\nMainWindowX=1500\r\nMainWindowY=3000\r\nViewWindowX=450\r\n"
                             "AlarmWindowX=1441\r\nMrqColor=3\r\nOnly=1\r\n"));
}
