/*
 * Tests ViewerWindow against a FakeMediaPlayer and a FakeDesktop. Each test builds a Rig, calls
 * PlayMedia, then drives the fake player (showPictures, finish, fail) or clicks the window's
 * labels. It then checks what the player recorded, the window's size and child geometry, the
 * shared RunState and the two callbacks. Before each test the fixture writes one 240x180 picture
 * to a temporary folder and hands its path to every Rig as the default picture. The table test
 * runs each case on a fresh Rig, so nothing carries over between cases.
 */
#include "calendar/media/fake_media_player.h"
#include "calendar/media/viewer_window.h"
#include "foundation/fake_desktop.h"

#include "printers.h"

#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace pemika;

namespace {

// A viewer on a scripted player and desktop, with a default picture on disk.
struct Rig {
    // The raw player pointer is taken before the unique_ptr is moved into the viewer, because
    // owned is empty after the move; the tests then script the player through that pointer.
    explicit Rig(const QString& picture) {
        auto owned = std::make_unique<FakeMediaPlayer>();
        player = owned.get();
        viewer = std::make_unique<ViewerWindow>(state, desktop, std::move(owned), picture);
        // Both callbacks are set after construction, so viewChecks records only the values passed
        // later and finished counts only completions that follow.
        viewer->setViewChecked = [this](bool on) { viewChecks.append(on); };
        viewer->onFinished = [this] { ++finished; };
    }

    // Children are looked up by object name, so these names must match the ones ViewerWindow gives
    // its widgets.
    QLabel* label(const char* name) const { return viewer->findChild<QLabel*>(QString::fromLatin1(name)); }
    QWidget* mdpPlayer() const { return viewer->findChild<QWidget*>(QStringLiteral("mdpPlayer")); }

    // Declared before viewer, so state and desktop exist before the viewer is made from them and
    // are destroyed after it.
    RunState state;
    FakeDesktop desktop;
    FakeMediaPlayer* player = nullptr;
    std::unique_ptr<ViewerWindow> viewer;
    QList<bool> viewChecks;
    int finished = 0;
};

class ViewerWindowTest : public ::testing::Test {
protected:
    // An ASSERT in SetUp stops the test before its body when the temporary folder or the PNG
    // cannot be made.
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        picturePath = m_dir.filePath(QStringLiteral("viewer.png"));
        // One flat colour is enough, because the tests only check that the label's pixmap is not
        // null and that mediaPath returns this file's path.
        QImage picture(240, 180, QImage::Format_RGB32);
        picture.fill(Qt::darkBlue);
        ASSERT_TRUE(picture.save(picturePath));
    }

    QTemporaryDir m_dir;
    QString picturePath;
};

// One row of the table test, with its inputs up to clip and the expected results after it.
// labelTops holds the tops of lblButton_0 and lblButton_1, and both labels are 17 high.
struct PlayCase {
    const char* name;
    const char* path;
    MediaKind kind;
    int playbackState;
    int promptDepth;
    QSize clip; // what the player reports once it runs; invalid: nothing
    // expected
    bool plays;
    bool shown;
    bool topmost;
    bool viewChecked;
    QSize window;
    QRect player;
    int labelWidth;
    std::array<int, 2> labelTops;
};

// The player's rect when no clip size applies: it starts at y 4 and is 239 wide and 179 high, so
// its bottom edge is at 182 and the next free row is 183.
const QRect kPlayerArea(0, 4, 239, 179);

// Worked movie row: a 320x240 clip puts the player at y 4 to 243, lblButton_0 at 244 and
// lblButton_1 at 244+17=261, which makes the window 261+17=278 high.
const PlayCase kPlayCases[] = {
    {"a sound plays with the window hidden",
     "/m/team/alarm.wav",
     MediaKind::Sound,
     1,
     0,
     QSize(),
     true,
     false,
     false,
     false,
     QSize(242, 288),
     kPlayerArea,
     241,
     {184, 200}},
    {"a movie sizes the window with the labels under it",
     "/m/team/clip.mpg",
     MediaKind::Movie,
     0,
     0,
     QSize(320, 240),
     true,
     true,
     false,
     true,
     QSize(320, 278),
     QRect(0, 4, 320, 240),
     320,
     {244, 261}},
    {"an alarm's movie is pinned on top",
     "/m/team/clip.mpg",
     MediaKind::Movie,
     1,
     0,
     QSize(320, 240),
     true,
     false,
     true,
     true,
     QSize(320, 278),
     QRect(0, 4, 320, 240),
     320,
     {244, 261}},
    {"the day's first alarm is pinned on top before its size is known",
     "/m/team/clip.mpg",
     MediaKind::Movie,
     3,
     0,
     QSize(),
     true,
     false,
     true,
     true,
     QSize(239, 217),
     kPlayerArea,
     239,
     {183, 200}},
    {"a delivery is only shown",
     "/m/team/clip.mpg",
     MediaKind::Movie,
     2,
     0,
     QSize(),
     true,
     true,
     false,
     true,
     QSize(239, 217),
     kPlayerArea,
     239,
     {183, 200}},
    {"an open prompt keeps the window away but not the sound",
     "/m/team/clip.mpg",
     MediaKind::Movie,
     1,
     1,
     QSize(),
     true,
     false,
     false,
     true,
     QSize(239, 217),
     kPlayerArea,
     239,
     {183, 200}},
    {"nothing to play shows the default picture",
     "",
     MediaKind::Other,
     0,
     0,
     QSize(),
     false,
     true,
     false,
     true,
     QSize(239, 183),
     kPlayerArea,
     239,
     {184, 200}},
    {"another file keeps the player's height",
     "/m/team/clip.avi",
     MediaKind::Other,
     0,
     0,
     QSize(320, 240),
     true,
     true,
     false,
     true,
     QSize(320, 183),
     QRect(0, 4, 320, 179),
     320,
     {184, 200}},
};

