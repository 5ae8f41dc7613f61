// frmSKE003: the advanced day dialog
#pragma once

#include "calendar/editing/dialog_parts.h"
#include "calendar/editing/schedule_editing.h"

#include <QDate>
#include <QPixmap>
#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QScrollBar;

namespace pemika {

class SkinButton;

// Edits a date's extended message, its first alarm and the first alarm's message. Made when the
// alarm dialog's "T" is double-clicked; closing it unloads it.
class AdvancedDayDialog final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMessageBytes = 130;

    AdvancedDayDialog(DialogContext context, DialogHost host, QWidget* parent = nullptr);

    // Prepares the dialog for the date and shows it; when it cannot prepare itself it says why,
    // closes and returns false.
    bool ShowForm(QDate date);

    void Save();
    void Close();
    void TestPlay();
    void DeleteFile();
    void SetFirstAlarm();
    void ClearFirstAlarm();
    void ClickSkinButton(int index, Qt::MouseButton button = Qt::LeftButton);

    QDate editDate() const { return m_editDate; }
    const FirstAlarm& firstAlarm() const { return m_firstAlarm; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QString prepareAdvanced();
    QString loadAdvanced();
    void onDateBar(int index);
    void onMemberBar(int value);
    void listMember(int member);
    void showFirstAlarm();
    void tellChangedByOther(const AdMessage& now, const QString& notDone, const QString& again);
    void onSkinButton(int index);

    DialogContext m_context;
    DialogHost m_host;
    ScheduleStore m_store;
    QDate m_editDate;
    FirstAlarm m_firstAlarm;
    int m_lastButton = 1;
    bool m_shown = false;
    bool m_preparing = false;
    // The load failure of the date shown, naming its file; SAVE refuses to replace that file.
    QString m_unreadable;
    // The file as the dialog last read or wrote it: another program's version is never replaced
    // unseen.
    AdMessage m_loaded;

    QPixmap m_background;
    std::array<QLabel*, 33> m_lblTitle{};
    std::array<QLabel*, 6> m_lblAny{};
    std::array<QScrollBar*, 6> m_hscAny{};
    QLineEdit* m_txtFirstMessage = nullptr; // txtAny(0)
    QPlainTextEdit* m_txtMessage = nullptr; // txtAny(1)
    QLabel* m_lblAlarm = nullptr;
    MediaFileList* m_fltMovie = nullptr;
    std::array<SkinButton*, 6> m_picButton{};
};

} // namespace pemika
