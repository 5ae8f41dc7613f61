/*
 * Drives WallpaperWindow, a per-weekday wallpaper schedule, over a temporary program folder with a
 * fixed clock and a FakeDesktop that records desktop calls. The fixture writes the season and
 * button pictures the window needs to open. It also writes a pics folder of bitmaps in mixed case,
 * a JPEG and a subfolder, and fills a CalendarCore with season picture names, font colours and a
 * member folder. Tests store weekwallpaper.txt as seven "DAY:path" records, Sunday first, and open
 * the window. They act through its weekday scroll bar, its folder and file lists and its buttons:
 * 0 closes, 1 sets and 2 deletes. Then they read the file back. The opener's one-window rule and
 * the BitmapChooser helpers are tested here too.
 */
#include "calendar/core/schedule_files.h"
#include "calendar/media/bitmap_chooser.h"
#include "calendar/media/wallpaper_window.h"
#include "calendar/window/skin_button.h"
#include "foundation/fake_desktop.h"
#include "foundation/record_file.h"

#include "keyboard_walk.h"
#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

// Takes the centre pixel of the preview label's pixmap. With no pixmap it returns an invalid
// QColor, which never equals a real colour.
QColor Middle(const QLabel* preview) {
    const QImage image = preview->pixmap().toImage();
    return image.isNull() ? QColor() : image.pixelColor(image.width() / 2, image.height() / 2);
}

// A program folder with the window's pictures and a folder of bitmaps; today is a Monday.
class WallpaperWindowTest : public ::testing::Test {
protected:
    // The fixed clock falls on a Monday, so the window opens on MON. Each bitmap has its own
    // colour, so the preview's centre tells which file is shown.
    WallpaperWindowTest() : m_clock(QDateTime(QDate(2026, 12, 14), QTime(9, 0))) {
        writePictures();
        WritePicture(m_dir, QStringLiteral("pics\\mon.bmp"), Qt::red, {64, 48}, "BMP");
        WritePicture(m_dir, QStringLiteral("pics\\tue.bmp"), Qt::green, {64, 48}, "BMP");
        WritePicture(m_dir, QStringLiteral("pics\\Other.BMP"), Qt::blue, {64, 48}, "BMP");
        WritePicture(m_dir, QStringLiteral("pics\\photo.jpg"), Qt::yellow, {64, 48}, "JPG");
        WritePicture(m_dir, QStringLiteral("pics\\more\\inner.bmp"), Qt::cyan, {64, 48}, "BMP");

        // The third path, "movie\", joined with member directory "team", gives the movie\team path
        // named in the preparation-failure message.
        m_core.paths =
            StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};
        // The four season picture names, matching the files writePictures makes. Removing one
        // makes preparation fail.
        m_core.settings.WPSE = {QStringLiteral("spring.jpg"), QStringLiteral("summer.jpg"),
                                QStringLiteral("autumn.jpg"), QStringLiteral("winter.jpg")};
        m_core.settings.FontColors = {Rgb{255, 0, 0}, Rgb{0, 255, 0}, Rgb{0, 0, 255}, Rgb{255, 255, 0}};
        // CurrentMember 1 selects "team" from MemberDirs. Index 0 is empty.
        m_core.settings.CurrentMember = 1;
        m_core.catalogues.MemberDirs = {QString(), QStringLiteral("team")};
        m_core.catalogues.MemberCount = 1;
    }

    // The pictures the window itself needs.
    void writePictures() const {
        for (const char* season : {"spring", "summer", "autumn", "winter"})
            WritePicture(m_dir, QStringLiteral("graphic\\wallpaper\\%1.jpg").arg(QString::fromLatin1(season)),
                         QColor(200, 220, 250), {512, 276}, "JPG");
        for (int n : {5, 6, 11}) {
            WritePicture(m_dir, QStringLiteral("graphic\\system\\button%1.jpg").arg(n), Qt::gray, {65, 17},
                         "JPG");
            WritePicture(m_dir, QStringLiteral("graphic\\system\\button%1_set.jpg").arg(n), Qt::darkGray,
                         {65, 17}, "JPG");
        }
    }

    // cleanPath gives the same form of the path that shownFolder is compared against.
    QString pics() const { return QDir::cleanPath(m_dir.path(QStringLiteral("pics"))); }
    // pic() joins with '/', as the stored records and txtWeek hold full paths in that form.
    QString pic(const char* name) const { return pics() + u'/' + QString::fromLatin1(name); }

    // The weekday file as a person would have saved it: Sunday and Wednesday to Saturday empty.
    QStringList storedRecords() const {
        return {QStringLiteral("SUN:"),
                QStringLiteral("MON:") + pic("mon.bmp"),
                QStringLiteral("TUE:") + pic("tue.bmp"),
                QStringLiteral("WED:"),
                QStringLiteral("THU:"),
                QStringLiteral("FRI:"),
                QStringLiteral("SAT:")};
    }
    void storeRecords(const QStringList& records) const {
        m_dir.writeRecords(QStringLiteral("weekwallpaper.txt"), records);
    }
    // Read with ReadRecordFile. A failed read is reported, and whatever value came back is
    // returned.
    QStringList savedRecords() const {
        const Result<QStringList> read = ReadRecordFile(m_dir.path(QStringLiteral("weekwallpaper.txt")));
        EXPECT_TRUE(read.ok()) << read.error.toStdString();
        return read.value;
    }

    // ShowForm must succeed. On failure the desktop calls are printed to show why.
    std::unique_ptr<WallpaperWindow> open() {
        auto window = std::make_unique<WallpaperWindow>(m_dir.folder(), m_core, m_desktop, m_clock);
        EXPECT_TRUE(window->ShowForm()) << m_desktop.calls.join(u'\n').toStdString();
        return window;
    }

    template <typename T> static T* child(QWidget* window, const char* name) {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    static QStringList items(const QListWidget* list) {
        QStringList texts;
        for (int i = 0; i < list->count(); ++i)
            texts.append(list->item(i)->text());
        return texts;
    }
    // Returns the text of the first selected file, or a null QString when nothing is selected.
    static QString selectedFile(QWidget* window) {
        const QList<QListWidgetItem*> selected = child<QListWidget>(window, "fltAny")->selectedItems();
        return selected.isEmpty() ? QString() : selected.first()->text();
    }
    // Only the ShowMessage calls, so "no messages" can be compared against an empty list.
    QStringList messages() const { return m_desktop.calls.filter(QStringLiteral("ShowMessage")); }

    TempProgramFolder m_dir;
    FakeClock m_clock;
    FakeDesktop m_desktop;
    CalendarCore m_core;
};

} // namespace

