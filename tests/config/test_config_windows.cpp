// The configuration program's windows, offscreen, with message boxes answered by a script.
#include "config/window/basic_settings_page.h"
#include "config/window/log_window.h"
#include "config/window/menu_window.h"
#include "config/window/screen_settings_page.h"
#include "config/window/utility_page.h"
#include "foundation/cp932.h"
#include "foundation/fake_desktop.h"
#include "foundation/gui/qt_desktop.h"
#include "foundation/profile_file.h"

#include "keyboard_walk.h"
#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QAccessible>
#include <QApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::WritePicture;

namespace {

// Exact text the fake desktop records for the basic page's exit question; tests compare the whole
// recorded call, so any change to the page's wording or line breaks has to be matched here.
const QString kExitPage = S(u"ShowMessage "
                            u"|1|1|"
                            u"基本設定を終了します\r\n確定ボタンで保存していない場合には変更はキャンセルされ"
                            u"ます\r\nよろしいですか？");
// Recorded text of the question asked before "初期化" puts the page back to what was read; with
// Cancel, the page's edits must stay.
const QString kReload = S(u"ShowMessage |1|1|このページの情報を読込をした状態に戻します\r\nよろしいですか？");

// Each test gets a fresh program folder holding one icon, two wallpapers, one non-picture file and
// a tvnk.ini. Message boxes go to the fake desktop, which records each call as text and gives back
// scripted answers.
class ConfigWindowTest : public ::testing::Test {
protected:
    ConfigWindowTest() {
        // The menu's preparation needs this icon; MissingIconIsAPreparationFailure removes it so
        // that ShowForm fails.
        WritePicture(m_dir, QStringLiteral("zt.ico"), Qt::blue, QSize(16, 16), "ICO");
        WritePicture(m_dir, QStringLiteral("graphic\\wallpaper\\spring.jpg"), Qt::green, QSize(32, 24),
                     "JPG");
        WritePicture(m_dir, QStringLiteral("graphic\\wallpaper\\jan.bmp"), Qt::red, QSize(32, 24), "BMP");
        // Not a picture, so the screen page's file list must leave it out: there are three files
        // in the folder and two are listed.
        m_dir.write(QStringLiteral("graphic\\wallpaper\\notes.txt"), QStringLiteral("x"));
        // Member and MemberDir are parallel lists with a comma after each entry. Sc1FontColorSE2
        // holds a non-numeric piece and a blank one, which the screen page reads as 0. There is no
        // SyukujituAuto or WakeSV key, so those boxes start unticked.
        m_dir.write(QStringLiteral("tvnk.ini"),
                    S(u"[CONFIG]\r\nTitle=ぺみか\r\nKeiMes2=消すよ@crlfいいの？\r\nKeiMes3=警告二\r\nKeiMes5="
                      u"警告五\r\n"
                      u"Member=さくら,もも,\r\nMemberDir=sample,team,\r\nWPSE1=spring.jpg\r\nWP1=jan.bmp\r\n"
                      u"Sc1FontColorSE1=255,000,128\r\nSc1FontColorSE2=abc,   ,012\r\n"
                      u"CalBackColor1=010,020,030\r\nCalBackColor2=200,210,220\r\n"));
        // m_context was built before this body ran, but it refers to m_members rather than holding
        // a copy: the basic page test reads the updated MemberDirs through this field. So this
        // assignment reaches the context.
        m_members = LoadMembers(file());
        // Preparation failures are collected rather than failing the test at once, so a test can
        // count them and check which file each one names.
        m_context.fail = [this](const QString& description) { m_failures.append(description); };
    }
    QString file() const { return m_dir.path(QStringLiteral("tvnk.ini")); }
    QString key(const QString& name) const { return ReadIni(QStringLiteral("CONFIG"), name, file()); }

