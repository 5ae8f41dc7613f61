// `pemika_config --sync` without the program around it: accounts from a settings file, the
// output streams in memory, the store and (where it says so) the sync answered by the test.
#include "sync/sync_command.h"

#include "fake_secret_store.h"
#include "temp_program_folder.h"

#include <QTextStream>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::FakeSecretStore;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

class SyncCommandTest : public ::testing::Test {
protected:
    SyncCommandTest() { m_dir.mkdir(QStringLiteral("alarm\\bob\\")); }

    void writeAccount() const {
        m_dir.write(
            QStringLiteral("bob.ini"),
            S(u"[CALDAV]\r\nAccounts=1\r\nAccount1Id=0a1b2c3d\r\nAccount1Server=https://dav.example.com/\r\n"
              u"Account1User=bob\r\nAccount1Calendars=1\r\n"
              u"Account1Calendar1Url=https://dav.example.com/bob/work/\r\nAccount1Calendar1Name=仕事\r\n"
              u"Account1Calendar1Media=team\\alarm1.wav\r\n"));
    }
    int run(const SyncFunction& sync = SyncAccounts) {
        QTextStream out(&m_out);
        QTextStream err(&m_err);
        return RunSyncCommand(m_dir.folder(), m_paths, m_secrets, out, err, sync);
    }

    TempProgramFolder m_dir;
    ConfigPaths m_paths{QStringLiteral("bob"), QStringLiteral("bob.ini"), QStringLiteral("alarm\\bob\\")};
    FakeSecretStore m_secrets;
    QString m_out;
    QString m_err;
};

} // namespace

TEST_F(SyncCommandTest, NoAccountsSaysSoAndSucceeds) {
    m_dir.write(QStringLiteral("bob.ini"), QStringLiteral("[CONFIG]\r\nTitle=x\r\n"));
    bool synced = false;
    EXPECT_EQ(run([&synced](const QList<SyncAccount>&, SecretStore&, const SyncContext&) {
                  synced = true;
                  return SyncOutcome{};
              }),
              0);
    EXPECT_FALSE(synced);
    EXPECT_EQ(m_out,
              S(u"同期するアカウントがありません (「その他の設定」の「カレンダーの同期」で追加します)\n"));
    EXPECT_EQ(m_err, QString());
}

// stdout keeps one line per calendar in the sync's order; the failures' reasons and the log go
// to stderr; one failed calendar makes the exit code 1. The sync gets the user's alarm folder.
TEST_F(SyncCommandTest, OneLinePerCalendarAndTheExitCodeFollowsTheFailures) {
    writeAccount();
    SyncOutcome outcome;
    outcome.calendars = {{QStringLiteral("bob@dav.example.com"), S(u"仕事"), true, true, true, S(u"3 件")},
                         {QStringLiteral("bob@dav.example.com"), S(u"公開"), false, false, false,
                          S(u"サーバーに接続できません")}};
    outcome.log = {S(u"追加: 会議")};
    QString alarmFolder;
    const auto sync = [&](const QList<SyncAccount>& accounts, SecretStore&, const SyncContext& context) {
        EXPECT_EQ(accounts.size(), 1);
        alarmFolder = context.alarmFolder;
        return outcome;
    };
    EXPECT_EQ(run(sync), 1);
    EXPECT_EQ(alarmFolder, QStringLiteral("alarm\\bob\\"));
    EXPECT_EQ(m_out,
              S(u"bob@dav.example.com 仕事: 3 件\nbob@dav.example.com 公開: サーバーに接続できません\n"));
    EXPECT_EQ(m_err, S(u"bob@dav.example.com 公開: サーバーに接続できません\n追加: 会議\n"));

    outcome.calendars.removeLast();
    m_out.clear();
    m_err.clear();
    EXPECT_EQ(run(sync), 0);
    EXPECT_EQ(m_out, S(u"bob@dav.example.com 仕事: 3 件\n"));
}

// With the real sync: the store holds no password for the account, so it fails naming it, and
// no request is needed to find that out.
TEST_F(SyncCommandTest, AccountWithoutPasswordFailsNamingIt) {
    writeAccount();
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(m_err.contains(QStringLiteral("bob@"))) << m_err.toStdString();
    EXPECT_TRUE(m_out.contains(QStringLiteral("bob@"))) << m_out.toStdString();
}
