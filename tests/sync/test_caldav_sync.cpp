// The sync of server calendars with the alarm folder, against a real server: subscriptions
// become alarm files in their own folders and follow the server, the publish sends only what
// changed and touches only its own resources, and failures keep the last files.
#include "sync/sync_run.h"

#include "calendar/core/schedule_files.h"
#include "foundation/record_file.h"

#include "radicale_server.h"
#include "temp_program_folder.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using namespace pemika;
using pemika::testing::Contents;
using pemika::testing::RadicaleServer;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// A stored relative path with backslashes and a trailing separator, so file and folder names can
// be appended directly.
const QString kAlarm = QStringLiteral("alarm\\user1\\");
const QString kMedia = QStringLiteral("team\\a.wav");

// Wraps event text in a VCALENDAR. Event adds an RRULE line only when a rule is given, so single
// and repeating events share one builder.
QByteArray Calendar(const QByteArray& events) {
    return "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//test//EN\r\n" + events + "END:VCALENDAR\r\n";
}
QByteArray Event(const QByteArray& uid, const QByteArray& start, const QByteArray& summary,
                 const QByteArray& rule = {}) {
    return Calendar("BEGIN:VEVENT\r\nUID:" + uid + "\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:" + start +
                    "\r\n" + (rule.isEmpty() ? QByteArray() : "RRULE:" + rule + "\r\n") +
                    "SUMMARY:" + summary + "\r\nEND:VEVENT\r\n");
}

// Secret store for the accounts test. Reads fail for a key ending in "#broken00", which is the id
// of the broken account there. Keys starting with the server's user name get the server password,
// and any other key gets an empty text. Writes and removes change nothing and return an empty
// text.
class FakeSecrets final : public SecretStore {
public:
    Result<QString> read(const QString& key) override {
        if (key.endsWith(QStringLiteral("#broken00")))
            return Result<QString>::failure(QStringLiteral("secret service is locked"));
        return Result<QString>::success(key.startsWith(QLatin1String(RadicaleServer::kUser))
                                            ? QString::fromLatin1(RadicaleServer::kPassword)
                                            : QString());
    }
    QString write(const QString&, const QString&) override { return {}; }
    QString remove(const QString&) override { return {}; }
};

class CalDavSyncTest : public ::testing::Test {
protected:
    // The alarm folder must exist before any sync; the publish test below shows a missing one is
    // an error.
    void SetUp() override {
        m_dir.mkdir(kAlarm);
        m_work = m_server.makeCalendar(QStringLiteral("work"), S(u"仕事"));
    }

    // Fixes zone, day and stamp (08:00 Tokyo time), so runs are repeatable whatever the machine
    // clock says. The hook records every request method in m_requests and then calls m_onRequest
    // if set, which lets a test act between two requests. The 500 ms lock wait keeps the lock test
    // short.
    SyncContext context(QDate today = QDate(2026, 3, 2)) {
        const QTimeZone zone("Asia/Tokyo");
        SyncContext c = CurrentSyncContext(m_dir.folder(), kAlarm);
        c.zone = zone;
        c.today = today;
        c.stamp = QDateTime(today, QTime(8, 0), zone);
        c.client.timeoutMs = 10'000;
        c.client.beforeRequest = [this](const QString& method, const QUrl&) {
            m_requests.append(method);
            if (m_onRequest)
                m_onRequest(method);
        };
        c.lockWaitMs = 500;
        return c;
    }
    // By default one subscription to the work calendar. With a publish URL the subscriptions are
    // dropped, so the account only publishes.
    SyncAccount account(const QString& publish = {}) const {
        SyncAccount a;
        a.id = QStringLiteral("0a1b2c3d");
        a.server = m_server.url().toString();
        a.user = QString::fromLatin1(RadicaleServer::kUser);
        a.subscriptions = {Subscription{m_work, S(u"仕事"), kMedia}};
        if (!publish.isEmpty()) {
            a.subscriptions.clear();
            a.publishUrl = publish;
            a.publishName = S(u"Pemika");
        }
        return a;
    }
    // The request list is cleared on each call, so after a sync it holds only that sync's
    // requests.
    SyncOutcome sync(const SyncAccount& a, QDate today = QDate(2026, 3, 2)) {
        m_requests.clear();
        return SyncAccountWithPassword(a, QString::fromLatin1(RadicaleServer::kPassword), context(today));
    }
    // Each subscribed calendar gets a folder of its own under the alarm folder, named by
    // CalendarFolderName from the account and the calendar URL.
    QString folder(const SyncAccount& a, const QString& url) const {
        return m_dir.path(kAlarm + CalendarFolderName(a, url));
    }
    // The alarm files of the calendar's folder (the sync's own state and cache left aside).
    std::map<QString, QByteArray> alarmFiles(const SyncAccount& a) const {
        // caldav.txt and caldav.cache are removed from the map, so comparisons see only the alarm
        // files.
        std::map<QString, QByteArray> files = Contents(folder(a, m_work));
        files.erase(QStringLiteral("caldav.txt"));
        files.erase(QStringLiteral("caldav.cache"));
        return files;
    }
    QStringList records(const SyncAccount& a, const QString& file) const {
        return ReadRecordFile(QDir(folder(a, m_work)).filePath(file)).value;
    }

