// frmVersion: the version window
#pragma once

#include "calendar/window/run_state.h"
#include "foundation/desktop.h"
#include "foundation/program_folder.h"

#include <QTimer>
#include <QWidget>

class QLabel;

namespace pemika {

// The program's version text, "v" & major & "." & minor.
QString VersionText(bool twoDigitMinor);

// The title and version, the maker's sign and page, and the credits below the visible part.
class VersionWindow final : public QWidget {
    Q_OBJECT
public:
    VersionWindow(const ProgramFolder& folder, RunState& state, Desktop& desktop, const QString& title);
    ~VersionWindow() override;

    void ShowDialog();
    // One step of the "Special Thanks" colour cycle (the 500 ms timer calls it).
    void CycleColour();
    QColor thanksColour() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ProgramFolder m_folder;
    RunState& m_state;
    Desktop& m_desktop;
    QLabel* m_thanks = nullptr;
    QLabel* m_button = nullptr;
    QList<QLabel*> m_links;
    QTimer m_timer;
    int m_counter = 0;
};

} // namespace pemika
