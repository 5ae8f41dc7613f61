// The utility page's iCalendar buttons, offscreen: the file and media choices and the message
// boxes answered by the test.
#include "config/window/log_window.h"
#include "config/window/menu_window.h"
#include "config/window/utility_page.h"
#include "foundation/fake_desktop.h"

#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace pemika;
using pemika::testing::Contents;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::WritePicture;

namespace {

const QString kAlarm = QStringLiteral("alarm\\");
const QString kFixtures = QStringLiteral(PEMIKA_FIXTURES "/icalendar/");
const QString kAskImport =
    S(u"ShowMessage |1|1|iCalendarファイルからアラームを追加します\r\nよろしいですか？");

class UtilityPageIcsTest : public ::testing::Test {
protected:
    UtilityPageIcsTest() {
        WritePicture(m_dir, QStringLiteral("zt.ico"), Qt::blue, QSize(16, 16), "ICO");
        m_dir.write(QStringLiteral("tvnk.ini"),
                    S(u"[CONFIG]\r\nTitle=ぺみか\r\nMember=さくら,もも,\r\nMemberDir=sample,team,\r\n"));
        m_dir.mkdir(kAlarm);
        m_members = LoadMembers(m_dir.path(QStringLiteral("tvnk.ini")));
        m_menu.ShowForm();
        m_menu.cmdAny(3)->click();
        m_page = m_menu.utilityPage();
        m_page->setChoosers([this](bool save) { return save ? m_exportTo : m_importFrom; },
                            [this] {
                                ++m_mediaAsked;
                                return m_media;
                            });
    }
    QString alarmDir() const { return m_dir.path(kAlarm); }
    void copyFixtureAlarms() const {
        for (const QString& name : QDir(kFixtures + QStringLiteral("alarms")).entryList(QDir::Files)) {
            QFile in(kFixtures + QStringLiteral("alarms/") + name);
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            m_dir.writeBytes(kAlarm + name, in.readAll());
        }
    }

    TempProgramFolder m_dir;
    QTemporaryDir m_outside;
    FakeDesktop m_desktop;
    MemberTables m_members;
    ConfigContext m_context{m_dir.folder(),
                            ConfigPaths{QString(), QStringLiteral("tvnk.ini"), kAlarm},
                            m_members,
                            m_desktop,
                            [](const QString&) {},
                            {}};
    MenuWindow m_menu{m_context};
    UtilityPage* m_page = nullptr;
    QString m_exportTo;
    QString m_importFrom;
    QString m_media;
    int m_mediaAsked = 0;
};

TEST_F(UtilityPageIcsTest, PageGrowsByTheICalendarBlock) {
    ASSERT_NE(m_page, nullptr);
    EXPECT_EQ(m_page->size(), QSize(634, 504));
    EXPECT_EQ(m_page->cmdAny(7)->text(), S(u"iCalendarに書き出し"));
    EXPECT_EQ(m_page->cmdAny(8)->text(), S(u"iCalendarから追加"));
    // The closing button stays in the bottom right corner.
    EXPECT_EQ(m_page->cmdAny(1)->geometry().bottom(), 504 - 44 + 28 - 1);
}

// Export, then import into the emptied folder: the same files, each step in the log.
TEST_F(UtilityPageIcsTest, ExportedFileImportsBackIntoTheSameFiles) {
    copyFixtureAlarms();
    m_exportTo = m_outside.filePath(QStringLiteral("alarms.ics"));
    m_page->cmdAny(7)->click();
    ASSERT_NE(m_menu.logWindow(), nullptr);
    const QStringList exported = m_menu.logWindow()->lines();
    ASSERT_EQ(exported.size(), 11);
    EXPECT_EQ(exported.last(), m_exportTo + S(u" に 10 件を書き出しました"));

    for (const QString& name : QDir(alarmDir()).entryList(QDir::Files))
        QFile::remove(QDir(alarmDir()).filePath(name));
    m_importFrom = m_exportTo;
    m_desktop.calls.clear();
    m_page->cmdAny(8)->click();
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("ShowMessage")), QStringList{kAskImport});
    EXPECT_EQ(m_mediaAsked, 0); // every exported event names its own file
    EXPECT_EQ(Contents(alarmDir()), Contents(kFixtures + QStringLiteral("alarms")));
    EXPECT_EQ(m_menu.logWindow()->lines().last(), S(u"alarms.ics から 10 件を追加しました (スキップ 0 件)"));
}

// Events that name no file wait for the member's file; declining it or the question changes
// nothing, an event libical cannot read is named in the log, and a file whose structure is
// broken is refused naming its line.
TEST_F(UtilityPageIcsTest, ImportAsksForTheMediaAndCanBeDeclined) {
    m_importFrom = kFixtures + QStringLiteral("other_program.ics");
    m_page->cmdAny(8)->click();
    EXPECT_EQ(m_mediaAsked, 1);
    EXPECT_TRUE(m_desktop.calls.filter(QStringLiteral("ShowMessage")).isEmpty());
    EXPECT_TRUE(Contents(alarmDir()).empty());

    m_media = QStringLiteral("team\\alarm1.wav");
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    m_page->cmdAny(8)->click();
    EXPECT_TRUE(Contents(alarmDir()).empty());
    EXPECT_FALSE(QFileInfo::exists(m_dir.path(QStringLiteral("BackupAlarm"))));

    m_page->cmdAny(8)->click();
    EXPECT_FALSE(Contents(alarmDir()).empty());
    const QStringList log = m_menu.logWindow()->lines();
    EXPECT_TRUE(log.contains(S(u"スキップしました: 「大晦日」(20261231): 終日の予定はアラームにしません")));
    EXPECT_TRUE(log.last().startsWith(S(u"other_program.ics から "))) << log.last().toStdString();

    // An event libical cannot read is named in the log with libical's reason.
    const std::map<QString, QByteArray> before = Contents(alarmDir());
    m_importFrom = m_outside.filePath(QStringLiteral("bad.ics"));
    QFile bad(m_importFrom);
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(
        "BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nSUMMARY:x\r\nDTSTART:soon\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
    bad.close();
    m_page->cmdAny(8)->click();
    EXPECT_TRUE(m_menu.logWindow()->lines().contains(S(
        u"スキップしました: 「x」(日時なし): 読めない行があります: Can't parse as DATE-TIME value in DTSTART "
        u"property. Removing entire property: soon")))
        << m_menu.logWindow()->lines().join(u'\n').toStdString();
    EXPECT_EQ(Contents(alarmDir()), before);

    // A file whose event never ends is refused whole, naming its line.
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("BEGIN:VCALENDAR\r\nBEGIN:VEVENT\r\nDTSTART:20270101T090000\r\nEND:VCALENDAR\r\n");
    bad.close();
    m_desktop.calls.clear();
    m_page->cmdAny(8)->click();
    ASSERT_EQ(m_desktop.calls.size(), 1);
    EXPECT_TRUE(m_desktop.calls[0].contains(S(u"bad.ics の 4 行目: 対応する BEGIN がありません")))
        << m_desktop.calls[0].toStdString();
    EXPECT_EQ(Contents(alarmDir()), before);
}

} // namespace
