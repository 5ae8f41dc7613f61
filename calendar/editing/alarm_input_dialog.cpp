/*
 * Edits the alarm list stored for one key: a date, every day, or a weekday. In date mode it also
 * edits that date's TODAY MESSAGE and face-mark. ShowForm picks the mode and runs prepareInput,
 * which sets up the controls with m_preparing set and the bars' signals blocked, and then loads
 * once through loadDaySchedule. After that, each change on a date or weekday bar reloads m_list,
 * m_loaded and m_unreadable from m_store. Adding and removing lines only changes m_list until
 * SAVE, which writes against m_loaded so the store can merge changes made by another program;
 * takeWritten then adopts the result.
 */
#include "alarm_input_dialog.h"

#include "calendar/core/next_alarm.h"
#include "calendar/editing/advanced_day_dialog.h"
#include "calendar/window/month_grid.h"
#include "calendar/window/skin_button.h"
#include "foundation/gui/byte_limited_text.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/keyboard_access.h"
#include "foundation/text.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>

namespace pemika {
namespace {

// The dialog's fixed size in pixels, applied once by setFixedSize in the constructor.
constexpr int kWidth = 640;
constexpr int kHeight = 404;

// A button's place in this array is the index that onSkinButton dispatches on: 0 save, 1 close, 2
// test play, 3 delete, 4 add, 5 remove selected, 6 empty list.
const SkinPlace kButtons[7] = {
    {336, 380, 5, u"入力したアラーム等の情報を確定します", u"保存"},
    {567, 380, 6, u"アラームの設定画面を閉じます", u"閉じる"},
    {8, 380, 10, u"アラームをテスト再生します", u"テスト再生"},
    {452, 380, 11, u"この日のTODAY MESSAGE、アラーム等を全て削除します", u"削除"},
    {336, 354, 18, u"アラームリストにアラームを追加します", u"追加"},
    {452, 354, 20, u"選択されているアラームリストを消去します", u"消去"},
    {567, 354, 19, u"アラームリストをすべて消去します", u"すべて消去"},
};

// Zero-pads to two digits, so 5 gives "05" and 12 gives "12"; timeText joins two of these into
// "HH:MM".
QString TwoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}
// QString::toInt gives 0 for text that is not a number, such as the dashes shown outside date
// mode.
int Number(const QLabel* label) {
    return label->text().toInt();
}

} // namespace

