/*
 * Builds and runs the message board, a fixed-size dialog made of labels: a member's picture, a
 * message on note paper, and label buttons whose presses an event filter turns into answers.
 * ShowForm constructs the board and has build() fill it. It then does one of three things: answers
 * at once (the viewer is up, or a test answer is waiting), shows the board without waiting in Note
 * mode, or runs it modally with exec(). answer() writes the result through m_answer into
 * ShowForm's local and closes the board, which deletes itself. PromptDepth is raised for the whole
 * of ShowForm and lowered on every return.
 */
#include "message_board.h"

#include "foundation/gui/fonts.h"
#include "foundation/gui/keyboard_access.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/text.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>

#include <cmath>

namespace pemika {
namespace {

// Set by setNextAnswer and used up by the next Notice or Confirm board; Note boards leave it
// untouched.
std::optional<int> g_nextAnswer;
// Being a QPointer, it reads null once that board has been deleted.
QPointer<MessageBoard> g_lastBuilt;

} // namespace

void MessageBoard::setNextAnswer(int answer) {
    g_nextAnswer = answer;
}
QPointer<MessageBoard> MessageBoard::lastBuilt() {
    return g_lastBuilt;
}

MessageBoard::MessageBoard(const Context& context, Mode mode)
    : QDialog(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_context(context),
      m_mode(mode) {
    setObjectName(QStringLiteral("frmSKE100"));
    // Closing deletes the board: ShowForm never deletes a board it has shown, and a Note board
    // lives on after ShowForm has returned.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(403, 299);
    setAutoFillBackground(true);
    QPalette back = palette();
    back.setColor(QPalette::Window, QColor(0, 0, 64));
    setPalette(back);

    m_image = new QLabel(this);
    m_image->setObjectName(QStringLiteral("imgGra"));
    m_image->setGeometry(12, 12, 161, 241);
    m_image->setScaledContents(true);
    auto* paper = new QLabel(this);
    paper->setObjectName(QStringLiteral("imgMes"));
    paper->setGeometry(164, 8, 225, 254);
    paper->setScaledContents(true);
    paper->setPixmap(
        ScreenPixmap(m_context.folder.path(u"graphic\\system\\mesboard.bmp"), devicePixelRatioF()));
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("lblMes"));
    m_text->setGeometry(204, 24, 169, 221);
    QFont font(GothicFamily());
    font.setPointSizeF(9.75);
    m_text->setFont(font);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setStyleSheet(QStringLiteral("background: transparent; color: black;"));
    // Index 0 is OK and 1 is Cancel; the same index reaches answer() from the control's own
    // callback and from eventFilter's mouse release.
    for (int i = 0; i < 2; ++i) {
        m_buttons[i] = new QLabel(this);
        MakeLabelControl(m_buttons[i], QAccessible::Button,
                         i == 0 ? QStringLiteral("OK") : QStringLiteral("キャンセル"),
                         [this, i] { answer(i); });
        m_buttons[i]->setObjectName(QStringLiteral("picButton_%1").arg(i));
        m_buttons[i]->setScaledContents(true);
        m_buttons[i]->installEventFilter(this);
    }
}

void MessageBoard::answer(int button) {
    // Only a modal Confirm board writes an answer; a Notice board leaves ShowForm's result at
    // kCancel, so even its OK returns 1.
    if (m_mode == Confirm && m_answer)
        *m_answer = button == 0 ? kOk : kCancel;
    close();
}

void MessageBoard::build(const QString& text, int warning, int member) {
    m_context.desktop.CenterWindow(this);
    const QString system = QStringLiteral("graphic\\system\\button%1.jpg");
    m_buttons[0]->setPixmap(ScreenPixmap(m_context.folder.path(system.arg(13)), devicePixelRatioF()));
    m_buttons[1]->setPixmap(ScreenPixmap(m_context.folder.path(system.arg(14)), devicePixelRatioF()));
    // With Cancel shown, OK sits at 124 beside it; alone, it moves over to 168.
    m_buttons[0]->setGeometry(m_mode == Confirm ? 124 : 168, 268, 65, 17);
    m_buttons[1]->setGeometry(200, 268, 65, 17);
    m_buttons[1]->setVisible(m_mode == Confirm);

    const int shown = m_mode == Note ? member : m_context.settings.Okiniiri;
    const int count = m_context.catalogues.MemberPictureCount(shown) + 1;
    // The index is drawn from 0 to count - 1. With count 3, a fraction of 0.7 gives floor(2.1) =
    // 2, and a fraction of exactly 1.0 would give 3, which the clamp turns into 2. A count of 0 or
    // less leaves the picture unset.
    if (count > 0) {
        const int p =
            std::clamp(static_cast<int>(std::floor(m_context.random.fraction() * count)), 0, count - 1);
        m_picture = m_context.catalogues.MemberPicture(p, shown);
        m_image->setPixmap(ScreenPixmap(m_picture, devicePixelRatioF()));
    }
    // Warnings outside 0 to 4 give an empty message; outside Note mode the text argument is not
    // shown at all.
    const QString warningText =
        warning >= 0 && warning < 5 ? m_context.settings.KeiMes[static_cast<size_t>(warning)] : QString();
    m_text->setText(m_mode == Note ? text : ExpandLineBreaks(warningText, u"@crlf"));
}

QString MessageBoard::message() const {
    return m_text->text();
}

int MessageBoard::ShowForm(const Context& context, const QString& text, Mode mode, int warning,
                           const QString& title, int member) {
    RunState& state = context.state;
    ++state.PromptDepth;
    auto* board = new MessageBoard(context, mode);
    board->setWindowTitle(TrimSpaces(title));
    board->build(text, warning, member);
    // The board is built before any early answer, so lastBuilt() holds a filled board even when it
    // is never shown.
    g_lastBuilt = board;

    // A board cannot ask while the viewer is up: it answers Cancel at once.
    if (state.ViewerShown && mode != Note) {
        --state.PromptDepth;
        // deleteLater keeps the board, and lastBuilt(), alive until the event loop next runs.
        board->deleteLater();
        return kCancel;
    }
    if (g_nextAnswer && mode != Note) {
        // A Notice board gets kCancel whatever answer was set; the stored answer is used up either
        // way.
        const int answer = mode == Confirm ? *g_nextAnswer : kCancel;
        g_nextAnswer.reset();
        --state.PromptDepth;
        board->deleteLater();
        return answer;
    }
    context.desktop.AnimateWindowRect(board, Desktop::Animation::OpenInsideOut);
    int result = kCancel;
    if (mode == Note) {
        // A Note board is not waited for: ShowForm returns kCancel at once.
        board->show();
    } else {
        // The board deletes itself on closing: its answer comes back through `result`.
        board->m_answer = &result;
        // exec() returns only after the board has closed, so result is still in scope whenever
        // answer() writes through m_answer.
        board->exec();
    }
    --state.PromptDepth;
    return result;
}

bool MessageBoard::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 2; ++i) {
        if (watched != m_buttons[i])
            continue;
        // Filled as button13.jpg or button14.jpg, with _set added for the pressed picture.
        const QString system = QStringLiteral("graphic\\system\\button%1%2.jpg");
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool release = event->type() == QEvent::MouseButtonRelease;
        // The board confirms deletions: only the left button answers it, as with any button.
        if ((press || release) && static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return true;
        // A left press only swaps in the pressed picture; the answer waits for the release.
        if (press) {
            m_buttons[i]->setPixmap(ScreenPixmap(
                m_context.folder.path(system.arg(QString::number(13 + i), QStringLiteral("_set"))),
                devicePixelRatioF()));
            return true;
        }
        if (release) {
            m_buttons[i]->setPixmap(ScreenPixmap(
                m_context.folder.path(system.arg(QString::number(13 + i), QString())), devicePixelRatioF()));
            answer(i);
            return true;
        }
    }
    // Events on other widgets, and the buttons' other events, go on to QDialog.
    return QDialog::eventFilter(watched, event);
}

} // namespace pemika
