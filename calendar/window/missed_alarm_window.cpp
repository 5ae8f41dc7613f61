// frmMissed: the alarms that came due while Pemika was off or asleep
#include "missed_alarm_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pemika {
namespace {

enum Column { kDate, kTime, kMember, kMessage, kFile, kColumns };

} // namespace

MissedAlarmWindow::MissedAlarmWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("frmMissed"));
    setWindowTitle(QStringLiteral("起動していない間のアラーム"));
    resize(560, 300);

    m_lstMissed = new QTableWidget(0, kColumns, this);
    m_lstMissed->setObjectName(QStringLiteral("lstMissed"));
    m_lstMissed->setHorizontalHeaderLabels({QStringLiteral("日付"), QStringLiteral("時刻"),
                                            QStringLiteral("メンバー"), QStringLiteral("メッセージ"),
                                            QStringLiteral("ファイル")});
    m_lstMissed->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lstMissed->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lstMissed->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lstMissed->verticalHeader()->hide();
    m_lstMissed->horizontalHeader()->setSectionResizeMode(kMessage, QHeaderView::Stretch);

    m_lblOlder = new QLabel(this);
    m_lblOlder->setObjectName(QStringLiteral("lblOlder"));
    m_lblOlder->hide();

    m_cmdPlay = new QPushButton(QStringLiteral("再生"), this);
    m_cmdPlay->setObjectName(QStringLiteral("cmdPlay"));
    m_cmdPlay->setEnabled(false);
    auto* close = new QPushButton(QStringLiteral("閉じる"), this);
    close->setObjectName(QStringLiteral("cmdClose"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_lblOlder, 1);
    buttons->addWidget(m_cmdPlay);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lstMissed);
    layout->addLayout(buttons);

    connect(m_lstMissed, &QTableWidget::itemSelectionChanged, this,
            [this] { m_cmdPlay->setEnabled(!m_lstMissed->selectedItems().isEmpty()); });
    connect(m_lstMissed, &QTableWidget::cellDoubleClicked, this, &MissedAlarmWindow::playChosen);
    connect(m_cmdPlay, &QPushButton::clicked, this, &MissedAlarmWindow::playChosen);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
}

void MissedAlarmWindow::setReport(const MissedAlarmReport& report, const Catalogues& catalogues) {
    m_lstMissed->setRowCount(0);
    for (const MissedAlarm& missed : report.alarms) {
        const MissedAlarmLine line = DescribeMissedAlarm(missed, catalogues);
        const int row = m_lstMissed->rowCount();
        m_lstMissed->insertRow(row);
        const QString cells[kColumns] = {line.date, line.time, line.member, line.message, line.file};
        for (int column = 0; column < kColumns; ++column)
            m_lstMissed->setItem(row, column, new QTableWidgetItem(cells[column]));
    }
    m_lstMissed->resizeColumnsToContents();
    m_lblOlder->setText(QStringLiteral("これより前の %1 件は一覧にありません").arg(report.older));
    m_lblOlder->setVisible(report.older > 0);
    m_cmdPlay->setEnabled(false);
}

void MissedAlarmWindow::playChosen() {
    const int row = m_lstMissed->currentRow();
    if (row < 0 || !play)
        return;
    if (const QTableWidgetItem* file = m_lstMissed->item(row, kFile); file && !file->text().isEmpty())
        play(file->text());
}

} // namespace pemika
