// The window "カレンダーの同期" and its account editor, offscreen: the server's calendars, the
// member's file, the secret store and the sync answered by the test.
#include "config/window/log_window.h"
#include "config/window/menu_window.h"
#include "config/window/sync_page.h"
#include "config/window/utility_page.h"
#include "foundation/fake_desktop.h"
#include "foundation/profile_file.h"

#include "fake_secret_store.h"
#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>

using namespace pemika;
using pemika::testing::FakeSecretStore;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::WritePicture;

namespace {

const QString kServer = QStringLiteral("https://dav.example.com/");
const QString kWork = QStringLiteral("https://dav.example.com/bob/work/");
const QString kHome = QStringLiteral("https://dav.example.com/bob/home/");
// The password contains non-ASCII characters, so the byte checks at 576 and 577 can search the
// settings file for its UTF-8 and its CP932 encodings separately.
const QString kPassword = S(u"秘密の合言葉42");
const QString kMedia = QStringLiteral("team\\alarm1.wav");

// Builds a discovery result with only the url and the name set; every other field keeps its
// default.
CalDavClient::Calendar Calendar(const QString& url, const QString& name) {
    CalDavClient::Calendar calendar;
    calendar.url = url;
    calendar.name = name;
    return calendar;
}

// The page's server discovery and media chooser are replaced by lambdas that count their calls and
// record their arguments. Discovery runs on a worker thread, which is why the counter and the
// thread it records are atomics.
class SyncPageTest : public ::testing::Test {
protected:
    SyncPageTest() {
        WritePicture(m_dir, QStringLiteral("zt.ico"), Qt::blue, QSize(16, 16), "ICO");
        m_dir.write(QStringLiteral("tvnk.ini"), S(u"[CONFIG]\r\nMember=さくら,\r\nMemberDir=team,\r\n"));
        m_dir.mkdir(QStringLiteral("alarm\\"));
        // Members are initialised in declaration order, so m_context and m_page are already built
        // from m_members before this assignment fills it.
        m_members = LoadMembers(file());
        // The sync test at 756 reads its lines back from this fixture-owned log window, which
        // opens on the fake desktop.
        m_context.openLog = [this] {
            m_log.Open(m_desktop);
            return &m_log;
        };
        // The server, user and password are joined with spaces so that one comparison checks all
        // three. The lambda always answers work then home, which makes table rows 0 and 1 the work
        // and home calendars.
        m_page.setDiscovery([this](const QUrl& server, const QString& user, const QString& password) {
            ++m_discoveries;
            m_discoveredWith = server.toString() + u' ' + user + u' ' + password;
            m_discoveryThread = QThread::currentThread();
            // A delay set by a test stands in for a slow server; m_discoveryDelayMs is read here
            // on the worker thread.
            if (m_discoveryDelayMs > 0)
                QThread::msleep(m_discoveryDelayMs);
            return Result<QList<CalDavClient::Calendar>>::success(
                {Calendar(kWork, S(u"仕事")), Calendar(kHome, S(u"家"))});
        });
        // Returns m_media; the test at 713 clears it so that the chooser answers with an empty
        // string.
        m_page.setMediaChooser([this] {
            ++m_mediaAsked;
            return m_media;
        });
    }
    ~SyncPageTest() override {
        // A discovery still running reads the fixture's members.
        QElapsedTimer waited;
        waited.start();
        // Polling with qWait keeps the event loop turning so that a running test's finish can be
        // delivered. The 10-second cap ends the wait if it never finishes.
        while (m_page.editor() && m_page.editor()->testing() && waited.elapsed() < 10000)
            QTest::qWait(20);
    }

