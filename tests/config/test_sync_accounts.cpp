// Saving and deleting CalDAV accounts: the order of the secret store and the settings file, and
// the calendars' folders in the alarm folder. The store is a fake in memory.
#include "sync/sync_settings.h"

#include "fake_secret_store.h"
#include "foundation/profile_file.h"
#include "temp_program_folder.h"

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::FakeSecretStore;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

const QString kWork = QStringLiteral("https://dav.example.com/bob/work/");

class SyncAccountsTest : public ::testing::Test {
protected:
    SyncAccountsTest() {
        m_dir.write(QStringLiteral("bob.ini"), QStringLiteral("[CONFIG]\r\nTitle=x\r\n"));
        m_account = SyncAccount{QStringLiteral("0a1b2c3d"),
                                QStringLiteral("https://dav.example.com/"),
                                QStringLiteral("bob"),
                                {Subscription{kWork, S(u"仕事"), QStringLiteral("team\\a.wav")}},
                                QString(),
                                QString()};
    }
    AccountFiles files() const {
        return {m_dir.folder(), m_dir.path(QStringLiteral("bob.ini")), QStringLiteral("alarm\\bob\\")};
    }
    QString folderOf(const QString& url) const {
        return QStringLiteral("alarm\\bob\\") + CalendarFolderName(m_account, url);
    }
    QString key(const QString& name) const {
        return ReadIni(QStringLiteral("CALDAV"), name, m_dir.path(QStringLiteral("bob.ini")));
    }

    TempProgramFolder m_dir;
    FakeSecretStore m_secrets;
    SyncAccount m_account;
    QList<SyncAccount> m_accounts;
};

} // namespace

// A changed user or server changes the secret's key: the stored password moves to the new key
// and the old one goes; when the old one cannot be read, nothing is saved.
TEST_F(SyncAccountsTest, ChangedKeyMovesThePassword) {
    ASSERT_TRUE(SaveSyncAccount(files(), m_secrets, m_accounts, -1, m_account, QStringLiteral("pw")).ok());
    const QString oldKey = SecretKey(m_account);
    ASSERT_EQ(m_secrets.secrets.value(oldKey), QStringLiteral("pw"));

    SyncAccount renamed = m_account;
    renamed.user = QStringLiteral("robert");
    m_secrets.failure = QStringLiteral("locked");
    const AccountChange refused = SaveSyncAccount(files(), m_secrets, m_accounts, 0, renamed, QString());
    EXPECT_EQ(refused.error, S(u"locked\r\n何も保存していません"));
    EXPECT_EQ(key(QStringLiteral("Account1User")), QStringLiteral("bob"));
    EXPECT_EQ(m_accounts.first().user, QStringLiteral("bob"));

    m_secrets.failure.clear();
    const AccountChange moved = SaveSyncAccount(files(), m_secrets, m_accounts, 0, renamed, QString());
    EXPECT_TRUE(moved.ok()) << moved.error.toStdString();
    EXPECT_EQ(m_secrets.secrets, (QHash<QString, QString>{{SecretKey(renamed), QStringLiteral("pw")}}));
    EXPECT_EQ(key(QStringLiteral("Account1User")), QStringLiteral("robert"));
    EXPECT_EQ(key(QStringLiteral("Account1Id")), QStringLiteral("0a1b2c3d"));
}

// A settings file that cannot be written keeps no secret of a new account behind.
TEST_F(SyncAccountsTest, UnwritableSettingsLeaveNoSecret) {
    const AccountFiles blocked{m_dir.folder(), m_dir.path(QStringLiteral("no\\such\\folder\\bob.ini")),
                               QStringLiteral("alarm\\bob\\")};
    m_account.id.clear();
    const AccountChange change =
        SaveSyncAccount(blocked, m_secrets, m_accounts, -1, m_account, QStringLiteral("pw"));
    EXPECT_FALSE(change.ok());
    EXPECT_TRUE(change.error.contains(QStringLiteral("bob.ini"))) << change.error.toStdString();
    EXPECT_TRUE(m_secrets.secrets.isEmpty());
    EXPECT_TRUE(m_accounts.isEmpty());
}

// Only the calendar's own files and folder go: a folder inside it stays (and is reported), a
// missing folder is no failure.
TEST_F(SyncAccountsTest, RemoveCalendarFolderTouchesOnlyItsFiles) {
    EXPECT_EQ(RemoveCalendarFolder(m_dir.folder(), QStringLiteral("alarm\\bob\\"), m_account, kWork),
              QString());

    m_dir.write(folderOf(kWork) + QStringLiteral("20270101.txt"), QStringLiteral("a"));
    m_dir.write(folderOf(kWork) + QStringLiteral("today.txt"), QStringLiteral("b"));
    m_dir.write(QStringLiteral("alarm\\bob\\20270101.txt"), QStringLiteral("own"));
    EXPECT_EQ(RemoveCalendarFolder(m_dir.folder(), QStringLiteral("alarm\\bob\\"), m_account, kWork),
              QString());
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(folderOf(kWork))));
    EXPECT_TRUE(QFileInfo::exists(m_dir.path(QStringLiteral("alarm\\bob\\20270101.txt"))));

    m_dir.write(folderOf(kWork) + QStringLiteral("inner\\keep.txt"), QStringLiteral("c"));
    m_dir.write(folderOf(kWork) + QStringLiteral("20270102.txt"), QStringLiteral("d"));
    const QString error =
        RemoveCalendarFolder(m_dir.folder(), QStringLiteral("alarm\\bob\\"), m_account, kWork);
    EXPECT_TRUE(error.contains(m_dir.path(folderOf(kWork)))) << error.toStdString();
    EXPECT_TRUE(QFileInfo::exists(m_dir.path(folderOf(kWork) + QStringLiteral("inner\\keep.txt"))));
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(folderOf(kWork) + QStringLiteral("20270102.txt"))));
}

// The keys go in one rewrite; the numbered keys beyond the new counts are cleared as the file
// holds them when it is rewritten, and the other sections keep their bytes.
TEST_F(SyncAccountsTest, SavedAccountsClearTheNumberedKeysTheFileHoldsBeyondTheNewCounts) {
    SyncAccount second = m_account;
    second.id = QStringLiteral("99999999");
    second.subscriptions.append(Subscription{kWork + QStringLiteral("x/"), S(u"家"), QString()});
    ASSERT_EQ(SaveSyncAccounts(files().settingsFile, {m_account, second}), QString());
    ASSERT_EQ(key(QStringLiteral("Account2Calendar2Name")), S(u"家"));

    ASSERT_EQ(SaveSyncAccounts(files().settingsFile, {second}), QString());
    EXPECT_EQ(LoadSyncAccounts(files().settingsFile), QList<SyncAccount>{second});
    const QString text = FromCp932(m_dir.readBytes(QStringLiteral("bob.ini")));
    EXPECT_TRUE(text.startsWith(QStringLiteral("[CONFIG]\r\nTitle=x\r\n\r\n[CALDAV]\r\nAccounts=1\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nAccount2Id=\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\nAccount2Calendar2Url=\r\n"))) << text.toStdString();
    EXPECT_EQ(key(QStringLiteral("Account1Calendars")), QStringLiteral("2"));
}