    RadicaleServer m_server;
    TempProgramFolder m_dir;
    QString m_work;
    QStringList m_requests;
    std::function<void(const QString&)> m_onRequest;
};

// Builds the record text the sync is expected to write for one alarm, with the subscription's
// sound kMedia.
QString Alarm(const char16_t* time, const char16_t* message) {
    return AlarmRecord{S(time), S(message), kMedia}.text();
}

TEST_F(CalDavSyncTest, SubscribedEventsBecomeAlarmsAndFollowTheServer) {
    // One dated event, one daily and one weekly on Mondays (5 January 2026 is a Monday). They
    // should land in a dated file, everyday.txt and week1.txt.
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260310T093000", "会議"));
    m_server.put(m_work + QStringLiteral("wake.ics"), Event("wake", "20260101T070000", "起床", "FREQ=DAILY"));
    m_server.put(m_work + QStringLiteral("gym.ics"),
                 Event("gym", "20260105T180000", "ジム", "FREQ=WEEKLY;BYDAY=MO"));
    const SyncAccount a = account();

    SyncOutcome outcome = sync(a);
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    ASSERT_EQ(outcome.calendars.size(), 1);
    EXPECT_TRUE(outcome.calendars[0].changedFiles);
    // The account label is user@host, taken from the account's user and the server URL.
    EXPECT_EQ(outcome.calendars[0].account, QStringLiteral("alice@127.0.0.1"));
    EXPECT_EQ(outcome.calendars[0].line, S(u"「仕事」: 3件の予定、アラームを更新しました"));
    EXPECT_EQ(records(a, QStringLiteral("sc_20260310.txt")),
              (QStringList{QStringLiteral(";0"), Alarm(u"09:30", u"会議")}));
    EXPECT_EQ(records(a, QStringLiteral("everyday.txt")),
              (QStringList{kHeaderRecord.toString(), Alarm(u"07:00", u"起床")}));
    EXPECT_EQ(records(a, QStringLiteral("week1.txt")),
              (QStringList{kHeaderRecord.toString(), Alarm(u"18:00", u"ジム")}));
    EXPECT_EQ(alarmFiles(a).size(), 3u);
    // The calendar program finds the folder where it looks for server calendars.
    EXPECT_EQ(SubscribedAlarmFolders(m_dir.folder(), kAlarm),
              QStringList{kAlarm + CalendarFolderName(a, m_work)});

    // Nothing changed: one small request, not a byte rewritten.
    const auto before = alarmFiles(a);
    const QDateTime written =
        QFileInfo(QDir(folder(a, m_work)).filePath(QStringLiteral("everyday.txt"))).lastModified();
    outcome = sync(a);
    ASSERT_TRUE(outcome.ok());
    // When nothing changed on the server, a single PROPFIND is enough; no REPORT is sent.
    EXPECT_EQ(m_requests, QStringList{QStringLiteral("PROPFIND")});
    EXPECT_FALSE(outcome.calendars[0].changedFiles);
    EXPECT_EQ(outcome.calendars[0].line, S(u"「仕事」: 変更なし"));
    EXPECT_EQ(alarmFiles(a), before);
    EXPECT_EQ(QFileInfo(QDir(folder(a, m_work)).filePath(QStringLiteral("everyday.txt"))).lastModified(),
              written);

    // Moved and deleted on the server: followed through the sync token.
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260311T100000", "会議"));
    m_server.remove(m_work + QStringLiteral("wake.ics"));
    outcome = sync(a);
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    // The first REPORT asks what changed since the kept token, and the second fetches the changed
    // event. The deletion needs no fetch.
    EXPECT_EQ(m_requests,
              (QStringList{QStringLiteral("PROPFIND"), QStringLiteral("REPORT"), QStringLiteral("REPORT")}));
    EXPECT_TRUE(outcome.calendars[0].changedFiles);
    std::map<QString, QByteArray> files = alarmFiles(a);
    // The meeting moved from the 10th to the 11th, so its old dated file is removed. The daily
    // event was deleted, so everyday.txt goes. week1.txt stays untouched.
    EXPECT_EQ(files.count(QStringLiteral("sc_20260310.txt")), 0u);
    EXPECT_EQ(files.count(QStringLiteral("everyday.txt")), 0u);
    EXPECT_EQ(records(a, QStringLiteral("sc_20260311.txt")),
              (QStringList{QStringLiteral(";0"), Alarm(u"10:00", u"会議")}));
    EXPECT_EQ(files.count(QStringLiteral("week1.txt")), 1u);

    // A new day is planned again from what is kept, without fetching anything.
    outcome = sync(a, QDate(2026, 3, 3));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(m_requests, QStringList{QStringLiteral("PROPFIND")});
    EXPECT_EQ(alarmFiles(a), files);
}