// PlayMedia comes first and showPictures after it, as a running player reports its size; cases
// with an invalid clip never report one.
TEST_F(ViewerWindowTest, PlayMediaByKindStateAndPrompt) {
    for (const PlayCase& c : kPlayCases) {
        SCOPED_TRACE(c.name);
        Rig rig(picturePath);
        rig.state.PlaybackState = c.playbackState;
        rig.state.PromptDepth = c.promptDepth;
        const QString path = QString::fromLatin1(c.path);

        // The title is passed with spaces around it, and the check at the end expects it trimmed
        // to Viewer.
        rig.viewer->PlayMedia(QStringLiteral("  Viewer "), path, c.kind);
        if (c.clip.isValid())
            rig.player->showPictures(c.clip);

        // plays must hold the path exactly once, or be empty when nothing should be played.
        EXPECT_EQ(rig.player->plays, c.plays ? QStringList{path} : QStringList{});
        EXPECT_EQ(rig.viewer->isVisible(), c.shown);
        EXPECT_EQ(rig.state.ViewerShown, c.shown);
        // Pinning is visible only as a SetTopmost entry in the fake desktop's call log.
        EXPECT_EQ(rig.desktop.calls.contains(QStringLiteral("SetTopmost")), c.topmost);
        // setViewChecked is expected at most once and only with true; the sound case expects no
        // call at all.
        EXPECT_EQ(rig.viewChecks, c.viewChecked ? QList<bool>{true} : QList<bool>{});
        EXPECT_EQ(rig.viewer->size(), c.window);
        EXPECT_EQ(rig.mdpPlayer()->geometry(), c.player);
        EXPECT_EQ(rig.label("lblButton_0")->geometry(), QRect(0, c.labelTops[0], c.labelWidth, 17));
        EXPECT_EQ(rig.label("lblButton_1")->geometry(), QRect(0, c.labelTops[1], c.labelWidth, 17));
        const QLabel* picture = rig.label("defaultPicture");
        // The default picture and the player widget are never shown together: an empty path picks
        // the picture, and any other path picks the player.
        EXPECT_EQ(!picture->isHidden(), path.isEmpty());
        EXPECT_EQ(rig.mdpPlayer()->isHidden(), path.isEmpty());
        if (path.isEmpty()) {
            EXPECT_EQ(picture->geometry(), kPlayerArea);
            EXPECT_FALSE(picture->pixmap().isNull());
            // With nothing to play, mediaPath reports the default picture's file.
            EXPECT_EQ(rig.viewer->mediaPath(), picturePath);
        }
        EXPECT_EQ(rig.viewer->windowTitle(), QStringLiteral("Viewer"));
        // Playing alone never completes, so finished stays 0 in every case.
        EXPECT_EQ(rig.finished, 0);
    }
}

// The button texts are set at construction, before anything is played.
TEST_F(ViewerWindowTest, ButtonsSayWhatTheyDo) {
    Rig rig(picturePath);
    EXPECT_EQ(rig.label("lblButton_0")->text(), QStringLiteral("FULL SCREEN"));
    EXPECT_EQ(rig.label("lblButton_1")->text(), QStringLiteral("EXIT"));
}