// Monday gives label MON, scroll value 1, a red preview and the pics folder. The file list keeps
// .bmp names in either case, drops the JPEG and the subfolder, and sorts ignoring case: mon,
// Other, tue.
TEST_F(WallpaperWindowTest, OpensOnTodaysWeekdayWithItsPictureFolderAndFile) {
    storeRecords(storedRecords());
    const auto window = open();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), S(u"壁紙週間スケジューラ"));
    EXPECT_EQ(child<QLabel>(window.get(), "lblAny_6")->text(), QStringLiteral("MON"));
    EXPECT_EQ(child<QScrollBar>(window.get(), "hscAny_6")->value(), 1);
    EXPECT_EQ(Middle(child<QLabel>(window.get(), "imgAny")), QColor(Qt::red));
    EXPECT_EQ(window->shownFolder(), pics());
    // Bitmaps only, in either case, sorted without regard to case; folders are not files.
    EXPECT_EQ(
        items(child<QListWidget>(window.get(), "fltAny")),
        (QStringList{QStringLiteral("mon.bmp"), QStringLiteral("Other.BMP"), QStringLiteral("tue.bmp")}));
    EXPECT_EQ(selectedFile(window.get()), QStringLiteral("mon.bmp"));
    // The folder list runs from the drive down to the folder, then what lies inside it.
    const QStringList folders = items(child<QListWidget>(window.get(), "dirAny"));
    ASSERT_GE(folders.size(), 2);
    EXPECT_EQ(folders.last().trimmed(), QStringLiteral("more"));
    EXPECT_EQ(folders[folders.size() - 2].trimmed(), QStringLiteral("pics"));
    EXPECT_EQ(messages(), QStringList());
    EXPECT_TRUE(m_desktop.calls.contains(QStringLiteral("CenterWindow")));
    EXPECT_TRUE(m_desktop.calls.contains(QStringLiteral("AnimateWindowRect 0")));
}

