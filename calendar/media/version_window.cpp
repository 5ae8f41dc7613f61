/*
 * Builds the version window: an icon, the title with the version, a homepage link, and a "Special
 * Thanks" title with credit links placed below the visible height. The OK picture acts as a button
 * through an event filter that swaps its pressed image and closes on release, and links open their
 * page on release. A 500 ms timer cycles the thanks title through six colours. RunState's
 * VersionShown is set while the window is open and cleared on close and on destruction.
 */
#include "version_window.h"

#include "foundation/gui/fonts.h"
#include "foundation/gui/keyboard_access.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/text.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

#ifndef PEMIKA_VERSION_MAJOR
// Used when the build defines no version: "v1.0", or "v1.00" with two minor digits.
#define PEMIKA_VERSION_MAJOR 1
#define PEMIKA_VERSION_MINOR 0
#endif

namespace pemika {
namespace {

// Placeholders: the maker's page and the two credits name no real person or page.
const char* const kMakerPage = "https://pemika.example/";
const struct {
    const char* name;
    const char* page;
} kCredits[2] = {{"Helper One", "https://pemika.example/thanks/one"},
                 {"Helper Two", "https://pemika.example/thanks/two"}};

constexpr int kWidth = 352;
// Integer division: 2075/15 = 138 pixels.
constexpr int kVisibleHeight = 2075 / 15; // 1/15-pixel units

} // namespace

// Minor 5 gives "v1.05" with twoDigitMinor and "v1.5" without.
QString VersionText(bool twoDigitMinor) {
    return QStringLiteral("v%1.%2")
        .arg(PEMIKA_VERSION_MAJOR)
        .arg(PEMIKA_VERSION_MINOR, twoDigitMinor ? 2 : 1, 10, QLatin1Char('0'));
}

VersionWindow::VersionWindow(const ProgramFolder& folder, RunState& state, Desktop& desktop,
                             const QString& title)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_folder(folder),
      m_state(state), m_desktop(desktop) {
    setObjectName(QStringLiteral("frmVersion"));
    setWindowTitle(QStringLiteral("Version"));
    setFixedSize(kWidth, kVisibleHeight);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgIcon"));
    icon->setGeometry(20, 12, 76, 71);
    icon->setScaledContents(true);
    icon->setPixmap(ScreenPixmap(m_folder.path(u"hq.ico"), devicePixelRatioF()));
    icon->setToolTip(QStringLiteral("よろしくね☆"));

    auto* version =
        new QLabel(QStringLiteral("%1 %2\nCreated By ZQW").arg(TrimSpaces(title), VersionText(false)), this);
    version->setObjectName(QStringLiteral("lblVersion"));
    version->setGeometry(105, 12, 236, 31);
    version->setAlignment(Qt::AlignCenter);
    version->setStyleSheet(QStringLiteral("color: white;"));

    // Made before the links: OK is the first stop, so Enter on the window just shown closes it.
    m_button = new QLabel(this);
    m_button->setObjectName(QStringLiteral("picButton_0"));
    m_button->setGeometry(144, 88, 65, 17);
    m_button->setScaledContents(true);
    m_button->setPixmap(ScreenPixmap(m_folder.path(u"graphic\\system\\button13.jpg"), devicePixelRatioF()));
    m_button->installEventFilter(this);
    MakeLabelControl(m_button, QAccessible::Button, QStringLiteral("OK"), [this] { close(); });

    auto addLink = [this](const QString& text, const char* page, const QRect& at, int index) {
        auto* link = new QLabel(text, this);
        link->setObjectName(QStringLiteral("lblUrl_%1").arg(index));
        link->setGeometry(at);
        link->setAlignment(Qt::AlignCenter);
        link->setStyleSheet(QStringLiteral("color: white;"));
        link->setCursor(Qt::PointingHandCursor);
        // The page is stored on the label, so both the click filter and the keyboard action read
        // it back from there.
        link->setProperty("page", QString::fromLatin1(page));
        link->installEventFilter(this);
        MakeLabelControl(link, QAccessible::Link, QString(text).replace(u'\n', u' '),
                         [this, link] { m_desktop.OpenWithShell(link->property("page").toString()); });
        // The credits lie below the window's edge: screen readers list them, Tab passes them by.
        if (index > 0)
            link->setFocusPolicy(Qt::NoFocus);
        m_links.append(link);
    };
    addLink(QStringLiteral("Homepage URL\n%1").arg(QString::fromLatin1(kMakerPage)), kMakerPage,
            QRect(106, 46, 236, 31), 0);

    // Below the visible height: only their first pixels ever show.
    m_thanks = new QLabel(QStringLiteral("Special Thanks"), this);
    m_thanks->setObjectName(QStringLiteral("lblTitle"));
    m_thanks->setGeometry(0, 108, kWidth, 30);
    m_thanks->setAlignment(Qt::AlignCenter);
    m_thanks->setFont(QFont(ArialFamily(), 18));
    // The credits sit at y 150 and 186, below the 138-pixel height.
    for (int i = 0; i < 2; ++i)
        addLink(QString::fromLatin1(kCredits[i].name), kCredits[i].page, QRect(20, 150 + 36 * i, 312, 31),
                i + 1);

    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &VersionWindow::CycleColour);
}

