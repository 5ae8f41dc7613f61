#include "sync_run.h"

namespace pemika {

// Placeholder until the sync lands.
bool SyncOutcome::ok() const {
    for (const CalendarSync& calendar : calendars) {
        if (!calendar.ok)
            return false;
    }
    return true;
}

SyncContext CurrentSyncContext(const ProgramFolder& folder, const QString& alarmFolder) {
    const QDateTime now = QDateTime::currentDateTime();
    return SyncContext{folder, alarmFolder, QTimeZone::systemTimeZone(), now.date(), now.toUTC()};
}

SyncOutcome SyncAccounts(const QList<SyncAccount>&, SecretStore&, const SyncContext&) {
    return {};
}
SyncOutcome SyncAccountWithPassword(const SyncAccount&, const QString&, const SyncContext&) {
    return {};
}

} // namespace pemika
