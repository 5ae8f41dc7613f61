// frmSKE007: the weekly wallpaper scheduler
#pragma once

#include "calendar/core/schedule_files.h"
#include "calendar/core/startup.h"
#include "foundation/clock.h"
#include "foundation/desktop.h"
#include "foundation/program_folder.h"

#include <QPixmap>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>

class QComboBox;
class QLabel;
class QListWidget;
class QScrollBar;

namespace pemika {

class SkinButton;

// One bitmap per weekday, chosen here and written to "weekwallpaper.txt" when the window closes.
// The choices take effect at the next start or the next day, never when the window closes.
class WallpaperWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 512;
    static constexpr int kHeight = 276;

    WallpaperWindow(const ProgramFolder& folder, const CalendarCore& core, Desktop& desktop,
                    const Clock& clock, QWidget* parent = nullptr);
    ~WallpaperWindow() override;

    // Prepares and shows the window. When it cannot be prepared it says why and closes again;
    // the program goes on. False then.
    bool ShowForm();
    // The description of what is missing when the window cannot be prepared.
    QString PrepareWindow();
    // Fills the seven choices from the file; a missing file leaves them empty.
    QString LoadWeekWallpapers();
    // Writes the seven choices; the description of the failure when it cannot.
    QString SaveWeekWallpapers();

    // What the weekday selector does when it moves to `weekday` (0 Sunday ... 6 Saturday).
    void ShowWeekday(int weekday);
    // The picture buttons: 0 close, 1 set, 2 delete.
    void ClickButton(int index);

    const WeekWallpapers& txtWeek() const { return m_txtWeek; }
    int weekday() const { return m_weekday; }
    // The folder whose bitmaps the file list shows.
    const QString& shownFolder() const { return m_shownFolder; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildControls();
    void warn(const QString& description);
    QString moveToFolder(const QString& folder);
    void refreshFolderList();
    void refreshFileList();
    void showFiles(const QStringList& files);
    void selectFile(const QString& name);
    void onDriveChosen(int index);
    void onFolderChosen(const QString& folder);
    void onFileChosen(int row);

    ProgramFolder m_folder;
    const CalendarCore& m_core;
    Desktop& m_desktop;
    const Clock& m_clock;

    std::array<QLabel*, 4> m_lblTitle{};
    QLabel* m_lblAny = nullptr;
    QScrollBar* m_hscAny = nullptr;
    QComboBox* m_drvList = nullptr;
    QListWidget* m_dirAny = nullptr;
    QListWidget* m_fltAny = nullptr;
    QLabel* m_imgAny = nullptr;
    std::array<SkinButton*, 3> m_picButton{};

    WeekWallpapers m_txtWeek;
    int m_weekday = 0;
    QStringList m_drives;
    QString m_drive;
    QString m_shownFolder;
    QPixmap m_background;
    bool m_prepared = false;
    bool m_lastRight = false; // a right press makes the following click do nothing
};

// What the calendar's skin button 11 runs: opens the scheduler, or raises it when it is open.
std::function<void()> WallpaperWindowOpener(const ProgramFolder& folder, const CalendarCore& core,
                                            Desktop& desktop, const Clock& clock, QWidget* owner);

} // namespace pemika
