#pragma once

#include <QList>
#include <QString>

namespace pemika {

// CalDAV accounts as the user's settings file keeps them, in section "CALDAV". No secret is
// kept here: the password lives in the desktop's secret store under `SecretKey`.

// A server calendar whose events ring as alarms.
struct Subscription {
    QString url;   // the calendar collection's absolute URL, ending in "/"
    QString name;  // its display name, as the server gave it
    QString media; // stored "memberDir\file" that its alarms play

    bool operator==(const Subscription&) const = default;
};

struct SyncAccount {
    QString id;     // stable, made once when the account is added: 8 hex digits
    QString server; // the URL the user typed (any URL of the server; discovery starts there)
    QString user;
    QList<Subscription> subscriptions;
    QString publishUrl;  // the calendar the alarm folder is published to; empty: none
    QString publishName; // its display name

    bool operator==(const SyncAccount&) const = default;
};

// The accounts of section "CALDAV" of `settingsFile` (a filesystem path), in order. Keys:
//   Accounts=n
//   Account<i>Id, Account<i>Server, Account<i>User, Account<i>Publish, Account<i>PublishName,
//   Account<i>Calendars=m, Account<i>Calendar<j>Url, Account<i>Calendar<j>Name,
//   Account<i>Calendar<j>Media          (i from 1, j from 1)
// An account without a server or an id is passed over.
QList<SyncAccount> LoadSyncAccounts(const QString& settingsFile);
// Writes every key of the accounts; keys of accounts and calendars beyond the new counts are
// cleared. Returns the description of a failure (naming the file and the key), or the empty text.
QString SaveSyncAccounts(const QString& settingsFile, const QList<SyncAccount>& accounts);

// A new account id: 8 lower-case hex digits.
QString NewSyncAccountId();
// The key of the account's password in the secret store: "<user>@<server>#<id>".
QString SecretKey(const SyncAccount& account);

// The folder of a calendar's files inside the user's alarm folder, "caldav\<16 hex>\" (stored
// form, relative to the alarm folder; `CalDavFolderName` holds them all), the same for the same
// account id and calendar URL.
QString CalendarFolderName(const SyncAccount& account, const QString& calendarUrl);

} // namespace pemika