    TempProgramFolder m_dir;
    FakeDesktop m_desktop;
    MemberTables m_members;
    QStringList m_failures;
    // Declared after m_dir, m_members and m_desktop, so those are already constructed when the
    // context takes them.
    ConfigContext m_context{m_dir.folder(),
                            ConfigPaths{QString(), QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\")},
                            m_members,
                            m_desktop,
                            {},
                            {}};
};

} // namespace

// The exit question must come up for the close box, for Escape and for the exit button alike. Only
// an OK answer emits exitRequested and hides the menu.
TEST_F(ConfigWindowTest, MenuAsksBeforeEndingHoweverItCloses) {
    MenuWindow menu(m_context);
    ASSERT_TRUE(menu.ShowForm());
    EXPECT_EQ(menu.windowTitle(), QStringLiteral("CONFIG"));
    EXPECT_EQ(menu.size(), QSize(335, 177));
    EXPECT_FALSE(menu.cmdAny(2)->isEnabled());
    // ShowForm asks the desktop to raise the window; the fake only records the call.
    EXPECT_TRUE(m_desktop.calls.contains(QStringLiteral("BringToTop")));
    QSignalSpy exits(&menu, &MenuWindow::exitRequested);

    const QString question =
        S(u"ShowMessage |1|1|変更した設定はpemika.exeを再起動しなければ反映されません\r\n"
          u"新しい設定で使用する場合には、必ずpemika.exeを再起動してください\r\n終了しますか？");
    m_desktop.calls.clear();
    // Each scripted answer serves one message box, so Cancel is set again before the Escape press
    // below.
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    menu.close(); // the close box
    EXPECT_EQ(m_desktop.calls, QStringList{question});
    // Cancel vetoes the close: the window stays and no exit signal is sent.
    EXPECT_TRUE(menu.isVisible());
    EXPECT_EQ(exits.count(), 0);

    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    QTest::keyClick(&menu, Qt::Key_Escape);
    EXPECT_TRUE(menu.isVisible());

    m_desktop.calls.clear();
    // No answer is scripted for this box and the exit goes ahead, so the fake answers OK when
    // nothing is set.
    menu.cmdAny(4)->click(); // "終了", answered OK
    EXPECT_EQ(m_desktop.calls, QStringList{question});
    EXPECT_EQ(exits.count(), 1);
    EXPECT_FALSE(menu.isVisible());
}

TEST_F(ConfigWindowTest, MissingIconIsAPreparationFailure) {
    QFile::remove(m_dir.path(QStringLiteral("zt.ico")));
    MenuWindow menu(m_context);
    // ShowForm returns false, records exactly one failure naming the missing icon, and shows
    // nothing.
    EXPECT_FALSE(menu.ShowForm());
    ASSERT_EQ(m_failures.size(), 1);
    EXPECT_TRUE(m_failures[0].contains(QStringLiteral("zt.ico")));
    EXPECT_FALSE(menu.isVisible());

    // A missing wallpaper folder fails the calendar screen page.
    WritePicture(m_dir, QStringLiteral("zt.ico"), Qt::blue, QSize(16, 16), "ICO");
    // The menu's preparation succeeds without the wallpapers. The failure comes only when the
    // calendar screen page is opened, and it is the second entry.
    QDir(m_dir.path(QStringLiteral("graphic\\wallpaper"))).removeRecursively();
    // The same MenuWindow is reused: a failed ShowForm leaves it able to try again.
    ASSERT_TRUE(menu.ShowForm());
    menu.cmdAny(1)->click();
    ASSERT_EQ(m_failures.size(), 2);
    EXPECT_TRUE(m_failures[1].contains(QStringLiteral("wallpaper")));
}

TEST_F(ConfigWindowTest, BasicPageEditsTheMemberListAndConfirmWritesIt) {
    MenuWindow menu(m_context);
    ASSERT_TRUE(menu.ShowForm());
    menu.cmdAny(0)->click();
    BasicSettingsPage* page = menu.basicPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    EXPECT_TRUE(page->isModal());
    EXPECT_EQ(page->windowTitle(), S(u"基本設定"));
    EXPECT_EQ(page->txtAny(0)->text(), S(u"ぺみか"));
    EXPECT_EQ(page->txtAny(3)->text(), S(u"消すよ@crlfいいの？"));
    // Rows pad each name to 20 when counted in CP932 bytes, where a kana takes two: 6+14 for さくら,
    // 4+16 for もも, and later 5+15 for abcde. Then comes "-- " and the directory.
    EXPECT_EQ(page->entries(), (QStringList{S(u"さくら") + QString(14, u' ') + S(u"-- sample"),
                                            S(u"もも") + QString(16, u' ') + S(u"-- team")}));

    // Add: blank does nothing, a refused name says why, a new member goes at the end.
    m_desktop.calls.clear();
    // Only the name box is filled and the directory box is blank, so add does nothing and shows no
    // message.
    page->txtAny(1)->setText(QStringLiteral("abcde"));
    page->cmdAny(2)->click();
    EXPECT_EQ(page->lstAny()->count(), 2);
    // A directory name that contains a path is refused with a message box; the recorded call is
    // checked by its prefix only.
    page->txtAny(2)->setText(QStringLiteral("../x"));
    page->cmdAny(2)->click();
    ASSERT_EQ(m_desktop.calls.size(), 1);
    EXPECT_TRUE(m_desktop.calls[0].startsWith(S(u"ShowMessage |0|1|ディレクトリ名に")))
        << m_desktop.calls[0].toStdString();
    page->txtAny(2)->setText(QStringLiteral("kei"));
    page->cmdAny(2)->click();
    // The new member is appended as the third row.
    EXPECT_EQ(page->lstAny()->item(2)->text(),
              QStringLiteral("abcde") + QString(15, u' ') + QStringLiteral("-- kei"));
    EXPECT_EQ(page->txtAny(1)->text(), QStringLiteral("abcde")); // the boxes keep their text
    // Pressing add again with unchanged boxes offers the same pair, which the duplicate check
    // refuses, so the count stays 3.
    page->cmdAny(2)->click();
    EXPECT_EQ(m_desktop.calls.last(), S(u"ShowMessage |0|1|メンバーリストに同じものが存在します"));
    EXPECT_EQ(page->lstAny()->count(), 3);

    // Delete: nothing without a selection; a double-click asks first.
    page->lstAny()->clearSelection();
    // With no selected row, delete does nothing.
    page->cmdAny(4)->click();
    EXPECT_EQ(page->lstAny()->count(), 3);
    page->lstAny()->setCurrentRow(0);
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    // AskToDelete is what a double-click runs. Cancel keeps the row; the next call gets the
    // default OK and removes row 0, さくら.
    page->AskToDelete();
    EXPECT_EQ(page->lstAny()->count(), 3);
    EXPECT_EQ(m_desktop.calls.last(), S(u"ShowMessage |1|1|このメンバーを削除します\r\nよろしいですか？"));
    page->AskToDelete();
    EXPECT_EQ(page->entries().size(), 2);
    EXPECT_TRUE(page->entries()[0].startsWith(S(u"もも")));

    // The padding is trimmed when the title is saved.
    page->txtAny(0)->setText(QStringLiteral("  New title  "));
    page->cmdAny(0)->click();
    EXPECT_EQ(key(QStringLiteral("Title")), QStringLiteral("New title"));
    // The removal of さくら and the addition of abcde/kei show in both parallel keys, each entry
    // followed by a comma.
    EXPECT_EQ(key(QStringLiteral("Member")), S(u"もも,abcde,"));
    EXPECT_EQ(key(QStringLiteral("MemberDir")), QStringLiteral("team,kei,"));
    // The @crlf marker is stored as typed, not turned into a line break.
    EXPECT_EQ(key(QStringLiteral("KeiMes2")), S(u"消すよ@crlfいいの？"));
    // The shared tables are updated too, with an empty first entry ahead of the directories.
    EXPECT_EQ(m_members.MemberDirs, (QStringList{QString(), QStringLiteral("team"), QStringLiteral("kei")}));

    // "全削除" and "確定": both lists empty.
    page->cmdAny(5)->click();
    // Confirming an empty list writes an empty Member value and sets the member count to zero.
    page->cmdAny(0)->click();
    EXPECT_EQ(key(QStringLiteral("Member")), QString());
    EXPECT_EQ(m_members.MemberCount, 0);

    // "終了" asks; OK closes the page.
    m_desktop.calls.clear();
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    // Escape asks the exit question and Cancel keeps the page open. The exit button then asks
    // again, gets the default OK, and closes the page.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(m_desktop.calls, QStringList{kExitPage});
    EXPECT_TRUE(page->isVisible());
    page->cmdAny(1)->click();
    EXPECT_FALSE(page->isVisible());
}

// Uses the real QtDesktop in place of the fake, with XDG_CONFIG_HOME pointed at a temporary folder
// so the autostart entry lands there. The variable is put back at the end.
TEST_F(ConfigWindowTest, StartAtLoginBoxWritesTheDesktopsEntryAndShowsItsPresence) {
    // The real desktop side, on a configuration folder of the test's own.
    QTemporaryDir config;
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const QString entry = config.path() + QStringLiteral("/autostart/pemika.desktop");
    QtDesktop desktop(QStringLiteral("Pemika_config"));
    ConfigContext context{m_dir.folder(), m_context.paths, m_members, desktop, {}, {}};
    MenuWindow menu(context);
    ASSERT_TRUE(menu.ShowForm());

    menu.cmdAny(0)->click();
    BasicSettingsPage* page = menu.basicPage();
    ASSERT_NE(page, nullptr);
    QCheckBox* box = page->chkAutostart();
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->isChecked());