    QString file() const { return m_dir.path(QStringLiteral("tvnk.ini")); }
    // A key missing from the CALDAV section reads as an empty QString, and tests use that to check
    // that keys were cleared.
    QString key(const QString& name) const { return ReadIni(QStringLiteral("CALDAV"), name, file()); }
    QByteArray settingsBytes() const {
        QFile in(file());
        // Returns an empty array when the file cannot be opened.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }

    // One account with the work calendar ringing and its alarm file in place, and its password.
    void seedAccount() {
        // The work calendar rings with kMedia and home is published. The password "stored" goes
        // under the seed's key, and a file is put in the work calendar's folder so that its
        // removal can be observed.
        m_seed = SyncAccount{QStringLiteral("0a1b2c3d"),
                             kServer,
                             QStringLiteral("bob"),
                             {Subscription{kWork, S(u"仕事"), kMedia}},
                             kHome,
                             S(u"家")};
        ASSERT_EQ(SaveSyncAccounts(file(), {m_seed}), QString());
        m_secrets.secrets.insert(SecretKey(m_seed), QStringLiteral("stored"));
        m_dir.write(workFolder() + QStringLiteral("20270101.txt"), QStringLiteral("x"));
    }
    // Depends on m_seed, so it only gives the seeded calendar's folder after seedAccount has run.
    QString workFolder() const { return QStringLiteral("alarm\\") + CalendarFolderName(m_seed, kWork); }

    void showPage() {
        m_page.ShowForm();
        ASSERT_TRUE(m_page.isVisible());
    }
    SyncAccountDialog* openEditor(QPushButton* button) {
        button->click();
        // Yields nullptr when the click opened no editor.
        return m_page.editor();
    }
    void fillNewAccount(SyncAccountDialog* editor, const QString& server = kServer) {
        editor->txtServer()->setText(server);
        editor->txtUser()->setText(QStringLiteral("bob"));
        editor->txtPassword()->setText(kPassword);
    }
    static bool runTest(SyncAccountDialog* editor) {
        // The spy is made before the click so that a testFinished emitted during the click is
        // still caught; the wait returns false after 10 s without it.
        QSignalSpy finished(editor, &SyncAccountDialog::testFinished);
        editor->cmdTest()->click();
        return finished.wait(10000);
    }
    static QTableWidgetItem* alarmTick(SyncAccountDialog* editor, int row) {
        // Changing this item's check state sets off the editor's reactions: asking the media
        // chooser, or refusing a published calendar.
        return editor->tblCalendars()->item(row, SyncAccountDialog::AlarmColumn);
    }
    // The fake desktop records a message as "ShowMessage |0|1|" followed by its text, as at 594.
    QStringList messages() const { return m_desktop.calls.filter(QStringLiteral("ShowMessage")); }
    // Delivers pending deferred deletions, so that m_page.editor() reflects an editor whose
    // deletion was posted.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    TempProgramFolder m_dir;
    FakeDesktop m_desktop;
    MemberTables m_members;
    FakeSecretStore m_secrets;
    LogWindow m_log{nullptr};
    ConfigContext m_context{m_dir.folder(),
                            ConfigPaths{QString(), QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\")},
                            m_members,
                            m_desktop,
                            [](const QString&) {},
                            {}};
    SyncPage m_page{m_context, m_secrets, nullptr};
    SyncAccount m_seed;
    // Written by the discovery lambda on the worker thread and read on the window thread.
    std::atomic<int> m_discoveries = 0;
    QString m_discoveredWith;
    std::atomic<QThread*> m_discoveryThread = nullptr;
    int m_discoveryDelayMs = 0;
    int m_mediaAsked = 0;
    QString m_media = kMedia;
};

} // namespace

// A new account: the calendars listed by the connection test, one ticked with the member's file,
// the other published. The password goes to the store under the account's key and nowhere in
// the settings file.
TEST_F(SyncPageTest, AddedAccountWritesItsKeysAndPutsThePasswordInTheStore) {
    showPage();
    EXPECT_EQ(m_page.windowTitle(), S(u"カレンダーの同期"));
    // Sync now stays disabled while there is no account, and 582 expects it enabled once one is
    // saved.
    EXPECT_FALSE(m_page.cmdSyncNow()->isEnabled());
    SyncAccountDialog* editor = openEditor(m_page.cmdAdd());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->txtPassword()->echoMode(), QLineEdit::Password);
    fillNewAccount(editor);
    ASSERT_TRUE(runTest(editor));
    EXPECT_EQ(m_discoveredWith, kServer + QStringLiteral(" bob ") + kPassword);
    ASSERT_EQ(editor->tblCalendars()->rowCount(), 2);
    EXPECT_EQ(editor->tblCalendars()->item(1, SyncAccountDialog::NameColumn)->text(), S(u"家"));

