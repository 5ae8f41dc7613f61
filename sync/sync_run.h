#pragma once

#include "foundation/program_folder.h"
#include "sync/caldav_client.h"
#include "sync/secret_store.h"
#include "sync/sync_settings.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <functional>

namespace pemika {

// Where and when a sync runs.
struct SyncContext {
    ProgramFolder folder;
    QString alarmFolder; // the user's alarm folder, stored relative form ending in "\"
    QTimeZone zone;      // the clock the alarms keep
    QDate today;         // repeating events are planned from here for a year
    QDateTime stamp;     // DTSTAMP of published events
    CalDavClient::Options client;
    // How long a sync waits for another (the other program's) to finish before it gives up.
    int lockWaitMs = 60'000;
};
// The context for now, in the system's zone.
SyncContext CurrentSyncContext(const ProgramFolder& folder, const QString& alarmFolder);

// What one calendar's sync did.
struct CalendarSync {
    QString account;        // "user@host"
    QString calendar;       // display name
    bool subscribed = true; // false: the calendar published to
    bool ok = false;
    bool changedFiles = false; // a subscription's alarm files were rewritten (or removed)
    QString line;              // one line for the user: what was done, or why it failed
};

struct SyncOutcome {
    QList<CalendarSync> calendars;
    QStringList log; // the import's and the publish's lines, for the log window
    // Why no calendar was synced at all (another sync holds the folder, the alarm folder is not
    // there); empty: none.
    QString error;
    bool ok() const;
};

// One fetch of every subscription and one publish of every account. Subscriptions:
// getctag/sync-token first, so an unchanged calendar costs one small request; the events go
// through the iCalendar import's planner into the calendar's own folder in the alarm folder
// (`CalendarFolderName`), replaced whole and only after everything was fetched, so a failure
// keeps the last alarms. Publish: every alarm and day message as one resource per event,
// stable UIDs, only what changed sent; only resources this account published are ever
// changed or deleted. Folders of calendars no longer subscribed are removed.
// A password the store cannot give fails that account, naming it; the others still go on.
SyncOutcome SyncAccounts(const QList<SyncAccount>& accounts, SecretStore& secrets,
                         const SyncContext& context);
SyncOutcome SyncAccountWithPassword(const SyncAccount& account, const QString& password,
                                    const SyncContext& context);

} // namespace pemika