// The EXIT label stops the player once and fires onFinished once, yet IsShown stays true, because
// hiding the window is left to whoever handles the completion.
TEST_F(ViewerWindowTest, ExitStopsAndCompletesButLeavesTheWindowToTheCompletion) {
    Rig rig(picturePath);
    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QStringLiteral("/m/team/clip.mpg"), MediaKind::Movie);
    ASSERT_TRUE(rig.viewer->IsPlaying());

    QTest::mouseClick(rig.label("lblButton_1"), Qt::LeftButton);

    EXPECT_EQ(rig.player->stops, 1);
    EXPECT_FALSE(rig.viewer->IsPlaying());
    EXPECT_EQ(rig.finished, 1);
    EXPECT_TRUE(rig.viewer->IsShown());
}

// Runs once for the clip's end and once for a failure. In both, onFinished fires once, full screen
// is left, and stops stays 0 because the player ended by itself. Only the failure's message, which
// holds the path, reaches stderr.
TEST_F(ViewerWindowTest, EndAndFailureCompleteOnceAndLeaveFullScreen) {
    const QString missing = QStringLiteral("/m/team/missing.mpg");
    for (const bool fails : {false, true}) {
        SCOPED_TRACE(fails ? "failure" : "end of the clip");
        Rig rig(picturePath);
        rig.viewer->PlayMedia(QStringLiteral("Viewer"), missing, MediaKind::Movie);
        // Clicking lblButton_0 is how full screen is entered; the ASSERT ends this round if the
        // fake did not switch.
        QTest::mouseClick(rig.label("lblButton_0"), Qt::LeftButton);
        ASSERT_TRUE(rig.player->fullScreen);

        ::testing::internal::CaptureStderr();
        if (fails)
            rig.player->fail(QStringLiteral("cannot play \"%1\": Resource not found.").arg(missing));
        else
            rig.player->finish();
        // Capture starts just before the finish or fail call, so only what that call writes is
        // checked.
        const QString written = QString::fromStdString(::testing::internal::GetCapturedStderr());

        EXPECT_EQ(rig.finished, 1);
        EXPECT_FALSE(rig.player->fullScreen);
        EXPECT_EQ(written.contains(missing), fails) << written.toStdString();
        EXPECT_EQ(rig.player->stops, 0);
    }
}

// Each way back is sent to the player's video widget. Every round first re-enters full screen
// through lblButton_0, so each way is tested from full screen.
TEST_F(ViewerWindowTest, FullScreenHasAWayBack) {
    struct Way {
        const char* name;
        std::function<void(QWidget*)> send;
    };
    const Way ways[] = {
        {"Esc",
         [](QWidget* w) {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QCoreApplication::sendEvent(w, &key);
         }},
        {"a click", [](QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }},
        {"a double click",
         [](QWidget* w) {
             // The double click is sent as a raw event, with the local point 5,5 and its global
             // position taken from mapToGlobal.
             QMouseEvent click(QEvent::MouseButtonDblClick, QPointF(5, 5), w->mapToGlobal(QPointF(5, 5)),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(w, &click);
         }},
    };
    Rig rig(picturePath);
    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QStringLiteral("/m/team/clip.mpg"), MediaKind::Movie);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        QTest::mouseClick(rig.label("lblButton_0"), Qt::LeftButton);
        ASSERT_TRUE(rig.player->fullScreen);
        way.send(rig.player->VideoWidget());
        EXPECT_FALSE(rig.player->fullScreen);
    }
    // A new file always starts in the window.
    QTest::mouseClick(rig.label("lblButton_0"), Qt::LeftButton);
    // Playing another file while in full screen must return to the window without reporting the
    // previous playback as finished.
    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QStringLiteral("/m/team/other.mpg"), MediaKind::Movie);
    EXPECT_FALSE(rig.player->fullScreen);
    EXPECT_EQ(rig.finished, 0);
}

// Switching to the default picture stops the running clip once without onFinished. A size the fake
// reports afterwards must not resize the window, which stays 239x183 as in the picture row of the
// table.
TEST_F(ViewerWindowTest, TheDefaultPictureEndsAPlaybackWithoutCompletingIt) {
    Rig rig(picturePath);
    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QStringLiteral("/m/team/clip.mpg"), MediaKind::Movie);
    rig.player->showPictures(QSize(320, 240));

    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QString(), MediaKind::Other);
    // A size that arrives late from the stopped clip leaves the picture's window alone.
    rig.player->showPictures(QSize(640, 480));

    EXPECT_EQ(rig.player->stops, 1);
    EXPECT_FALSE(rig.viewer->IsPlaying());
    EXPECT_EQ(rig.finished, 0);
    EXPECT_EQ(rig.viewer->size(), QSize(239, 183));
}

