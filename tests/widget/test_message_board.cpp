/*
 * Tests MessageBoard::ShowForm, which builds a board from a Context and answers kOk or kCancel. A
 * Confirm board blocks in its own event loop until it is answered, so each test first queues a
 * zero-delay timer. That timer runs inside the loop, finds the board through lastBuilt, and clicks
 * or types into it. A Note board returns kCancel at once and stays visible until it is clicked.
 * setNextAnswer answers without showing anything. After each call the tests check that
 * RunState.PromptDepth is back at 0.
 */
#include "calendar/media/message_board.h"
#include "foundation/fake_desktop.h"

#include "temp_program_folder.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Setting 1 holds an @crlf marker, which the board turns into \r\n. Member 1 has one picture and
// member 2 has three. Name slot 0 is left empty, so the members are counted from 1.
class MessageBoardTest : public ::testing::Test {
protected:
    MessageBoardTest() {
        m_settings.Okiniiri = 0;
        m_settings.KeiMes[1] = S(u"消しちゃうよ？@crlf本当にいいの？");
        m_catalogues.MemberNames = {QString(), S(u"さくら"), S(u"もも")};
        m_catalogues.MemberCount = 2;
        m_catalogues.MemberPictures = {{S(u"/p/sakura0.jpg")},
                                       {S(u"/p/momo0.jpg"), S(u"/p/momo1.jpg"), S(u"/p/momo2.jpg")}};
    }
    // Built anew for every ShowForm call, so it reflects the fixture's fields as they stand then,
    // for example ViewerShown set just before the call.
    MessageBoard::Context context() {
        return MessageBoard::Context{m_dir.folder(), m_settings, m_catalogues, m_state, m_desktop, m_random};
    }
    TempProgramFolder m_dir;
    Settings m_settings;
    Catalogues m_catalogues;
    RunState m_state;
    FakeDesktop m_desktop;
    // The three Note calls in NoteStaysOpen... draw these values in order and get momo0, momo1 and
    // momo2. For example, 0.5 lands on the second of three pictures.
    FakeRandom m_random{{0.0, 0.5, 0.99}};
};

// Clicks a button of the board once it is up; clicks with `first` (if any) before it.
void ClickWhenShown(int button, Qt::MouseButton first = Qt::NoButton) {
    // A zero-delay shot fires only when an event loop runs. The first loop to run is ShowForm's
    // blocking one, so the board already exists when this runs.
    QTimer::singleShot(0, [button, first] {
        QPointer<MessageBoard> board = MessageBoard::lastBuilt();
        ASSERT_TRUE(board);
        QLabel* label = board->findChild<QLabel*>(QStringLiteral("picButton_%1").arg(button));
        // With a non-left button, the board must ignore the first click. The left click on CANCEL
        // that follows then ends the call. Its kCancel answer shows that the first click did not
        // confirm.
        if (first != Qt::NoButton) {
            QTest::mouseClick(label, first);
            // Still open: only the left button answers.
            if (!board || !board->isVisible())
                return;
            QTest::mouseClick(board->findChild<QLabel*>(QStringLiteral("picButton_1")), Qt::LeftButton);
            return;
        }
        QTest::mouseClick(label, Qt::LeftButton);
    });
}

} // namespace

// Button 0 is OK and button 1 is CANCEL.
TEST_F(MessageBoardTest, ConfirmAnswersOkWithTheOkButtonAndCancelOtherwise) {
    for (const auto& [button, expected] :
         {std::pair{0, MessageBoard::kOk}, std::pair{1, MessageBoard::kCancel}}) {
        ClickWhenShown(button);
        const int answer = MessageBoard::ShowForm(context(), QString(), MessageBoard::Confirm, 1,
                                                  S(u" さくらからのメッセージ "));
        EXPECT_EQ(answer, expected) << button;
        EXPECT_EQ(m_state.PromptDepth, 0);
    }
    // The scripted answer builds the board without showing it.
    MessageBoard::setNextAnswer(MessageBoard::kOk);
    EXPECT_EQ(MessageBoard::ShowForm(context(), QString(), MessageBoard::Confirm, 1, QString()),
              MessageBoard::kOk);
    // The scripted answer still builds the board, so its message and picture can be read back.
    ASSERT_TRUE(MessageBoard::lastBuilt());
    // Message 1 of the settings, with the @crlf marker turned into CR LF.
    EXPECT_EQ(MessageBoard::lastBuilt()->message(), S(u"消しちゃうよ？\r\n本当にいいの？"));
    EXPECT_EQ(MessageBoard::lastBuilt()->picturePath(), S(u"/p/sakura0.jpg")); // the only picture
}

