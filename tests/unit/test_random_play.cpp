/*
 * Checks how a random play time and entry are drawn, how a random message is picked, and how the
 * weekday wallpaper list is applied. FakeRandom returns its listed fractions in turn, so each case
 * fixes the draws: the first scales the minute range and the second picks a list entry.
 * FakeDesktop's calls list records what was asked of the desktop, so the wallpaper cases compare
 * against it.
 */
#include "calendar/core/random_play.h"
#include "calendar/core/weekday_wallpaper.h"
#include "foundation/fake_desktop.h"

#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

TEST(RandomPlay, MinutesCarryIntoTheHoursAndPastMidnight) {
    struct Case {
        int hour, minute, rTime;
        double fraction;
        const char* expected;
        int minutes;
    } cases[] = {
        {10, 50, 30, 15.0 / 30, "11:05", 15}, {10, 50, 30, 10.0 / 30, "11:00", 10},
        {23, 55, 30, 10.0 / 30, "00:05", 10}, {10, 50, 0, 0.7, "10:50", 0}, // RTime 0: offered at once
        {10, 50, 30, 0.0, "10:50", 0},        {10, 50, 30, 0.9999, "11:19", 29},
        {9, 10, 200, 0.9, "12:10", 180}, // above 60 the drawn minutes carry whole hours
        {22, 30, 600, 0.5, "03:30", 300},
    };
    for (const Case& c : cases) {
        FakeRandom random({c.fraction, 0.0});
        // Minutes are the fraction times RTime, rounded down: 0.9999 × 30 gives 29 and 11:19; 0.9
        // × 200 = 180 adds three hours to 9:10; and 22:30 plus 300 minutes wraps to 03:30.
        const RandomPlay play = PickRandomPlay(QTime(c.hour, c.minute), c.rTime, {}, random);
        EXPECT_EQ(play.time, QString::fromLatin1(c.expected))
            << c.hour << ':' << c.minute << " r=" << c.fraction;
        EXPECT_EQ(play.minutes, c.minutes) << c.hour << ':' << c.minute << " r=" << c.fraction;
        // An empty list gives no file.
        EXPECT_EQ(play.file, QString());
    }
}

TEST(RandomPlay, EntryIsDrawnFromTheListWithoutComments) {
    TempProgramFolder dir;
    dir.writeRecords(QStringLiteral("randomplay.txt"),
                     {S(u";コメント"), S(u"/media/hello.wav"), S(u"messages.txt"), S(u"/media/clip.MPG")});
    const Result<QStringList> list = LoadRandomPlayList(dir.folder());
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list.value, (QStringList{S(u"/media/hello.wav"), S(u"messages.txt"), S(u"/media/clip.MPG")}));
    FakeRandom random({0.0, 0.99});
    // The second draw picks the entry: 0.99 × 3 entries lands on the third, clip.MPG.
    EXPECT_EQ(PickRandomPlay(QTime(8, 0), 10, list.value, random).file, S(u"/media/clip.MPG"));

    TempProgramFolder empty;
    // A folder with no list file gives an empty list.
    EXPECT_TRUE(LoadRandomPlayList(empty.folder()).value.isEmpty());
}

TEST(RandomPlay, RandomMessageOnlyWhenTheFirstIsNotBlank) {
    FakeRandom random({0.5});
    // A first entry that is empty or only blanks means no message.
    EXPECT_EQ(ChooseRandomMessage({QString()}, 0, random), std::nullopt);
    EXPECT_EQ(ChooseRandomMessage({S(u" ")}, 1, random), std::nullopt);
    // 0.5 × 4 = 2 picks the third message, c.
    EXPECT_EQ(ChooseRandomMessage({S(u"a"), S(u"b"), S(u"c"), S(u"d")}, 4, random), S(u"c"));
}

TEST(WeekdayWallpaper, TodaysEntryGoesToTheDesktop) {
    TempProgramFolder dir;
    dir.write(QStringLiteral("pictures\\wed day.bmp"), QStringLiteral("BM"));
    const QString wednesday = dir.path(QStringLiteral("pictures\\wed day.bmp"));
    // One record per weekday from SUN to SAT, each a name, a colon and a path that may be empty.
    dir.writeRecords(QStringLiteral("weekwallpaper.txt"),
                     {S(u"SUN:"), S(u"MON:") + dir.path(QStringLiteral("pictures\\gone.bmp")), S(u"TUE:"),
                      S(u"WED:") + wednesday, S(u"THU:"), S(u"FRI:"), S(u"SAT:")});
    struct Case {
        QDate day;
        QStringList calls;
    } cases[] = {
        {QDate(2026, 12, 16), {QStringLiteral("SetWallpaper ") + wednesday}}, // Wednesday: the fourth record
        {QDate(2026, 12, 14), {}},                                            // Monday's picture is gone
        {QDate(2026, 12, 13), {}},                                            // Sunday has none
    };
    for (const Case& c : cases) {
        FakeDesktop desktop;
        EXPECT_EQ(ApplyWeekdayWallpaper(dir.folder(), c.day, desktop), QString());
        EXPECT_EQ(desktop.calls, c.calls) << c.day.toString().toStdString();
    }
    // With no list file at all, nothing is set and no error is returned.
    TempProgramFolder none;
    FakeDesktop desktop;
    EXPECT_EQ(ApplyWeekdayWallpaper(none.folder(), QDate(2026, 12, 16), desktop), QString());
    EXPECT_TRUE(desktop.calls.isEmpty());
}