VersionWindow::~VersionWindow() {
    m_state.VersionShown = false;
}

void VersionWindow::ShowDialog() {
    m_state.VersionShown = true;
    setFixedSize(kWidth, kVisibleHeight);
    m_desktop.CenterWindow(this);
    // Reset so each opening starts with the first colour.
    m_counter = 0;
    // Called once so the title has a colour before the first tick.
    CycleColour();
    m_timer.start();
    m_desktop.AnimateWindowRect(this, Desktop::Animation::OpenFromLeft);
    show();
    // The keys go to the window just opened, as they do to the alarm dialog.
    raise();
    activateWindow();
}

void VersionWindow::CycleColour() {
    static const QColor kColours[] = {QColor(255, 0, 0),   QColor(0, 255, 0),   QColor(0, 255, 255),
                                      QColor(125, 125, 0), QColor(255, 0, 255), QColor(255, 255, 0)};
    m_thanks->setStyleSheet(QStringLiteral("color: %1;").arg(kColours[m_counter].name()));
    // Wraps at 6, the number of colours.
    m_counter = (m_counter + 1) % 6;
}

QColor VersionWindow::thanksColour() const {
    const QString style = m_thanks->styleSheet();
    // Reads the "#rrggbb" name back out of the style sheet set by CycleColour().
    return QColor(style.mid(style.indexOf(u'#'), 7));
}

void VersionWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Sixteen bands of about 8.53 pixels, blue from 0 at the top to 240; the extra pixel of height
    // leaves no seams between bands.
    const double band = 128.0 / 15.0; // 128 units of 1/15 pixel
    for (int k = 0; k < 16; ++k)
        painter.fillRect(QRectF(0, band * k, width(), band + 1), QColor(0, 0, 16 * k));
}

void VersionWindow::closeEvent(QCloseEvent* event) {
    m_timer.stop();
    m_state.VersionShown = false;
    m_desktop.AnimateWindowRect(this, Desktop::Animation::CloseToLeft);
    event->accept();
}

bool VersionWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_button) {
        const bool mouse =
            event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease;
        // Other mouse buttons are swallowed, so only the left one presses or closes.
        if (mouse && static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return true;
        if (event->type() == QEvent::MouseButtonPress)
            m_button->setPixmap(
                ScreenPixmap(m_folder.path(u"graphic\\system\\button13_set.jpg"), devicePixelRatioF()));
        if (event->type() == QEvent::MouseButtonRelease) {
            m_button->setPixmap(
                ScreenPixmap(m_folder.path(u"graphic\\system\\button13.jpg"), devicePixelRatioF()));
            // Release closes the window wherever the pointer is.
            close();
            return true;
        }
    } else if (auto* link = qobject_cast<QLabel*>(watched);
               link && m_links.contains(link) && event->type() == QEvent::MouseButtonRelease) {
        m_desktop.OpenWithShell(link->property("page").toString());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pemika
