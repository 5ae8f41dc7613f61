#pragma once

#include "calendar/core/startup.h"
#include "calendar/media/message_board.h"
#include "calendar/media/viewer_port.h"
#include "calendar/window/run_state.h"
#include "calendar/window/skin_button.h"
#include "foundation/clock.h"
#include "foundation/desktop.h"
#include "foundation/program_folder.h"
#include "foundation/random.h"

#include <QListWidget>
#include <QPixmap>
#include <QString>

#include <functional>
#include <initializer_list>
#include <span>

class QLabel;
class QScrollBar;

namespace pemika {

class SkinButton;

// What the schedule dialogs share with the rest of the program.
struct DialogContext {
    ProgramFolder folder;
    CalendarCore& core;
    RunState& state;
    Desktop& desktop;
    const Clock& clock;
    Random& random;
    ViewerPort& viewer;

    MessageBoard::Context board() const;
    // Program folder & movie folder & the member's folder, as a filesystem path.
    QString memberFolder(int member) const;
    // The stored path "folder\file" of a member's file as a filesystem path.
    QString mediaPath(const QString& memberDir, const QString& file) const;
};

// What the dialogs ask of the calendar window.
struct DialogHost {
    // Redraws the month of the date with its face-marks.
    std::function<QString(QDate)> setSchedule;
    // Stops a playing viewer and runs the alarm engine's completion step.
    std::function<void()> stopPlayback;
    std::function<void(bool)> setViewChecked;
    // The next-alarm slot was filled again from the files: an alarm due within seconds is
    // prepared now rather than at the next tick.
    std::function<void()> nextAlarmChanged;
};

// A file list of one folder filtered by "*.mpg;*.avi;*.wav" that takes dropped files.
class MediaFileList final : public QListWidget {
    Q_OBJECT
public:
    explicit MediaFileList(QWidget* parent);

    // Lists the folder and selects its first file; false when the folder does not exist.
    bool listFolder(const QString& folder);
    // The first entry whose trimmed text is the trimmed name, else the first entry.
    void selectFile(const QString& name);
    // The selected file's name, empty when none.
    QString selectedFile() const;

signals:
    void filesDropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The pieces both dialogs are made of.
QLabel* MakeTitle(QWidget* parent, int index, const QString& text, const QString& tip, const QRect& at);
QLabel* MakeValue(QWidget* parent, const QString& name, const QString& tip, const QRect& at);
// A scroll bar that chooses a value: a stop of the keyboard named `name` for screen readers.
QScrollBar* MakeBar(QWidget* parent, int index, int minimum, int maximum, const QRect& at,
                    const QString& name);
void ColourTitle(QLabel* title, const Rgb& colour);

// The message of a dialog that could not prepare itself.
QString PreparationFailure(const QString& description, const QString& memberFolder);

// Fills the window with its season picture.
void PaintBackground(QWidget* window, const QPixmap& picture);

// Where a dialog's skin button stands, its picture "buttonN.jpg" ("buttonN_set.jpg" while pressed),
// its tooltip and what a screen reader calls it (the picture's caption in Japanese).
struct SkinPlace {
    int x, y;
    int picture;
    const char16_t* tip;
    const char16_t* name;
};
// The skin buttons `picButton(i)`: each press is remembered in `lastButton`, and a click runs
// `onClick` unless the press was with the right button. Space, Enter and a screen reader's press
// run it as a left click.
void MakeSkinButtons(QWidget* parent, std::span<const SkinPlace> places, std::span<SkinButton*> buttons,
                     int* lastButton, const std::function<void(int)>& onClick);
void DressSkinButtons(const ProgramFolder& folder, std::span<const SkinPlace> places,
                      std::span<SkinButton* const> buttons, QString* error);

// Chains the widgets in this order for Tab; the stops not named keep their places.
void ChainTabOrder(std::initializer_list<QWidget*> widgets);

// Gives the member bar the members' range and the current member without running its change;
// without members it is off (range 1..1). Returns the member it stands on.
int PrepareMemberBar(QScrollBar* bar, const DialogContext& context);
// Shows the member's name and media files; adding and test play are possible only when the
// member's folder could be listed.
void ShowMemberFiles(const DialogContext& context, int member, QLabel* name, MediaFileList* files,
                     QWidget* add, QWidget* test);

// The test play of the dialogs' test buttons: a playing viewer is stopped first; when the viewer
// window was up it is only hidden; otherwise the member's file plays.
void TestPlay(const DialogContext& context, const DialogHost& host, const QString& memberDir,
              const QString& file);

// A warning box with OK, as the dialogs report what they refused or could not do.
void Warn(const DialogContext& context, const QString& text);

// Asks a question on the message board with the favourite member's caption; true on OK.
bool Confirm(const DialogContext& context, int warning);

} // namespace pemika