    // A click writes the entry at once, without "確定".
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    QFile written(entry);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << entry.toStdString();
    const QString text = QString::fromUtf8(written.readAll());
    // The Exec line quotes the program's path in the program folder.
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(m_dir.folder().program(u"pemika"))))
        << text.toStdString();
    QProcess validate;
    // The external validator must accept the entry, and it is given 30000 ms to finish.
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (scripts/setup installs it)";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    // A new opening shows what the desktop holds.
    page->close();
    // Runs any deletion the close queued, so the next click builds a new page that reads the box's
    // state from the desktop again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    menu.cmdAny(0)->click();
    page = menu.basicPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->chkAutostart()->isChecked());

    // Unticking removes the entry file.
    QTest::mouseClick(page->chkAutostart(), Qt::LeftButton);
    EXPECT_FALSE(page->chkAutostart()->isChecked());
    EXPECT_FALSE(QFileInfo::exists(entry));
    page->close();
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
}

TEST_F(ConfigWindowTest, BasicPageInitialiseRestoresWhatTheFileHolds) {
    MenuWindow menu(m_context);
    ASSERT_TRUE(menu.ShowForm());
    menu.cmdAny(0)->click();
    BasicSettingsPage* page = menu.basicPage();
    ASSERT_NE(page, nullptr);
    const QStringList entries = page->entries();
    page->txtAny(0)->setText(QStringLiteral("edited"));
    page->txtAny(5)->setText(QStringLiteral("edited"));
    page->txtAny(1)->setText(QStringLiteral("x"));
    // The list is also cleared, so initialising must bring back both rows.
    page->cmdAny(5)->click();

    m_desktop.calls.clear();
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    // Cancel on the reload question leaves every edit as it is.
    page->cmdAny(3)->click();
    EXPECT_EQ(m_desktop.calls, QStringList{kReload});
    EXPECT_EQ(page->txtAny(0)->text(), QStringLiteral("edited"));

    page->cmdAny(3)->click();
    EXPECT_EQ(page->txtAny(0)->text(), S(u"ぺみか"));
    EXPECT_EQ(page->txtAny(5)->text(), S(u"警告五"));
    // The name box, which the file does not fill, is emptied rather than restored.
    EXPECT_TRUE(page->txtAny(1)->text().isEmpty());
    EXPECT_EQ(page->entries(), entries);
    // Initialising only rereads; the file still holds the original title.
    EXPECT_EQ(key(QStringLiteral("Title")), S(u"ぺみか")); // nothing written
}