TEST_F(MessageBoardTest, RightAndMiddleClicksOnOkDoNotConfirm) {
    for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) {
        ClickWhenShown(0, button);
        EXPECT_EQ(MessageBoard::ShowForm(context(), QString(), MessageBoard::Confirm, 1, QString()),
                  MessageBoard::kCancel)
            << button;
    }
}

// With the viewer up, the board answers at once. It never takes a prompt level and never asks the
// desktop for its opening animation.
TEST_F(MessageBoardTest, WhileTheViewerIsShownItAnswersCancelAtOnce) {
    m_state.ViewerShown = true;
    EXPECT_EQ(MessageBoard::ShowForm(context(), QString(), MessageBoard::Confirm, 1, QString()),
              MessageBoard::kCancel);
    EXPECT_EQ(m_state.PromptDepth, 0);
    EXPECT_FALSE(m_desktop.calls.contains(QStringLiteral("AnimateWindowRect 2")));
}

TEST_F(MessageBoardTest, NoteStaysOpenAndShowsAnyOfTheMembersPictures) {
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        // A Note returns at once, with the board still shown and the free text as given.
        EXPECT_EQ(MessageBoard::ShowForm(context(), S(u"自由な文"), MessageBoard::Note, 0, QString(), 1),
                  MessageBoard::kCancel);
        QPointer<MessageBoard> board = MessageBoard::lastBuilt();
        ASSERT_TRUE(board);
        EXPECT_TRUE(board->isVisible());
        EXPECT_EQ(board->message(), S(u"自由な文"));
        seen.append(board->picturePath());
        QTest::mouseClick(board->findChild<QLabel*>(QStringLiteral("picButton_0")), Qt::LeftButton);
        // Closing schedules the board's deletion; flushing DeferredDelete lets the QPointer turn
        // null, which shows the board deleted itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(board);
    }
    EXPECT_EQ(seen, (QStringList{S(u"/p/momo0.jpg"), S(u"/p/momo1.jpg"), S(u"/p/momo2.jpg")}));
    EXPECT_EQ(m_state.PromptDepth, 0);
}

// Each case also reads the accessible names that a screen reader would announce for the OK button
// and the message label.
TEST_F(MessageBoardTest, TheKeysAnswerItAndAScreenReaderReadsTheNoteAndTheButtons) {
    // Enter on OK, the board's first stop; then Tab to CANCEL and Space; Esc cancels as well.
    const struct {
        QList<Qt::Key> keys;
        int expected;
    } cases[] = {{{Qt::Key_Return}, MessageBoard::kOk},
                 {{Qt::Key_Tab, Qt::Key_Space}, MessageBoard::kCancel},
                 {{Qt::Key_Escape}, MessageBoard::kCancel}};
    for (const auto& c : cases) {
        QString okName;
        QString note;
        // Capturing locals by reference holds because ShowForm below does not return until this
        // lambda has answered the board.
        QTimer::singleShot(0, [&c, &okName, &note] {
            QPointer<MessageBoard> board = MessageBoard::lastBuilt();
            ASSERT_TRUE(board);
            board->activateWindow();
            // The board must be the active window so that key clicks go to its focus widget and
            // Tab moves focus within it.
            QApplication::setActiveWindow(board);
            ASSERT_TRUE(QTest::qWaitForWindowActive(board));
            auto* ok = board->findChild<QLabel*>(QStringLiteral("picButton_0"));
            okName = QAccessible::queryAccessibleInterface(ok)->text(QAccessible::Name);
            note = QAccessible::queryAccessibleInterface(board->findChild<QLabel*>(QStringLiteral("lblMes")))
                       ->text(QAccessible::Name);
            for (Qt::Key key : c.keys)
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : board.data(),
                                key);
        });
        const int answer = MessageBoard::ShowForm(context(), QString(), MessageBoard::Confirm, 1, QString());
        EXPECT_EQ(answer, c.expected) << c.keys.size();
        EXPECT_EQ(okName, QStringLiteral("OK"));
        EXPECT_EQ(note, S(u"消しちゃうよ？\r\n本当にいいの？"));
    }
}