TEST_F(WallpaperWindowTest, ClosingWithoutChangesRewritesTheSameSevenRecords) {
    storeRecords(storedRecords());
    const QString file = m_dir.path(QStringLiteral("weekwallpaper.txt"));
    const QByteArray before = m_dir.readBytes(QStringLiteral("weekwallpaper.txt"));
    // The file's time is pushed back first, so a newer time after closing proves the close rewrote
    // it, while the bytes prove the content is unchanged.
    const QDateTime long_ago(QDate(2001, 1, 1), QTime(0, 0));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadWrite));
        ASSERT_TRUE(old.setFileTime(long_ago, QFileDevice::FileModificationTime));
    }
    const auto window = open();
    // Viewing Tuesday (2) without setting anything must leave the records as they were.
    window->ShowWeekday(2); // looking at another day changes nothing
    window->ClickButton(0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("weekwallpaper.txt")), before);
    EXPECT_GT(QFileInfo(file).lastModified(), long_ago);
    EXPECT_TRUE(m_desktop.calls.contains(QStringLiteral("AnimateWindowRect 1")));
    // Closing the window never sets the wallpaper itself.
    EXPECT_EQ(m_desktop.calls.filter(QStringLiteral("SetWallpaper")), QStringList());
}

// A file holding only Sunday and Monday, and no file at all, both open without a message. The
// missing days read as empty: txtWeek()[6] is Saturday. Closing writes all seven records, Monday's
// picture kept only where it was stored.
TEST_F(WallpaperWindowTest, AShortOrMissingFileReadsEmptyDaysAndTheCloseWritesAllSeven) {
    const struct {
        const char* what;
        std::optional<QStringList> stored;
        QString monday;
    } cases[] = {
        {"two records", QStringList{QStringLiteral("SUN:"), QStringLiteral("MON:") + pic("mon.bmp")},
         QStringLiteral("MON:") + pic("mon.bmp")},
        {"no file", std::nullopt, QStringLiteral("MON:")},
    };
    for (const auto& c : cases) {
        // The file is removed first, so each case starts from exactly what it stores.
        QFile::remove(m_dir.path(QStringLiteral("weekwallpaper.txt")));
        if (c.stored)
            storeRecords(*c.stored);
        m_desktop.calls.clear();
        const auto window = open();
        EXPECT_EQ(messages(), QStringList()) << c.what;
        EXPECT_EQ(window->txtWeek()[6], QString()) << c.what;
        window->ClickButton(0);
        EXPECT_EQ(savedRecords(), (QStringList{QStringLiteral("SUN:"), c.monday, QStringLiteral("TUE:"),
                                               QStringLiteral("WED:"), QStringLiteral("THU:"),
                                               QStringLiteral("FRI:"), QStringLiteral("SAT:")}))
            << c.what;
    }
}

// Destroying the window while it is still open saves too: the deleted Monday shows as "MON:" in
// the file.
TEST_F(WallpaperWindowTest, TheProgramEndingWithTheWindowOpenKeepsTheChoices) {
    storeRecords(storedRecords());
    auto window = open();
    window->ClickButton(2); // Monday's picture deleted
    window.reset();
    EXPECT_EQ(savedRecords().value(1), QStringLiteral("MON:"));
}

// Sunday's record is "SUN:" with nothing after it. The preview is empty and nothing is selected,
// but the file list still holds the folder's three bitmaps.
TEST_F(WallpaperWindowTest, ADayStoredAsLabelAndColonAloneShowsNoPictureAndNoSelection) {
    storeRecords(storedRecords());
    const auto window = open();
    child<QScrollBar>(window.get(), "hscAny_6")->setValue(0);
    EXPECT_EQ(child<QLabel>(window.get(), "lblAny_6")->text(), QStringLiteral("SUN"));
    EXPECT_TRUE(child<QLabel>(window.get(), "imgAny")->pixmap().isNull());
    EXPECT_EQ(selectedFile(window.get()), QString());
    EXPECT_EQ(child<QListWidget>(window.get(), "fltAny")->count(), 3); // the list is still there
}