TEST_F(ConfigWindowTest, HolidayBoxShowsItsKeyAndConfirmWritesIt) {
    MenuWindow menu(m_context);
    ASSERT_TRUE(menu.ShowForm());
    menu.cmdAny(0)->click();
    BasicSettingsPage* page = menu.basicPage();
    ASSERT_NE(page, nullptr);
    QCheckBox* box = page->chkSyukujituAuto();
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->text(), S(u"祝日を自動で計算する"));
    // On the start-at-login box's row, right of it, its text whole, left of the line before the
    // page's buttons.
    const QRect place = box->geometry();
    const QRect login = page->chkAutostart()->geometry();
    // The box sits on the start-at-login box's row, to its right, wide enough for its whole text
    // and inside the page.
    EXPECT_EQ(place.top(), login.top());
    EXPECT_GT(place.left(), login.right());
    EXPECT_GE(place.width(), box->sizeHint().width());
    EXPECT_LT(place.right(), 520);
    EXPECT_LE(place.bottom(), page->height());

    // The fixture's file has no key: off.
    EXPECT_FALSE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_TRUE(box->isChecked());
    // Ticking changes only the page; the key appears when "確定" is pressed, written as "1".
    EXPECT_EQ(key(QStringLiteral("SyukujituAuto")), QString()); // nothing before "確定"
    page->cmdAny(0)->click();
    EXPECT_EQ(key(QStringLiteral("SyukujituAuto")), QStringLiteral("1"));

    // "初期化" puts back what the file holds; a new opening shows it too.
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_FALSE(box->isChecked());
    // Initialising reads the "1" just written, so the box is ticked again.
    page->cmdAny(3)->click();
    EXPECT_TRUE(box->isChecked());
    page->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    menu.cmdAny(0)->click();
    page = menu.basicPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->chkSyukujituAuto()->isChecked());
    QTest::mouseClick(page->chkSyukujituAuto(), Qt::LeftButton);
    page->cmdAny(0)->click();
    // Unticked and confirmed, the key is written as "0" rather than removed.
    EXPECT_EQ(key(QStringLiteral("SyukujituAuto")), QStringLiteral("0"));
    page->close();
}

