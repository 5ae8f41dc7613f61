/*
 * Builds the shared frame of the configuration windows: a fixed-size dialog whose whole client
 * area is a RampArea painted in blue bands, and AddLabel, AddButton and AddLine place every
 * control on that ramp. PreparePage loads the icon, centres the window and then runs the
 * subclass's SetUpPage, handing any failure text to the context's fail callback. ShowModalPage
 * builds on PreparePage and schedules the window for deletion when preparation fails.
 * AddFrameButtons wires "初期化" to AskToReload, which reruns LoadPage, "確定" to the virtual Confirm,
 * and "終了" to AskToExit; Esc also reaches AskToExit, which closes only after an Ok.
 */
#include "config_page.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/screen_picture.h"

#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace pemika {
namespace {

// Bands start at fractional offsets, k * 64/15; for example band 15 starts exactly at 64 px.
constexpr double kBandHeight = 64.0 / 15.0;

} // namespace

RampArea::RampArea(QWidget* parent, int first, int step) : QWidget(parent), m_first(first), m_step(step) {
    setObjectName(QStringLiteral("picDummy"));
    // The dialog can skip clearing the background because paintEvent covers the whole rectangle
    // before drawing any band.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void RampArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 255));
    // The loop stops at the last blue value within 255 or at the first band below the bottom edge.
    // With first 0 and step 5 on the 177 px menu, band 41 starts at 174.9 px and band 42 at 179.2
    // px, which breaks the loop.
    for (int k = 0; m_first + k * m_step <= 255; ++k) {
        const double top = k * kBandHeight;
        if (top >= height())
            break;
        // The extra half pixel overlaps the next band, so fractional tops leave no gap between
        // bands.
        painter.fillRect(QRectF(0, top, width(), kBandHeight + 0.5), QColor(0, 0, m_first + k * m_step));
    }
}

// Only the title and close hints are kept, so the frame shows no minimise or maximise box. The
// fixed-size hint and setFixedSize hold the size.
ConfigWindow::ConfigWindow(ConfigContext& context, const QString& name, const QString& caption, QSize size,
                           int rampFirst, int rampStep, QWidget* parent, Qt::WindowFlags kind)
    : QDialog(parent, kind | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_context(context), m_ramp(new RampArea(this, rampFirst, rampStep)) {
    setObjectName(name);
    setWindowTitle(caption);
    setFixedSize(size);
    setSizeGripEnabled(false);
    // The ramp covers the entire window, and every control is its child, so all controls sit over
    // the painted bands.
    m_ramp->setGeometry(0, 0, size.width(), size.height());
}

bool ConfigWindow::PreparePage() {
    // A missing or unreadable icon ends the preparation before SetUpPage runs.
    const QString icon = m_context.folder.path(u"zt.ico");
    if (!QFileInfo::exists(icon) || QPixmap(icon).isNull()) {
        m_context.fail(QStringLiteral("アイコン「%1」を読み込めません").arg(icon));
        return false;
    }
    setWindowIcon(ScreenIcon(icon));
    m_context.desktop.CenterWindow(this);
    m_ramp->update();
    // SetUpPage runs last, after the icon, the centring and the repaint. An empty returned text
    // means success.
    if (const QString error = SetUpPage(); !error.isEmpty()) {
        m_context.fail(error);
        return false;
    }
    return true;
}

void ConfigWindow::ShowModalPage() {
    // The failed window is only scheduled for deletion. A QPointer that holds it becomes null once
    // it is destroyed.
    if (!PreparePage()) {
        deleteLater();
        return;
    }
    // show() under application modality returns at once but blocks input to the other windows
    // while the page is open.
    setWindowModality(Qt::ApplicationModal);
    show();
}

QFont ConfigWindow::PageFont(bool bold, double points) {
    QFont font(GothicFamily());
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

QLabel* ConfigWindow::AddLabel(const QString& name, const QString& text, const QRect& place, bool bold,
                               const QString& colour) {
    auto* label = new QLabel(text, m_ramp);
    label->setObjectName(name);
    label->setGeometry(place);
    label->setFont(PageFont(bold));
    // With plain text, markup characters in a label show literally. The colour goes straight into
    // the style sheet.
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("background: transparent; color: %1;").arg(colour));
    return label;
}

QPushButton* ConfigWindow::AddButton(const QString& name, const QString& text, const QRect& place) {
    auto* button = new QPushButton(text, m_ramp);
    button->setObjectName(name);
    button->setGeometry(place);
    button->setFont(PageFont());
    // With autoDefault off, Enter does not press whichever button has focus.
    button->setAutoDefault(false);
    return button;
}

void ConfigWindow::AddLine(const QRect& place) {
    auto* line = new QFrame(m_ramp);
    line->setGeometry(place);
    line->setStyleSheet(QStringLiteral("background: white;"));
}

void ConfigWindow::AddFrameButtons(int lineX) {
    // The line stops 8 px short of the top and bottom edges. The buttons fill the column from 12
    // px right of the line to 12 px from the right edge; for a 634 px page with lineX 520, that
    // gives x 532 and width 90.
    AddLine(QRect(lineX, 8, 2, height() - 16));
    const int x = lineX + 12;
    const int w = width() - x - 12;
    connect(AddButton(QStringLiteral("cmdAny_3"), QStringLiteral("初期化"), QRect(x, 16, w, 28)),
            &QPushButton::clicked, this, &ConfigWindow::AskToReload);
    // For a 295 px high page, 確定 sits at y 211 and 終了 at y 251.
    connect(AddButton(QStringLiteral("cmdAny_0"), QStringLiteral("確定"), QRect(x, height() - 84, w, 28)),
            &QPushButton::clicked, this, [this] { Confirm(); });
    connect(AddButton(QStringLiteral("cmdAny_1"), QStringLiteral("終了"), QRect(x, height() - 44, w, 28)),
            &QPushButton::clicked, this, &ConfigWindow::AskToExit);
}

void ConfigWindow::AskToExit() {
    const QString text =
        TwoLines(u"基本設定を終了します", u"確定ボタンで保存していない場合には変更はキャンセルされます") +
        QStringLiteral("\r\nよろしいですか？");
    // Only Ok closes the window; Cancel leaves the page open with its unsaved edits.
    if (m_context.desktop.ShowMessage(text, Desktop::MessageType::OkCancel, QString(),
                                      Desktop::MessageIcon::Warning) == Desktop::Answer::Ok)
        close();
}

void ConfigWindow::AskToReload() {
    if (m_context.desktop.ShowMessage(
            TwoLines(u"このページの情報を読込をした状態に戻します", u"よろしいですか？"),
            Desktop::MessageType::OkCancel, QString(), Desktop::MessageIcon::Warning) == Desktop::Answer::Ok)
        LoadPage();
}

void ConfigWindow::keyPressEvent(QKeyEvent* event) {
    // QDialog would otherwise reject on Esc and close without the question.
    if (event->key() == Qt::Key_Escape) {
        AskToExit();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace pemika
