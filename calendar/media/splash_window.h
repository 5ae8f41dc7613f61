// frmSplash: the splash window
#pragma once

#include "foundation/desktop.h"

#include <QWidget>

namespace pemika {

// Shown during start-up when the settings ask for it; the caller closes it.
class SplashWindow final : public QWidget {
    Q_OBJECT
public:
    explicit SplashWindow(Desktop& desktop);

    // Shows the picture (a missing or unreadable one leaves the window without it) and lets
    // pending events run; waits `pauseMs` afterwards when it is not 0.
    void ShowDialog(const QString& path, int pauseMs);
    const QString& picturePath() const { return m_path; }

private:
    Desktop& m_desktop;
    QString m_path;
};

} // namespace pemika
