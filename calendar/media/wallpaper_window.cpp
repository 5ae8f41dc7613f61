/*
 * Lets the user give each of the seven weekdays a wallpaper path, browsing drives, folders and
 * picture files on a season background. PrepareWindow fills the window on each opening: the
 * season's background and title colour, the seven saved paths, the button pictures, the drive
 * list, the start folder, and then today's weekday. m_prepared is true only after a full
 * preparation, and it alone allows the write-back at close or destruction. The scroll bar calls
 * ShowWeekday, which shows the day's picture and moves all three lists to its folder. Each list
 * rebuild goes through moveToFolder, with signal blockers so that changes made by code never count
 * as the user's choice. The buttons close the window, set the chosen file for the shown day or
 * clear that day; the paths stay in memory until the close writes all seven.
 */
#include "wallpaper_window.h"

#include "calendar/media/bitmap_chooser.h"
#include "calendar/window/month_grid.h"
#include "calendar/window/skin_button.h"
#include "foundation/cp932.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/keyboard_access.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/text.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStandardPaths>
#include <QStyle>

#include <cstdio>
#include <memory>

namespace pemika {
namespace {

// `index` is the slot of m_lblTitle the label fills, so the array order is free; buildControls
// gives slot 3 to the scroll bar, 1 to the folder list, 2 to the file list and 0 to the picture.
const struct {
    int index;
    QRect at;
    const char16_t* text;
    const char16_t* tip;
} kTitles[] = {
    {3, QRect(8, 8, 49, 17), u"WEEK", u"週です"},
    {1, QRect(8, 48, 245, 16), u"FOLDER LIST", u"フォルダリストです"},
    {2, QRect(8, 165, 245, 16), u"FILE LIST", u"ファイルリストです"},
    {0, QRect(264, 48, 241, 16), u"SELECT GRAPHIC", u"選ばれている画像、もしくは設定されている壁紙です"},
};

// A row's position is the index SkinButton and ClickButton get: 0 closes, 1 sets, 2 clears.
// Picture 6, for example, names graphic\system\button6.jpg and button6_set.jpg in PrepareWindow.
const struct {
    QRect at;
    int picture; // "button" & n & ".jpg" and "button" & n & "_set.jpg"
    const char16_t* tip;
    const char16_t* name; // what a screen reader calls it: the picture's caption
} kButtons[3] = {
    {QRect(440, 248, 65, 17), 6, u"壁紙週間スケジューラを終了します", u"閉じる"},
    {QRect(372, 248, 65, 17), 5, u"この曜日に壁紙を設定します", u"保存"},
    {QRect(304, 248, 65, 17), 11, u"この曜日の壁紙設定を削除します", u"削除"},
};

QString Str(const char16_t* text) {
    return QString::fromUtf16(text);
}

// One look shared by the drive box and both lists.
const QString kListStyle = QStringLiteral("color: white; background-color: black;");

// The picture at `path` for a screen of `ratio`, or the description of why it cannot be shown.
Result<QPixmap> ReadPicture(const QString& path, qreal ratio) {
    QString reason;
    const QImage image = ReadScreenPicture(path, ratio, &reason);
    // A null image is the failure sign; the message gives the path with native separators and then
    // the reason ReadScreenPicture filled in.
    if (image.isNull())
        return Result<QPixmap>::failure(
            QStringLiteral("画像「%1」を読めません: %2").arg(QDir::toNativeSeparators(path), reason));
    return Result<QPixmap>::success(QPixmap::fromImage(image));
}

// Where the lists start when the day has no picture yet.
QString StartFolder() {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    // The pictures location counts only if it exists as a folder; otherwise the home folder is
    // used.
    return QFileInfo(pictures).isDir() ? pictures : QDir::homePath();
}

} // namespace

WallpaperWindow::WallpaperWindow(const ProgramFolder& folder, const CalendarCore& core, Desktop& desktop,
                                 const Clock& clock, QWidget* parent)
    // A dialog of the calendar window: no task-bar button of its own, and no close box.
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_folder(folder),
      m_core(core), m_desktop(desktop), m_clock(clock) {
    setObjectName(QStringLiteral("frmSKE007"));
    setWindowTitle(QStringLiteral("壁紙週間スケジューラ"));
    // The controls reach down to 270 pixels: the size is the inside of the window.
    setFixedSize(kWidth, kHeight);
    // Only the empty controls are built here; every opening fills them again in PrepareWindow.
    buildControls();
}

WallpaperWindow::~WallpaperWindow() {
    // The program may end with the window still open: the choices are kept as its close keeps
    // them. There is nobody left to show a failure to but standard error.
    if (!m_prepared)
        return;
    if (const QString error = SaveWeekWallpapers(); !error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(error));
        std::fflush(stderr);
    }
}

