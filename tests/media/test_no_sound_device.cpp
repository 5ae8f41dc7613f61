// A machine without any sound device: an alarm must still come to its end. Its own program,
// with every sound device hidden from it and from the player processes it starts.
#include "calendar/media/process_player.h"

#include "media_clips.h"
#include "printers.h"
#include "sound_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pemika;
using namespace pemika::testing;

namespace {

class NoSoundEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_dir = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(m_dir->isValid());
        HideEverySoundDevice(*m_dir);
    }
    void TearDown() override { m_dir.reset(); }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

[[maybe_unused]] ::testing::Environment* const kNoSound =
    ::testing::AddGlobalTestEnvironment(new NoSoundEnvironment);

TEST(NoSoundDevice, ClipsWithSoundStillPlayToTheirEnd) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString tone = dir.filePath(QStringLiteral("tone.wav"));
    const QString movie = dir.filePath(QStringLiteral("clip.mpg"));
    for (const QString& error : {WriteSineWav(tone, 1.0), WriteMpeg1Clip(movie, 1)})
        ASSERT_TRUE(error.isEmpty()) << error.toStdString();

    for (const QString& file : {tone, movie}) {
        SCOPED_TRACE(file.toStdString());
        ProcessPlayer player(QStringLiteral(PEMIKA_PLAY_PROGRAM));
        Reports reports;
        reports.listenTo(player);
        QElapsedTimer clock;
        clock.start();

        player.Play(file);
        ASSERT_TRUE(WaitForReport(reports, 0, kReportLimit));

        EXPECT_EQ(reports.finished, 1) << reports.descriptions.join(u'\n').toStdString();
        EXPECT_EQ(reports.failed, 0);
        // Played in real time into nothing, not dropped at once.
        EXPECT_GE(clock.elapsed(), 800);
    }
}

} // namespace