TEST_F(CalDavSyncTest, ALostTokenFallsBackToTheEtagListing) {
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260310T093000", "会議"));
    const SyncAccount a = account();
    ASSERT_TRUE(sync(a).ok());
    // The server forgot the token the folder keeps (its history was cleaned up).
    const QString state = QDir(folder(a, m_work)).filePath(QStringLiteral("caldav.txt"));
    // caldav.txt is a record file, and its third record (index 2) holds the sync token. The size
    // check guards that index before it is overwritten.
    QStringList kept = ReadRecordFile(state).value;
    ASSERT_GE(kept.size(), 4);
    kept[2] = QStringLiteral("http://radicale.org/ns/sync/0000");
    ASSERT_EQ(WriteRecordFile(state, kept), QString());
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260312T093000", "会議"));

    const SyncOutcome outcome = sync(a);
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    // The refused token costs one REPORT. A PROPFIND listing of the etags follows, then a REPORT
    // fetching what changed.
    EXPECT_EQ(m_requests, (QStringList{QStringLiteral("PROPFIND"), QStringLiteral("REPORT"),
                                       QStringLiteral("PROPFIND"), QStringLiteral("REPORT")}));
    EXPECT_EQ(alarmFiles(a).count(QStringLiteral("sc_20260312.txt")), 1u);
    EXPECT_EQ(alarmFiles(a).count(QStringLiteral("sc_20260310.txt")), 0u);
}

TEST_F(CalDavSyncTest, AWrongPasswordWritesNothing) {
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260310T093000", "会議"));
    // The password is given directly here, and it is wrong.
    const SyncOutcome outcome = SyncAccountWithPassword(account(), QStringLiteral("wrong-pw"), context());
    EXPECT_FALSE(outcome.ok());
    ASSERT_EQ(outcome.calendars.size(), 1);
    EXPECT_TRUE(outcome.calendars[0].line.contains(S(u"ユーザー名またはパスワードが違います")))
        << outcome.calendars[0].line.toStdString();
    EXPECT_FALSE(outcome.calendars[0].line.contains(QStringLiteral("wrong-pw")));
    // No calendar folder is created, so a failed first sync leaves no empty folder behind.
    EXPECT_FALSE(QFileInfo::exists(folder(account(), m_work)));
}

