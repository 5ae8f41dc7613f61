// frmSKE002: the alarm input dialog
#pragma once

#include "calendar/editing/advanced_day_dialog.h"
#include "calendar/editing/alarm_list.h"
#include "calendar/editing/dialog_parts.h"
#include "calendar/editing/schedule_editing.h"
#include "foundation/gui/fonts.h"

#include <QDate>
#include <QFont>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QListWidget;
class QScrollBar;

namespace pemika {

class SkinButton;

// Edits one alarm list: a date's (with its face-mark and TODAY MESSAGE), every day's or a
// weekday's. Made once; closing only hides it.
class AlarmInputDialog final : public QWidget {
    Q_OBJECT
public:
    AlarmInputDialog(DialogContext context, DialogHost host, QWidget* parent = nullptr);
    ~AlarmInputDialog() override;

    // Prepares every control for the date, the mode (0 a date, 1 every day, 2 a weekday) and the
    // face-mark label to preselect (6..17), then shows the dialog. When it cannot prepare itself
    // it says why, stays hidden and returns false.
    bool ShowForm(QDate date, int mode, int kao);

    // What the buttons, the lists and the labels do.
    void Save();
    void Close();
    void TestPlay();
    void DeleteListFile();
    void AddAlarm();
    void RemoveSelectedLine();
    void EmptyList();
    void ShowLine(int row);
    void RemoveLineAsked(int row);
    void ChooseFaceMark(int label);
    void OpenAdvanced();
    void ClickSkinButton(int index, Qt::MouseButton button = Qt::LeftButton);
    void DropFiles(const QStringList& paths);

    QDate editDate() const { return m_editDate; }
    EditMode editMode() const { return m_editMode; }
    bool listChanged() const { return m_listChanged; }
    // The chosen face-mark, 0..11.
    int chosenFaceMark() const { return m_chosenKao - 6; }
    const AlarmList& alarmList() const { return m_list; }
    AdvancedDayDialog* advancedDialog() const { return m_advanced; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QString prepareInput();
    void loadDaySchedule();
    void onDateBar();
    void onDayBar();
    void onTimeBar(int index);
    void onMemberBar(int value);
    void onWeekBar(int value);
    void rebuildDate();
    void showList();
    void showMessageOfTime();
    void listMember(int member);
    void onSkinButton(int index);
    void updateNextAlarm() const;
    void takeWritten(const ScheduleSaveOutcome& outcome, bool deleting);
    QString timeText() const;
    ListKey key() const;

    DialogContext m_context;
    DialogHost m_host;
    ScheduleStore m_store;
    AlarmList m_list;

    QDate m_editDate;
    EditMode m_editMode = EditMode::Date;
    int m_editKao = 6;
    int m_chosenKao = 6;
    int m_lastButton = 1;
    bool m_listChanged = false;
    // Set while the dialog prepares itself: the bars' changes then load nothing.
    bool m_preparing = false;
    // The load failure of the list shown, naming its file; SAVE refuses to replace that file.
    QString m_unreadable;
    // The files as the dialog last read or wrote them: a save merges what another program
    // changed since.
    DaySchedule m_loaded;

    QPixmap m_background;
    const QFont m_boxFont{GothicFamily(), 12};
    std::array<QLabel*, 34> m_lblTitle{};
    std::array<QLabel*, 7> m_lblAny{};
    std::array<QScrollBar*, 7> m_hscAny{};
    std::array<QLineEdit*, 2> m_txtAny{};
    std::array<SkinButton*, 7> m_picButton{};
    QLabel* m_lblDummy = nullptr;
    QLabel* m_lblAdv = nullptr;
    QListWidget* m_lstAny = nullptr;
    MediaFileList* m_fltMovie = nullptr;
    QPointer<AdvancedDayDialog> m_advanced;
};

} // namespace pemika