TEST_F(ConfigWindowTest, ScreenPageShowsSlotsAndColoursAndConfirmWritesWhatChanged) {
    MenuWindow menu(m_context);
    ASSERT_TRUE(menu.ShowForm());
    menu.cmdAny(1)->click();
    ScreenSettingsPage* page = menu.screenPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), S(u"カレンダー画面設定"));
    // Only pictures are listed.
    ASSERT_EQ(page->fltAny()->count(), 2);
    EXPECT_EQ(page->fltAny()->item(0)->text(), QStringLiteral("jan.bmp"));

    // Slot 0 is the spring wallpaper; its key WPSE1 holds spring.jpg, so a preview is shown.
    EXPECT_EQ(page->lblDummy(0)->text(), S(u"春の壁紙(４月～６月)"));
    EXPECT_FALSE(page->imgAny(0)->pixmap().isNull());
    // Slot 3 is winter, which has no key in the file, so the preview is empty.
    page->hscAny(0)->setValue(3);
    EXPECT_EQ(page->lblDummy(1)->text(),
              S(u"カレンダー画面で日付が冬(１月～３月)の時の背景画像を設定します"));
    EXPECT_TRUE(page->imgAny(0)->pixmap().isNull());
    // Slot 4 is month 1, read from WP1=jan.bmp.
    page->hscAny(0)->setValue(4);
    EXPECT_TRUE(page->lblDummy(1)->text().startsWith(S(u"１月のカレンダー画像を設定します\n")));
    EXPECT_EQ(page->lblDummy(0)->text(), S(u"１月のカレンダー画像"));
    EXPECT_FALSE(page->imgAny(0)->pixmap().isNull());

    // "設定" without a selected file; then a file to slot 4 (month 1).
    m_desktop.calls.clear();
    // "設定" with no file selected only shows a message.
    page->cmdAny(2)->click();
    EXPECT_EQ(m_desktop.calls, QStringList{S(u"ShowMessage |0|0|ファイルが選択されていません")});
    page->fltAny()->setCurrentRow(1);
    // Row 1 is spring.jpg. It goes into slot 4 and is later written as WP1.
    page->cmdAny(2)->click();
    EXPECT_EQ(page->values().pictures[4], QStringLiteral("spring.jpg"));

    // Colour item 0 holds 255,000,128; items 0 to 3 show no day cells.
    EXPECT_EQ(page->lblDummy(9)->text(), S(u"春のフォントカラー"));
    EXPECT_EQ(page->hscRGB(0)->value(), 255);
    EXPECT_EQ(page->hscRGB(1)->value(), 0);
    EXPECT_EQ(page->hscRGB(2)->value(), 128);
    EXPECT_TRUE(page->lblDay(0)->isHidden());
    EXPECT_EQ(page->picColor()->palette().color(QPalette::Window), QColor(255, 0, 128));
    // Blank and non-numeric pieces read as 0.
    page->hscAny(1)->setValue(1);
    EXPECT_EQ(page->hscRGB(0)->value(), 0);
    EXPECT_EQ(page->hscRGB(1)->value(), 0);
    EXPECT_EQ(page->hscRGB(2)->value(), 12);
    // A preset moves the bars but stores nothing.
    page->cmdAny(6)->click();
    EXPECT_EQ(page->hscRGB(0)->value(), 255);
    EXPECT_EQ(page->values().colours[1], QStringLiteral("abc,   ,012"));
    // Items 4 and 5: four day cells in the cell colour on the line colour.
    page->hscAny(1)->setValue(5);
    EXPECT_FALSE(page->lblDay(3)->isHidden());
    EXPECT_EQ(page->lblDay(3)->palette().color(QPalette::Window), QColor(10, 20, 30));
    EXPECT_EQ(page->picColor()->palette().color(QPalette::Window), QColor(200, 210, 220));
    EXPECT_EQ(page->lblDummy(11)->text(),
              S(u"数字が書いてある所の背景色以外の場所の部分の色です\nそれがラインカラーになります"));
    // Item 4 is the cell colour: moving red to 99 recolours the day cells at once, giving
    // 99,20,30.
    page->hscAny(1)->setValue(4);
    page->hscRGB(0)->setValue(99);
    EXPECT_EQ(page->lblDay(0)->palette().color(QPalette::Window), QColor(99, 20, 30));
    page->cmdAny(4)->click();

    // Written by the calendar while the page is open; the page left both keys as it read them.
    ASSERT_EQ(
        WriteIniKeys(file(),
                     {{QStringLiteral("CONFIG"), QStringLiteral("WPSE1"), QStringLiteral("new.jpg"), {}},
                      {QStringLiteral("CONFIG"), QStringLiteral("WP12"), QStringLiteral("dec.jpg"), {}}}),
        QString());
    // WriteIniKeys returning an empty string counts as success. The confirm writes WP1 and
    // CalBackColor1 with their new values, each colour piece padded to three digits (099,020,030).
    // WPSE1 and WP12, rewritten outside the page, keep those outside values.
    page->cmdAny(0)->click();
    EXPECT_EQ(key(QStringLiteral("WP1")), QStringLiteral("spring.jpg"));
    EXPECT_EQ(key(QStringLiteral("Sc1FontColorSE1")), QStringLiteral("255,000,128"));
    EXPECT_EQ(key(QStringLiteral("CalBackColor1")), QStringLiteral("099,020,030"));
    EXPECT_EQ(key(QStringLiteral("Sc1FontColorSE2")), QStringLiteral("abc,   ,012"));
    EXPECT_EQ(key(QStringLiteral("WPSE1")), QStringLiteral("new.jpg"));
    EXPECT_EQ(key(QStringLiteral("WP12")), QStringLiteral("dec.jpg"));
    // Keys the page did not change are not added either.
    const QString text = FromCp932(m_dir.readBytes(QStringLiteral("tvnk.ini")));
    for (const QString& name : {QStringLiteral("WPSE4="), QStringLiteral("Sc1FontColorSE4=")})
        EXPECT_FALSE(text.contains(name)) << name.toStdString();

    // "初期化" brings back slot 0 and item 0 from the file.
    page->hscAny(0)->setValue(7);
    page->hscAny(1)->setValue(2);
    page->cmdAny(3)->click();
    EXPECT_EQ(page->hscAny(0)->value(), 0);
    EXPECT_EQ(page->hscRGB(2)->value(), 128);
    EXPECT_EQ(page->lblDummy(0)->text(), S(u"春の壁紙(４月～６月)"));
}

