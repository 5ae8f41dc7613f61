// The player program that cannot be found: every play still ends, in a failure from the event
// loop that names the clip and the program, and a stop before it silences it.
#include "calendar/media/process_player.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pemika;

TEST(PlayerProgram, WithoutItEachPlayFailsLaterNamingClipAndProgram) {
    ProcessPlayer player(QStringLiteral("/nonexistent/pemika_play"));
    QStringList failures;
    int finished = 0;
    player.onFailed = [&](const QString& description) { failures << description; };
    player.onFinished = [&] { ++finished; };

    player.Play(QStringLiteral("/clips/wake.mpg"));
    EXPECT_TRUE(failures.isEmpty()) << "reported from inside Play()";
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 2000);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("/clips/wake.mpg"))) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("/nonexistent/pemika_play")))
        << failures[0].toStdString();
    EXPECT_FALSE(player.IsPlaying());

    // Again on the next play (the alarm of tomorrow), prepared or not, but not after a stop.
    player.Play(QStringLiteral("/clips/wake.mpg"));
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    player.Prepare(QStringLiteral("/clips/night.wav"));
    player.Play(QStringLiteral("/clips/night.wav"));
    QTest::qWait(200);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[1].contains(QStringLiteral("/clips/night.wav")));
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(player.IsFullScreen());
    EXPECT_EQ(player.VideoSize(), QSize());
}
