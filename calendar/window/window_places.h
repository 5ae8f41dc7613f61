#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace pemika {

// Window places are stored in 1/15-pixel units; the key ending in "X" holds the top edge and
// the one ending in "Y" the left edge.
struct WindowPlaces {
    std::optional<QPoint> main; // none while the calendar window is minimised or hidden
    QPoint viewer;
    QPoint alarm;
};

// The three places, read in one reading of the file (main always set).
WindowPlaces ReadWindowPlaces(const QString& settingsFile);

// What the calendar writes to the settings file at its exit.
struct ExitKeys {
    WindowPlaces places;
    qint16 MrqColor = 0;
    qint16 Only = 0;
};

// Writes MainWindowX, MainWindowY ("0" for a minimised window), ViewWindowX, ViewWindowY,
// AlarmWindowX, AlarmWindowY, MrqColor and Only as one change of the file. A key whose value is
// the one in `read` (the keys as the calendar read them at its start) is left as the file holds
// it, so what pemika_config wrote there meanwhile is kept; without `read` every key is written.
// Returns the description of a failure, naming the file.
QString SaveWindowPlaces(const QString& settingsFile, const ExitKeys& keys,
                         const std::optional<ExitKeys>& read = std::nullopt);

} // namespace pemika
