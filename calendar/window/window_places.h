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

// Writes, in this order, MainWindowX, MainWindowY ("0" for a minimised window), ViewWindowX,
// ViewWindowY, AlarmWindowX, AlarmWindowY, MrqColor and Only. Returns the first failure.
QString SaveWindowPlaces(const QString& settingsFile, const WindowPlaces& places, qint16 mrqColor,
                         qint16 only);

} // namespace pemika
