// frmSCN002: the log window "LOG"
#pragma once

#include "foundation/desktop.h"

#include <QDialog>
#include <QListWidget>
#include <QPushButton>

namespace pemika {

// One line per file or folder the last utility handled.
class LogWindow final : public QDialog {
    Q_OBJECT
public:
    explicit LogWindow(QWidget* parent);

    // Shows the window (brought forward when it is open already) and empties it.
    void Open(Desktop& desktop);
    void Append(const QString& line);
    QStringList lines() const;

    QListWidget* lstLog() const { return m_list; }
    QPushButton* Command1() const { return m_ok; }

private:
    QListWidget* m_list;
    QPushButton* m_ok;
};

} // namespace pemika
