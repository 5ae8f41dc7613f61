#pragma once

// What the iCalendar export and import share: the properties only this system writes, the
// kinds of its all-day events and the libical handles.

#include <libical/ical.h>

#include <QByteArray>
#include <QString>

#include <memory>

namespace pemika::ics {

inline constexpr const char* kMediaProperty = "X-PEMIKA-MEDIA";
inline constexpr const char* kFaceMarkProperty = "X-PEMIKA-FACEMARK";
inline constexpr const char* kKindProperty = "X-PEMIKA-KIND";
inline constexpr const char* kFirstAlarmMessageProperty = "X-PEMIKA-FIRST-ALARM-MESSAGE";
// All-day events stand for these; a timed event is always an alarm.
inline const QString kDayMessageKind = QStringLiteral("DAY-MESSAGE");
inline const QString kAdMessageKind = QStringLiteral("EXTENDED-MESSAGE");
inline const QString kFaceMarkKind = QStringLiteral("FACE-MARK");

struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

inline QByteArray Utf8(const QString& text) {
    return text.toUtf8();
}

inline QString FromIcal(const char* text) {
    return text ? QString::fromUtf8(text) : QString();
}

} // namespace pemika::ics