TEST_F(CalDavSyncTest, AServerStoppedMidSyncLeavesTheLastAlarms) {
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260310T093000", "会議"));
    const SyncAccount a = account();
    ASSERT_TRUE(sync(a).ok());
    const std::map<QString, QByteArray> before = Contents(folder(a, m_work));
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260311T093000", "会議"));
    m_server.put(m_work + QStringLiteral("other.ics"), Event("other", "20260312T093000", "別件"));

    // The server goes away after telling what changed, before the events are fetched.
    int reports = 0;
    // Stops the server at the second REPORT. The list of changes has arrived by then, but the
    // event data has not.
    m_onRequest = [&](const QString& method) {
        if (method == u"REPORT" && ++reports == 2)
            m_server.stop();
    };
    const SyncOutcome outcome = sync(a);
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.calendars[0].line.contains(m_work)) << outcome.calendars[0].line.toStdString();
    // The whole folder is compared, state and cache included. The failed sync must not advance its
    // token, or the two changes would be lost.
    EXPECT_EQ(Contents(folder(a, m_work)), before);

    m_onRequest = nullptr;
    m_server.start();
    // After the restart the same token finds both changes again.
    ASSERT_TRUE(sync(a).ok());
    EXPECT_EQ(alarmFiles(a).count(QStringLiteral("sc_20260311.txt")), 1u);
    EXPECT_EQ(alarmFiles(a).count(QStringLiteral("sc_20260312.txt")), 1u);
}

TEST_F(CalDavSyncTest, AnEventThatCannotBeReadIsNamedAndTheRestImported) {
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260310T093000", "会議"));
    // Nested deeper than any calendar needs: the server keeps it, the import refuses it.
    QByteArray nested;
    // Nine nested X-LEVEL components inside the event. The server stores them, but the import
    // refuses the event as nested too deeply.
    for (int i = 0; i < 9; ++i)
        nested += "BEGIN:X-LEVEL" + QByteArray::number(i) + "\r\n";
    for (int i = 8; i >= 0; --i)
        nested += "END:X-LEVEL" + QByteArray::number(i) + "\r\n";
    m_server.put(
        m_work + QStringLiteral("deep.ics"),
        Calendar("BEGIN:VEVENT\r\nUID:deep\r\nDTSTAMP:20260101T000000Z\r\nDTSTART:20260313T093000\r\n"
                 "SUMMARY:deep\r\n" +
                 nested + "END:VEVENT\r\n"));
    const SyncAccount a = account();
    const SyncOutcome outcome = sync(a);
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    // Only the meeting counts. The refused event is named by its URL in the log, and does not fail
    // the sync.
    EXPECT_EQ(outcome.calendars[0].line, S(u"「仕事」: 1件の予定、アラームを更新しました"));
    const QString log = outcome.log.join(u'\n');
    EXPECT_TRUE(log.contains(m_work + QStringLiteral("deep.ics"))) << log.toStdString();
    EXPECT_TRUE(log.contains(S(u"入れ子が深すぎます"))) << log.toStdString();
    EXPECT_EQ(alarmFiles(a).count(QStringLiteral("sc_20260310.txt")), 1u);
}

class PublishTest : public CalDavSyncTest {
protected:
    // Two alarm files are there to publish. The phone's event, phone.ics, stands for a resource
    // the program does not own.
    void SetUp() override {
        CalDavSyncTest::SetUp();
        m_publish = m_server.makeCalendar(QStringLiteral("pemika"), S(u"Pemika"));
        m_dir.writeRecords(kAlarm + QStringLiteral("sc_20260310.txt"),
                           {QStringLiteral(";0"), Alarm(u"09:30", u"会議")});
        m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"),
                           {kHeaderRecord.toString(), Alarm(u"07:00", u"起床")});
        m_server.put(m_publish + QStringLiteral("phone.ics"), Event("phone", "20260320T120000", "phone"));
    }
    // The hrefs of the calendar's resources, by file name.
    QStringList resources() const {
        // The answer is split at ".ics<", so each piece ends just where a resource href ends. For
        // "<D:href>/cal/pemika/x.ics</D:href>" the piece ends in ".../pemika/x", and "x.ics" is
        // taken after its last slash. The tail piece after the last href ends in ">" and is
        // skipped.
        const auto answer = m_server.request("PROPFIND", m_publish, {}, {{"Depth", "1"}});
        QStringList names;
        for (const QString& part : QString::fromUtf8(answer.body).split(QStringLiteral(".ics<"))) {
            const qsizetype slash = part.lastIndexOf(u'/');
            if (slash >= 0 && part.size() > slash + 1 && !part.endsWith(u'>'))
                names.append(part.mid(slash + 1) + QStringLiteral(".ics"));
        }
        names.sort();
        return names;
    }
    QString m_publish;
};