// Places every control at a fixed pixel position and wires its signals; no file is read here.
void WallpaperWindow::buildControls() {
    QFont titleFont(ArialFamily(), 9, QFont::Bold, true);
    for (const auto& title : kTitles) {
        auto* label = new QLabel(Str(title.text), this);
        label->setObjectName(QStringLiteral("lblTitle_%1").arg(title.index));
        label->setGeometry(title.at);
        label->setFont(titleFont);
        label->setToolTip(Str(title.tip));
        m_lblTitle[title.index] = label;
    }

    m_lblAny = new QLabel(this);
    m_lblAny->setObjectName(QStringLiteral("lblAny_6"));
    m_lblAny->setGeometry(8, 24, 61, 17);
    QFont dayFont(ArialFamily());
    dayFont.setPointSizeF(9.75);
    dayFont.setBold(true);
    m_lblAny->setFont(dayFont);
    m_lblAny->setAlignment(Qt::AlignCenter);
    m_lblAny->setStyleSheet(QStringLiteral("color: white; background-color: rgb(64, 64, 64);"));
    m_lblAny->setToolTip(QStringLiteral("週を表示します"));

    // One step per weekday, 0 to 6; each change of value shows that day.
    m_hscAny = new QScrollBar(Qt::Horizontal, this);
    m_hscAny->setObjectName(QStringLiteral("hscAny_6"));
    m_hscAny->setGeometry(68, 24, 21, 17);
    m_hscAny->setRange(0, 6);
    m_hscAny->setPageStep(1);
    MakeKeyboardBar(m_hscAny, QStringLiteral("曜日"));
    connect(m_hscAny, &QScrollBar::valueChanged, this, &WallpaperWindow::ShowWeekday);

    m_drvList = new QComboBox(this);
    m_drvList->setObjectName(QStringLiteral("drvList"));
    m_drvList->setGeometry(8, 64, 245, 20);
    m_drvList->setStyleSheet(kListStyle);
    m_drvList->setAccessibleName(QStringLiteral("ドライブ"));
    // While PrepareWindow fills this box, a blocker keeps the fill from counting as a drive
    // choice.
    connect(m_drvList, &QComboBox::currentIndexChanged, this, [this](int index) { onDriveChosen(index); });

    m_dirAny = new QListWidget(this);
    m_dirAny->setObjectName(QStringLiteral("dirAny"));
    m_dirAny->setGeometry(8, 84, 245, 76);
    m_dirAny->setStyleSheet(kListStyle);
    m_dirAny->setAccessibleName(QStringLiteral("フォルダリスト"));
    // The item keeps the folder's full path under Qt::UserRole, set in moveToFolder; the shown
    // text is only the indented name.
    connect(m_dirAny, &QListWidget::itemActivated, this,
            [this](QListWidgetItem* item) { onFolderChosen(item->data(Qt::UserRole).toString()); });

    m_fltAny = new QListWidget(this);
    m_fltAny->setObjectName(QStringLiteral("fltAny"));
    m_fltAny->setGeometry(8, 180, 245, 90);
    m_fltAny->setStyleSheet(kListStyle);
    m_fltAny->setAccessibleName(QStringLiteral("ファイルリスト"));
    // Choosing a row only previews the picture; a double click takes it for the day, as the set
    // button does.
    connect(m_fltAny, &QListWidget::currentRowChanged, this, [this](int row) { onFileChosen(row); });
    connect(m_fltAny, &QListWidget::itemDoubleClicked, this, [this] { ClickButton(1); });

    m_imgAny = new QLabel(this);
    m_imgAny->setObjectName(QStringLiteral("imgAny"));
    m_imgAny->setGeometry(264, 64, 241, 173);
    m_imgAny->setFrameShape(QFrame::Box);
    m_imgAny->setScaledContents(true);

    for (int i = 0; i < 3; ++i) {
        auto* button = new SkinButton(i, this);
        button->setObjectName(QStringLiteral("picButton_%1").arg(i));
        button->setGeometry(kButtons[i].at);
        button->setToolTip(Str(kButtons[i].tip));
        button->setAccessibleName(Str(kButtons[i].name));
        button->setAccessibleDescription(button->toolTip());
        // A right-button press is remembered so that the click that follows it does nothing.
        // Keyboard activation clears the mark and always acts.
        connect(button, &SkinButton::mouseDown, this,
                [this](int, Qt::MouseButton pressed) { m_lastRight = pressed == Qt::RightButton; });
        connect(button, &SkinButton::mouseClicked, this, [this](int index) {
            if (!m_lastRight)
                ClickButton(index);
        });
        connect(button, &SkinButton::activated, this, [this](int index) {
            m_lastRight = false;
            ClickButton(index);
        });
        m_picButton[i] = button;
    }

    // The slots follow kTitles' index: WEEK to the scroll bar, the list titles to their lists,
    // SELECT GRAPHIC to the picture.
    m_lblTitle[3]->setBuddy(m_hscAny);
    m_lblTitle[1]->setBuddy(m_dirAny);
    m_lblTitle[2]->setBuddy(m_fltAny);
    m_lblTitle[0]->setBuddy(m_imgAny);
    // The buttons from left to right, as they stand.
    setTabOrder(m_fltAny, m_picButton[2]);
    setTabOrder(m_picButton[2], m_picButton[1]);
    setTabOrder(m_picButton[1], m_picButton[0]);
}

