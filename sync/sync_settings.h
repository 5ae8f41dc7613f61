#pragma once

#include "foundation/program_folder.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace pemika {

class SecretStore;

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
// Writes every key of the accounts in one rewrite of the file; keys of accounts and calendars
// beyond the new counts are cleared. Returns the description of a failure (naming the file),
// or the empty text.
QString SaveSyncAccounts(const QString& settingsFile, const QList<SyncAccount>& accounts);

// A new account id: 8 lower-case hex digits.
QString NewSyncAccountId();
// The key of the account's password in the secret store: "<user>@<server>#<id>".
QString SecretKey(const SyncAccount& account);

// The folder of a calendar's files inside the user's alarm folder, "caldav\<16 hex>\" (stored
// form, relative to the alarm folder; `CalDavFolderName` holds them all), the same for the same
// account id and calendar URL.
QString CalendarFolderName(const SyncAccount& account, const QString& calendarUrl);

// Removes one calendar's folder from the alarm folder (`alarmFolder`, stored form ending in "\"),
// so that its alarms stop ringing: the files in it, then the folder. Nothing else is touched; a
// folder that holds a folder of its own is left with it. A missing folder is no failure. Returns
// the description of a failure, naming the file or the folder, or the empty text.
QString RemoveCalendarFolder(const ProgramFolder& folder, const QString& alarmFolder,
                             const SyncAccount& account, const QString& calendarUrl);

// What a change of the accounts did. `error`: nothing was changed (no key, no secret, no
// folder). `problems`: the change was saved, but these leftovers could not be cleared.
struct AccountChange {
    QString error;
    QStringList problems;
    bool ok() const { return error.isEmpty(); }
};

// Where the accounts' settings and alarms are.
struct AccountFiles {
    ProgramFolder folder;
    QString settingsFile; // filesystem path
    QString alarmFolder;  // stored form, ending in "\"
};

// Saves `account` over entry `index` of `accounts`, or appends it when `index` is -1 (a new
// account without an id gets one). The password goes to the store first, under the account's
// `SecretKey`; an empty `password` keeps the stored one (moved when the key changes). When the
// store fails nothing is written. Calendars no longer subscribed lose their folders, and the
// secret under an old key is removed. `accounts` holds the saved list afterwards.
AccountChange SaveSyncAccount(const AccountFiles& files, SecretStore& secrets, QList<SyncAccount>& accounts,
                              qsizetype index, SyncAccount account, const QString& password);
// Removes entry `index`: its keys, then the folders of its calendars (their alarms stop
// ringing), then its secret.
AccountChange DeleteSyncAccount(const AccountFiles& files, SecretStore& secrets, QList<SyncAccount>& accounts,
                                qsizetype index);

} // namespace pemika
