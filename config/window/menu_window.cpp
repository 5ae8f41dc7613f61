/*
 * Builds the main window, whose constructor registers OpenLog as context.openLog so other windows
 * can reach the log. Five buttons open the pages or close the program; the third stays disabled.
 * Every way of closing passes through closeEvent, which asks ConfirmExit until the user agrees,
 * then sets m_ending and emits exitRequested. The basic and screen pages are created anew on each
 * click, while the utility page and the log window are kept and reused while they exist.
 */
#include "menu_window.h"

#include "config/window/basic_settings_page.h"
#include "config/window/log_window.h"
#include "config/window/screen_settings_page.h"
#include "config/window/utility_page.h"

#include <QCloseEvent>
#include <QKeyEvent>

namespace pemika {

MenuWindow::MenuWindow(ConfigContext& context)
    : ConfigWindow(context, QStringLiteral("frmSKE001"), QStringLiteral("CONFIG"), QSize(335, 177), 0, 5,
                   nullptr, Qt::Window) {
    // The callback captures this, so it is valid only while the menu exists.
    context.openLog = [this] { return OpenLog(); };
    auto* caption =
        AddLabel(QStringLiteral("lblDummy_0"), QStringLiteral("設定可能項目"), QRect(0, 8, 335, 18));
    caption->setAlignment(Qt::AlignCenter);
    const QString captions[] = {QStringLiteral("基本設定"), QStringLiteral("カレンダー画面設定"),
                                QStringLiteral("その他の設定"), QStringLiteral("ユーティリティ"),
                                QStringLiteral("終了")};
    // Buttons sit at y = 32 + i * 28, that is 32, 60, 88, 116 and 144. The last ends at 169,
    // inside the 177 px window.
    for (int i = 0; i < 5; ++i)
        m_buttons[static_cast<size_t>(i)] =
            AddButton(QStringLiteral("cmdAny_%1").arg(i), captions[i], QRect(68, 32 + i * 28, 200, 25));
    // The third button is disabled and has no connection.
    m_buttons[2]->setEnabled(false);
    connect(m_buttons[0], &QPushButton::clicked, this, &MenuWindow::openBasic);
    connect(m_buttons[1], &QPushButton::clicked, this, &MenuWindow::openScreen);
    connect(m_buttons[3], &QPushButton::clicked, this, &MenuWindow::openUtility);
    connect(m_buttons[4], &QPushButton::clicked, this, &QWidget::close);
}

MenuWindow::~MenuWindow() = default;

BasicSettingsPage* MenuWindow::basicPage() const {
    return m_basic;
}
ScreenSettingsPage* MenuWindow::screenPage() const {
    return m_screen;
}
UtilityPage* MenuWindow::utilityPage() const {
    return m_utility;
}
LogWindow* MenuWindow::logWindow() const {
    return m_log;
}

bool MenuWindow::ShowForm() {
    if (!PreparePage())
        return false;
    show();
    m_context.desktop.BringToTop(this);
    return true;
}

bool MenuWindow::ConfirmExit() {
    const QString text = QStringLiteral("変更した設定はpemika.exeを再起動しなければ反映されません\r\n"
                                        "新しい設定で使用する場合には、必ずpemika.exeを再起動してください\r\n"
                                        "終了しますか？");
    return m_context.desktop.ShowMessage(text, Desktop::MessageType::OkCancel, QString(),
                                         Desktop::MessageIcon::Warning) == Desktop::Answer::Ok;
}

void MenuWindow::closeEvent(QCloseEvent* event) {
    // After one agreement, m_ending lets later close events through without asking again.
    if (!m_ending && !ConfirmExit()) {
        event->ignore();
        return;
    }
    m_ending = true;
    event->accept();
    emit exitRequested();
}

// QDialog's reject would hide the window without a close event. Routing it to close keeps the
// question.
void MenuWindow::reject() {
    close();
}

void MenuWindow::keyPressEvent(QKeyEvent* event) {
    // Esc asks the closing question, as the close box does.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MenuWindow::openBasic() {
    // A new page is built on each click. m_basic follows it and becomes null when the page is
    // destroyed.
    auto* page = new BasicSettingsPage(m_context, this);
    m_basic = page;
    page->ShowForm();
}

void MenuWindow::openScreen() {
    auto* page = new ScreenSettingsPage(m_context, this);
    m_screen = page;
    page->ShowForm();
}

void MenuWindow::openUtility() {
    // The utility page is reused while it exists and rebuilt only after it has been destroyed.
    if (!m_utility)
        m_utility = new UtilityPage(m_context, this);
    m_utility->ShowForm();
}

LogWindow* MenuWindow::OpenLog() {
    // The log window is created on first use, and Open empties it every time.
    if (!m_log)
        m_log = new LogWindow(this);
    m_log->Open(m_context.desktop);
    return m_log;
}

} // namespace pemika