    // Ticking the row asks the chooser exactly once and shows its answer in the media column.
    alarmTick(editor, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(m_mediaAsked, 1);
    EXPECT_EQ(editor->tblCalendars()->item(0, SyncAccountDialog::MediaColumn)->text(), kMedia);
    // The publish choice is found by its item data, the calendar URL, not by its text.
    editor->cboPublish()->setCurrentIndex(editor->cboPublish()->findData(kHome));
    editor->cmdOK()->click();
    EXPECT_EQ(messages(), QStringList());
    settle();
    EXPECT_EQ(m_page.editor(), nullptr);

    ASSERT_EQ(m_page.accounts().size(), 1);
    const SyncAccount saved = m_page.accounts().first();
    EXPECT_EQ(key(QStringLiteral("Accounts")), QStringLiteral("1"));
    EXPECT_EQ(key(QStringLiteral("Account1Id")), saved.id);
    // The id is generated on save; only its length of 8 characters is fixed, matching the seed's
    // id.
    EXPECT_EQ(saved.id.size(), 8);
    EXPECT_EQ(key(QStringLiteral("Account1Server")), kServer);
    EXPECT_EQ(key(QStringLiteral("Account1User")), QStringLiteral("bob"));
    // Only the ticked calendar counts as a subscription; the published home calendar is stored
    // under the Publish keys instead.
    EXPECT_EQ(key(QStringLiteral("Account1Calendars")), QStringLiteral("1"));
    EXPECT_EQ(key(QStringLiteral("Account1Calendar1Url")), kWork);
    EXPECT_EQ(key(QStringLiteral("Account1Calendar1Name")), S(u"仕事"));
    EXPECT_EQ(key(QStringLiteral("Account1Calendar1Media")), kMedia);
    EXPECT_EQ(key(QStringLiteral("Account1Publish")), kHome);
    EXPECT_EQ(key(QStringLiteral("Account1PublishName")), S(u"家"));
    EXPECT_EQ(m_secrets.secrets, (QHash<QString, QString>{{SecretKey(saved), kPassword}}));
    const QByteArray bytes = settingsBytes();
    EXPECT_FALSE(bytes.contains(kPassword.toUtf8()));
    EXPECT_FALSE(bytes.contains(ToCp932(kPassword)));

    ASSERT_EQ(m_page.lstAccounts()->count(), 1);
    EXPECT_EQ(m_page.lstAccounts()->item(0)->text(),
              S(u"bob@dav.example.com  アラーム: 「仕事」  公開: 「家」"));
    EXPECT_TRUE(m_page.cmdSyncNow()->isEnabled());
}

// The store refuses: its reason is shown, the editor stays open with what was typed, and the
// settings file is not touched.
TEST_F(SyncPageTest, StoreFailingSavesNothing) {
    showPage();
    const QByteArray before = settingsBytes();
    // The store's reason is shown followed by a second line, joined with \r\n, in one message.
    m_secrets.failure = S(u"パスワードを保存するシークレットサービスがありません");
    SyncAccountDialog* editor = openEditor(m_page.cmdAdd());
    fillNewAccount(editor);
    editor->cmdOK()->click();
    EXPECT_EQ(messages(),
              QStringList{S(u"ShowMessage |0|1|パスワードを保存するシークレットサービスがありません\r\n"
                            u"何も保存していません")});
    settle();
    ASSERT_EQ(m_page.editor(), editor);
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->txtPassword()->text(), kPassword);
    EXPECT_EQ(settingsBytes(), before);
    EXPECT_TRUE(m_page.accounts().isEmpty());
}

// Plain http to a host that is not this computer is refused with the client's own reason before
// any request, by the connection test and by the save alike; the loopback may use it.
TEST_F(SyncPageTest, PlainHttpToAnotherHostIsRefusedWithoutARequest) {
    // The expected text is taken from the client itself, so the page must pass the reason on
    // unchanged.
    const QString refusal = CalDavClient::CheckServerUrl(QUrl(QStringLiteral("http://example.com/")));
    ASSERT_FALSE(refusal.isEmpty());
    showPage();
    SyncAccountDialog* editor = openEditor(m_page.cmdAdd());
    fillNewAccount(editor, QStringLiteral("http://example.com/"));
    // Clicked directly rather than through runTest, since the refusal is expected in lblStatus at
    // once with the button still enabled.
    editor->cmdTest()->click();
    EXPECT_EQ(editor->lblStatus()->text(), refusal);
    EXPECT_TRUE(editor->cmdTest()->isEnabled());
    editor->cmdOK()->click();
    EXPECT_EQ(messages(), QStringList{QStringLiteral("ShowMessage |0|1|") + refusal});
    // Gives any worker that was wrongly started time to run before the discovery count is checked
    // for 0.
    QTest::qWait(50);
    EXPECT_EQ(m_discoveries.load(), 0);
    EXPECT_TRUE(m_secrets.secrets.isEmpty());
    EXPECT_EQ(key(QStringLiteral("Accounts")), QString());

    // A loopback address may use plain http, so discovery now runs once.
    editor->txtServer()->setText(QStringLiteral("http://127.0.0.1:5232/"));
    EXPECT_TRUE(runTest(editor));
    EXPECT_EQ(m_discoveries.load(), 1);
}

// Deleting asks first; then the account's keys, its password and the folder of its calendar
// go, and nothing else in the alarm folder.
TEST_F(SyncPageTest, DeleteRemovesKeysSecretAndTheCalendarsFolder) {
    seedAccount();
    // The alarm folder's own file and another folder under caldav must survive the delete.
    m_dir.write(QStringLiteral("alarm\\20270101.txt"), QStringLiteral("own"));
    m_dir.write(QStringLiteral("alarm\\caldav\\ffffffffffffffff\\20270101.txt"), QStringLiteral("other"));
    showPage();
    ASSERT_EQ(m_page.lstAccounts()->count(), 1);
    m_page.lstAccounts()->setCurrentRow(0);

    // The Cancel answer leaves everything as it was after one message has been shown.
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    m_page.cmdDelete()->click();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(S(u"アカウント「bob@dav.example.com」を削除します")))
        << messages()[0].toStdString();
    EXPECT_EQ(key(QStringLiteral("Accounts")), QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo::exists(m_dir.path(workFolder())));