// Returns false when preparation failed. The message adds the member folder, built from
// MovieFolder and MemberDir, as the place to check.
bool WallpaperWindow::ShowForm() {
    if (const QString error = PrepareWindow(); !error.isEmpty()) {
        const QString memberFolder = m_folder.path(
            m_core.paths.MovieFolder + m_core.catalogues.MemberDir(m_core.settings.CurrentMember));
        m_desktop.ShowMessage(
            error + QStringLiteral("\r\n設定したMemberDir(Wav,Avi等の場所)が誤っている可能性があります\r\n") +
                memberFolder + QStringLiteral("  のパスが存在しているか確認してください"),
            Desktop::MessageType::Ok, QString());
        // Only this window gives up; nothing was read that a close could write back wrongly.
        close();
        return false;
    }
    // The opening animation runs before the window is shown.
    m_desktop.AnimateWindowRect(this, Desktop::Animation::OpenFromCorner);
    show();
    // The keys go to the window just opened, as they do to the alarm dialog.
    raise();
    activateWindow();
    return true;
}

// Each step that can fail returns its message at once, and m_prepared stays false. Order matters:
// the seven paths must be read before any day is shown. An empty string means success.
QString WallpaperWindow::PrepareWindow() {
    m_prepared = false;
    m_desktop.CenterWindow(this);

    // The same season number picks both the background picture and the title colour in FontColors.
    const int season = SeasonOfMonth(m_clock.now().date().month());
    const Result<QPixmap> background =
        ReadPicture(SeasonWallpaper(m_folder, m_core.settings, season), devicePixelRatioF());
    if (!background.ok())
        return background.error;
    m_background = background.value;
    const Rgb& colour = m_core.settings.FontColors[season];
    // The titles are see-through so that the painted season background shows behind them.
    for (QLabel* title : m_lblTitle)
        title->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                 .arg(QColor(colour.red, colour.green, colour.blue).name()));

    if (QString error = LoadWeekWallpapers(); !error.isEmpty())
        return error;

    // Only the normal picture must load here; the "_set" picture is handed to the button as a
    // path.
    for (int i = 0; i < 3; ++i) {
        const QString picture = QStringLiteral("graphic\\system\\button%1").arg(kButtons[i].picture);
        const Result<QPixmap> normal =
            ReadPicture(m_folder.path(picture + QStringLiteral(".jpg")), devicePixelRatioF());
        if (!normal.ok())
            return normal.error;
        m_picButton[i]->setPictures(normal.value, m_folder.path(picture + QStringLiteral("_set.jpg")));
    }

    // The blocker keeps clear and addItem from calling onDriveChosen.
    m_drives = DriveRoots();
    {
        const QSignalBlocker quiet(m_drvList);
        m_drvList->clear();
        for (const QString& drive : std::as_const(m_drives))
            m_drvList->addItem(QDir::toNativeSeparators(drive));
    }
    const QString start = StartFolder();
    m_drive = DriveOf(m_drives, start);
    // The drive box moves only if the start folder could be listed. A drive missing from m_drives
    // gives index -1, which leaves nothing selected.
    if (moveToFolder(start).isEmpty()) {
        const QSignalBlocker quiet(m_drvList);
        m_drvList->setCurrentIndex(static_cast<int>(m_drives.indexOf(m_drive)));
    }

    // Today's weekday is shown even when the selector already stands on it.
    const int today = WeekdayIndex(m_clock.now().date());
    {
        const QSignalBlocker quiet(m_hscAny);
        m_hscAny->setValue(today);
    }
    // Set before the day is shown: a picture that fails there only warns and does not undo the
    // preparation.
    m_prepared = true;
    ShowWeekday(today);
    return {};
}