TEST_F(ConfigWindowTest, UtilityOperationsLogIntoTheLogWindow) {
    // Two files in sample's movie folder are to be renamed; team has no folder at all.
    m_dir.writeBytes(QStringLiteral("movie\\sample\\a.jpg"), "A");
    m_dir.writeBytes(QStringLiteral("movie\\sample\\b.jpg"), "B");
    MenuWindow menu(m_context);
    ASSERT_TRUE(menu.ShowForm());
    menu.cmdAny(3)->click();
    UtilityPage* page = menu.utilityPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisible());
    // Unlike the basic page, this page is not modal.
    EXPECT_FALSE(page->isModal());
    EXPECT_EQ(page->windowTitle(), S(u"その他の設定"));

    // Cancel: no log window.
    m_desktop.setNextAnswer(Desktop::Answer::Cancel);
    // Cancel on the question stops the operation, so the log window is never created.
    page->cmdAny(5)->click();
    EXPECT_EQ(menu.logWindow(), nullptr);

    // With OK, the files are renamed in order to sample0 and sample1, and the missing team folder
    // is logged as skipped.
    page->cmdAny(5)->click();
    ASSERT_NE(menu.logWindow(), nullptr);
    EXPECT_EQ(menu.logWindow()->windowTitle(), QStringLiteral("LOG"));
    EXPECT_EQ(
        menu.logWindow()->lines(),
        (QStringList{
            S(u"a.jpg -> sample0.jpg--リネームしました"), S(u"b.jpg -> sample1.jpg--リネームしました"),
            m_dir.path(QStringLiteral("movie\\team")) + S(u" -> ディレクトリが存在しないため飛ばしました")}));

    // The next operation empties the log first.
    page->cmdAny(6)->click();
    EXPECT_EQ(menu.logWindow()->lines(),
              (QStringList{m_dir.path(QStringLiteral("movie\\sample")) + S(u" -> 存在している"),
                           m_dir.path(QStringLiteral("movie\\team")) + S(u" -> 作成しました")}));
    // Command1 hides the log window.
    menu.logWindow()->Command1()->click();
    EXPECT_FALSE(menu.logWindow()->isVisible());

    // The import asks through the same message boxes.
    m_desktop.calls.clear();
    // The import raises two message boxes, and the second names 'AnotherAlarm'.
    page->cmdAny(4)->click();
    ASSERT_EQ(m_desktop.calls.size(), 2);
    EXPECT_TRUE(m_desktop.calls[1].contains(QStringLiteral("'AnotherAlarm'")));

    // Pressed again, the open page is prepared again and comes forward.
    menu.cmdAny(3)->click();
    EXPECT_EQ(menu.utilityPage(), page);
    page->cmdAny(1)->click();
    EXPECT_FALSE(page->isVisible());
}