TEST_F(PublishTest, OnlyWhatChangedIsSentAndOnlyOurOwnResources) {
    const SyncAccount a = account(m_publish);
    SyncOutcome outcome = sync(a);
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    ASSERT_EQ(outcome.calendars.size(), 1);
    EXPECT_FALSE(outcome.calendars[0].subscribed);
    // Two alarm files mean two PUTs. The phone's resource is neither touched nor counted.
    EXPECT_EQ(m_requests.count(QStringLiteral("PUT")), 2);
    const QStringList published = resources();
    ASSERT_EQ(published.size(), 3) << published.join(u' ').toStdString();

    // Republished unchanged, a day later (a new DTSTAMP): nothing is sent.
    outcome = sync(a, QDate(2026, 3, 3));
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(m_requests.count(QStringLiteral("PUT")), 0);
    EXPECT_EQ(m_requests.count(QStringLiteral("DELETE")), 0);

    // An alarm deleted: exactly its resource goes, the phone's stays.
    ASSERT_TRUE(QFile::remove(m_dir.path(kAlarm + QStringLiteral("sc_20260310.txt"))));
    outcome = sync(a);
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    // Deleting one alarm file deletes only the resource published from it.
    EXPECT_EQ(m_requests.count(QStringLiteral("DELETE")), 1);
    EXPECT_EQ(m_requests.count(QStringLiteral("PUT")), 0);
    const QStringList left = resources();
    EXPECT_EQ(left.size(), 2);
    EXPECT_TRUE(left.contains(QStringLiteral("phone.ics")));

    // Changed on the server since, and here too: ours replaces it, and the log says so.
    QString ours;
    // Finds the one resource left that the program owns: the one that is not phone.ics.
    for (const QString& name : left) {
        if (name != u"phone.ics")
            ours = m_publish + name;
    }
    // The server copy is edited, so the kept etag is stale when the locally changed alarm is
    // published.
    m_server.put(ours,
                 Event("everyday.txt-07:00@pemika", "20260302T070000", "edited on the phone", "FREQ=DAILY"));
    m_dir.writeRecords(kAlarm + QStringLiteral("everyday.txt"),
                       {kHeaderRecord.toString(), Alarm(u"07:00", u"早起き")});
    outcome = sync(a);
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    EXPECT_TRUE(outcome.log.join(u'\n').contains(S(u"はサーバーで変更されていたので置き換えました")))
        << outcome.log.join(u'\n').toStdString();
    EXPECT_TRUE(m_server.request("GET", ours).body.contains(S(u"早起き").toUtf8()));
    EXPECT_EQ(m_server.request("GET", m_publish + QStringLiteral("phone.ics")).status, 200);
}

// Nothing changed in the alarm folder, but the phone deleted one of Pemika's events and edited the
// other: the next publish finds out with one request and puts Pemika's alarms back as they are.
TEST_F(PublishTest, PemikasEventsChangedOrDeletedOnTheServerArePutBack) {
    const SyncAccount a = account(m_publish);
    ASSERT_TRUE(sync(a).ok());
    // Unchanged on both sides: one small request, nothing sent, the state file left alone.
    const QString state = QDir(folder(a, m_publish)).filePath(QStringLiteral("published.txt"));
    const QDateTime written = QFileInfo(state).lastModified();
    SyncOutcome outcome = sync(a);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(m_requests, QStringList{QStringLiteral("PROPFIND")});
    EXPECT_EQ(QFileInfo(state).lastModified(), written);

    QStringList ours = resources();
    ours.removeAll(QStringLiteral("phone.ics"));
    ASSERT_EQ(ours.size(), 2);
    // The phone deletes the first of the program's resources, and the next line fetches the second
    // for editing.
    ASSERT_EQ(m_server.request("DELETE", m_publish + ours[0]).status, 200);
    const QByteArray second = m_server.request("GET", m_publish + ours[1]).body;
    QByteArray edited = second;
    edited.replace("SUMMARY:", "SUMMARY:edited on the phone ");
    m_server.put(m_publish + ours[1], edited);

    outcome = sync(a);
    const QString log = outcome.log.join(u'\n');
    ASSERT_TRUE(outcome.ok()) << log.toStdString();
    // The deleted resource is written again with one PUT. The edited one is refused for its stale
    // etag, then replaced with a second PUT.
    EXPECT_EQ(m_requests.count(QStringLiteral("PUT")), 3) << "one new, one refused and then replaced";
    EXPECT_EQ(m_requests.count(QStringLiteral("DELETE")), 0);
    EXPECT_TRUE(log.contains(S(u"はサーバーで削除されていたので書き直します"))) << log.toStdString();
    EXPECT_TRUE(log.contains(S(u"はサーバーで変更されていたので置き換えました"))) << log.toStdString();
    EXPECT_EQ(m_server.request("GET", m_publish + ours[0]).status, 200);
    // The program's version wins over the phone's edit, and the phone's own event stays.
    EXPECT_FALSE(m_server.request("GET", m_publish + ours[1]).body.contains("edited on the phone"));
    EXPECT_EQ(m_server.request("GET", m_publish + QStringLiteral("phone.ics")).status, 200);

    // And settled again: one request.
    outcome = sync(a);
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(m_requests, QStringList{QStringLiteral("PROPFIND")});
}