// Each record is trimmed of spaces, so a blank record reads as a day with no picture.
QString WallpaperWindow::LoadWeekWallpapers() {
    // A file of fewer than seven records reads the missing weekdays as empty; the close writes
    // all seven again.
    const Result<WeekWallpapers> read = ReadWeekWallpapers(m_folder.path(WeekWallpaperFileName()));
    if (!read.ok())
        return read.error;
    for (int k = 0; k < 7; ++k)
        m_txtWeek[k] = TrimSpaces(read.value[k]);
    return {};
}

QString WallpaperWindow::SaveWeekWallpapers() {
    return WriteWeekWallpapers(m_folder.path(WeekWallpaperFileName()), m_txtWeek);
}

// Values outside 0..6 are ignored. A blank day clears the picture and refreshes the file list in
// the current folder. A picture that cannot be read warns and leaves the lists where they are.
void WallpaperWindow::ShowWeekday(int weekday) {
    if (weekday < 0 || weekday > 6)
        return;
    m_weekday = weekday;
    m_lblAny->setText(WeekdayLabel(weekday));
    const QString path = TrimSpaces(m_txtWeek[weekday]);
    if (IsBlank(path)) {
        m_imgAny->clear();
        refreshFileList();
        return;
    }

    // A picture that is gone leaves the previous one in view.
    const Result<QPixmap> picture = ReadPicture(path, devicePixelRatioF());
    if (!picture.ok()) {
        warn(picture.error);
        return;
    }
    m_imgAny->setPixmap(picture.value);

    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QString drive = DriveOf(m_drives, folder);
    // When DriveOf finds no root for the folder, the folder itself stands as the drive. indexOf
    // then gives -1 and the box shows no drive.
    m_drive = drive.isEmpty() ? folder : drive;
    {
        const QSignalBlocker quiet(m_drvList);
        m_drvList->setCurrentIndex(static_cast<int>(m_drives.indexOf(m_drive)));
    }
    if (const QString error = moveToFolder(folder); !error.isEmpty()) {
        warn(error);
        refreshFolderList();
        return;
    }
    // The names are compared trimmed, as selectFile does with each row.
    selectFile(TrimSpaces(file.fileName()));
}