// A sound keeps whatever is already on screen: the picture stays, the player widget stays hidden
// and the size is unchanged. A movie swaps the two once its size is reported.
TEST_F(ViewerWindowTest, ASoundLeavesTheDefaultPictureShownAndAMovieReplacesIt) {
    Rig rig(picturePath);
    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QString(), MediaKind::Other);
    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QStringLiteral("/m/team/chime.wav"), MediaKind::Sound);
    EXPECT_EQ(rig.player->plays, QStringList{QStringLiteral("/m/team/chime.wav")});
    EXPECT_FALSE(rig.label("defaultPicture")->isHidden());
    EXPECT_TRUE(rig.mdpPlayer()->isHidden());
    EXPECT_EQ(rig.viewer->size(), QSize(239, 183));

    rig.viewer->PlayMedia(QStringLiteral("Viewer"), QStringLiteral("/m/team/clip.mpg"), MediaKind::Movie);
    rig.player->showPictures(QSize(320, 240));
    EXPECT_TRUE(rig.label("defaultPicture")->isHidden());
    EXPECT_FALSE(rig.mdpPlayer()->isHidden());
}

} // namespace

// "あとで" under the buttons while an alarm plays: each choice puts it off by its minutes, and
// what the user plays has no such row.
TEST_F(ViewerWindowTest, LaterIsOfferedWhileAnAlarmPlaysAndEachChoicePutsItOff) {
    // A movie's window adds 38 to the clip's 240 for the player offset and both buttons, as in the
    // table, and the row adds 17 below that. An Other file keeps a height of 183, with the row at
    // 183. rowTop is not checked when the row is not offered.
    const struct {
        const char* path;
        MediaKind kind;
        int playbackState;
        bool offered;
        QSize window; // once the clip's size is known
        int rowTop;
    } cases[] = {
        {"/m/team/alarm.mpg", MediaKind::Movie, 1, true, QSize(320, 240 + 38 + 17), 240 + 38},
        {"/m/team/alarm.avi", MediaKind::Other, 1, true, QSize(320, 183 + 17), 183},
        {"/m/team/clip.mpg", MediaKind::Movie, 0, false, QSize(320, 240 + 38), 0},
        {"/m/team/gift.mpg", MediaKind::Movie, 2, false, QSize(320, 240 + 38), 0},
    };
    for (const auto& c : cases) {
        // Each snooze choice gets a fresh Rig, so chosen holds at most one click per run.
        for (const int minutes : ViewerWindow::kSnoozeMinutes) {
            SCOPED_TRACE(std::string(c.path) + " " + std::to_string(minutes));
            Rig rig(picturePath);
            QList<int> chosen;
            // canSnooze reads the live state, so a later change to PlaybackState is seen; snooze
            // only records the minutes picked.
            rig.viewer->canSnooze = [&rig] { return rig.state.PlaybackState == 1; };
            rig.viewer->snooze = [&chosen](int m) { chosen.append(m); };
            rig.state.PlaybackState = c.playbackState;
            rig.viewer->PlayMedia(QStringLiteral("Viewer"), QString::fromLatin1(c.path), c.kind);
            rig.player->showPictures(QSize(320, 240));
            // The window is shown and exposed so that row->isVisible, which needs every ancestor
            // visible, reflects the viewer's own choice.
            rig.viewer->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(rig.viewer.get()));

            const QWidget* row = rig.viewer->findChild<QWidget*>(QStringLiteral("snoozeRow"));
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(rig.label("lblSnooze")->text(), QStringLiteral("あとで"));
            EXPECT_EQ(row->isVisible(), c.offered);
            EXPECT_EQ(rig.viewer->size(), c.window);
            // A choice label exists for every minute value even when the row is hidden, so the
            // stale click below can still be made.
            QLabel* choice = rig.viewer->findChild<QLabel*>(QStringLiteral("lblSnooze_%1").arg(minutes));
            ASSERT_NE(choice, nullptr);
            EXPECT_EQ(choice->text(), QStringLiteral("%1分").arg(minutes));
            if (c.offered) {
                EXPECT_EQ(row->geometry(), QRect(0, c.rowTop, 320, 17));
                // Inside the window, clear of the buttons above a movie.
                if (c.kind == MediaKind::Movie) {
                    // This is checked only for a movie, where the buttons sit above the row; for
                    // an Other file the row starts at 183.
                    EXPECT_GE(row->y(), rig.label("lblButton_1")->geometry().bottom() + 1);
                }
                EXPECT_LE(row->geometry().bottom(), rig.viewer->height() - 1);
                QTest::mouseClick(choice, Qt::LeftButton);
                EXPECT_EQ(chosen, QList<int>{minutes});
            }
            // Over once the alarm is: a stale choice puts nothing off.
            rig.state.PlaybackState = 0;
            QTest::mouseClick(choice, Qt::LeftButton);
            EXPECT_EQ(chosen.size(), c.offered ? 1 : 0);
            EXPECT_EQ(rig.finished, 0);
        }
    }
}