TEST_F(PublishTest, ACalendarAlsoSubscribedIsNotPublishedTo) {
    SyncAccount a = account(m_publish);
    a.subscriptions = {Subscription{m_publish, S(u"Pemika"), kMedia}};
    const SyncOutcome outcome = sync(a);
    // One outcome for the subscription and one for the publish, in that order. The publish is the
    // one refused, because the same calendar is subscribed.
    ASSERT_EQ(outcome.calendars.size(), 2);
    EXPECT_FALSE(outcome.calendars[1].ok);
    EXPECT_TRUE(outcome.calendars[1].line.contains(S(u"購読")));
    EXPECT_EQ(m_requests.count(QStringLiteral("PUT")), 0);
}

TEST_F(PublishTest, AMissingAlarmFolderDeletesNothing) {
    const SyncAccount a = account(m_publish);
    ASSERT_TRUE(sync(a).ok());
    // With the alarm folder gone, publishing could treat every alarm as deleted. The test requires
    // an error, no DELETE, and the folder not recreated.
    ASSERT_TRUE(QDir(m_dir.path(kAlarm)).removeRecursively());
    const SyncOutcome outcome = sync(a);
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.error.contains(S(u"アラームフォルダー"))) << outcome.error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(kAlarm)));
    EXPECT_EQ(m_requests.count(QStringLiteral("DELETE")), 0);
    EXPECT_EQ(resources().size(), 3);
}

TEST_F(CalDavSyncTest, AccountsFailAloneAndForgottenCalendarsLoseTheirAlarms) {
    m_server.put(m_work + QStringLiteral("meeting.ics"), Event("meeting", "20260310T093000", "会議"));
    const QString home = m_server.makeCalendar(QStringLiteral("home"), S(u"家"));
    m_server.put(home + QStringLiteral("trash.ics"), Event("trash", "20260311T070000", "ゴミ"));
    FakeSecrets secrets;
    SyncAccount good = account();
    good.subscriptions.append(Subscription{home, S(u"家"), kMedia});
    SyncAccount broken = account();
    broken.id = QStringLiteral("broken00");
    // The broken account comes first, so the check shows that its failure does not stop the good
    // account after it.
    SyncOutcome outcome = SyncAccounts({broken, good}, secrets, context());
    EXPECT_FALSE(outcome.ok());
    // Three outcomes: one for the broken account (its password cannot be read) and one for each of
    // the good account's two calendars.
    ASSERT_EQ(outcome.calendars.size(), 3);
    EXPECT_FALSE(outcome.calendars[0].ok);
    EXPECT_TRUE(outcome.calendars[0].line.contains(S(u"パスワードを読めません")))
        << outcome.calendars[0].line.toStdString();
    EXPECT_TRUE(outcome.calendars[0].line.contains(QStringLiteral("alice@127.0.0.1")));
    EXPECT_TRUE(outcome.calendars[1].ok);
    EXPECT_TRUE(outcome.calendars[2].ok);
    const QString homeFolder = folder(good, home);
    EXPECT_TRUE(QFileInfo::exists(QDir(homeFolder).filePath(QStringLiteral("sc_20260311.txt"))));

    // The home calendar unsubscribed: its folder and alarms go; the work calendar's stay.
    good.subscriptions.removeLast();
    // Syncing without the home subscription removes that calendar's folder and alarms, and leaves
    // the work calendar's.
    outcome = SyncAccounts({good}, secrets, context());
    ASSERT_TRUE(outcome.ok()) << outcome.log.join(u'\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(homeFolder));
    EXPECT_EQ(alarmFiles(good).count(QStringLiteral("sc_20260310.txt")), 1u);

    // Another sync holds the folder: this one waits a while, then says so.
    QLockFile other(m_dir.path(kAlarm + CalDavFolderName()) + QStringLiteral("sync.lock"));
    ASSERT_TRUE(other.tryLock(0));
    outcome = SyncAccounts({good}, secrets, context());
    EXPECT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.calendars.isEmpty());
    EXPECT_TRUE(outcome.error.contains(S(u"別の同期が実行中"))) << outcome.error.toStdString();
}

