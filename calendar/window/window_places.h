#pragma once

#include <QPoint>
#include <QString>

#include <optional>

namespace pemika {

// Window places are stored in 1/15-pixel units; the key ending in "X" holds the top edge and
// the one ending in "Y" the left edge.
QPoint ReadWindowPlace(const QString& settingsFile, const QString& keyX, const QString& keyY);

struct WindowPlaces {
    std::optional<QPoint> main; // none while the calendar window is minimised or hidden
    QPoint viewer;
    QPoint alarm;
};

// Writes, in this order, MainWindowX, MainWindowY ("0" for a minimised window), ViewWindowX,
// ViewWindowY, AlarmWindowX, AlarmWindowY, MrqColor and Only. Returns the first failure.
QString SaveWindowPlaces(const QString& settingsFile, const WindowPlaces& places, qint16 mrqColor,
                         qint16 only);

} // namespace pemika