TEST_F(ConfigWindowTest, WakeBoxWritesItsKeyAndANoteSaysWhyTheHelperCannotWakeTheComputer) {
    struct Case {
        const char* what;
        const char* script; // pemika_wake's stand-in; none: no helper at all
        bool note;
        const char16_t* says;
    };
    // The cases are a helper that fails with an ERROR line, no helper file at all, and a helper
    // that answers READY and then waits for input.
    const Case cases[] = {
        {"without the capability", "echo 'ERROR no permission to wake the computer'; exit 3", true,
         u"no permission to wake the computer"},
        {"no helper", nullptr, true, u"pemika_wake を起動できません"},
        {"with the capability", "echo READY; read line", false, u""},
    };
    const QString helper = m_dir.folder().helper(u"pemika_wake");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with no helper file, so only a case with a script has one.
        QFile::remove(helper);
        if (c.script) {
            QFile script(helper);
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\n");
            script.write(c.script);
            script.write("\n");
            script.close();
            // Owner-execute lets the page run the file as a program.
            script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        MenuWindow menu(m_context);
        ASSERT_TRUE(menu.ShowForm());
        menu.cmdAny(0)->click();
        BasicSettingsPage* page = menu.basicPage();
        ASSERT_NE(page, nullptr);
        QCheckBox* box = page->chkWake();
        EXPECT_EQ(box->text(), S(u"スリープ中のアラームでPCを起こす"));
        EXPECT_TRUE(box->isVisible());
        EXPECT_LE(box->geometry().bottom(), page->height());
        EXPECT_FALSE(box->isChecked()); // no key in the fixture's file, then "0": off

        QLabel* note = page->lblWakeNote();
        // Waits up to 3000 ms for a note that should appear. When no note is expected, 500 ms
        // without one counts as a pass.
        const bool shown = QTest::qWaitFor([&] { return note->isVisible(); }, c.note ? 3000 : 500);
        EXPECT_EQ(shown, c.note);
        if (c.note) {
            EXPECT_TRUE(note->text().contains(QString::fromUtf16(c.says))) << note->text().toStdString();
            // Every note shown names the capability command with the helper's full path.
            EXPECT_TRUE(note->text().contains(QStringLiteral("sudo setcap cap_wake_alarm+ep ") + helper));
        }

        const QString before = key(QStringLiteral("WakeSV"));
        QTest::mouseClick(box, Qt::LeftButton);
        // As with the other boxes, the key changes only on "確定", first to "1" and then to "0".
        EXPECT_EQ(key(QStringLiteral("WakeSV")), before); // nothing before "確定"
        page->cmdAny(0)->click();
        EXPECT_EQ(key(QStringLiteral("WakeSV")), QStringLiteral("1"));
        QTest::mouseClick(box, Qt::LeftButton);
        page->cmdAny(0)->click();
        EXPECT_EQ(key(QStringLiteral("WakeSV")), QStringLiteral("0"));
        page->close();
        // Runs the deletion queued by the close before the next case builds a new menu.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(ConfigWindowTest, TheScreenPageIsReachedByTabAndItsBarsAreNamedAndMovedWithTheKeys) {
    MenuWindow menu(m_context);
    ASSERT_TRUE(menu.ShowForm());
    menu.cmdAny(1)->click();
    ScreenSettingsPage* page = menu.screenPage();
    ASSERT_NE(page, nullptr);
    // The page must be the active window for keyboard focus and Tab to work.
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(page));
    page->hscAny(0)->setFocus(Qt::TabFocusReason);
    // Order from the wallpaper chooser: file list, "設定", colour chooser and its three bars,
    // buttons 5 to 10, then 4, 3, 0 and 1.
    QStringList expected{QStringLiteral("hscAny_0"), QStringLiteral("fltAny_0"), QStringLiteral("cmdAny_2"),
                         QStringLiteral("hscAny_1"), QStringLiteral("hscRGB_0"), QStringLiteral("hscRGB_1"),
                         QStringLiteral("hscRGB_2")};
    for (int p = 5; p <= 10; ++p)
        expected.append(QStringLiteral("cmdAny_%1").arg(p));
    expected << QStringLiteral("cmdAny_4") << QStringLiteral("cmdAny_3") << QStringLiteral("cmdAny_0")
             << QStringLiteral("cmdAny_1");
    EXPECT_EQ(pemika::testing::TabStops(), expected);

    // The chooser says its caption's name and, as its description, what it stands on.
    QAccessibleInterface* chooser = QAccessible::queryAccessibleInterface(page->hscAny(0));
    // The name comes from the chooser's caption. The description is the label naming the current
    // slot, and it follows each move.
    EXPECT_EQ(chooser->text(QAccessible::Name), S(u"壁紙の設定"));
    EXPECT_EQ(chooser->text(QAccessible::Description), S(u"春の壁紙(４月～６月)"));
    // The Right arrow moves the chooser from slot 0 to slot 1.
    QTest::keyClick(page->hscAny(0), Qt::Key_Right);
    EXPECT_EQ(page->hscAny(0)->value(), 1);
    EXPECT_EQ(chooser->text(QAccessible::Description), page->lblDummy(0)->text());
    auto* red = page->findChild<QScrollBar*>(QStringLiteral("hscRGB_0"));
    ASSERT_TRUE(red);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(red)->text(QAccessible::Name), S(u"赤"));
    const int before = red->value();
    QTest::keyClick(red, Qt::Key_Left);
    // Left lowers red by one but never below 0; End jumps to 255, the top of the bar.
    EXPECT_EQ(red->value(), std::max(0, before - 1));
    QTest::keyClick(red, Qt::Key_End);
    EXPECT_EQ(red->value(), 255);
}