    // A second click with no Cancel answer set goes ahead and shows a second message.
    m_page.cmdDelete()->click();
    EXPECT_EQ(messages().size(), 2);
    EXPECT_EQ(key(QStringLiteral("Accounts")), QStringLiteral("0"));
    for (const QString& name :
         {QStringLiteral("Account1Id"), QStringLiteral("Account1Server"), QStringLiteral("Account1User"),
          QStringLiteral("Account1Publish"), QStringLiteral("Account1Calendar1Url"),
          QStringLiteral("Account1Calendar1Media")})
        EXPECT_EQ(key(name), QString()) << name.toStdString();
    EXPECT_TRUE(m_secrets.secrets.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(workFolder())));
    EXPECT_TRUE(QFileInfo::exists(m_dir.path(QStringLiteral("alarm\\20270101.txt"))));
    EXPECT_TRUE(
        QFileInfo::exists(m_dir.path(QStringLiteral("alarm\\caldav\\ffffffffffffffff\\20270101.txt"))));
    EXPECT_EQ(m_page.lstAccounts()->count(), 0);
    // With no account left, Delete is disabled.
    EXPECT_FALSE(m_page.cmdDelete()->isEnabled());
}

// Editing shows the stored calendars ticked; an empty password keeps the stored one (the
// connection test uses it), and an unticked calendar loses its folder.
TEST_F(SyncPageTest, EditKeepsThePasswordAndUntickingRemovesTheFolder) {
    seedAccount();
    showPage();
    m_page.lstAccounts()->setCurrentRow(0);
    SyncAccountDialog* editor = openEditor(m_page.cmdEdit());
    ASSERT_NE(editor, nullptr);
    // The stored password is never shown; an empty field keeps it.
    EXPECT_EQ(editor->txtPassword()->text(), QString());
    ASSERT_EQ(editor->tblCalendars()->rowCount(), 2); // the subscription, then the published one
    EXPECT_EQ(alarmTick(editor, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(editor->cboPublish()->currentData().toString(), kHome);

    ASSERT_TRUE(runTest(editor));
    // The connection test used the stored password "stored", not the empty field.
    EXPECT_EQ(m_discoveredWith, kServer + QStringLiteral(" bob stored"));
    EXPECT_EQ(alarmTick(editor, 0)->checkState(), Qt::Checked);
    EXPECT_EQ(editor->tblCalendars()->item(0, SyncAccountDialog::MediaColumn)->text(), kMedia);

    alarmTick(editor, 0)->setCheckState(Qt::Unchecked);
    editor->cmdOK()->click();
    EXPECT_EQ(messages(), QStringList());
    // The subscription count drops to 0 and its URL key is cleared, while the publish key is
    // untouched. The secret stays under the same key because neither the user nor the server
    // changed.
    EXPECT_EQ(key(QStringLiteral("Account1Calendars")), QStringLiteral("0"));
    EXPECT_EQ(key(QStringLiteral("Account1Calendar1Url")), QString());
    EXPECT_EQ(key(QStringLiteral("Account1Publish")), kHome);
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(workFolder())));
    EXPECT_EQ(m_secrets.secrets, (QHash<QString, QString>{{SecretKey(m_seed), QStringLiteral("stored")}}));
}

