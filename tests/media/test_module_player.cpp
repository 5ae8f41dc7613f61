// The player module that cannot be found: every play still ends, in a failure from the event
// loop that names the clip and the module, and a stop before it silences it.
#include "calendar/media/module_player.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace pemika;

TEST(ModulePlayer, WithoutItsModuleEachPlayFailsLaterNamingClipAndModule) {
    ModulePlayer player(QStringLiteral("/nonexistent/pemika_player"));
    QStringList failures;
    int finished = 0;
    player.onFailed = [&](const QString& description) { failures << description; };
    player.onFinished = [&] { ++finished; };

    player.Play(QStringLiteral("/clips/wake.mpg"));
    EXPECT_TRUE(player.IsPlaying());
    EXPECT_TRUE(failures.isEmpty()) << "reported from inside Play()";
    QTRY_COMPARE_WITH_TIMEOUT(failures.size(), 1, 2000);
    EXPECT_TRUE(failures[0].contains(QStringLiteral("/clips/wake.mpg"))) << failures[0].toStdString();
    EXPECT_TRUE(failures[0].contains(QStringLiteral("/nonexistent/pemika_player")))
        << failures[0].toStdString();
    EXPECT_FALSE(player.IsPlaying());

    // Again on the next play (the alarm of tomorrow), but not after a stop.
    player.Play(QStringLiteral("/clips/wake.mpg"));
    player.Stop();
    EXPECT_FALSE(player.IsPlaying());
    player.Play(QStringLiteral("/clips/night.wav"));
    QTest::qWait(50);
    ASSERT_EQ(failures.size(), 2);
    EXPECT_TRUE(failures[1].contains(QStringLiteral("/clips/night.wav")));
    EXPECT_EQ(finished, 0);
    EXPECT_FALSE(player.IsFullScreen());
    EXPECT_EQ(player.VideoSize(), QSize());
}
