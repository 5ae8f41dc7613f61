// frmMissed: the alarms that came due while Pemika was off or asleep
#pragma once

#include "calendar/core/catalogues.h"
#include "calendar/core/missed_alarms.h"

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTableWidget;

namespace pemika {

class MissedAlarmWindow final : public QWidget {
public:
    explicit MissedAlarmWindow(QWidget* parent = nullptr);

    // Lists every alarm of `report`, newest last.
    void setReport(const MissedAlarmReport& report, const Catalogues& catalogues);
    // Plays the stored file ("dir\name") of the chosen line, as the user's own play.
    std::function<void(const QString& file)> play;

    QTableWidget* list() const { return m_lstMissed; }

private:
    void playChosen();

    QTableWidget* m_lstMissed = nullptr;
    QLabel* m_lblOlder = nullptr;
    QPushButton* m_cmdPlay = nullptr;
};

} // namespace pemika