// Only index 1 checks the chosen file. An item must be both current and selected; the path is the
// shown folder plus the item text, with native separators and trimmed.
void WallpaperWindow::ClickButton(int index) {
    switch (index) {
    case 0:
        close();
        break;
    case 1: {
        QListWidgetItem* selected = m_fltAny->currentItem();
        if (!selected || !selected->isSelected())
            return;
        const QString path =
            TrimSpaces(QDir::toNativeSeparators(QDir(m_shownFolder).filePath(selected->text())));
        // The weekday file holds quoted CP932 records: a path it cannot hold as it is would be
        // written damaged and the day would silently keep its old wallpaper.
        if (path.contains(u'"')) {
            warn(QStringLiteral("「%1」は設定できません: 二重引用符を含むパスは保存できません").arg(path));
            return;
        }
        // The path is converted to CP932 and back; any change shows a character the file cannot
        // hold.
        if (FromCp932(ToCp932(path)) != path) {
            warn(QStringLiteral("「%1」は設定できません: パスにシフトJISで表せない文字があります").arg(path));
            return;
        }
        // Kept in memory only; the picture is already in view from onFileChosen, and the close
        // writes the file.
        m_txtWeek[m_weekday] = path;
        break;
    }
    case 2: {
        m_txtWeek[m_weekday].clear();
        m_imgAny->clear();
        // Blocked so that clearing the row does not reach onFileChosen.
        const QSignalBlocker quiet(m_fltAny);
        m_fltAny->setCurrentRow(-1);
        m_fltAny->clearSelection();
        break;
    }
    default:
        break;
    }
}

void WallpaperWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A picture without a denser copy is enlarged on a dense screen: smoothed, not in steps.
    if (devicePixelRatioF() > 1)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(0, 0, m_background);
}

void WallpaperWindow::closeEvent(QCloseEvent* event) {
    // An unprepared window closes without writing. Clearing m_prepared after a good save stops the
    // destructor from writing again.
    if (m_prepared) {
        // There is no closing without saving: a file that cannot be written keeps the window
        // open with every choice in it.
        if (const QString error = SaveWeekWallpapers(); !error.isEmpty()) {
            warn(error);
            event->ignore();
            return;
        }
        m_prepared = false;
        m_desktop.AnimateWindowRect(this, Desktop::Animation::CloseToCorner);
    }
    event->accept();
}

