/*
 * A tool window for editing one date's extended message and its first alarm, with year, month and
 * day bars, a member bar and that member's file list. ShowForm runs prepareAdvanced, which dresses
 * the window and sets the bars, and then loadAdvanced, which reads the date through m_store and
 * keeps what it read in m_loaded. Save and DeleteFile pass m_loaded to the store so it can tell
 * whether another program changed the file since. In that case nothing is written, and m_loaded
 * becomes the file's present contents, so the next SAVE or delete acts on it. A failed load sets
 * m_unreadable, which blocks Save.
 */
#include "advanced_day_dialog.h"

#include "calendar/window/month_grid.h"
#include "calendar/window/skin_button.h"
#include "foundation/gui/byte_limited_text.h"
#include "foundation/gui/fonts.h"
#include "foundation/text.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>

namespace pemika {
namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 356;

// Entry i is m_picButton[i] and case i of onSkinButton: save, close, test play, delete, set first
// alarm, clear first alarm.
const SkinPlace kButtons[6] = {
    {232, 332, 5, u"拡張メッセージを保存します", u"保存"},
    {387, 332, 6, u"拡張メッセージ画面を終了します", u"閉じる"},
    {8, 332, 10, u"アラームをテスト再生します", u"テスト再生"},
    {310, 332, 11, u"設定した日の初期起動アラームを消去します", u"削除"},
    {232, 222, 18, u"設定した日の初期起動アラームとして設定します", u"追加"},
    {310, 222, 20, nullptr, u"消去"},
};

} // namespace