// Delete clears Monday's choice, the preview and the selection. Closing then writes Monday as
// "MON:" while Tuesday keeps its picture.
TEST_F(WallpaperWindowTest, DeletingMondayAndClosingWritesTheMondayRecordAlone) {
    storeRecords(storedRecords());
    const auto window = open();
    window->ClickButton(2);
    EXPECT_TRUE(child<QLabel>(window.get(), "imgAny")->pixmap().isNull());
    EXPECT_EQ(selectedFile(window.get()), QString());
    window->ClickButton(0);
    const QByteArray saved = m_dir.readBytes(QStringLiteral("weekwallpaper.txt"));
    // The saved bytes show each record in double quotes and each line ending in CR LF.
    EXPECT_TRUE(saved.contains("\r\n\"MON:\"\r\n\"TUE:")) << saved.toStdString();
    EXPECT_EQ(savedRecords().value(2), QStringLiteral("TUE:") + pic("tue.bmp"));
}

// tue.bmp is removed after the window has opened, then Tuesday is shown. One message of the form
// "ShowMessage |0|1|" names the file, and the preview still shows Monday's red.
TEST_F(WallpaperWindowTest, AStoredPictureGoneFromDiskIsReportedAndThePreviousPreviewStays) {
    storeRecords(storedRecords());
    const auto window = open();
    ASSERT_TRUE(QFile::remove(pic("tue.bmp")));
    child<QScrollBar>(window.get(), "hscAny_6")->setValue(2);
    EXPECT_EQ(child<QLabel>(window.get(), "lblAny_6")->text(), QStringLiteral("TUE"));
    EXPECT_EQ(Middle(child<QLabel>(window.get(), "imgAny")), QColor(Qt::red));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith(QStringLiteral("ShowMessage |0|1|"))) << messages()[0].toStdString();
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("tue.bmp")));
    // The choice itself is kept: the picture may come back before the day does.
    EXPECT_EQ(window->txtWeek()[2], pic("tue.bmp"));
}

// Wednesday (3) with no file selected: Set leaves the day empty.
TEST_F(WallpaperWindowTest, SetStoresTheSelectedFileAndWithoutOneChangesNothing) {
    storeRecords(storedRecords());
    const auto window = open();
    auto* files = child<QListWidget>(window.get(), "fltAny");
    window->ShowWeekday(3);
    window->ClickButton(1);
    EXPECT_EQ(window->txtWeek()[3], QString());

    // Row 2 of the sorted list is tue.bmp. Selecting it turns the preview green, and Set stores
    // its full path for Wednesday.
    files->setCurrentRow(2); // tue.bmp: the preview follows the click
    EXPECT_EQ(Middle(child<QLabel>(window.get(), "imgAny")), QColor(Qt::green));
    window->ClickButton(1);
    EXPECT_EQ(window->txtWeek()[3], pic("tue.bmp"));

    // A double-click on a file sets it as well.
    window->ShowWeekday(4);
    // Row 1 is Other.BMP. The single click selects it, and the double-click on Thursday (4) stores
    // it without pressing Set and without any message.
    const QRect other = files->visualItemRect(files->item(1));
    QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, other.center());
    QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, other.center());
    EXPECT_EQ(window->txtWeek()[4], pic("Other.BMP"));
    EXPECT_EQ(messages(), QStringList());
}

// A bitmap whose name has double quotes is listed but refused at Set. One message names it, Monday
// keeps mon.bmp, and closing writes the stored records unchanged.
TEST_F(WallpaperWindowTest, APathTheFileCannotHoldIsRefusedAtSet) {
    WritePicture(m_dir, QStringLiteral("pics\\say \"hi\".bmp"), Qt::white, {8, 8}, "BMP");
    storeRecords(storedRecords());
    const auto window = open();
    auto* files = child<QListWidget>(window.get(), "fltAny");
    const QList<QListWidgetItem*> quoted =
        files->findItems(QStringLiteral("say \"hi\".bmp"), Qt::MatchExactly);
    ASSERT_EQ(quoted.size(), 1);
    files->setCurrentItem(quoted[0]);
    window->ClickButton(1);
    EXPECT_EQ(window->txtWeek()[1], pic("mon.bmp"));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("say \"hi\".bmp")));
    window->ClickButton(0);
    EXPECT_EQ(savedRecords(), storedRecords());
}