void WallpaperWindow::warn(const QString& description) {
    m_desktop.ShowMessage(description, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

// The folder entries and the file list are both read before anything changes, so a failure leaves
// the lists as they were and the caller can fall back.
QString WallpaperWindow::moveToFolder(const QString& folder) {
    const Result<QList<FolderEntry>> entries = FolderEntries(m_drive, folder);
    if (!entries.ok())
        return entries.error;
    const Result<QStringList> files = BitmapFiles(folder);
    if (!files.ok())
        return files.error;

    // The lists change here, not the user's choice.
    const QSignalBlocker quiet(m_fltAny);
    m_dirAny->clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    // The last open folder is the one shown.
    QListWidgetItem* shown = nullptr;
    for (const FolderEntry& entry : entries.value) {
        auto* item = new QListWidgetItem(entry.open ? open : closed,
                                         QString(entry.depth * 2, u' ') + entry.name, m_dirAny);
        item->setData(Qt::UserRole, entry.path);
        item->setToolTip(QDir::toNativeSeparators(entry.path));
        if (entry.open) {
            shown = item;
            m_shownFolder = entry.path;
        }
    }
    // If no entry is open, shown is null, nothing is current and m_shownFolder keeps its old
    // value.
    m_dirAny->setCurrentItem(shown);
    m_dirAny->scrollToItem(shown);
    showFiles(files.value);
    return {};
}

void WallpaperWindow::refreshFolderList() {
    // The folder may be gone: then the nearest folder above it that is still there.
    QString folder = m_shownFolder;
    // Climbs one folder at a time with the same m_drive; for example /pics/old gone tries /pics,
    // then /. A root is its own parent, so it ends the climb with an empty folder.
    while (!folder.isEmpty() && !moveToFolder(folder).isEmpty()) {
        const QString above = QFileInfo(folder).absolutePath();
        folder = above == folder ? QString() : above;
    }
    // When no folder on the climb could be listed, the start folder and its drive are taken.
    if (folder.isEmpty()) {
        const QString start = StartFolder();
        m_drive = DriveOf(m_drives, start);
        moveToFolder(start);
    }
    const QSignalBlocker quiet(m_drvList);
    m_drvList->setCurrentIndex(static_cast<int>(m_drives.indexOf(m_drive)));
}

void WallpaperWindow::refreshFileList() {
    // Blocked so that the rebuild starts no preview.
    const QSignalBlocker quiet(m_fltAny);
    showFiles(BitmapFiles(m_shownFolder).value);
}

void WallpaperWindow::showFiles(const QStringList& files) {
    m_fltAny->clear();
    m_fltAny->addItems(files);
    // No row is current, so nothing is previewed until the user picks a file.
    m_fltAny->setCurrentRow(-1);
}

void WallpaperWindow::selectFile(const QString& name) {
    const QSignalBlocker quiet(m_fltAny);
    m_fltAny->setCurrentRow(-1);
    // The first row whose trimmed text matches is chosen; with no match no row stays current.
    for (int row = 0; row < m_fltAny->count(); ++row) {
        if (TrimSpaces(m_fltAny->item(row)->text()) == name) {
            m_fltAny->setCurrentRow(row);
            break;
        }
    }
}

// An index outside the drive list, such as -1 when the box empties, is ignored. On failure the
// previous drive comes back before the lists are refreshed.
void WallpaperWindow::onDriveChosen(int index) {
    if (index < 0 || index >= m_drives.size())
        return;
    const QString previous = m_drive;
    m_drive = m_drives[index];
    if (const QString error = moveToFolder(m_drive); !error.isEmpty()) {
        m_drive = previous;
        warn(error);
        refreshFolderList();
    }
}

void WallpaperWindow::onFolderChosen(const QString& folder) {
    if (const QString error = moveToFolder(folder); !error.isEmpty()) {
        warn(error);
        refreshFolderList();
    }
}

void WallpaperWindow::onFileChosen(int row) {
    // Row -1 comes from a cleared list and has nothing to preview.
    if (row < 0)
        return;
    // Only a preview: the day takes the file when the set button is pressed.
    const QString path = QDir(m_shownFolder).filePath(m_fltAny->item(row)->text());
    const Result<QPixmap> picture = ReadPicture(path, devicePixelRatioF());
    if (!picture.ok()) {
        warn(picture.error);
        // The file list is rebuilt because the file may be gone from the folder.
        refreshFileList();
        return;
    }
    m_imgAny->setPixmap(picture.value);
}

std::function<void()> WallpaperWindowOpener(const ProgramFolder& folder, const CalendarCore& core,
                                            Desktop& desktop, const Clock& clock, QWidget* owner) {
    // Every copy of the returned function shares this pointer. It turns null once the window
    // deletes itself on close, and the next call then builds a fresh window. While it lives, the
    // same window is brought to the top.
    auto open = std::make_shared<QPointer<WallpaperWindow>>();
    // `folder` is copied into the function, while core, desktop and clock are held by reference
    // and must outlive it.
    return [=, &core, &desktop, &clock] {
        if (*open) {
            desktop.BringToTop(*open);
            return;
        }
        auto* window = new WallpaperWindow(folder, core, desktop, clock, owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        *open = window;
        window->ShowForm();
    };
}

} // namespace pemika