// m_store is built from the context's folder and alarm folder once, when the dialog is made.
AdvancedDayDialog::AdvancedDayDialog(DialogContext context, DialogHost host, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_context(std::move(context)), m_host(std::move(host)),
      m_store(m_context.folder, m_context.core.paths.AlarmFolder) {
    setObjectName(QStringLiteral("frmSKE003"));
    setFixedSize(kWidth, kHeight);
    buildControls();
}

void AdvancedDayDialog::buildControls() {
    const QFont gothic12(GothicFamily(), 12);

    // The label, title and bar arrays are used only at the indices set here; title 4 belongs to
    // member bar 5 (see buddies).
    m_lblTitle[0] = MakeTitle(this, 0, QStringLiteral("YEAR"), QString(), {8, 6, 100, 16});
    m_lblAny[0] = MakeValue(this, QStringLiteral("lblAny_0"), QString(), {8, 24, 84, 22});
    m_hscAny[0] = MakeBar(this, 0, 1900, 2100, {98, 25, 122, 20}, QStringLiteral("年"));
    m_lblTitle[1] = MakeTitle(this, 1, QStringLiteral("MON"), QStringLiteral("月です"), {8, 50, 100, 16});
    m_lblAny[1] =
        MakeValue(this, QStringLiteral("lblAny_1"), QStringLiteral("月を表示します"), {8, 68, 84, 22});
    m_hscAny[1] = MakeBar(this, 1, 1, 12, {98, 69, 122, 20}, QStringLiteral("月"));
    m_lblTitle[2] = MakeTitle(this, 2, QStringLiteral("DAY"), QStringLiteral("日です"), {8, 94, 100, 16});
    m_lblAny[2] =
        MakeValue(this, QStringLiteral("lblAny_2"), QStringLiteral("日を表示します"), {8, 112, 84, 22});
    m_hscAny[2] = MakeBar(this, 2, 1, 31, {98, 113, 122, 20}, QStringLiteral("日"));
    m_lblTitle[4] = MakeTitle(this, 4, QStringLiteral("MEMBER"), QString(), {8, 138, 100, 16});
    m_lblAny[5] = MakeValue(this, QStringLiteral("lblAny_5"), QStringLiteral("アラームの置き場所の名前です"),
                            {8, 156, 212, 22});
    // The range starts as 1 to 1; PrepareMemberBar in prepareAdvanced works on this bar before
    // each showing.
    m_hscAny[5] = MakeBar(this, 5, 1, 1, {8, 182, 212, 18}, QStringLiteral("メンバー"));
    m_fltMovie = new MediaFileList(this);
    m_fltMovie->setGeometry(8, 204, 212, 120);
    m_fltMovie->setAcceptDrops(false);
    m_fltMovie->setToolTip(QStringLiteral("ダブルクリックで最初に鳴らすアラームにします"));
    m_fltMovie->setAccessibleName(QStringLiteral("ファイル"));

    m_lblTitle[31] = MakeTitle(this, 31, QStringLiteral("ADVANCED TODAY MESSAGE"),
                               QStringLiteral("本日のメッセージです"), {232, 6, 220, 16});
    m_txtMessage = new QPlainTextEdit(this);
    m_txtMessage->setObjectName(QStringLiteral("txtAny_1"));
    m_txtMessage->setGeometry(232, 24, 220, 96);
    m_txtMessage->setFont(gothic12);
    m_txtMessage->setToolTip(QStringLiteral("本日のメッセージの拡張です"));
    m_txtMessage->setProperty("maxBytes", kMessageBytes);
    // Tab goes on to the next field: a tab character has no place in the message.
    m_txtMessage->setTabChangesFocus(true);
    // The filter selects the whole text when the box gains focus.
    m_txtMessage->installEventFilter(this);

    m_lblTitle[3] = MakeTitle(this, 3, QStringLiteral("FIRST ALARM"),
                              QStringLiteral("設定した日の起動時に鳴らすアラームです"), {232, 126, 220, 16});
    m_lblAlarm = new QLabel(this);
    m_lblAlarm->setObjectName(QStringLiteral("lblAlarm"));
    m_lblAlarm->setGeometry(232, 144, 220, 22);
    QFont alarmFont(GothicFamily(), 9, QFont::Bold);
    m_lblAlarm->setFont(alarmFont);
    m_lblAlarm->setToolTip(QStringLiteral("最初に鳴らすアラームのファイル名称です"));
    m_lblAlarm->setStyleSheet(QStringLiteral("color: #00ff00; background-color: #404040;"));

    m_lblTitle[32] = MakeTitle(this, 32, QStringLiteral("FIRST ALARM MESSAGE"),
                               QStringLiteral("アラームが鳴った時のメッセージです"), {232, 172, 220, 16});
    m_txtFirstMessage = new QLineEdit(this);
    m_txtFirstMessage->setObjectName(QStringLiteral("txtAny_0"));
    m_txtFirstMessage->setGeometry(232, 190, 220, 24);
    m_txtFirstMessage->setFont(gothic12);
    m_txtFirstMessage->setMaxLength(40);
    m_txtFirstMessage->setToolTip(QStringLiteral("アラームのメッセージを入力します"));
    m_txtFirstMessage->installEventFilter(this);

    // Clicks reach onSkinButton with the button's index in kButtons.
    MakeSkinButtons(this, kButtons, m_picButton, &m_lastButton, [this](int index) { onSkinButton(index); });

    const std::pair<int, QWidget*> buddies[] = {{0, m_hscAny[0]},       {1, m_hscAny[1]},   {2, m_hscAny[2]},
                                                {4, m_hscAny[5]},       {31, m_txtMessage}, {3, m_lblAlarm},
                                                {32, m_txtFirstMessage}};
    for (const auto& [title, field] : buddies)
        m_lblTitle[title]->setBuddy(field);
    // Down the left column, down the right one, then the bottom row.
    ChainTabOrder({m_hscAny[0], m_hscAny[1], m_hscAny[2], m_hscAny[5], m_fltMovie, m_picButton[2],
                   m_txtMessage, m_txtFirstMessage, m_picButton[4], m_picButton[5], m_picButton[0],
                   m_picButton[3], m_picButton[1]});

    // Each date bar passes its own index, so onDateBar knows which label to update.
    for (int i : {0, 1, 2})
        connect(m_hscAny[i], &QScrollBar::valueChanged, this, [this, i] { onDateBar(i); });
    connect(m_hscAny[5], &QScrollBar::valueChanged, this, &AdvancedDayDialog::onMemberBar);
    connect(m_fltMovie, &QListWidget::itemDoubleClicked, this, [this] { SetFirstAlarm(); });
}

// On a preparation failure the message names the current member's folder, the window closes and
// false is returned; m_shown becomes true only after a successful show.
bool AdvancedDayDialog::ShowForm(QDate date) {
    m_editDate = date;
    if (const QString error = prepareAdvanced(); !error.isEmpty()) {
        m_context.desktop.ShowMessage(
            PreparationFailure(error, m_context.memberFolder(m_context.core.settings.CurrentMember)),
            Desktop::MessageType::Ok, QString());
        close();
        return false;
    }
    m_context.desktop.AnimateWindowRect(this, Desktop::Animation::OpenFromCorner);
    show();
    raise();
    activateWindow();
    m_shown = true;
    return true;
}

QString AdvancedDayDialog::prepareAdvanced() {
    const Settings& settings = m_context.core.settings;
    QString error;
    // While set, onDateBar does nothing and onMemberBar does not move the focus.
    m_preparing = true;

    // The month's season picks both the background picture and the title colour.
    const int season = SeasonOfMonth(m_editDate.month());
    m_background =
        LoadPicture(SeasonWallpaper(m_context.folder, settings, season), &error, devicePixelRatioF());
    for (int t : {0, 1, 2, 3, 4, 31, 32})
        ColourTitle(m_lblTitle[t], settings.FontColors[season]);
    m_context.desktop.LimitTextBytes(this);
    DressSkinButtons(m_context.folder, kButtons, m_picButton, &error);

    const int member = PrepareMemberBar(m_hscAny[5], m_context);
    listMember(member);

    m_txtMessage->clear();
    m_txtFirstMessage->clear();
    m_lblAny[0]->setText(QString::number(m_editDate.year()));
    m_lblAny[1]->setText(QString::number(m_editDate.month()));
    m_lblAny[2]->setText(QString::number(m_editDate.day()));
    {
        // The day's maximum is set before its value: with a maximum of 28 left from February,
        // setting 31 first would be cut to 28.
        const QSignalBlocker year(m_hscAny[0]);
        const QSignalBlocker month(m_hscAny[1]);
        const QSignalBlocker day(m_hscAny[2]);
        m_hscAny[0]->setValue(m_editDate.year());
        m_hscAny[2]->setMaximum(m_editDate.daysInMonth());
        m_hscAny[2]->setValue(m_editDate.day());
        m_hscAny[1]->setValue(m_editDate.month());
    }
    setWindowTitle(QStringLiteral("Advanced Alarm"));
    m_preparing = false;
    // The load always runs, but its error is returned only when preparation had none.
    if (const QString loadError = loadAdvanced(); error.isEmpty())
        error = loadError;
    m_context.desktop.CenterWindow(this);
    return error;
}

QString AdvancedDayDialog::loadAdvanced() {
    // Cleared first so a failed load leaves no snapshot of another date behind.
    m_loaded = AdMessage();
    const Result<AdvancedDay> day = LoadAdvancedDay(m_store, m_editDate, &m_loaded);
    m_unreadable = day.ok() ? QString() : day.error;
    if (!day.ok()) {
        // Nothing of the date shown before may stay: a SAVE here would write it into this date.
        m_txtMessage->clear();
        m_txtFirstMessage->clear();
        ClearFirstAlarm();
        return day.error;
    }
    SetLoadedText(m_txtMessage, day.value.message);
    SetLoadedText(m_txtFirstMessage, day.value.firstAlarmMessage);
    m_firstAlarm = day.value.firstAlarm;
    showFirstAlarm();
    if (!m_firstAlarm.isSet())
        return {};
    // A folder that belongs to no member (removed in the configuration program) is shown and
    // saved back as it is; the member bar stays where it was.
    const Catalogues& catalogues = m_context.core.catalogues;
    const int member = MemberOfFolder(catalogues.MemberDirs, catalogues.MemberCount, m_firstAlarm.memberDir);
    // When the bar has to move, the signal reaches onMemberBar, which lists the files; otherwise
    // the list is refreshed here. Either way it shows this member before selectFile runs.
    if (member > 0) {
        if (m_hscAny[5]->value() != member)
            m_hscAny[5]->setValue(member);
        else
            listMember(member);
    }
    m_fltMovie->selectFile(m_firstAlarm.file);
    return {};
}

void AdvancedDayDialog::showFirstAlarm() {
    m_lblAlarm->setText(m_firstAlarm.isSet() ? TrimSpaces(m_firstAlarm.file) : QStringLiteral("Nothing"));
}

// Index 0 is the year, 1 the month and 2 the day.
void AdvancedDayDialog::onDateBar(int index) {
    if (m_preparing)
        return;
    m_lblAny[index]->setText(QString::number(m_hscAny[index]->value()));
    // Example: day 31 and the month moved to 4 gives a maximum of 30, and the day label and bar go
    // to 30 without firing onDateBar again.
    if (index != 2) {
        const int days = QDate(m_hscAny[0]->value(), m_hscAny[1]->value(), 1).daysInMonth();
        const QSignalBlocker block(m_hscAny[2]);
        m_hscAny[2]->setMaximum(days);
        if (m_lblAny[2]->text().toInt() > days) {
            m_lblAny[2]->setText(QString::number(days));
            m_hscAny[2]->setValue(days);
        }
    }
    // The date is taken from the labels, which hold the bars' values after the clamping above.
    m_editDate = QDate(m_lblAny[0]->text().toInt(), m_lblAny[1]->text().toInt(), m_lblAny[2]->text().toInt());
    if (const QString error = loadAdvanced(); !error.isEmpty())
        Warn(m_context, error);
    // A bar moved with the mouse hands the focus to the message; one moved with the keys keeps it.
    if (m_shown && !m_hscAny[index]->hasFocus())
        m_txtMessage->setFocus();
}

void AdvancedDayDialog::onMemberBar(int value) {
    // The choice goes into the shared settings, so the member stays chosen after the dialog
    // closes.
    m_context.core.settings.CurrentMember = static_cast<qint16>(value);
    listMember(value);
    if (m_shown && !m_preparing && !m_hscAny[5]->hasFocus())
        m_txtMessage->setFocus();
}

void AdvancedDayDialog::listMember(int member) {
    ShowMemberFiles(m_context, member, m_lblAny[5], m_fltMovie, m_picButton[4], m_picButton[2]);
}

void AdvancedDayDialog::SetFirstAlarm() {
    const QString file = m_fltMovie->selectedFile();
    // An empty selection changes nothing.
    if (file.isEmpty())
        return;
    if (const QString problem = CheckRecordText(file, QStringLiteral("FIRST ALARM")); !problem.isEmpty()) {
        Warn(m_context, problem);
        return;
    }
    // The folder comes from the member the bar shows now, trimmed.
    m_firstAlarm = FirstAlarm{TrimSpaces(m_context.core.catalogues.MemberDir(m_hscAny[5]->value())), file};
    showFirstAlarm();
}

void AdvancedDayDialog::ClearFirstAlarm() {
    // An empty folder with the file name "Nothing".
    m_firstAlarm = FirstAlarm{QString(), QStringLiteral("Nothing")};
    showFirstAlarm();
}

void AdvancedDayDialog::Save() {
    // A date whose file could not be read is never saved, so the unread file is not overwritten.
    if (!m_unreadable.isEmpty()) {
        Warn(m_context, m_unreadable + QStringLiteral("\r\n読めなかったファイルは上書きしません"));
        return;
    }
    const AdvancedDay day{m_txtMessage->toPlainText(), m_firstAlarm, m_txtFirstMessage->text()};
    // Both texts are checked before any write; the first that fails is reported and nothing is
    // saved.
    for (const auto& [text, what] :
         {std::pair{day.message, QStringLiteral("ADVANCED TODAY MESSAGE")},
          std::pair{day.firstAlarmMessage, QStringLiteral("FIRST ALARM MESSAGE")}}) {
        if (const QString problem = CheckRecordText(text, what); !problem.isEmpty()) {
            Warn(m_context, problem);
            return;
        }
    }
    // The store compares the file with m_loaded to find changes made by another program.
    const AdvancedSave saved = SaveAdvancedDay(m_store, m_editDate, day, m_loaded);
    if (!saved.error.isEmpty()) {
        Warn(m_context, saved.error);
        return;
    }
    if (saved.changedByOther) {
        tellChangedByOther(*saved.changedByOther, QStringLiteral("保存しませんでした"),
                           QStringLiteral("もう一度保存すると、入力した内容で上書きします"));
        return;
    }
    // The next save compares against what this dialog wrote.
    m_loaded = saved.written;
}

// One free text cannot be merged with another: the user's stays in the boxes, the other
// program's is shown, and the next SAVE (or delete) acts on the file as it is now.
void AdvancedDayDialog::tellChangedByOther(const AdMessage& now, const QString& notDone,
                                           const QString& again) {
    // Taking the present file as loaded is what lets the next SAVE or delete go through.
    m_loaded = now;
    const FirstAlarm first = FirstAlarm::FromStored(now.firstAlarm);
    Warn(m_context,
         QStringLiteral("拡張テキストファイル「%1」は、読み込んだ後にほかのプログラムが書き換えたため%2。\r\n"
                        "いまのファイルの内容: %3 / FIRST ALARM: %4 / %5\r\n"
                        "入力した内容はそのまま残しています。%6")
             .arg(m_store.adMessageFile(m_editDate), notDone, ReplaceAll(now.message, u"\r\n", u" "),
                  first.isSet() ? first.stored() : QStringLiteral("Nothing"), now.firstAlarmMessage, again));
}

void AdvancedDayDialog::DeleteFile() {
    const QString path = m_store.adMessageFile(m_editDate);
    // The check comes before the confirmation, so the user is not asked about a file that is not
    // there.
    if (!QFile::exists(path)) {
        Warn(m_context, QStringLiteral("削除すべき拡張テキストファイルが存在しません"));
        return;
    }
    if (m_context.desktop.ShowMessage(QStringLiteral("選択した日付の拡張テキストファイルを削除します"),
                                      Desktop::MessageType::OkCancel, QString(),
                                      Desktop::MessageIcon::Warning) != Desktop::Answer::Ok)
        return;
    const AdvancedSave removed = RemoveAdvancedDay(m_store, m_editDate, m_loaded);
    if (!removed.error.isEmpty()) {
        Warn(m_context, removed.error);
        return;
    }
    if (removed.changedByOther) {
        tellChangedByOther(*removed.changedByOther, QStringLiteral("削除しませんでした"),
                           QStringLiteral("もう一度削除すると、いまのファイルを削除します"));
        return;
    }
    // After removal the date is shown as empty, and an empty snapshot matches the missing file.
    m_loaded = AdMessage();
    m_txtMessage->clear();
    m_txtFirstMessage->clear();
    ClearFirstAlarm();
}

void AdvancedDayDialog::Close() {
    m_context.desktop.AnimateWindowRect(this, Desktop::Animation::CloseToLeft);
    // Once it is false, the bar handlers stop moving the focus.
    m_shown = false;
    close();
}

void AdvancedDayDialog::TestPlay() {
    // Plays the file selected in the list, from the member folder the bar shows.
    pemika::TestPlay(m_context, m_host, m_context.core.catalogues.MemberDir(m_hscAny[5]->value()),
                     m_fltMovie->selectedFile());
}

void AdvancedDayDialog::ClickSkinButton(int index, Qt::MouseButton button) {
    m_lastButton = ButtonCode(button);
    // A button code of 2 and a disabled button do nothing.
    if (m_lastButton != 2 && m_picButton[index]->isEnabled())
        onSkinButton(index);
}

void AdvancedDayDialog::onSkinButton(int index) {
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
        DeleteFile();
        break;
    case 4:
        SetFirstAlarm();
        break;
    case 5:
        ClearFirstAlarm();
        break;
    default:
        break;
    }
}

void AdvancedDayDialog::paintEvent(QPaintEvent*) {
    PaintBackground(this, m_background);
}

bool AdvancedDayDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        if (watched == m_txtFirstMessage)
            QMetaObject::invokeMethod(m_txtFirstMessage, &QLineEdit::selectAll, Qt::QueuedConnection);
        else if (watched == m_txtMessage)
            QMetaObject::invokeMethod(m_txtMessage, &QPlainTextEdit::selectAll, Qt::QueuedConnection);
    }
    // The event always goes on; it is never consumed here.
    return QWidget::eventFilter(watched, event);
}

} // namespace pemika
