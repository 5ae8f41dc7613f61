#include "window_places.h"

#include "foundation/profile_file.h"
#include "foundation/text.h"

#include <cmath>

namespace pemika {
namespace {

const QString kSection = QStringLiteral("CONFIG");

int ToPixels(const QString& value) {
    return static_cast<int>(std::lround(ToNumber(value) / 15.0));
}
// The decimal text of a single-precision number: 1440, -120 or 1234.5.
QString ToUnits(int pixels) {
    return QString::number(static_cast<float>(pixels) * 15.0f);
}

} // namespace

WindowPlaces ReadWindowPlaces(const QString& settingsFile) {
    const ProfileSnapshot keys = ProfileSnapshot::Read(settingsFile);
    const auto place = [&keys](const char* keyX, const char* keyY) {
        return QPoint(ToPixels(keys.value(kSection, QString::fromLatin1(keyY))),
                      ToPixels(keys.value(kSection, QString::fromLatin1(keyX))));
    };
    return WindowPlaces{place("MainWindowX", "MainWindowY"), place("ViewWindowX", "ViewWindowY"),
                        place("AlarmWindowX", "AlarmWindowY")};
}

QString SaveWindowPlaces(const QString& settingsFile, const WindowPlaces& places, qint16 mrqColor,
                         qint16 only) {
    const QPoint main = places.main.value_or(QPoint(0, 0));
    const std::pair<const char*, QString> keys[] = {
        {"MainWindowX", ToUnits(main.y())},          {"MainWindowY", ToUnits(main.x())},
        {"ViewWindowX", ToUnits(places.viewer.y())}, {"ViewWindowY", ToUnits(places.viewer.x())},
        {"AlarmWindowX", ToUnits(places.alarm.y())}, {"AlarmWindowY", ToUnits(places.alarm.x())},
        {"MrqColor", QString::number(mrqColor)},     {"Only", QString::number(only)},
    };
    QString firstError;
    for (const auto& [key, value] : keys) {
        const QString error = WriteIni(kSection, QString::fromLatin1(key), value, settingsFile);
        if (firstError.isEmpty())
            firstError = error;
    }
    return firstError;
}

} // namespace pemika
