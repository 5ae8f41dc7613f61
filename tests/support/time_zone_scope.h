#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QtGlobal>

#include <ctime>

namespace pemika::testing {

// Puts the process in a time zone ("Europe/Berlin") until it goes out of scope. Qt reads local
// time through the C library, so it holds for every local time made meanwhile.
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    TimeZoneScope(const TimeZoneScope&) = delete;
    TimeZoneScope& operator=(const TimeZoneScope&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

// A moment given in UTC ("2024-03-31T01:00:00Z"), as the local clock shows it.
inline QDateTime LocalAt(const char* utc) {
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toLocalTime();
}

} // namespace pemika::testing
