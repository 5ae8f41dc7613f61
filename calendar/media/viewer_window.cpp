// frmSKE010: the viewer window
#include "calendar/media/viewer_window.h"

#include "foundation/gui/fonts.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/text.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>

#include <cstdio>

namespace pemika {
namespace {

constexpr int kPlayerTop = 4;
constexpr QSize kPlayerArea(239, 179);
constexpr int kLabelHeight = 17;
constexpr int kLabelWidth = 241;
constexpr std::array<int, 2> kLabelTop = {184, 200};
// The window's heights count its caption and borders, 26 px: 209 leaves exactly the player area,
// with the labels out of sight, and clip height + 64 exactly the clip with both labels under it.
// Qt sizes the inside of the window.
constexpr int kFrameAllowance = 26;
constexpr int kPictureWindowHeight = 209 - kFrameAllowance;
constexpr int kMovieExtraHeight = 64 - kFrameAllowance;
constexpr QSize kInitialSize(242, 314 - kFrameAllowance);

} // namespace

ViewerWindow::ViewerWindow(RunState& state, Desktop& desktop, std::unique_ptr<MediaPlayer> player,
                           QString defaultPicture)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_state(state),
      m_desktop(desktop), m_player(std::move(player)), m_defaultPicture(std::move(defaultPicture)) {
    setObjectName(QStringLiteral("frmSKE010"));
    QFont font(GothicFamily());
    font.setPointSizeF(11.25);
    setFont(font);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::black);
    setPalette(palette);
    setAutoFillBackground(true);

    m_mdpPlayer = m_player->VideoWidget();
    m_mdpPlayer->setParent(this);
    m_mdpPlayer->setObjectName(QStringLiteral("mdpPlayer"));
    m_mdpPlayer->setGeometry(QRect(QPoint(0, kPlayerTop), kPlayerArea));
    m_mdpPlayer->installEventFilter(this);
    m_mdpPlayer->show();

    // The default picture is no clip: shown beside the player, it starts and ends no playback.
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("defaultPicture"));
    m_picture->setScaledContents(true);
    m_picture->setGeometry(m_mdpPlayer->geometry());
    m_picture->hide();

    QFont bold = font;
    bold.setBold(true);
    QPalette labelPalette = palette;
    labelPalette.setColor(QPalette::WindowText, Qt::red);
    const std::array<QString, 2> captions = {QStringLiteral("FULL SCREEN"), QStringLiteral("EXIT")};
    for (int i = 0; i < 2; ++i) {
        auto* label = new QLabel(captions[i], this);
        label->setObjectName(QStringLiteral("lblButton_%1").arg(i));
        label->setFont(bold);
        label->setPalette(labelPalette);
        label->setAutoFillBackground(true);
        label->setAlignment(Qt::AlignCenter);
        label->setGeometry(0, kLabelTop[i], kLabelWidth, kLabelHeight);
        label->installEventFilter(this);
        m_lblButton[i] = label;
    }
    // One row under the buttons: the caption, then a choice per length.
    m_snoozeRow = new QWidget(this);
    m_snoozeRow->setObjectName(QStringLiteral("snoozeRow"));
    m_snoozeRow->setPalette(palette);
    m_snoozeRow->setAutoFillBackground(true);
    auto* later = new QLabel(QStringLiteral("あとで"), m_snoozeRow);
    later->setObjectName(QStringLiteral("lblSnooze"));
    later->setFont(bold);
    later->setPalette(labelPalette);
    later->setAlignment(Qt::AlignCenter);
    for (std::size_t i = 0; i < kSnoozeMinutes.size(); ++i) {
        auto* choice = new QLabel(QStringLiteral("%1分").arg(kSnoozeMinutes[i]), m_snoozeRow);
        choice->setObjectName(QStringLiteral("lblSnooze_%1").arg(kSnoozeMinutes[i]));
        choice->setFont(bold);
        choice->setPalette(labelPalette);
        choice->setAlignment(Qt::AlignCenter);
        choice->setCursor(Qt::PointingHandCursor);
        choice->installEventFilter(this);
        m_snoozeChoice[i] = choice;
    }
    m_snoozeRow->hide();
    setFixedSize(kInitialSize);

    m_player->onFinished = [this] { playbackOver(); };
    m_player->onFailed = [this](const QString& description) {
        // No message box: an alarm at night must still complete without anyone there.
        std::fprintf(stderr, "Viewer: %s\n", qUtf8Printable(description));
        std::fflush(stderr);
        playbackOver();
    };
    m_player->onHung = [this](const QString& description) {
        std::fprintf(stderr, "Viewer: %s\n", qUtf8Printable(description));
        std::fflush(stderr);
        m_player->SetFullScreen(false);
        if (onHung)
            onHung(m_mediaPath);
        else if (onFinished)
            onFinished();
    };
    m_player->onVideoSizeChanged = [this](QSize size) { clipSizeKnown(size); };
}

ViewerWindow::~ViewerWindow() {
    // The player takes its widget with it, and that widget's last events must not reach a
    // filter that asks the player being destroyed.
    m_mdpPlayer->removeEventFilter(this);
}

