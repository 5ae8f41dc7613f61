/*
 * Reads and writes CalDAV accounts as numbered keys in the settings file's "CALDAV" section, and
 * keeps the secret store and the per-calendar alarm folders in step with them. Loading walks the
 * stored counts and builds the account list. Saving computes the full key list against the file's
 * current contents inside UpdateIni, so keys beyond the new counts are cleared. SaveSyncAccount
 * and DeleteSyncAccount order their steps so that a failure leaves settings and secrets as they
 * were. The secret is written before the keys. Folders and old secrets are removed only after the
 * keys are saved, and failures at that stage are collected as problems, not errors.
 */
#include "sync_settings.h"

#include "calendar/core/schedule_files.h"
#include "foundation/profile_file.h"
#include "sync/secret_store.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>

#include <utility>

namespace pemika {

namespace {

// Every key this file reads or writes lives in this one section.
const QString kSection = QStringLiteral("CALDAV");

// Account keys number from 1: AccountKey(3, u"Id") gives "Account3Id".
QString AccountKey(int account, QStringView what) {
    return QStringLiteral("Account%1%2").arg(account).arg(what);
}
// CalendarKey(2, 1, u"Url") gives "Account2Calendar1Url"; the calendar number counts within its
// own account.
QString CalendarKey(int account, int calendar, QStringView what) {
    return QStringLiteral("Account%1Calendar%2%3").arg(account).arg(calendar).arg(what);
}

// Turns a count key into a loop bound. A missing or non-numeric value gives 0, "-3" gives 0 and
// "5000" gives 999.
int Count(const ProfileSnapshot& settings, const QString& key) {
    bool ok = false;
    const int count = settings.value(kSection, key).toInt(&ok);
    // A count a hand edit blew up must not make the reading walk a million empty keys.
    return ok ? std::clamp(count, 0, 999) : 0;
}

} // namespace

QList<SyncAccount> LoadSyncAccounts(const QString& settingsFile) {
    const ProfileSnapshot settings = ProfileSnapshot::Read(settingsFile);
    QList<SyncAccount> accounts;
    const int count = Count(settings, QStringLiteral("Accounts"));
    for (int i = 1; i <= count; ++i) {
        SyncAccount account;
        account.id = settings.value(kSection, AccountKey(i, u"Id"));
        account.server = settings.value(kSection, AccountKey(i, u"Server"));
        account.user = settings.value(kSection, AccountKey(i, u"User"));
        account.publishUrl = settings.value(kSection, AccountKey(i, u"Publish"));
        account.publishName = settings.value(kSection, AccountKey(i, u"PublishName"));
        const int calendars = Count(settings, AccountKey(i, u"Calendars"));
        for (int j = 1; j <= calendars; ++j) {
            // Missing keys read as empty text, so a calendar whose Url key is absent is dropped
            // just below.
            Subscription subscription{settings.value(kSection, CalendarKey(i, j, u"Url")),
                                      settings.value(kSection, CalendarKey(i, j, u"Name")),
                                      settings.value(kSection, CalendarKey(i, j, u"Media"))};
            if (!subscription.url.isEmpty())
                account.subscriptions << subscription;
        }
        // A skipped account leaves its number unused in the file. The next save writes the
        // surviving list from 1 without gaps, so until then file numbers and list positions can
        // differ.
        if (!account.id.isEmpty() && !account.server.isEmpty())
            accounts << account;
    }
    return accounts;
}

namespace {

// The keys that make the file hold `accounts`, given what it holds now (`before`).
QList<IniEdit> AccountEdits(const ProfileSnapshot& before, const QList<SyncAccount>& accounts) {
    // Pairs of key and wanted value, in write order: the account count first, then each account's
    // keys followed by its calendars, then the keys to clear.
    QList<std::pair<QString, QString>> keys;
    keys.append({QStringLiteral("Accounts"), QString::number(accounts.size())});
    for (int i = 1; i <= accounts.size(); ++i) {
        const SyncAccount& account = accounts[i - 1];
        keys.append({AccountKey(i, u"Id"), account.id});
        keys.append({AccountKey(i, u"Server"), account.server});
        keys.append({AccountKey(i, u"User"), account.user});
        keys.append({AccountKey(i, u"Publish"), account.publishUrl});
        keys.append({AccountKey(i, u"PublishName"), account.publishName});
        keys.append({AccountKey(i, u"Calendars"), QString::number(account.subscriptions.size())});
        for (int j = 1; j <= account.subscriptions.size(); ++j) {
            const Subscription& subscription = account.subscriptions[j - 1];
            keys.append({CalendarKey(i, j, u"Url"), subscription.url});
            keys.append({CalendarKey(i, j, u"Name"), subscription.name});
            keys.append({CalendarKey(i, j, u"Media"), subscription.media});
        }
        // Calendars of this account beyond the new count: cleared, so that no URL lingers.
        const int old = Count(before, AccountKey(i, u"Calendars"));
        // Example: an account that had 3 calendars and now has 1 gets the Url, Name and Media of
        // Calendar2 and Calendar3 written empty.
        for (int j = account.subscriptions.size() + 1; j <= old; ++j) {
            for (QStringView what : {u"Url", u"Name", u"Media"})
                keys.append({CalendarKey(i, j, what), QString()});
        }
    }
    // Accounts that fell off the end lose every key, including their Calendars count and each
    // calendar key that the old count named.
    const int oldAccounts = Count(before, QStringLiteral("Accounts"));
    for (int i = accounts.size() + 1; i <= oldAccounts; ++i) {
        for (QStringView what : {u"Id", u"Server", u"User", u"Publish", u"PublishName", u"Calendars"})
            keys.append({AccountKey(i, what), QString()});
        const int old = Count(before, AccountKey(i, u"Calendars"));
        for (int j = 1; j <= old; ++j) {
            for (QStringView what : {u"Url", u"Name", u"Media"})
                keys.append({CalendarKey(i, j, what), QString()});
        }
    }
    // All edits go back to UpdateIni together and are applied in one rewrite of the file.
    QList<IniEdit> edits;
    for (const auto& [key, value] : keys) {
        // A key that already holds the value is left alone; a cleared key is written as such.
        if (before.value(kSection, key) == value && (!value.isEmpty() || key == QStringLiteral("Accounts")))
            continue;
        edits.append({kSection, key, value, std::nullopt});
    }
    return edits;
}

} // namespace

QString SaveSyncAccounts(const QString& settingsFile, const QList<SyncAccount>& accounts) {
    // The old counts come from the file as it is under the lock, so the numbered keys to clear
    // are the ones it holds when it is rewritten.
    if (const QString error =
            UpdateIni(settingsFile,
                      [&accounts](const ProfileSnapshot& before) { return AccountEdits(before, accounts); });
        !error.isEmpty())
        return QStringLiteral("設定ファイル「%1」にアカウントを書けませんでした: %2")
            .arg(settingsFile, error);
    // The empty text means success; callers test it with isEmpty().
    return {};
}

QString NewSyncAccountId() {
    // Formats a 32-bit value from the system generator as 8 zero-padded lower-case hex digits:
    // 0x1a2b becomes "00001a2b".
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

QString SecretKey(const SyncAccount& account) {
    return QStringLiteral("%1@%2#%3").arg(account.user, account.server, account.id);
}

QString CalendarFolderName(const SyncAccount& account, const QString& calendarUrl) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(account.id.toUtf8());
    // The newline keeps the id and the URL apart, so id "ab" with URL "c" and id "a" with URL "bc"
    // hash differently.
    hash.addData(QByteArrayView("\n"));
    hash.addData(calendarUrl.toUtf8());
    // The first 8 bytes of the digest give 16 hex digits. The id is part of the hash, so two
    // accounts subscribed to one URL get separate folders.
    return CalDavFolderName() + QString::fromLatin1(hash.result().left(8).toHex()) + u'\\';
}

QString RemoveCalendarFolder(const ProgramFolder& folder, const QString& alarmFolder,
                             const SyncAccount& account, const QString& calendarUrl) {
    // The stored relative form is joined first and only then resolved by ProgramFolder into a
    // filesystem path.
    const QString path = folder.path(alarmFolder + CalendarFolderName(account, calendarUrl));
    QDir dir(path);
    if (!dir.exists())
        return {};
    // Hidden and system files are listed too, since any file left behind would make rmdir fail.
    // The first file that cannot be removed stops the walk with its error, and later files stay.
    for (const QFileInfo& file : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile remove(file.absoluteFilePath());
        if (!remove.remove())
            return QStringLiteral("ファイル「%1」を削除できませんでした: %2")
                .arg(file.absoluteFilePath(), remove.errorString());
    }
    // Subfolders are not listed above, so a folder that still holds one fails here and is
    // reported.
    if (!QDir().rmdir(path))
        return QStringLiteral("フォルダ「%1」を削除できませんでした").arg(path);
    return {};
}

AccountChange SaveSyncAccount(const AccountFiles& files, SecretStore& secrets, QList<SyncAccount>& accounts,
                              qsizetype index, SyncAccount account, const QString& password) {
    // Any index outside the list appends, not only -1.
    const bool adding = index < 0 || index >= accounts.size();
    if (account.id.isEmpty())
        account.id = NewSyncAccountId();
    const QString key = SecretKey(account);
    const QString oldKey = adding ? QString() : SecretKey(accounts[index]);
    QString secret = password;
    // The old secret is only read when an edit leaves the password empty and the key changed, so
    // it can be written again under the new key. With the key unchanged, nothing is read or
    // written and the stored secret stays.
    if (secret.isEmpty() && !adding && oldKey != key) {
        const Result<QString> stored = secrets.read(oldKey);
        if (!stored.ok())
            return {stored.error + QStringLiteral("\r\n何も保存していません"), {}};
        secret = stored.value;
    }
    // The secret first: an account whose password went nowhere must not appear in the settings.
    const bool wroteSecret = !secret.isEmpty();
    if (wroteSecret) {
        if (const QString error = secrets.write(key, secret); !error.isEmpty())
            return {error + QStringLiteral("\r\n何も保存していません"), {}};
    }

    // The work is done on a copy, so `accounts` is unchanged whenever an error is returned.
    QList<SyncAccount> saved = accounts;
    if (adding)
        saved.append(account);
    else
        saved[index] = account;
    if (const QString error = SaveSyncAccounts(files.settingsFile, saved); !error.isEmpty()) {
        // A secret under a key no account names would only linger.
        if (wroteSecret && key != oldKey)
            secrets.remove(key);
        return {error, {}};
    }

    AccountChange change;
    // Cleanup runs only after the keys are saved. Its failures become problems, not errors,
    // because the change has already taken effect.
    if (!adding) {
        const SyncAccount before = accounts[index];
        // The folders are named from the old account and its old id, so each dropped URL's folder
        // is found under the name it was made with.
        for (const Subscription& old : before.subscriptions) {
            const bool kept = std::any_of(account.subscriptions.cbegin(), account.subscriptions.cend(),
                                          [&old](const Subscription& now) { return now.url == old.url; });
            if (kept)
                continue;
            if (const QString error = RemoveCalendarFolder(files.folder, files.alarmFolder, before, old.url);
                !error.isEmpty())
                change.problems << error;
        }
        // The secret was already written under the new key above, so nothing refers to the old one
        // any more.
        if (oldKey != key) {
            if (const QString error = secrets.remove(oldKey); !error.isEmpty())
                change.problems << error;
        }
    }
    // The caller's list is replaced only once the keys are saved.
    accounts = saved;
    return change;
}

AccountChange DeleteSyncAccount(const AccountFiles& files, SecretStore& secrets, QList<SyncAccount>& accounts,
                                qsizetype index) {
    // An index outside the list changes nothing and reports success.
    if (index < 0 || index >= accounts.size())
        return {};
    const SyncAccount gone = accounts[index];
    QList<SyncAccount> saved = accounts;
    saved.removeAt(index);
    // The keys are saved first. If that fails, the folders and the secret are still there and the
    // caller's list is unchanged.
    if (const QString error = SaveSyncAccounts(files.settingsFile, saved); !error.isEmpty())
        return {error, {}};
    accounts = saved;
    AccountChange change;
    // Each folder is tried even after an earlier one fails, and so is the secret afterwards.
    for (const Subscription& subscription : gone.subscriptions) {
        if (const QString error =
                RemoveCalendarFolder(files.folder, files.alarmFolder, gone, subscription.url);
            !error.isEmpty())
            change.problems << error;
    }
    if (const QString error = secrets.remove(SecretKey(gone)); !error.isEmpty())
        change.problems << error;
    return change;
}

} // namespace pemika
