/*
 * Checks the Japanese holiday functions against tables of known answers: the equinox day of a
 * year, the holiday name of one date, and the full list of holidays in a year. Each table row is
 * checked on its own. The year or ISO date is streamed into the failure message, so a failing row
 * names itself. An empty name means the date is not a holiday. Zero as an equinox day means the
 * year has no answer: 1899 and 2151 give zero, while 1903 and 2150 give real days.
 */
#include "calendar/core/japanese_holidays.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;

TEST(JapaneseHolidays, EquinoxDaysMatchThePublishedDates) {
    struct Case {
        // vernal is a day of March and autumnal a day of September (2026-03-20 and 2012-09-22
        // reappear below as named equinoxes); zero marks a year outside the covered range.
        int year, vernal, autumnal;
    } cases[] = {
        {1903, 22, 24},
        {1923, 22, 24},
        {1948, 21, 23},
        {1951, 21, 24},
        {1960, 20, 23},
        {1979, 21, 24},
        {1980, 20, 23},
        {1993, 20, 23},
        {2011, 21, 23},
        {2012, 20, 22},
        {2016, 20, 22},
        {2020, 20, 22},
        {2024, 20, 22},
        {2025, 20, 23},
        {2026, 20, 23},
        {2027, 21, 23},
        {2099, 20, 23},
        // 2100 is no leap year: the constants of 2100..2150 take the day back.
        {2100, 20, 23},
        {2101, 21, 23},
        {2140, 20, 22},
        {2150, 21, 23},
        // Outside the approximations' years there is no answer rather than a wrong one.
        {1899, 0, 0},
        {2151, 0, 0},
    };
    // Both functions are checked from the same row, so the cases around 2099..2101 also show the
    // two equinoxes of one year moving together across the century boundary.
    for (const Case& c : cases) {
        EXPECT_EQ(VernalEquinoxDay(c.year), c.vernal) << c.year;
        EXPECT_EQ(AutumnalEquinoxDay(c.year), c.autumnal) << c.year;
    }
}

// Each row pairs a date with the exact name JapaneseHolidayName must return. The rows run from
// before the law began to after 2099. Some expected names come from other rows, not from a fixed
// date: 2106-03-22 is a substitute only because the equinox falls on 2106-03-21. 2105-09-22 is a
// day off only because it lies between holidays on the 21st and the 23rd.
TEST(JapaneseHolidays, EachDayFollowsTheLawOfItsYear) {
    struct Case {
        QDate date;
        // The expected name; an empty literal means the date is no holiday.
        const char16_t* name;
    } cases[] = {
        // The law began on 20 July 1948.
        {QDate(1948, 5, 3), u""},
        {QDate(1948, 9, 23), u"秋分の日"},
        {QDate(1949, 1, 1), u"元日"},
        // Coming of Age Day: the 15th, then the second Monday.
        {QDate(1999, 1, 15), u"成人の日"},
        {QDate(2000, 1, 15), u""},
        {QDate(2000, 1, 10), u"成人の日"},
        {QDate(1966, 2, 11), u""},
        {QDate(1967, 2, 11), u"建国記念の日"},
        // The Emperor's birthday moves with the reign; 29 April keeps a holiday under other names.
        {QDate(1988, 4, 29), u"天皇誕生日"},
        {QDate(1989, 4, 29), u"みどりの日"},
        {QDate(2006, 4, 29), u"みどりの日"},
        {QDate(2007, 4, 29), u"昭和の日"},
        {QDate(1988, 12, 23), u""},
        {QDate(1989, 12, 23), u"天皇誕生日"},
        {QDate(2018, 12, 23), u"天皇誕生日"},
        {QDate(2019, 12, 23), u""},
        {QDate(2019, 2, 23), u""},
        {QDate(2020, 2, 23), u"天皇誕生日"},
        {QDate(2006, 5, 4), u"国民の休日"},
        {QDate(2007, 5, 4), u"みどりの日"},
        {QDate(2026, 3, 20), u"春分の日"},
        {QDate(2025, 9, 23), u"秋分の日"},
        {QDate(2012, 9, 22), u"秋分の日"},
        // Past 2099, with what follows from the equinoxes: a substitute, a day closed in.
        {QDate(2100, 3, 20), u"春分の日"},
        {QDate(2100, 9, 23), u"秋分の日"},
        {QDate(2106, 3, 21), u"春分の日"},
        {QDate(2106, 3, 22), u"振替休日"},
        {QDate(2105, 9, 21), u"敬老の日"},
        {QDate(2105, 9, 22), u"国民の休日"},
        {QDate(2105, 9, 23), u"秋分の日"},
        // Marine Day: from 1996 on the 20th, from 2003 the third Monday.
        {QDate(1995, 7, 20), u""},
        {QDate(1996, 7, 20), u"海の日"},
        {QDate(2003, 7, 20), u""},
        {QDate(2003, 7, 21), u"海の日"},
        {QDate(1966, 9, 15), u"敬老の日"},
        {QDate(2004, 9, 15), u""},
        {QDate(2004, 9, 20), u"敬老の日"},
        {QDate(1966, 10, 10), u"体育の日"},
        {QDate(2000, 10, 9), u"体育の日"},
        {QDate(2019, 10, 14), u"体育の日"},
        {QDate(2022, 10, 10), u"スポーツの日"},
        {QDate(2015, 8, 11), u""},
        {QDate(2016, 8, 11), u"山の日"},
        // The Olympic years.
        {QDate(2020, 7, 20), u""},
        {QDate(2020, 7, 23), u"海の日"},
        {QDate(2020, 7, 24), u"スポーツの日"},
        {QDate(2020, 8, 10), u"山の日"},
        {QDate(2020, 8, 11), u""},
        {QDate(2020, 10, 12), u""},
        {QDate(2021, 7, 22), u"海の日"},
        {QDate(2021, 7, 23), u"スポーツの日"},
        {QDate(2021, 8, 8), u"山の日"},
        {QDate(2021, 8, 9), u"振替休日"},
        {QDate(2021, 10, 11), u""},
        // Ceremony days.
        {QDate(1959, 4, 10), u"皇太子明仁親王の結婚の儀"},
        {QDate(1989, 2, 24), u"昭和天皇の大喪の礼"},
        {QDate(1990, 11, 12), u"即位礼正殿の儀"},
        {QDate(1993, 6, 9), u"皇太子徳仁親王の結婚の儀"},
        {QDate(2019, 5, 1), u"天皇の即位の日"},
        {QDate(2019, 10, 22), u"即位礼正殿の儀"},
        // Substitutes: none before 12 April 1973, then the Monday, from 2007 the next free day.
        {QDate(1973, 2, 12), u""},
        {QDate(1973, 4, 30), u"振替休日"},
        {QDate(1987, 5, 4), u"振替休日"},
        {QDate(1999, 10, 11), u"振替休日"},
        {QDate(2008, 5, 6), u"振替休日"},
        {QDate(2009, 5, 6), u"振替休日"},
        {QDate(2024, 9, 23), u"振替休日"},
        // Days closed in by two holidays: from 1988 on, never a Sunday.
        {QDate(1986, 5, 4), u""},
        {QDate(1988, 5, 4), u"国民の休日"},
        {QDate(2009, 9, 22), u"国民の休日"},
        {QDate(2015, 9, 22), u"国民の休日"},
        {QDate(2026, 9, 22), u"国民の休日"},
        {QDate(2020, 9, 22), u"秋分の日"},
        {QDate(2019, 4, 30), u"国民の休日"},
        {QDate(2019, 5, 2), u"国民の休日"},
        {QDate(), u""},
    };
    // The last row is an invalid QDate, which must yield the empty name like any non-holiday.
    for (const Case& c : cases)
        EXPECT_EQ(JapaneseHolidayName(c.date), S(c.name)) << c.date.toString(Qt::ISODate).toStdString();
}