// A calendar is either rung or published to: the editor refuses either way round and keeps
// the earlier choice.
TEST_F(SyncPageTest, PublishedCalendarCannotRingAndARingingOneCannotBePublished) {
    seedAccount();
    showPage();
    m_page.lstAccounts()->setCurrentRow(0);
    SyncAccountDialog* editor = openEditor(m_page.cmdEdit());
    ASSERT_TRUE(runTest(editor));
    // Work is the ringing calendar, so choosing it for publishing reverts the combo to kHome.
    const int work = editor->cboPublish()->findData(kWork);
    editor->cboPublish()->setCurrentIndex(work);
    EXPECT_EQ(editor->cboPublish()->currentData().toString(), kHome);
    // Row 1 is the published home calendar, so its tick is refused before the media chooser is
    // asked.
    alarmTick(editor, 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(alarmTick(editor, 1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(m_mediaAsked, 0);
    const QStringList shown = messages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(S(u"アラームにするカレンダーには公開できません")))
        << shown[0].toStdString();
    EXPECT_TRUE(shown[1].contains(S(u"公開するカレンダーはアラームにできません"))) << shown[1].toStdString();

    // A declined choice of the member's file leaves the calendar unticked.
    editor->cboPublish()->setCurrentIndex(0);
    m_media.clear();
    alarmTick(editor, 1)->setCheckState(Qt::Checked);
    EXPECT_EQ(m_mediaAsked, 1);
    EXPECT_EQ(alarmTick(editor, 1)->checkState(), Qt::Unchecked);
}

// The server is asked on a worker thread: the window thread's events go on for the two seconds
// the answer takes, the button waits, and closing the editor meanwhile harms nothing.
TEST_F(SyncPageTest, DiscoveryRunsOffTheWindowThread) {
    showPage();
    m_discoveryDelayMs = 2000;
    SyncAccountDialog* editor = openEditor(m_page.cmdAdd());
    fillNewAccount(editor);
    QSignalSpy finished(editor, &SyncAccountDialog::testFinished);
    int ticks = 0;
    // A 10 ms timer ticking on the window thread; more than 50 ticks over at least 2 s shows that
    // the event loop kept running during discovery.
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);
    QElapsedTimer clicked;
    clicked.start();
    editor->cmdTest()->click();
    // The click must return quickly because discovery waits 2 s on the worker.
    EXPECT_LT(clicked.elapsed(), 500);
    EXPECT_EQ(editor->lblStatus()->text(), S(u"接続しています…"));
    EXPECT_FALSE(editor->cmdTest()->isEnabled());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_GE(clicked.elapsed(), 2000);
    EXPECT_GT(ticks, 50);
    EXPECT_NE(m_discoveryThread.load(), QThread::currentThread());
    EXPECT_TRUE(editor->cmdTest()->isEnabled());
    EXPECT_EQ(editor->tblCalendars()->rowCount(), 2);

    // Cancelling while a 500 ms discovery runs. The 900 ms wait covers its end: the editor is
    // gone, the second discovery still ran (count 2), and nothing was saved.
    m_discoveryDelayMs = 500;
    editor->cmdTest()->click();
    editor->cmdCancel()->click();
    QTest::qWait(900);
    EXPECT_EQ(m_page.editor(), nullptr);
    EXPECT_EQ(m_discoveries.load(), 2);
    EXPECT_TRUE(m_secrets.secrets.isEmpty());
}

// "今すぐ同期" runs the sync on a worker thread with the accounts and the store, then lists one
// line per calendar and the sync's log in the log window.
TEST_F(SyncPageTest, SyncNowRunsOffTheWindowThreadAndFillsTheLog) {
    seedAccount();
    showPage();
    std::atomic<QThread*> ranOn = nullptr;
    // The log reports the password read from the store and the alarm folder from the context, so
    // the log window's lines show that the sync got both.
    m_page.setSync(
        [&ranOn](const QList<SyncAccount>& accounts, SecretStore& secrets, const SyncContext& context) {
            ranOn = QThread::currentThread();
            QThread::msleep(200);
            SyncOutcome outcome;
            outcome.calendars = {{QStringLiteral("bob@dav.example.com"), accounts[0].subscriptions[0].name,
                                  true, true, true, S(u"2 件")}};
            outcome.log = {secrets.read(SecretKey(accounts[0])).value, context.alarmFolder};
            return outcome;
        });
    // The spy is made before the click, as in runTest.
    QSignalSpy finished(&m_page, &SyncPage::syncFinished);
    m_page.cmdSyncNow()->click();
    // While the sync runs, the page reports syncing and disables Sync now and Delete.
    EXPECT_TRUE(m_page.syncing());
    EXPECT_EQ(m_page.lblStatus()->text(), S(u"同期しています…"));
    EXPECT_FALSE(m_page.cmdSyncNow()->isEnabled());
    EXPECT_FALSE(m_page.cmdDelete()->isEnabled());
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_NE(ranOn.load(), QThread::currentThread());
    EXPECT_TRUE(m_log.isVisible());
    // The calendar line comes first, then the outcome's log lines in their order.
    EXPECT_EQ(m_log.lines(), (QStringList{S(u"bob@dav.example.com 仕事: 2 件"), QStringLiteral("stored"),
                                          QStringLiteral("alarm\\")}));
    EXPECT_EQ(m_page.lblStatus()->text(), S(u"同期しました"));
    EXPECT_TRUE(m_page.cmdSyncNow()->isEnabled());
}

// The utility page's button opens the window; its texts say what it is.
TEST(UtilityPageSync, ButtonOpensTheSyncWindow) {
    TempProgramFolder dir;
    WritePicture(dir, QStringLiteral("zt.ico"), Qt::blue, QSize(16, 16), "ICO");
    dir.write(QStringLiteral("tvnk.ini"), S(u"[CONFIG]\r\nMember=さくら,\r\nMemberDir=team,\r\n"));
    FakeDesktop desktop;
    MemberTables members = LoadMembers(dir.path(QStringLiteral("tvnk.ini")));
    // The callbacks are left empty here, unlike the fixture's context.
    ConfigContext context{
        dir.folder(), ConfigPaths{QString(), QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\")},
        members,      desktop,
        {},           {}};
    MenuWindow menu(context);
    ASSERT_TRUE(menu.ShowForm());
    // Button 3 of the menu opens the utility page, whose button 9 opens the sync window.
    menu.cmdAny(3)->click();
    UtilityPage* utility = menu.utilityPage();
    ASSERT_NE(utility, nullptr);
    QPushButton* button = utility->cmdAny(9);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), S(u"カレンダーの同期"));
    button->click();
    ASSERT_NE(utility->syncPage(), nullptr);
    EXPECT_TRUE(utility->syncPage()->isVisible());
    EXPECT_EQ(utility->syncPage()->objectName(), QStringLiteral("frmSync"));
    // All five command buttons must be visible on the sync window.
    for (QPushButton* command :
         {utility->syncPage()->cmdAdd(), utility->syncPage()->cmdEdit(), utility->syncPage()->cmdDelete(),
          utility->syncPage()->cmdSyncNow(), utility->syncPage()->cmdClose()})
        EXPECT_TRUE(command->isVisible()) << command->objectName().toStdString();
    utility->syncPage()->cmdClose()->click();
    EXPECT_FALSE(utility->syncPage()->isVisible());
}