TEST_F(WallpaperWindowTest, FoldersAreChosenInTheFolderList) {
    storeRecords(storedRecords());
    const auto window = open();
    auto* folders = child<QListWidget>(window.get(), "dirAny");
    // Entries carry padding, so "more" is matched by its ending.
    const QList<QListWidgetItem*> more = folders->findItems(QStringLiteral("more"), Qt::MatchEndsWith);
    ASSERT_EQ(more.size(), 1);
    // Activating "more" shows that folder, whose only bitmap is inner.bmp.
    emit folders->itemActivated(more[0]);
    EXPECT_EQ(window->shownFolder(), pics() + QStringLiteral("/more"));
    EXPECT_EQ(items(child<QListWidget>(window.get(), "fltAny")), QStringList{QStringLiteral("inner.bmp")});

    // A folder that vanished is reported, and the lists go to the nearest folder still there.
    ASSERT_TRUE(QDir(pics() + QStringLiteral("/more")).removeRecursively());
    emit folders->itemActivated(folders->findItems(QStringLiteral("more"), Qt::MatchEndsWith).value(0));
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QStringLiteral("more"))) << messages()[0].toStdString();
    EXPECT_EQ(window->shownFolder(), pics());
    EXPECT_EQ(items(child<QListWidget>(window.get(), "fltAny")).size(), 3);
}

// Each case breaks one thing: a button picture, a season picture, or the weekday file turned into
// a folder. ShowForm returns false with one "ShowMessage |0|0|" message naming the item, followed
// by the member-folder hint and the movie\team path. The window deletes itself once deferred
// deletes are flushed, and no weekday file is left behind.
TEST_F(WallpaperWindowTest, APreparationFailureSaysWhatIsMissingAndClosesOnlyThisWindow) {
    const struct {
        const char* what;
        std::function<void()> breakIt;
        QString named;
    } cases[] = {
        {"a button picture",
         [this] { QFile::remove(m_dir.path(QStringLiteral("graphic\\system\\button6.jpg"))); },
         QStringLiteral("button6.jpg")},
        {"the season's picture",
         [this] { QFile::remove(m_dir.path(QStringLiteral("graphic\\wallpaper\\autumn.jpg"))); },
         QStringLiteral("autumn.jpg")},
        {"an unreadable weekday file", [this] { m_dir.mkdir(QStringLiteral("weekwallpaper.txt\\")); },
         QStringLiteral("weekwallpaper.txt")},
    };
    for (const auto& c : cases) {
        // Rewriting the pictures and removing any weekday folder undoes the previous case before
        // breaking the next thing.
        writePictures();
        QDir(m_dir.path(QStringLiteral("weekwallpaper.txt"))).removeRecursively();
        c.breakIt();
        m_desktop.calls.clear();
        // The QPointer turns null when the window deletes itself, which is checked after the
        // flush.
        QPointer<WallpaperWindow> window = new WallpaperWindow(m_dir.folder(), m_core, m_desktop, m_clock);
        window->setAttribute(Qt::WA_DeleteOnClose);
        EXPECT_FALSE(window->ShowForm()) << c.what;
        ASSERT_EQ(messages().size(), 1) << c.what;
        const QString text = messages()[0];
        EXPECT_TRUE(text.startsWith(QStringLiteral("ShowMessage |0|0|"))) << c.what;
        EXPECT_TRUE(text.contains(c.named)) << text.toStdString();
        EXPECT_TRUE(text.contains(
            S(u"\r\n設定したMemberDir(Wav,Avi等の場所)が誤っている可能性があります\r\n") +
            m_dir.path(QStringLiteral("movie\\team")) + S(u"  のパスが存在しているか確認してください")))
            << text.toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(window.isNull()) << c.what;
        EXPECT_FALSE(QFileInfo(m_dir.path(QStringLiteral("weekwallpaper.txt"))).isFile()) << c.what;
    }
}