// The store is built from m_context after m_context has been moved in, so this only works if
// m_context is declared before m_store.
AlarmInputDialog::AlarmInputDialog(DialogContext context, DialogHost host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_context(std::move(context)), m_host(std::move(host)),
      m_store(m_context.folder, m_context.core.paths.AlarmFolder) {
    setObjectName(QStringLiteral("frmSKE002"));
    setFixedSize(kWidth, kHeight);
    buildControls();
}

// OpenAdvanced creates the advanced dialog without a parent, so Qt's parent-child ownership does
// not delete it along with this one.
AlarmInputDialog::~AlarmInputDialog() {
    delete m_advanced;
}

void AlarmInputDialog::buildControls() {
    // Both message boxes use this font; prepareInput restores it after a non-date mode has shrunk
    // TODAY MESSAGE for its notice.
    const QFont gothic12 = m_boxFont;
    QFont gothicBig(GothicFamily());
    gothicBig.setPointSizeF(14.25);
    gothicBig.setBold(true);

    // Dates, time and member on the left.
    m_lblTitle[0] = MakeTitle(this, 0, QStringLiteral("YEAR"), QString(), {8, 6, 100, 16});
    m_lblAny[0] = MakeValue(this, QStringLiteral("lblAny_0"), QString(), {8, 24, 84, 22});
    // The year bar runs from 1900 to 2100; onDateBar copies its value into lblAny_0.
    m_hscAny[0] = MakeBar(this, 0, 1900, 2100, {98, 25, 184, 20}, QStringLiteral("年"));
    // WEEK shares YEAR's place on screen; prepareInput shows one pair and hides the other,
    // depending on whether the mode is Week.
    m_lblTitle[30] = MakeTitle(this, 30, QStringLiteral("WEEK"), QStringLiteral("週です"), {8, 6, 100, 16});
    m_lblAny[6] =
        MakeValue(this, QStringLiteral("lblAny_6"), QStringLiteral("週を表示します"), {8, 24, 84, 22});
    m_hscAny[6] = MakeBar(this, 6, 0, 6, {98, 25, 184, 20}, QStringLiteral("曜日"));
    m_lblTitle[1] = MakeTitle(this, 1, QStringLiteral("MON"), QStringLiteral("月です"), {8, 50, 100, 16});
    m_lblAny[1] =
        MakeValue(this, QStringLiteral("lblAny_1"), QStringLiteral("月を表示します"), {8, 68, 84, 22});
    m_hscAny[1] = MakeBar(this, 1, 1, 12, {98, 69, 184, 20}, QStringLiteral("月"));
    m_lblTitle[2] = MakeTitle(this, 2, QStringLiteral("DAY"), QStringLiteral("日です"), {8, 94, 100, 16});
    m_lblAny[2] =
        MakeValue(this, QStringLiteral("lblAny_2"), QStringLiteral("日を表示します"), {8, 112, 84, 22});
    // The day bar starts with a maximum of 31; prepareInput and onDateBar narrow it to the length
    // of the month shown.
    m_hscAny[2] = MakeBar(this, 2, 1, 31, {98, 113, 184, 20}, QStringLiteral("日"));
    m_lblTitle[3] = MakeTitle(this, 3, QStringLiteral("TIME"), QStringLiteral("時間です"), {8, 138, 100, 16});
    m_lblAny[3] = MakeValue(this, QStringLiteral("lblAny_3"), QString(), {8, 156, 36, 22});
    m_lblDummy = MakeValue(this, QStringLiteral("lblDummy"), QString(), {44, 156, 12, 22});
    m_lblDummy->setText(QStringLiteral(":"));
    m_lblAny[4] = MakeValue(this, QStringLiteral("lblAny_4"), QString(), {56, 156, 36, 22});
    // Both time bars reach one step past each end so onTimeBar can wrap them: hour -1 becomes 23
    // and 24 becomes 0; minutes work the same way with 60.
    m_hscAny[3] = MakeBar(this, 3, -1, 24, {98, 157, 88, 20}, QStringLiteral("時"));
    m_hscAny[4] = MakeBar(this, 4, -1, 60, {194, 157, 88, 20}, QStringLiteral("分"));
    m_lblTitle[4] = MakeTitle(this, 4, QStringLiteral("MEMBER"), QString(), {8, 182, 100, 16});
    m_lblAny[5] = MakeValue(this, QStringLiteral("lblAny_5"), QStringLiteral("アラームの置き場所の名前です"),
                            {8, 200, 274, 26});
    m_lblAny[5]->setFont(gothicBig);
    // The member bar's range of 1..1 is only a starting value; PrepareMemberBar sets the real
    // range each time the form is shown.
    m_hscAny[5] = MakeBar(this, 5, 1, 1, {8, 230, 274, 18}, QStringLiteral("メンバー"));
    m_fltMovie = new MediaFileList(this);
    m_fltMovie->setGeometry(8, 254, 274, 116);
    m_fltMovie->setToolTip(QStringLiteral("ダブルクリックでアラームリストに追加します"));
    m_fltMovie->setAccessibleName(QStringLiteral("ファイル"));

    // Messages, face-marks and the list on the right.
    m_lblTitle[31] = MakeTitle(this, 31, QStringLiteral("TODAY MESSAGE"),
                               QStringLiteral("本日のメッセージです"), {296, 6, 200, 16});
    m_lblAdv = new QLabel(this);
    // Activating the "T" label opens the advanced dialog; the event filter installed below also
    // opens it on a double-click.
    MakeLabelControl(m_lblAdv, QAccessible::Button, QStringLiteral("拡張設定"), [this] { OpenAdvanced(); });
    m_lblAdv->setText(QStringLiteral("T"));
    m_lblAdv->setObjectName(QStringLiteral("lblAdv"));
    m_lblAdv->setGeometry(606, 2, 26, 22);
    m_lblAdv->setFont(gothicBig);
    m_lblAdv->setAlignment(Qt::AlignCenter);
    m_lblAdv->setToolTip(QStringLiteral("本日用の拡張設定画面を開きます"));
    m_lblAdv->setStyleSheet(
        QStringLiteral("color: #ff8000; background: transparent; border: 1px solid #ff8000;"));
    m_lblAdv->installEventFilter(this);
    m_txtAny[1] = new QLineEdit(this);
    m_txtAny[1]->setToolTip(QStringLiteral("本日のメッセージを入力します"));
    m_txtAny[1]->setGeometry(296, 26, 336, 24);
    m_lblTitle[32] = MakeTitle(this, 32, QStringLiteral("ALARM MESSAGE"),
                               QStringLiteral("アラームが鳴った時のメッセージです"), {296, 54, 200, 16});
    m_txtAny[0] = new QLineEdit(this);
    m_txtAny[0]->setToolTip(QStringLiteral("アラームのメッセージを入力します"));
    m_txtAny[0]->setGeometry(296, 72, 336, 24);
    // Both boxes are limited to 40 characters, and the event filter selects their whole text when
    // they take focus.
    for (int i = 0; i < 2; ++i) {
        m_txtAny[i]->setObjectName(QStringLiteral("txtAny_%1").arg(i));
        m_txtAny[i]->setFont(gothic12);
        m_txtAny[i]->setMaxLength(40);
        m_txtAny[i]->installEventFilter(this);
    }

    m_lblTitle[33] = MakeTitle(this, 33, QStringLiteral("KAOMOJI  LIST"),
                               QStringLiteral("顔文字のリストです"), {296, 100, 200, 16});
    QFont markFont(GothicFamily());
    markFont.setPointSizeF(9.75);
    markFont.setBold(true);
    // Twelve marks sit in a 4-by-3 grid stored at m_lblTitle[6..17]; for n = 5 the mark is at x
    // 380, y 142. A kao value is this array index, so 6 means the first mark.
    for (int n = 0; n < 12; ++n) {
        auto* mark = new QLabel(this);
        // The marks are one stop of the keyboard, as radio buttons are: Tab reaches the chosen one,
        // the arrows choose another.
        MakeLabelControl(mark, QAccessible::RadioButton, QString(), [this, n] { ChooseFaceMark(6 + n); });
        mark->setObjectName(QStringLiteral("lblTitle_%1").arg(6 + n));
        mark->setGeometry(296 + 84 * (n % 4), 118 + 24 * (n / 4), 82, 22);
        mark->setFont(markFont);
        mark->setAlignment(Qt::AlignCenter);
        mark->setToolTip(QStringLiteral("ここでセットした顔文字をカレンダーに表示します"));
        // A tag of "1" marks the chosen face-mark; ChooseFaceMark rewrites the tag on all twelve.
        mark->setProperty("tag", QStringLiteral("0"));
        mark->setAutoFillBackground(true);
        mark->setFrameShape(QFrame::Box);
        mark->installEventFilter(this);
        m_lblTitle[6 + n] = mark;
    }

    m_lblTitle[5] = MakeTitle(this, 5, QStringLiteral("ALARM  LIST"), QStringLiteral("アラームリストです"),
                              {296, 192, 200, 16});
    m_lstAny = new QListWidget(this);
    m_lstAny->setObjectName(QStringLiteral("lstAny"));
    m_lstAny->setGeometry(296, 210, 336, 140);
    m_lstAny->setToolTip(QStringLiteral("アラームのリストです"));
    m_lstAny->setAccessibleName(QStringLiteral("アラームリスト"));
    QFont listFont(GothicFamily());
    listFont.setPointSizeF(9.75);
    m_lstAny->setFont(listFont);

    // Clicks on the skin buttons reach onSkinButton, and the helper records in m_lastButton the
    // code of the mouse button that was pressed.
    MakeSkinButtons(this, kButtons, m_picButton, &m_lastButton, [this](int index) { onSkinButton(index); });

    // Pairs each title with its field, so the title's mnemonic and accessible label lead to that
    // field; MEMBER (title 4) goes to the member bar.
    const std::pair<int, QWidget*> buddies[] = {{0, m_hscAny[0]},  {30, m_hscAny[6]}, {1, m_hscAny[1]},
                                                {2, m_hscAny[2]},  {3, m_hscAny[3]},  {4, m_hscAny[5]},
                                                {31, m_txtAny[1]}, {32, m_txtAny[0]}, {5, m_lstAny}};
    for (const auto& [title, field] : buddies)
        m_lblTitle[title]->setBuddy(field);
    // Down the left column, down the right one, then the buttons under it row by row.
    ChainTabOrder({m_hscAny[0],    m_hscAny[6],    m_hscAny[1],    m_hscAny[2],    m_hscAny[3],
                   m_hscAny[4],    m_hscAny[5],    m_fltMovie,     m_picButton[2], m_lblAdv,
                   m_txtAny[1],    m_txtAny[0],    m_lblTitle[6],  m_lblTitle[7],  m_lblTitle[8],
                   m_lblTitle[9],  m_lblTitle[10], m_lblTitle[11], m_lblTitle[12], m_lblTitle[13],
                   m_lblTitle[14], m_lblTitle[15], m_lblTitle[16], m_lblTitle[17], m_lstAny,
                   m_picButton[4], m_picButton[5], m_picButton[6], m_picButton[0], m_picButton[3],
                   m_picButton[1]});

    // Year and month share onDateBar because changing either one can shorten the month and force
    // the day to be clamped.
    connect(m_hscAny[0], &QScrollBar::valueChanged, this, [this] { onDateBar(); });
    connect(m_hscAny[1], &QScrollBar::valueChanged, this, [this] { onDateBar(); });
    connect(m_hscAny[2], &QScrollBar::valueChanged, this, [this] { onDayBar(); });
    // Hours and minutes share onTimeBar, which is told which bar moved so it knows the wrap value
    // and which label to update.
    connect(m_hscAny[3], &QScrollBar::valueChanged, this, [this] { onTimeBar(3); });
    connect(m_hscAny[4], &QScrollBar::valueChanged, this, [this] { onTimeBar(4); });
    connect(m_hscAny[5], &QScrollBar::valueChanged, this, &AlarmInputDialog::onMemberBar);
    connect(m_hscAny[6], &QScrollBar::valueChanged, this, &AlarmInputDialog::onWeekBar);
    // A single click shows a line's time, message and file; a double-click asks before removing
    // the line.
    connect(m_lstAny, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { ShowLine(m_lstAny->row(item)); });
    connect(m_lstAny, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { RemoveLineAsked(m_lstAny->row(item)); });
    // A double-click on a file adds an alarm using the current time, message box and member.
    connect(m_fltMovie, &QListWidget::itemDoubleClicked, this, [this] { AddAlarm(); });
    connect(m_fltMovie, &MediaFileList::filesDropped, this, &AlarmInputDialog::DropFiles);
}

bool AlarmInputDialog::ShowForm(QDate date, int mode, int kao) {
    m_editDate = date;
    // Mode 1 is Everyday, mode 2 is Week, and any other value means Date.
    m_editMode = mode == 1 ? EditMode::Everyday : mode == 2 ? EditMode::Week : EditMode::Date;
    // A kao value outside the marks' range 6..17 falls back to the first mark: 20 becomes 6, while
    // 9 stays 9.
    m_editKao = kao >= 6 && kao <= 17 ? kao : 6;
    m_listChanged = false;
    // prepareInput returns the accumulated load error; anything non-empty counts as failure, so
    // the dialog stays hidden and ShowForm returns false.
    if (const QString error = prepareInput(); !error.isEmpty()) {
        hide();
        m_context.desktop.ShowMessage(
            PreparationFailure(error, m_context.memberFolder(m_context.core.settings.CurrentMember)),
            Desktop::MessageType::Ok, QString());
        return false;
    }
    m_context.desktop.AnimateWindowRect(this, Desktop::Animation::OpenFromCorner);
    show();
    raise();
    activateWindow();
    return true;
}

QString AlarmInputDialog::prepareInput() {
    const Settings& settings = m_context.core.settings;
    const Catalogues& catalogues = m_context.core.catalogues;
    QString error;
    // While this flag is set, loadDaySchedule returns at once, so bar changes made during setup do
    // not each read the store.
    m_preparing = true;

    // The month's season chooses both the wallpaper and the colour of the titles.
    const int season = SeasonOfMonth(m_editDate.month());
    m_background =
        LoadPicture(SeasonWallpaper(m_context.folder, settings, season), &error, devicePixelRatioF());
    for (int t : {0, 1, 2, 3, 4, 5, 30, 31, 32, 33})
        ColourTitle(m_lblTitle[t], settings.FontColors[season]);
    m_context.desktop.LimitTextBytes(this);

    {
        // Set with signals blocked so onWeekBar does not run; the label is filled in on the next
        // line instead.
        const QSignalBlocker block(m_hscAny[6]);
        m_hscAny[6]->setValue(WeekdayIndex(m_context.clock.now().date()));
    }
    m_lblAny[6]->setText(WeekdayLabel(m_hscAny[6]->value()));

    DressSkinButtons(m_context.folder, kButtons, m_picButton, &error);

    // A member count of 0 leaves nothing to choose: the bar is off and nothing can be added.
    const int member = PrepareMemberBar(m_hscAny[5], m_context);

    // Only date mode shows the date bars and lets the face-marks and TODAY MESSAGE be used; the
    // other modes disable them.
    const bool dateMode = m_editMode == EditMode::Date;
    for (int i = 0; i < 3; ++i)
        m_hscAny[i]->setVisible(dateMode);
    for (int n = 0; n < 12; ++n) {
        if (dateMode)
            m_lblTitle[6 + n]->setText(TrimSpaces(catalogues.FaceMark(n)));
        m_lblTitle[6 + n]->setEnabled(dateMode);
    }
    m_txtAny[0]->setEnabled(true);
    m_txtAny[0]->clear();
    m_txtAny[1]->setEnabled(dateMode);
    // "T" opens a date's extended message only: no stop of the keyboard in the other modes.
    m_lblAdv->setFocusPolicy(dateMode ? Qt::TabFocus : Qt::NoFocus);
    m_txtAny[1]->clear();
    m_txtAny[1]->setPlaceholderText(QString());
    m_txtAny[1]->setFont(m_boxFont);

    // The time starts at 00:00 unless, in date mode, the date being edited is today; opened at
    // 14:07 today, it starts at 14:07.
    int hour = 0;
    int minute = 0;
    if (dateMode) {
        const QDateTime now = m_context.clock.now();
        if (m_editDate == now.date()) {
            hour = now.time().hour();
            minute = now.time().minute();
        }
        m_lblAny[0]->setText(QString::number(m_editDate.year()));
        m_lblAny[1]->setText(QString::number(m_editDate.month()));
        m_lblAny[2]->setText(QString::number(m_editDate.day()));
        const QSignalBlocker year(m_hscAny[0]);
        const QSignalBlocker month(m_hscAny[1]);
        const QSignalBlocker day(m_hscAny[2]);
        // All three bars are blocked here, so setting them calls neither onDateBar nor onDayBar;
        // the day's maximum is widened before the day is set.
        m_hscAny[0]->setValue(m_editDate.year());
        // The day's range follows the month before the day is set: day 31 after a 28-day month.
        m_hscAny[2]->setMaximum(m_editDate.daysInMonth());
        m_hscAny[2]->setValue(m_editDate.day());
        m_hscAny[1]->setValue(m_editDate.month());
        setWindowTitle(QStringLiteral("Input Alarm"));
    } else {
        // The notice is longer than the box's 40 bytes and must not be taken for a message: it is
        // the empty box's placeholder, small enough to be read whole.
        QFont notice = m_boxFont;
        notice.setPointSize(9);
        m_txtAny[1]->setFont(notice);
        m_txtAny[1]->setPlaceholderText(
            m_editMode == EditMode::Everyday
                ? QStringLiteral("EVERYDAYモードではTODAY MESSAGEは入力できません")
                : QStringLiteral("WEEKモードではTODAY MESSAGEは入力できません"));
        // Dashes stand in for the date in the other modes; Number would read them as 0, but the
        // date bars that would call rebuildDate are hidden in those modes.
        m_lblAny[0]->setText(QStringLiteral("--------"));
        m_lblAny[1]->setText(QStringLiteral("----"));
        m_lblAny[2]->setText(QStringLiteral("----"));
        setWindowTitle(m_editMode == EditMode::Everyday ? QStringLiteral("Input Alarm(EVERYDAY)")
                                                        : QStringLiteral("Input Alarm(WEEK)"));
    }
    // Week mode shows the weekday bar and its label in place of the year.
    const bool week = m_editMode == EditMode::Week;
    m_lblTitle[0]->setVisible(!week);
    m_lblAny[0]->setVisible(!week);
    m_lblTitle[30]->setVisible(week);
    m_lblAny[6]->setVisible(week);
    m_hscAny[6]->setVisible(week);
    m_lblAny[3]->setText(TwoDigits(hour));
    m_lblAny[4]->setText(TwoDigits(minute));
    {
        // Blocked so onTimeBar does not call showMessageOfTime before the list has been loaded.
        const QSignalBlocker h(m_hscAny[3]);
        const QSignalBlocker m(m_hscAny[4]);
        m_hscAny[3]->setValue(hour);
        m_hscAny[4]->setValue(minute);
    }
    // Fills the file list for the member that PrepareMemberBar returned.
    listMember(member);

    // The flag is cleared before loading, otherwise loadDaySchedule would return without reading.
    m_preparing = false;
    loadDaySchedule();
    // The calendar's own mark for the day it was opened on.
    ChooseFaceMark(m_editKao);
    return error;
}

// The store picks its file from this key; the weekday bar's value is included in every mode.
ListKey AlarmInputDialog::key() const {
    return ListKey{m_editMode, m_editDate, m_hscAny[6]->value()};
}

// Gives "HH:MM", for example "07:30"; this is the time used for added alarms and for looking up a
// line.
QString AlarmInputDialog::timeText() const {
    return m_lblAny[3]->text() + u':' + m_lblAny[4]->text();
}

void AlarmInputDialog::loadDaySchedule() {
    if (m_preparing)
        return;
    m_txtAny[0]->clear();
    // Clears the alarm message first so no text from the previous key remains, whether the load
    // succeeds or fails.
    const Result<DaySchedule> day = m_store.load(key());
    // A failed load keeps its error so that Save refuses to overwrite the file; a successful load
    // clears it.
    m_unreadable = day.ok() ? QString() : day.error;
    m_loaded = day.value;
    if (!day.ok()) {
        // Nothing of the date shown before may stay: a SAVE here would write it into this date.
        m_list.clear();
        showList();
        m_txtAny[1]->clear();
        ChooseFaceMark(6);
        Warn(m_context, day.error);
        return;
    }
    m_list.load(day.value.records);
    showList();
    // Everyday and Week lists have no TODAY MESSAGE or face-mark, so loading stops after the list.
    if (m_editMode != EditMode::Date)
        return;
    // The alarm message box shows the alarm already listed at the current time, if there is one.
    showMessageOfTime();
    SetLoadedText(m_txtAny[1], day.value.todayMessage);
    // A date shows its own face-mark, so a save never gives it another date's.
    ChooseFaceMark(6 + day.value.faceMark.value_or(0));
}

void AlarmInputDialog::showList() {
    m_lstAny->clear();
    m_lstAny->addItems(m_list.lines());
}

void AlarmInputDialog::showMessageOfTime() {
    // When no alarm line matches the time, alarmAt returns nothing and the box is emptied.
    const std::optional<AlarmRecord> alarm = m_list.alarmAt(m_list.indexOfTime(timeText()));
    SetLoadedText(m_txtAny[0], alarm ? alarm->message : QString());
}

void AlarmInputDialog::rebuildDate() {
    // The labels must already hold a real date; onDateBar clamps the day before calling this, so
    // February with day 31 becomes day 28 or 29 first.
    m_editDate = QDate(Number(m_lblAny[0]), Number(m_lblAny[1]), Number(m_lblAny[2]));
}

void AlarmInputDialog::onDateBar() {
    m_lblAny[0]->setText(QString::number(m_hscAny[0]->value()));
    m_lblAny[1]->setText(QString::number(m_hscAny[1]->value()));
    // The length of the newly chosen month: 2024-02 gives 29.
    const int days = QDate(m_hscAny[0]->value(), m_hscAny[1]->value(), 1).daysInMonth();
    {
        // Blocked so clamping the day does not run onDayBar and load a second time; the label and
        // the bar are both set to the clamped day, so 31 becomes 29.
        const QSignalBlocker block(m_hscAny[2]);
        m_hscAny[2]->setMaximum(days);
        if (Number(m_lblAny[2]) > days) {
            m_lblAny[2]->setText(QString::number(days));
            m_hscAny[2]->setValue(days);
        }
    }
    rebuildDate();
    loadDaySchedule();
}

void AlarmInputDialog::onDayBar() {
    m_lblAny[2]->setText(QString::number(m_hscAny[2]->value()));
    rebuildDate();
    loadDaySchedule();
}

void AlarmInputDialog::onTimeBar(int index) {
    QScrollBar* bar = m_hscAny[index];
    // Setting the wrapped value emits valueChanged again, so onTimeBar runs once more with a value
    // in range and updates the label. That is why both branches return at once: hour 0 moved left
    // gives -1, then 23 is set, and the second call writes "23".
    const int wrap = index == 3 ? 24 : 60;
    // The arrows cycle: one below 00 is the last value, one past it is 00.
    if (bar->value() == -1) {
        bar->setValue(wrap - 1);
        return;
    }
    if (bar->value() == wrap) {
        bar->setValue(0);
        return;
    }
    m_lblAny[index]->setText(TwoDigits(bar->value()));
    showMessageOfTime();
}

// The chosen member is stored in the settings as a 16-bit value before its files are listed.
void AlarmInputDialog::onMemberBar(int value) {
    m_context.core.settings.CurrentMember = static_cast<qint16>(value);
    listMember(value);
}

void AlarmInputDialog::listMember(int member) {
    ShowMemberFiles(m_context, member, m_lblAny[5], m_fltMovie, m_picButton[4], m_picButton[2]);
}

void AlarmInputDialog::onWeekBar(int value) {
    m_lblAny[6]->setText(WeekdayLabel(value));
    loadDaySchedule();
}

void AlarmInputDialog::ChooseFaceMark(int label) {
    // Values outside the marks' index range 6..17 are ignored.
    if (label < 6 || label > 17)
        return;
    // Noted before the focus policies change, so that keyboard focus can follow the choice to the
    // new mark.
    const bool focused = std::any_of(m_lblTitle.begin() + 6, m_lblTitle.begin() + 18,
                                     [](const QLabel* mark) { return mark->hasFocus(); });
    for (int k = 6; k <= 17; ++k) {
        m_lblTitle[k]->setProperty("tag", k == label ? QStringLiteral("1") : QStringLiteral("0"));
        // Only the chosen mark accepts Tab focus, which makes the twelve marks a single keyboard
        // stop.
        m_lblTitle[k]->setFocusPolicy(k == label ? Qt::TabFocus : Qt::NoFocus);
        SetLabelControlChecked(m_lblTitle[k], k == label);
        // Cyan on dark for the chosen mark, black on light for the others: both stay readable on
        // any season's picture. Palettes, not style sheets: a change of date recolours all twelve.
        QPalette colours = m_lblTitle[k]->palette();
        colours.setColor(QPalette::WindowText, k == label ? QColor(Qt::cyan) : QColor(Qt::black));
        colours.setColor(QPalette::Window, k == label ? QColor(0, 0, 0, 170) : QColor(255, 255, 255, 150));
        m_lblTitle[k]->setPalette(colours);
    }
    if (focused)
        m_lblTitle[label]->setFocus(Qt::TabFocusReason);
    m_chosenKao = label;
}

void AlarmInputDialog::ShowLine(int row) {
    const std::optional<AlarmRecord> alarm = m_list.alarmAt(row);
    // A row that is in range but holds no alarm gets a warning; a negative row or one past the end
    // is ignored silently.
    if (!alarm) {
        if (row >= 0 && row < m_list.size())
            Warn(m_context,
                 QStringLiteral("「%1」はアラームの形式ではありません").arg(m_list.lines().value(row)));
        return;
    }
    // The time is read as "HH:MM": "07:45" gives hour 7 (from the first two characters) and minute
    // 45 (from two characters starting at position 3).
    const int hour = alarm->time.left(2).toInt();
    const int minute = alarm->time.mid(3, 2).toInt();
    m_lblAny[3]->setText(alarm->time.left(2));
    m_lblAny[4]->setText(alarm->time.mid(3, 2));
    {
        // Blocked so onTimeBar does not call showMessageOfTime, which would overwrite the line's
        // own message set below.
        const QSignalBlocker h(m_hscAny[3]);
        const QSignalBlocker m(m_hscAny[4]);
        m_hscAny[3]->setValue(hour);
        m_hscAny[4]->setValue(minute);
    }
    SetLoadedText(m_txtAny[0], alarm->message);
    const MediaPath media = SplitMediaPath(alarm->file);
    const Catalogues& catalogues = m_context.core.catalogues;
    const int member = MemberOfFolder(catalogues.MemberDirs, catalogues.MemberCount, media.memberDir);
    // A member number of 0 means the line's folder matched no member; the warning ends the call
    // before any file is selected.
    if (member == 0) {
        Warn(m_context, QStringLiteral("アラーム「%1」のフォルダ「%2」はどのメンバーのものでもありません")
                            .arg(alarm->file, media.memberDir));
        return;
    }
    // Changing the bar runs onMemberBar through its signal; if the bar already holds that member,
    // onMemberBar is called directly so the file list is still refreshed before the file is
    // selected.
    if (m_hscAny[5]->value() != member)
        m_hscAny[5]->setValue(member);
    else
        onMemberBar(member);
    m_fltMovie->selectFile(media.file);
}

void AlarmInputDialog::AddAlarm() {
    const QString file = m_fltMovie->selectedFile();
    // Nothing is added without a selected file or at least one member.
    if (file.isEmpty() || m_context.core.catalogues.MemberCount < 1)
        return;
    const QString message = m_txtAny[0]->text();
    // The message is checked first and then the file name, and the first problem found is the only
    // one reported.
    if (const QString problem = CheckAlarmMessage(message); !problem.isEmpty()) {
        Warn(m_context, problem);
        return;
    }
    if (const QString problem = CheckAlarmFileName(file); !problem.isEmpty()) {
        Warn(m_context, problem);
        return;
    }
    const QString memberDir = m_context.core.catalogues.MemberDir(m_hscAny[5]->value());
    // The file is stored as the member folder, a backslash and the file name; the message and path
    // are trimmed of spaces.
    m_list.add(AlarmRecord{timeText(), TrimSpaces(message), TrimSpaces(memberDir + u'\\' + file)});
    showList();
    m_listChanged = true;
}

void AlarmInputDialog::RemoveLineAsked(int row) {
    if (row < 0 || row >= m_list.size())
        return;
    // Removal happens only after confirmation prompt 2; afterwards the member bar goes back to
    // member 1, refreshing its list in either branch.
    if (!Confirm(m_context, 2))
        return;
    m_list.removeAt(row);
    showList();
    m_txtAny[0]->clear();
    if (m_hscAny[5]->value() != 1)
        m_hscAny[5]->setValue(1);
    else
        onMemberBar(1);
    m_listChanged = true;
}

void AlarmInputDialog::RemoveSelectedLine() {
    const int row = m_lstAny->currentRow();
    // Works only when the current row is actually selected; unlike a double-click, it does not ask
    // first.
    if (row < 0 || !m_lstAny->currentItem()->isSelected())
        return;
    m_list.removeAt(row);
    showList();
}

void AlarmInputDialog::EmptyList() {
    m_list.clear();
    showList();
}

void AlarmInputDialog::updateNextAlarm() const {
    // Recomputes the next alarm from the alarm folder at the current time; the host is notified
    // even when the search reports an error.
    const NextAlarmSearch search = UpdateNextAlarm(m_context.folder, m_context.core.paths.AlarmFolder,
                                                   m_context.clock.now(), m_context.core.settings);
    if (!search.error.isEmpty())
        Warn(m_context, search.error);
    if (m_host.nextAlarmChanged)
        m_host.nextAlarmChanged();
}

void AlarmInputDialog::Save() {
    if (!m_unreadable.isEmpty()) {
        Warn(m_context, m_unreadable + QStringLiteral("\r\n読めなかったファイルは上書きしません"));
        return;
    }
    // A date can be saved with an empty list, because its message and face-mark are saved too; an
    // empty Everyday or Week list is not written.
    const bool dateMode = m_editMode == EditMode::Date;
    if (dateMode) {
        if (const QString problem = CheckRecordText(m_txtAny[1]->text(), QStringLiteral("TODAY MESSAGE"));
            !problem.isEmpty()) {
            Warn(m_context, problem);
            return;
        }
    } else if (m_list.isEmpty()) {
        // Deleting the file is the delete button's job.
        return;
    }
    // m_loaded is passed as the version this dialog last saw, so changes made by another program
    // since then can be merged in.
    const ScheduleSaveOutcome saved = m_store.save(
        key(), DayScheduleEdit{m_list.records(), chosenFaceMark(), m_txtAny[1]->text()}, m_loaded);
    if (!saved.ok()) {
        // The list and the boxes keep what the user entered: a later SAVE can still write it.
        Warn(m_context, saved.error);
        return;
    }
    takeWritten(saved, false);
    updateNextAlarm();
    m_listChanged = false;
    if (!dateMode)
        return;
    // Points the calendar at the edited date, then lets the host redraw that date's schedule.
    m_context.core.settings.ShownDate = QDateTime(m_editDate, QTime());
    if (m_host.setSchedule)
        m_host.setSchedule(m_editDate);
}

// Takes what the files hold after a save or a delete as the starting point of the next one. When
// it holds another program's changes too, the dialog shows it and says what it took in.
void AlarmInputDialog::takeWritten(const ScheduleSaveOutcome& outcome, bool deleting) {
    // The written version becomes the next baseline every time; the screen is only refreshed when
    // something was merged in.
    m_loaded = outcome.written;
    if (!outcome.mergedAnything())
        return;
    m_list.load(m_loaded.records);
    showList();
    if (m_editMode == EditMode::Date) {
        SetLoadedText(m_txtAny[1], m_loaded.todayMessage);
        // The face-mark is changed only when the written file holds one.
        if (m_loaded.faceMark)
            ChooseFaceMark(6 + *m_loaded.faceMark);
    }
    QStringList said;
    if (outcome.addedByOther > 0)
        said << (deleting ? QStringLiteral("ほかのプログラムが追加した予定 %1 件は削除せずに残しました")
                          : QStringLiteral("ほかのプログラムが追加した予定 %1 件をあわせて保存しました"))
                    .arg(outcome.addedByOther);
    if (outcome.removedByOther > 0)
        said << QStringLiteral("ほかのプログラムが削除した予定 %1 件は削除したままにしました")
                    .arg(outcome.removedByOther);
    if (outcome.todayMessageByOther)
        said << QStringLiteral("TODAY MESSAGEはほかのプログラムが書き換えたものを残しました");
    // The message always ends with the list file's path, and its lines are joined with CR-LF.
    said << QStringLiteral("(%1)").arg(m_store.listFile(key()));
    m_context.desktop.ShowMessage(said.join(QStringLiteral("\r\n")), Desktop::MessageType::Ok, QString());
}

void AlarmInputDialog::DeleteListFile() {
    const ListKey list = key();
    // Does nothing when there is no file for the key, and asks (prompt 1) before deleting.
    if (!m_store.listFileExists(list))
        return;
    if (!Confirm(m_context, 1))
        return;
    const ScheduleSaveOutcome removed = m_store.remove(list, m_loaded);
    if (!removed.ok()) {
        Warn(m_context, removed.error);
        return;
    }
    m_txtAny[0]->clear();
    if (m_editMode == EditMode::Date)
        m_txtAny[1]->clear();
    // The list is emptied before takeWritten, so entries added by another program and kept by the
    // store reappear after the delete.
    m_list.clear();
    showList();
    takeWritten(removed, true);
    if (m_host.setSchedule)
        m_host.setSchedule(m_editDate);
    updateNextAlarm();
}

void AlarmInputDialog::Close() {
    // Only unsaved list changes trigger confirmation prompt 4; the viewer is closed first so that
    // prompt can be shown.
    if (m_listChanged) {
        // The board cannot ask while the viewer is up.
        if (m_context.viewer.IsShown())
            CloseViewer(m_context.viewer, m_context.state, m_host.stopPlayback, m_host.setViewChecked);
        if (!Confirm(m_context, 4))
            return;
    }
    m_context.desktop.AnimateWindowRect(this, Desktop::Animation::CloseToCorner);
    hide();
}

void AlarmInputDialog::TestPlay() {
    // Plays the file selected in the file list from the folder of the current member.
    pemika::TestPlay(m_context, m_host, m_context.core.catalogues.MemberDir(m_hscAny[5]->value()),
                     m_fltMovie->selectedFile());
}

void AlarmInputDialog::OpenAdvanced() {
    // The advanced dialog works only with a date, so it does not open in the Everyday or Week
    // modes.
    if (m_editMode != EditMode::Date)
        return;
    if (!m_advanced) {
        // Created once and deleted when it closes; each call shows it for the date currently being
        // edited.
        m_advanced = new AdvancedDayDialog(m_context, m_host);
        m_advanced->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_advanced->ShowForm(m_editDate);
}

void AlarmInputDialog::DropFiles(const QStringList& paths) {
    // Dropped files are copied into the folder of the member currently on the bar.
    const int member = m_hscAny[5]->value();
    const QString folder = m_context.memberFolder(member);
    const QString error = CopyDroppedFiles(paths, folder);
    // What was copied before a failure is shown all the same.
    listMember(member);
    if (!error.isEmpty())
        Warn(m_context, error);
}

void AlarmInputDialog::ClickSkinButton(int index, Qt::MouseButton button) {
    // Clicks made through this call follow the same rule as mouse clicks: a button code of 2 and a
    // disabled button both do nothing.
    m_lastButton = ButtonCode(button);
    if (m_lastButton != 2 && m_picButton[index]->isEnabled())
        onSkinButton(index);
}

void AlarmInputDialog::onSkinButton(int index) {
    switch (index) {
    case 0:
        Save();
        break;
    case 1:
        Close();
        break;
    case 2:
        TestPlay();
        break;
    case 3:
        DeleteListFile();
        break;
    case 4:
        AddAlarm();
        break;
    case 5:
        RemoveSelectedLine();
        break;
    case 6:
        EmptyList();
        break;
    default:
        break;
    }
}

void AlarmInputDialog::paintEvent(QPaintEvent*) {
    // Draws the season's wallpaper that prepareInput loaded.
    PaintBackground(this, m_background);
}

bool AlarmInputDialog::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // Returns false so the box still receives focus; selectAll is queued to run after that.
    if (type == QEvent::FocusIn && (watched == m_txtAny[0] || watched == m_txtAny[1])) {
        auto* box = static_cast<QLineEdit*>(watched);
        // After the click that gave the focus has placed the cursor.
        QMetaObject::invokeMethod(box, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    }
    if (watched == m_lblAdv && type == QEvent::MouseButtonDblClick) {
        OpenAdvanced();
        return true;
    }
    const auto mark = std::find(m_lblTitle.begin() + 6, m_lblTitle.begin() + 18, watched);
    if (mark != m_lblTitle.begin() + 18 && type == QEvent::KeyPress) {
        // The arrows go round the marks in the order they are read, choosing as they go.
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Moving right from the last mark wraps to the first: (17 - 6 + 1 + 12) % 12 gives 0,
        // which is mark 6. Up from the second mark gives (1 - 4 + 12) % 12 = 9, which is mark 15.
        const int step = key == Qt::Key_Left    ? -1
                         : key == Qt::Key_Right ? 1
                         : key == Qt::Key_Up    ? -4
                         : key == Qt::Key_Down  ? 4
                                                : 0;
        // Keys other than the arrows are passed through unchanged.
        if (step == 0)
            return QWidget::eventFilter(watched, event);
        ChooseFaceMark(6 + (static_cast<int>(mark - m_lblTitle.begin()) - 6 + step + 12) % 12);
        return true;
    }
    // Only mouse presses and releases on a face-mark are handled below; everything else goes to
    // the base class.
    if (mark == m_lblTitle.begin() + 18 ||
        (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease))
        return QWidget::eventFilter(watched, event);
    const int index = static_cast<int>(mark - m_lblTitle.begin());
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress) {
        // The press only records the button and is consumed; the choice is made on release unless
        // that button's code is 2.
        m_lastButton = ButtonCode(mouse->button());
        return true;
    }
    if (type == QEvent::MouseButtonRelease) {
        if (m_lastButton != 2)
            ChooseFaceMark(index);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace pemika
