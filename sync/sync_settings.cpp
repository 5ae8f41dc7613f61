#include "sync_settings.h"

#include "calendar/core/schedule_files.h"
#include "foundation/profile_file.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <utility>

namespace pemika {

namespace {

const QString kSection = QStringLiteral("CALDAV");

QString AccountKey(int account, QStringView what) {
    return QStringLiteral("Account%1%2").arg(account).arg(what);
}
QString CalendarKey(int account, int calendar, QStringView what) {
    return QStringLiteral("Account%1Calendar%2%3").arg(account).arg(calendar).arg(what);
}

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
            Subscription subscription{settings.value(kSection, CalendarKey(i, j, u"Url")),
                                      settings.value(kSection, CalendarKey(i, j, u"Name")),
                                      settings.value(kSection, CalendarKey(i, j, u"Media"))};
            if (!subscription.url.isEmpty())
                account.subscriptions << subscription;
        }
        if (!account.id.isEmpty() && !account.server.isEmpty())
            accounts << account;
    }
    return accounts;
}

QString SaveSyncAccounts(const QString& settingsFile, const QList<SyncAccount>& accounts) {
    const ProfileSnapshot before = ProfileSnapshot::Read(settingsFile);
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
        for (int j = account.subscriptions.size() + 1; j <= old; ++j) {
            for (QStringView what : {u"Url", u"Name", u"Media"})
                keys.append({CalendarKey(i, j, what), QString()});
        }
    }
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
    for (const auto& [key, value] : keys) {
        // A key that already holds the value is not written again: every write rewrites the file.
        if (before.error().isEmpty() && before.value(kSection, key) == value &&
            (!value.isEmpty() || key == QStringLiteral("Accounts")))
            continue;
        if (const QString error = WriteIni(kSection, key, value, settingsFile); !error.isEmpty())
            return QStringLiteral("設定ファイル「%1」に「%2」を書けませんでした: %3")
                .arg(settingsFile, key, error);
    }
    return {};
}

QString NewSyncAccountId() {
    return QStringLiteral("%1").arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'));
}

QString SecretKey(const SyncAccount& account) {
    return QStringLiteral("%1@%2#%3").arg(account.user, account.server, account.id);
}

QString CalendarFolderName(const SyncAccount& account, const QString& calendarUrl) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(account.id.toUtf8());
    hash.addData(QByteArrayView("\n"));
    hash.addData(calendarUrl.toUtf8());
    return CalDavFolderName() + QString::fromLatin1(hash.result().left(8).toHex()) + u'\\';
}

} // namespace pemika