void ViewerWindow::PlayMedia(const QString& title, const QString& path, MediaKind kind) {
    m_mediaPath = path;
    m_mediaKind = kind;
    m_player->SetFullScreen(false);
    setWindowTitle(TrimSpaces(title));
    if (IsBlank(path)) {
        m_mediaPath = m_defaultPicture;
        showDefaultPicture();
    } else if (kind == MediaKind::Sound && !m_picture->isHidden()) {
        // A sound has nothing to show: the picture stays rather than an empty black player.
        m_player->Play(path);
    } else {
        m_picture->hide();
        m_mdpPlayer->show();
        m_player->Play(path);
        // Until the clip's size is known the player keeps its last width.
        if (kind == MediaKind::Other)
            fitPlayer(QSize(m_mdpPlayer->width(), kPlayerArea.height()));
        else if (kind == MediaKind::Movie)
            fitPlayer(m_mdpPlayer->size());
    }
    if (kind != MediaKind::Other && kind != MediaKind::Movie)
        return;
    // The file plays on while a prompt is open, with the window kept out of its way.
    if (m_state.PromptDepth == 0) {
        if (m_state.PlaybackState == 1 || m_state.PlaybackState == 3)
            m_desktop.SetTopmost(this);
        else
            show();
    }
    if (setViewChecked)
        setViewChecked(true);
}

void ViewerWindow::Prepare(const QString& path, MediaKind kind) {
    if (IsBlank(path))
        return;
    m_player->Prepare(path);
    // The window that will show it exists already, unmapped: at the minute it only has to appear.
    if (kind != MediaKind::Sound)
        (void)winId();
}

void ViewerWindow::showDefaultPicture() {
    if (m_player->IsPlaying())
        m_player->Stop();
    m_mdpPlayer->hide();
    m_picture->setPixmap(ScreenPixmap(m_defaultPicture, devicePixelRatioF()));
    m_picture->show();
    fitPlayer(kPlayerArea);
}

// A movie gets both labels right under it; anything else a window as high as the player area.
// An alarm adds the row of "あとで" at the window's foot, one label high.
void ViewerWindow::fitPlayer(QSize area) {
    const int width = area.width();
    m_mdpPlayer->setGeometry(QRect(QPoint(0, kPlayerTop), area));
    m_picture->setGeometry(m_mdpPlayer->geometry());
    const bool snoozable = m_picture->isHidden() && canSnooze && snooze && canSnooze();
    const int row = snoozable ? kLabelHeight : 0;
    int height = 0;
    if (m_mediaKind == MediaKind::Movie && m_picture->isHidden()) {
        const int top = kPlayerTop + area.height();
        m_lblButton[0]->setGeometry(0, top, width, kLabelHeight);
        m_lblButton[1]->setGeometry(0, top + kLabelHeight, width, kLabelHeight);
        height = area.height() + kMovieExtraHeight;
    } else {
        for (int i = 0; i < 2; ++i)
            m_lblButton[i]->setGeometry(0, kLabelTop[i], width, kLabelHeight);
        height = kPictureWindowHeight;
    }
    m_snoozeRow->setVisible(snoozable);
    if (snoozable) {
        m_snoozeRow->setGeometry(0, height, width, kLabelHeight);
        const QList<QLabel*> cells = m_snoozeRow->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        const int cell = width / static_cast<int>(cells.size());
        for (int i = 0; i < cells.size(); ++i)
            cells[i]->setGeometry(i * cell, 0, i + 1 == cells.size() ? width - i * cell : cell, kLabelHeight);
        m_snoozeRow->raise();
    }
    setFixedSize(width, height + row);
}

void ViewerWindow::clipSizeKnown(QSize size) {
    if (size.isEmpty() || !m_picture->isHidden())
        return;
    if (m_mediaKind == MediaKind::Movie)
        fitPlayer(size);
    else if (m_mediaKind == MediaKind::Other)
        fitPlayer(QSize(size.width(), kPlayerArea.height()));
}

void ViewerWindow::playbackOver() {
    // The completion step may hide the window: no full-screen picture may stay behind.
    m_player->SetFullScreen(false);
    if (onFinished)
        onFinished();
}

void ViewerWindow::ButtonClick(int index) {
    if (index == 0) {
        m_player->SetFullScreen(true);
        return;
    }
    m_player->Stop();
    playbackOver();
}

void ViewerWindow::Hide() {
    m_player->SetFullScreen(false);
    hide();
}

bool ViewerWindow::IsShown() const {
    return isVisible();
}

bool ViewerWindow::IsPlaying() const {
    return m_player->IsPlaying();
}

void ViewerWindow::Stop() {
    m_player->SetFullScreen(false);
    m_player->Stop();
}

bool ViewerWindow::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate)
        m_state.ViewerShown = true;
    return QWidget::event(event);
}

bool ViewerWindow::eventFilter(QObject* watched, QEvent* event) {
    for (std::size_t i = 0; i < kSnoozeMinutes.size(); ++i) {
        if (watched != m_snoozeChoice[i] || event->type() != QEvent::MouseButtonRelease)
            continue;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_snoozeChoice[i]->rect().contains(mouse->position().toPoint()) && canSnooze && snooze &&
            canSnooze()) {
            snooze(kSnoozeMinutes[i]);
            return true;
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (watched != m_lblButton[i] || event->type() != QEvent::MouseButtonRelease)
            continue;
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton &&
            m_lblButton[i]->rect().contains(mouse->position().toPoint())) {
            ButtonClick(i);
            return true;
        }
    }
    // Full screen has no buttons: Esc or a click on the picture is the way back.
    if (watched == m_mdpPlayer && m_player->IsFullScreen()) {
        const bool escape =
            event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape;
        const bool click =
            event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        if (escape || click) {
            m_player->SetFullScreen(false);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
    // No control box: the window comes and goes with the playback, not at the user's close.
    if (event->spontaneous())
        event->ignore();
    else
        QWidget::closeEvent(event);
}

} // namespace pemika
