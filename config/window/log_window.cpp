/*
 * Shows a fixed-size log dialog: a list fills its top and a centred OK button closes it. Open
 * empties the list before showing and raising the dialog, so each Open starts a fresh log. Append
 * adds one line and scrolls so the newest line is visible. lines reads every entry back in order.
 */
#include "log_window.h"

#include "config/window/config_page.h"

#include <QFont>

namespace pemika {

LogWindow::LogWindow(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      m_list(new QListWidget(this)), m_ok(new QPushButton(QStringLiteral("OK"), this)) {
    setObjectName(QStringLiteral("frmSCN002"));
    setWindowTitle(QStringLiteral("LOG"));
    setFixedSize(594, 239);
    const QFont font = ConfigWindow::PageFont();
    m_list->setObjectName(QStringLiteral("lstLog"));
    m_list->setAccessibleName(QStringLiteral("ログ"));
    m_list->setGeometry(0, 0, 594, 203);
    m_list->setFont(font);
    m_ok->setObjectName(QStringLiteral("Command1"));
    // (594 - 96) / 2 = 249 centres the 96 px button horizontally.
    m_ok->setGeometry((594 - 96) / 2, 208, 96, 26);
    m_ok->setFont(font);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
}

void LogWindow::Open(Desktop& desktop) {
    // The old lines are cleared even when the window is already open, so a reopened log never
    // mixes two runs.
    m_list->clear();
    show();
    raise();
    desktop.BringToTop(this);
}

void LogWindow::Append(const QString& line) {
    m_list->addItem(line);
    m_list->scrollToBottom();
}

QStringList LogWindow::lines() const {
    QStringList all;
    for (int i = 0; i < m_list->count(); ++i)
        all.append(m_list->item(i)->text());
    return all;
}

} // namespace pemika