// Reads VmHWM, the peak resident size in KiB, from the process status. substr(6) skips "VmHWM:",
// and stol skips the spaces and stops at " kB". Answers 0 when the line is not found.
long PeakKiB() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return 0;
}

// A calendar server reduced to the answers a first sync asks for, from memory: with thousands
// of events radicale spends minutes on its own parsing, and the figures are to be the sync's.
class MemoryCalendarServer {
public:
    // Listens on a free loopback port (0 lets the system choose). Each socket is served on
    // readyRead and deleted once it disconnects.
    explicit MemoryCalendarServer(const QMap<QString, QByteArray>& resources) : m_resources(resources) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { serve(socket); });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString calendarUrl() const {
        return QStringLiteral("http://127.0.0.1:%1/cal/").arg(m_server.serverPort());
    }

private:
    // Bytes gather per socket until a whole request is there. The header must end in CR LF CR LF,
    // and the body must reach its Content-Length; mid(15) skips the 15 characters of
    // "content-length:". For a 100-byte head and length 50, 154 bytes are needed. The loop answers
    // every complete request in the buffer, each with 207.
    void serve(QTcpSocket* socket) {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        for (;;) {
            const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = buffer.left(headEnd);
            qsizetype length = 0;
            for (const QByteArray& line : head.split('\n')) {
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            }
            if (buffer.size() < headEnd + 4 + length)
                return;
            const QByteArray body = buffer.mid(headEnd + 4, length);
            buffer.remove(0, headEnd + 4 + length);
            const QByteArray answer = respond(head, body);
            socket->write("HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml; charset=utf-8\r\n"
                          "Content-Length: " +
                          QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        }
    }
    // The quoted hex MD5 of the data, so equal data always gets an equal etag.
    static QByteArray Etag(const QByteArray& data) {
        return "\"" + QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex() + "\"";
    }
    // A PROPFIND gets the collection with a fixed ctag "1", so a later sync sees no change. With
    // "Depth: 1" every resource's href and etag are added. Any other request is taken as a fetch:
    // each "/cal/" name in the body, up to the next "<", is answered with its etag and escaped
    // data. A name not found gets empty data.
    QByteArray respond(const QByteArray& head, const QByteArray& body) const {
        QByteArray out =
            "<?xml version=\"1.0\"?><D:multistatus xmlns:D=\"DAV:\" "
            "xmlns:C=\"urn:ietf:params:xml:ns:caldav\" xmlns:CS=\"http://calendarserver.org/ns/\">";
        const QByteArray collection = "<D:response><D:href>/cal/</D:href><D:propstat><D:prop><D:resourcetype>"
                                      "<D:collection/><C:calendar/></D:resourcetype><D:displayname>big"
                                      "</D:displayname><CS:getctag>\"1\"</CS:getctag></D:prop>"
                                      "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
        if (head.startsWith("PROPFIND")) {
            out += collection;
            if (head.contains("Depth: 1")) {
                for (auto it = m_resources.constBegin(); it != m_resources.constEnd(); ++it)
                    out += "<D:response><D:href>/cal/" + it.key().toUtf8() +
                           "</D:href><D:propstat><D:prop>"
                           "<D:getetag>" +
                           Etag(it.value()) +
                           "</D:getetag></D:prop>"
                           "<D:status>HTTP/1.1 200 OK</D:status></D:propstat></D:response>";
            }
        } else {
            qsizetype at = 0;
            while ((at = body.indexOf("/cal/", at)) >= 0) {
                const qsizetype end = body.indexOf('<', at);
                const QString name = QString::fromUtf8(body.mid(at + 5, end - at - 5));
                at = end;
                const QByteArray data = m_resources.value(name);
                out += "<D:response><D:href>/cal/" + name.toUtf8() +
                       "</D:href><D:propstat><D:prop><D:getetag>" + Etag(data) +
                       "</D:getetag><C:calendar-data>" + QString::fromUtf8(data).toHtmlEscaped().toUtf8() +
                       "</C:calendar-data></D:prop><D:status>HTTP/1.1 200 "
                       "OK</D:status></D:propstat></D:response>";
            }
        }
        return out + "</D:multistatus>";
    }

    QMap<QString, QByteArray> m_resources;
    QTcpServer m_server;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// 5,000 events, each in a resource of its own: one sync's time and peak memory are printed (in
// the Debug+ASan build, several times a release build's figures) and bounded generously.
TEST(CalDavSyncScale, FiveThousandEvents) {
    QMap<QString, QByteArray> resources;
    // Spreads events over 300 days from 2 March, 10:00 plus one minute per round of 300. For i =
    // 301 that gives 3 March at 10:01:00 ("100100"). Rounds run 0 to 16, so the latest time is
    // 10:16.
    for (int i = 0; i < 5000; ++i) {
        const QDate day = QDate(2026, 3, 2).addDays(i % 300);
        const QByteArray start = day.toString(QStringLiteral("yyyyMMdd")).toLatin1() + "T" +
                                 QByteArray::number(100000 + (i / 300) * 100).rightJustified(6, '0');
        resources.insert(QStringLiteral("e%1.ics").arg(i),
                         Event("event-" + QByteArray::number(i), start, "予定 " + QByteArray::number(i)));
    }
    MemoryCalendarServer server(resources);
    TempProgramFolder dir;
    dir.mkdir(kAlarm);
    SyncAccount a;
    a.id = QStringLiteral("0a1b2c3d");
    a.server = server.calendarUrl();
    a.user = QStringLiteral("alice");
    a.subscriptions = {Subscription{server.calendarUrl(), S(u"大きい"), kMedia}};
    SyncContext context = CurrentSyncContext(dir.folder(), kAlarm);
    context.zone = QTimeZone("Asia/Tokyo");
    context.today = QDate(2026, 3, 2);
    QStringList requests;
    context.client.beforeRequest = [&](const QString& method, const QUrl&) { requests.append(method); };

    const long before = PeakKiB();
    QElapsedTimer timer;
    timer.start();
    // This server checks no credentials, so any password does.
    const SyncOutcome outcome = SyncAccountWithPassword(a, QStringLiteral("pw"), context);
    const qint64 elapsed = timer.elapsed();
    const long peak = PeakKiB();
    ASSERT_TRUE(outcome.ok()) << outcome.log.mid(0, 5).join(u'\n').toStdString();
    EXPECT_EQ(outcome.calendars[0].line, S(u"「大きい」: 5000件の予定、アラームを更新しました"));
    const QString folder = dir.path(kAlarm + CalendarFolderName(a, server.calendarUrl()));
    // 300 dated files, one per day, plus the two files the sync keeps for itself.
    EXPECT_EQ(Contents(folder).size(), 302u);
    // 5,000 resources in 50 REPORTs, so 100 per fetch on average.
    EXPECT_EQ(requests.count(QStringLiteral("REPORT")), 50);
    std::printf("5,000 events: first sync %lld ms, peak resident %ld KiB (%ld KiB before)\n",
                static_cast<long long>(elapsed), peak, before);
    // The bounds allow for the sanitizer build: 120 seconds, and 1,500,000 KiB of peak growth.
    EXPECT_LT(elapsed, 120'000);
    EXPECT_LT(peak - before, 1'500'000);

    // A new day: planned again from the cache, one request.
    context.today = QDate(2026, 3, 3);
    requests.clear();
    timer.restart();
    ASSERT_TRUE(SyncAccountWithPassword(a, QStringLiteral("pw"), context).ok());
    std::printf("5,000 events: a new day planned from the cache in %lld ms\n",
                static_cast<long long>(timer.elapsed()));
    // The fixed ctag makes the next day's sync a single PROPFIND.
    EXPECT_EQ(requests, QStringList{QStringLiteral("PROPFIND")});
}

} // namespace
