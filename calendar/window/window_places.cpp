/*
 * Reads and writes the window places in the CONFIG section of the settings file, converting
 * between the stored 1/15-pixel units and pixels. Reading swaps the axes, putting the X key in the
 * point's y and the Y key in its x, and KeyTexts swaps them back, so a place keeps its keys over a
 * round trip.
 */
#include "window_places.h"

#include "foundation/profile_file.h"
#include "foundation/text.h"

#include <cmath>

namespace pemika {
namespace {

const QString kSection = QStringLiteral("CONFIG");

int ToPixels(const QString& value) {
    // Rounds to the nearest pixel, halves away from zero: 1441 units is 96.07, which gives 96.
    return static_cast<int>(std::lround(ToNumber(value) / 15.0));
}
// The decimal text of a single-precision number: 1440, -120 or 1234.5.
QString ToUnits(int pixels) {
    // Example: 96 pixels gives "1440".
    return QString::number(static_cast<float>(pixels) * 15.0f);
}

} // namespace

WindowPlaces ReadWindowPlaces(const QString& settingsFile) {
    const ProfileSnapshot keys = ProfileSnapshot::Read(settingsFile);
    const auto place = [&keys](const char* keyX, const char* keyY) {
        // The first argument, keyX, fills y.
        return QPoint(ToPixels(keys.value(kSection, QString::fromLatin1(keyY))),
                      ToPixels(keys.value(kSection, QString::fromLatin1(keyX))));
    };
    return WindowPlaces{place("MainWindowX", "MainWindowY"), place("ViewWindowX", "ViewWindowY"),
                        place("AlarmWindowX", "AlarmWindowY")};
}

namespace {

QList<std::pair<QString, QString>> KeyTexts(const ExitKeys& keys) {
    // A missing main place writes "0" for both of its keys.
    const QPoint main = keys.places.main.value_or(QPoint(0, 0));
    const WindowPlaces& places = keys.places;
    return {
        {QStringLiteral("MainWindowX"), ToUnits(main.y())},
        {QStringLiteral("MainWindowY"), ToUnits(main.x())},
        {QStringLiteral("ViewWindowX"), ToUnits(places.viewer.y())},
        {QStringLiteral("ViewWindowY"), ToUnits(places.viewer.x())},
        {QStringLiteral("AlarmWindowX"), ToUnits(places.alarm.y())},
        {QStringLiteral("AlarmWindowY"), ToUnits(places.alarm.x())},
        {QStringLiteral("MrqColor"), QString::number(keys.MrqColor)},
        {QStringLiteral("Only"), QString::number(keys.Only)},
    };
}

} // namespace

QString SaveWindowPlaces(const QString& settingsFile, const ExitKeys& keys,
                         const std::optional<ExitKeys>& read) {
    const QList<std::pair<QString, QString>> now = KeyTexts(keys);
    // Compared as the file would hold them: a place read as 1441 units and kept in pixels is
    // not taken for a move.
    const QList<std::pair<QString, QString>> before = read ? KeyTexts(*read) : decltype(now){};
    QList<IniEdit> edits;
    for (qsizetype i = 0; i < now.size(); ++i) {
        // Edits pair by index; both lists come from KeyTexts and share its order.
        edits.append({kSection, now[i].first, now[i].second,
                      read ? std::optional<QString>(before[i].second) : std::nullopt});
    }
    return WriteIniKeys(settingsFile, edits);
}

} // namespace pemika