// Whole-list equality is used, so a missing day, an extra day, a wrong name or a wrong order all
// fail the test.
TEST(JapaneseHolidays, AYearListsEveryDayOffInOrderAndNothingElse) {
    // Builds the expected list in the order the pairs are written, so each literal list below must
    // already be in date order.
    const auto list = [](std::initializer_list<std::pair<QDate, const char16_t*>> days) {
        QList<NamedHoliday> holidays;
        for (const auto& [date, name] : days)
            holidays.append({date, S(name)});
        return holidays;
    };
    // In 2019, 30 April and 2 May are days off because each lies between two holidays (29 April, 1
    // May, 3 May). 5 May, 11 August and 3 November fell on Sundays, so each is followed by a
    // substitute on the next day.
    EXPECT_EQ(JapaneseHolidays(2019), list({
                                          {QDate(2019, 1, 1), u"元日"},
                                          {QDate(2019, 1, 14), u"成人の日"},
                                          {QDate(2019, 2, 11), u"建国記念の日"},
                                          {QDate(2019, 3, 21), u"春分の日"},
                                          {QDate(2019, 4, 29), u"昭和の日"},
                                          {QDate(2019, 4, 30), u"国民の休日"},
                                          {QDate(2019, 5, 1), u"天皇の即位の日"},
                                          {QDate(2019, 5, 2), u"国民の休日"},
                                          {QDate(2019, 5, 3), u"憲法記念日"},
                                          {QDate(2019, 5, 4), u"みどりの日"},
                                          {QDate(2019, 5, 5), u"こどもの日"},
                                          {QDate(2019, 5, 6), u"振替休日"},
                                          {QDate(2019, 7, 15), u"海の日"},
                                          {QDate(2019, 8, 11), u"山の日"},
                                          {QDate(2019, 8, 12), u"振替休日"},
                                          {QDate(2019, 9, 16), u"敬老の日"},
                                          {QDate(2019, 9, 23), u"秋分の日"},
                                          {QDate(2019, 10, 14), u"体育の日"},
                                          {QDate(2019, 10, 22), u"即位礼正殿の儀"},
                                          {QDate(2019, 11, 3), u"文化の日"},
                                          {QDate(2019, 11, 4), u"振替休日"},
                                          {QDate(2019, 11, 23), u"勤労感謝の日"},
                                      }));
    // The law began on 20 July 1948, so only the autumn holidays of that year are listed and the
    // spring dates of 1948 are absent.
    EXPECT_EQ(JapaneseHolidays(1948), list({
                                          {QDate(1948, 9, 23), u"秋分の日"},
                                          {QDate(1948, 11, 3), u"文化の日"},
                                          {QDate(1948, 11, 23), u"勤労感謝の日"},
                                      }));
    // A year wholly before the law gives an empty list rather than applying the later rules
    // backwards.
    EXPECT_TRUE(JapaneseHolidays(1947).isEmpty());
}