// Calling the opener twice leaves one visible frmSKE007 window. Closing it and flushing deletes
// leaves none, and the next call opens a fresh one. The last loop closes that one too, so no
// window outlives the test.
TEST_F(WallpaperWindowTest, TheOpenerKeepsOneWindowAndOpensAFreshOneAfterTheClose) {
    storeRecords(storedRecords());
    const auto opener = WallpaperWindowOpener(m_dir.folder(), m_core, m_desktop, m_clock, nullptr);
    const auto shown = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == u"frmSKE007" && w->isVisible();
        return n;
    };
    opener();
    opener();
    EXPECT_EQ(shown(), 1);
    QWidget* first = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        first = w->objectName() == u"frmSKE007" ? w : first;
    ASSERT_NE(first, nullptr);
    static_cast<WallpaperWindow*>(first)->ClickButton(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown(), 0);
    opener();
    EXPECT_EQ(shown(), 1);
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == u"frmSKE007")
            static_cast<WallpaperWindow*>(w)->ClickButton(0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// DriveOf picks the longest root that is a whole-component prefix of the path. "/homework" maps to
// "/", not "/home", while "/home" maps to itself. DriveRoots lists "/" first.
TEST(BitmapChooser, DrivesAndFolders) {
    const QStringList drives = {QStringLiteral("/"), QStringLiteral("/home"), QStringLiteral("/home/u/usb")};
    EXPECT_EQ(DriveOf(drives, QStringLiteral("/home/u/pics")), QStringLiteral("/home"));
    EXPECT_EQ(DriveOf(drives, QStringLiteral("/home/u/usb/a")), QStringLiteral("/home/u/usb"));
    EXPECT_EQ(DriveOf(drives, QStringLiteral("/homework")), QStringLiteral("/"));
    EXPECT_EQ(DriveOf(drives, QStringLiteral("/home")), QStringLiteral("/home"));
    EXPECT_EQ(DriveRoots().value(0), QStringLiteral("/"));

    TempProgramFolder dir;
    dir.mkdir(QStringLiteral("a\\b\\c\\"));
    dir.mkdir(QStringLiteral("a\\b\\D\\"));
    const QString root = QDir::cleanPath(dir.path(QStringLiteral("a")));
    // Lists from a down to b. Each folder on the way is open ('+') at its depth, and b's
    // subfolders are closed ('-') one level deeper. c comes before D, so names sort ignoring case.
    // A missing folder makes FolderEntries and BitmapFiles fail.
    const Result<QList<FolderEntry>> entries = FolderEntries(root, root + QStringLiteral("/b"));
    ASSERT_TRUE(entries.ok());
    QStringList seen;
    for (const FolderEntry& e : entries.value)
        seen.append(QStringLiteral("%1 %2 %3")
                        .arg(e.depth)
                        .arg(e.name)
                        .arg(e.open ? QStringLiteral("+") : QStringLiteral("-")));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("0 %1 +").arg(root), QStringLiteral("1 b +"),
                                 QStringLiteral("2 c -"), QStringLiteral("2 D -")}));
    EXPECT_FALSE(FolderEntries(root, root + QStringLiteral("/gone")).ok());
    EXPECT_FALSE(BitmapFiles(root + QStringLiteral("/gone")).ok());
}

// Tab runs through the scroll bar, drive list, folder list and file list, then buttons 2, 1 and 0,
// left to right. Right arrow moves the weekday from Monday to Tuesday. Space on the delete button
// clears Tuesday, and Space on close writes the records with index 2 as "TUE:".
TEST_F(WallpaperWindowTest, TheKeyboardChoosesTheWeekdayAndReachesTheButtonsLeftToRight) {
    storeRecords(storedRecords());
    const auto window = open();
    ASSERT_NO_FATAL_FAILURE(pemika::testing::Activate(window.get()));
    EXPECT_EQ(pemika::testing::TabStops(),
              QStringList({QStringLiteral("hscAny_6"), QStringLiteral("drvList"), QStringLiteral("dirAny"),
                           QStringLiteral("fltAny"), QStringLiteral("picButton_2"),
                           QStringLiteral("picButton_1"), QStringLiteral("picButton_0")}));
    auto* week = child<QScrollBar>(window.get(), "hscAny_6");
    QTest::keyClick(week, Qt::Key_Right);
    EXPECT_EQ(child<QLabel>(window.get(), "lblAny_6")->text(), QStringLiteral("TUE"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(week)->text(QAccessible::Name), S(u"曜日"));
    // DELETE with the keyboard, then CLOSE writes what it did.
    auto* remove = child<SkinButton>(window.get(), "picButton_2");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(remove)->text(QAccessible::Name), S(u"削除"));
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Space);
    auto* close = child<SkinButton>(window.get(), "picButton_0");
    close->setFocus(Qt::TabFocusReason);
    QTest::keyClick(close, Qt::Key_Space);
    EXPECT_FALSE(window->isVisible());
    QStringList expected = storedRecords();
    expected[2] = QStringLiteral("TUE:");
    EXPECT_EQ(savedRecords(), expected);
}
