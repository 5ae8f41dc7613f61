/*
 * The calendar's main window, built as a skinned frame with thirteen picture buttons, a marquee
 * bar and a month grid that is only made when the month is first shown. An AlarmEngine gets its
 * way back into the window through the EngineHost callbacks filled in the constructor, while the
 * minute ticker, the prepare timer and the marquee timer drive it from the event loop. ShowForm
 * loads the pictures, shows the window and starts the ticker; finishStart then runs once, after
 * the first paint or half a second, to add the tray icon, play the first alarm and report missed
 * ones. Exit saves the window places, stops every timer and sets m_exited, which turns later ticks
 * and callbacks into no-ops.
 */
#include "calendar_window.h"

#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/core/wake_target.h"
#include "calendar/media/version_window.h"
#include "calendar/media/viewer_window.h"
#include "calendar/window/marquee_bar.h"
#include "calendar/window/missed_alarm_window.h"
#include "calendar/window/month_grid_view.h"
#include "calendar/window/picture_preload.h"
#include "calendar/window/skin_button.h"
#include "calendar/window/window_places.h"
#include "foundation/gui/fonts.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/text.h"

#include <QCloseEvent>
#include <QCursor>
#include <QFileInfo>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace pemika {
namespace {

// One skinned button: its rectangle in window pixels, its tooltip, and the numbers that pick its
// picture files under graphic\system.
struct ButtonPlace {
    int x, y, width, height;
    const char16_t* tooltip;
    int picture;          // "button" & n & ".jpg"; 0 for none
    int pressed;          // "button" & n & "_set.jpg"
    const char16_t* name; // what a screen reader calls it
};

// The array index is the button's id everywhere: SkinButton(i), the switch in onSkinButton,
// kTabOrder and kMonthButtons all use it, so entries must keep their order. Only the last entry,
// the message board, has picture 0.
const ButtonPlace kButtons[13] = {
    {4, 4, 23, 23, u"終了します", 1, 1, u"閉じる"},
    {608, 4, 23, 23, u"メッセージの配色を変更します", 12, 12, u"配色"},
    {28, 32, 65, 17, u"カレンダーを表示します", 2, 2, u"カレンダー"},
    {104, 32, 65, 17, u"Viewerを表示します", 3, 3, u"ビューアー"},
    {540, 32, 65, 17, u"カレンダー画面を最小化します", 15, 15, u"最小化"},
    {240, 272, 65, 17, u"前月を表示します", 7, 7, u"前の月"},
    {308, 272, 65, 17, u"次月を表示します", 8, 8, u"次の月"},
    {472, 272, 65, 17, u"毎日鳴らすアラームの設定画面を表示します", 9, 9, u"毎日のアラーム"},
    {540, 272, 65, 17, u"毎週鳴らすアラームの設定画面を表示します", 16, 16, u"毎週のアラーム"},
    {464, 32, 65, 17, u"バージョン情報を表示します", 17, 17, u"バージョン情報"},
    {256, 32, 65, 17, u"環境設定画面を表示します", 21, 21, u"環境設定"},
    {180, 32, 65, 17, u"週間壁紙設定画面を表示します", 25, 25, u"週間壁紙"},
    {256, 48, 65, 17, u"MessageBoardを表示します", 0, 24, u"メッセージボード"},
};

// Tab follows the rows as they are seen: the button row, the month (when shown) and the buttons
// under it, the bar's colours. The exit comes last, so that the window's first stop is CALENDAR
// and Enter on a window just brought up never ends the program.
constexpr int kTabOrder[] = {2, 3, 11, 10, 9, 4, 5, 6, 7, 8, 1, 0};
// The buttons under the month, outside a collapsed window.
constexpr int kMonthButtons[] = {5, 6, 7, 8};

// Indexed by grid column, Sunday at 0 and Saturday at 6, matching the header colours set in
// buildControls.
const char16_t* const kWeekdayTips[7] = {u"日曜日です", u"月曜日です", u"火曜日です", u"水曜日です",
                                         u"木曜日です", u"金曜日です", u"土曜日です"};

// Tooltip of every day cell; renderCells appends the holiday's name on a second line when the cell
// has one.
const QString kDayTip = QStringLiteral("ダブルクリックでアラームの設定画面を表示します");

// Where the grid, the monthly picture and their titles sit in the expanded window.
constexpr QPoint kGridAt(252, 72);
// The monthly picture's rectangle; the day message label sits inside it, 4 pixels in on each side,
// and the year, month and month-name titles take their x from it.
constexpr QRect kLogo(12, 76, 225, 169);
// A window hidden before its first frame still gets its tray icon and first alarm after this.
constexpr int kStartWithoutFrameMs = 500;
// The first look at the alarms, after the start: a delivery or an alarm never competes with the
// first frame and the pictures that follow it.
constexpr int kFirstTickMs = 3000;

// The table's tooltips and names are UTF-16 literals, so they are turned into QString here.
QString Str(const char16_t* text) {
    return QString::fromUtf16(text);
}
// Maps the settings' colour triple onto a QColor, alpha always opaque.
QColor ToColor(const Rgb& rgb) {
    return QColor(rgb.red, rgb.green, rgb.blue);
}

// Text colour, and a filled background when one is given (transparent otherwise). A palette, not
// a style sheet: style sheets on the window's labels cost about 2 ms before its first frame.
void SetColours(QLabel* label, const QColor& text, const QColor& background = QColor()) {
    // Starts from the label's own palette so its other roles stay as they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, text);
    if (background.isValid())
        palette.setColor(QPalette::Window, background);
    label->setPalette(palette);
    // Filling is switched off without a background, so the wallpaper painted by the window shows
    // through the label.
    label->setAutoFillBackground(background.isValid());
}

} // namespace

// Loads a picture that must be there; the error names the file.
QPixmap CalendarWindow::loadRequired(const QString& path, QString* error) {
    // Pictures decoded for another screen's density are read again for this one.
    if (m_preload && qFuzzyCompare(m_preload->ratio(), devicePixelRatioF())) {
        // take hands the decoded image over, so each preloaded picture is used at most once; a
        // null image means it was never asked for or failed, and the file is read below instead.
        if (QImage image = m_preload->take(path); !image.isNull())
            return QPixmap::fromImage(std::move(image));
    }
    // Reads the file now at the window's pixel ratio; on failure the error text goes into `error`.
    return LoadPicture(path, error, devicePixelRatioF());
}

// The pictures asked of the preload thread, in the order they should be decoded: the icon, the
// season picture cut to the collapsed strip, the twelve button pictures, then the whole season
// picture. With the thirteen buttons of kButtons that makes fifteen requests, the season path
// appearing twice at two sizes.
QList<PicturePreload::Request> CalendarWindow::FirstPictures(const ProgramFolder& folder,
                                                             const Settings& settings, QDate today) {
    const QSize shown(kWidth, kExpandedHeight); // drawn at the window's corner
    const QString season = SeasonWallpaper(folder, settings, SeasonOfMonth(today.month()));
    // The first frame shows the collapsed strip of the season picture; the rest of it is decoded
    // last, while that frame is drawn.
    QList<PicturePreload::Request> pictures{{folder.path(u"hq.ico"), QSize()},
                                            {season, QSize(kWidth, kCollapsedHeight)}};
    // Button 12 has picture 0 and is skipped: its picture is only read when it is first pressed.
    for (const ButtonPlace& place : kButtons) {
        if (place.picture)
            pictures.append(
                {folder.path(QStringLiteral("graphic\\system\\button%1.jpg").arg(place.picture)), shown});
    }
    // Last, so that the strip of the same file is ready first; completeBackground takes this one
    // later.
    pictures.append({season, shown});
    return pictures;
}

// Builds the controls before the engine, because the host callbacks below reach m_bar, m_mnuView
// and the menus as soon as the engine calls them.
CalendarWindow::CalendarWindow(const ProgramFolder& folder, CalendarCore& core, RunState& state,
                               Desktop& desktop, const Clock& clock, Random& random, ViewerPort& viewer,
                               QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_folder(folder),
      m_core(core), m_state(state), m_desktop(desktop), m_clock(clock), m_viewer(viewer),
      m_missed(folder, core.paths.AlarmFolder, clock) {
    setObjectName(QStringLiteral("frmSKE001"));
    // What the settings held at start, handed to SaveWindowPlaces on exit together with the values
    // to write.
    m_exitKeysRead.MrqColor = core.settings.MrqColor;
    m_exitKeysRead.Only = core.settings.Only;
    // The window always starts collapsed; setExpanded changes the height later.
    setFixedSize(kWidth, kCollapsedHeight);
    buildControls();
    EngineHost host;
    host.mrqStart = [this](const QString& text) { MrqStart(text); };
    host.normalDraw = [this](const QString& text) { NormalDraw(text); };
    host.dateChanged = [this](QDate today, QDate previous) { onDateChanged(today, previous); };
    host.restoreWindow = [this] { restoreWindow(); };
    host.setViewChecked = [this](bool on) { m_mnuView->setChecked(on); };
    // Queued with zero delay, so the engine's request never runs Tick inside the engine's own
    // call.
    host.checkSoon = [this] { QTimer::singleShot(0, this, &CalendarWindow::Tick); };
    host.alarmStarted = [this](const QString& time, const QString& message, const QString& file,
                               MediaKind kind) { notifyAlarm(time, message, file, kind); };
    host.alarmEnded = [this] {
        // No notice of a ringing alarm may outlive it in the tray.
        if (m_alarmNotice != 0)
            m_desktop.Withdraw(std::exchange(m_alarmNotice, 0));
    };
    // Every minute the engine has dealt with is stored, so the next run looks for missed alarms
    // only after it.
    host.handled = [this](const WallMinute& minute) { rememberHandled(minute); };
    // Minutes jumped over, for example after a sleep, from after to through without except, are
    // searched for alarms and reported.
    host.passedOver = [this](const WallMinute& after, const WallMinute& through, const WallMinute& except) {
        reportMissed(m_missed.Between(after, through, except));
    };
    m_engine =
        std::make_unique<AlarmEngine>(m_folder, m_core, m_state, m_clock, random, m_desktop, m_viewer, host);
    // The ticker fires on the minute; Tick also runs once from the timer started in ShowForm.
    connect(&m_ticker, &MinuteTicker::tick, this, &CalendarWindow::Tick);
    // One shot, precise: armPrepare starts it for the exact moment the engine gives, not one
    // rounded by a coarse timer.
    m_prepareTimer.setSingleShot(true);
    m_prepareTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_prepareTimer, &QTimer::timeout, this, [this] {
        if (!m_exited)
            m_engine->PrepareAlarm();
    });
    // One marquee step every 100 ms; SlideStep stops the timer once the text no longer slides, so
    // it only runs during a slide.
    m_timMrq.setInterval(100);
    connect(&m_timMrq, &QTimer::timeout, this, &CalendarWindow::SlideStep);
}

CalendarWindow::~CalendarWindow() = default;

QString CalendarWindow::settingsFile() const {
    return m_folder.path(m_core.paths.SettingsFileName);
}

void CalendarWindow::buildControls() {
    m_bar = new MarqueeBar(this);
    // A click on the bar switches the marquee with today's message; the timer is started only if
    // that switch made it slide.
    connect(m_bar, &MarqueeBar::clicked, this, [this] {
        m_marquee.Toggle(m_core.settings.TodayMessage);
        m_bar->sync(m_marquee);
        if (m_marquee.sliding())
            m_timMrq.start();
    });

    // Thirteen buttons, one per kButtons entry, with the index as the button's id.
    for (int i = 0; i < 13; ++i) {
        const ButtonPlace& place = kButtons[i];
        auto* button = new SkinButton(i, this);
        button->setObjectName(QStringLiteral("imgButton_%1").arg(i));
        button->setGeometry(place.x, place.y, place.width, place.height);
        button->setToolTip(Str(place.tooltip));
        button->setAccessibleName(Str(place.name));
        button->setAccessibleDescription(Str(place.tooltip));
        // The press records the mouse button's code; the click that follows acts only if that code
        // is not 2, so a press with that button opens nothing.
        connect(button, &SkinButton::mouseDown, this,
                [this](int, Qt::MouseButton b) { m_lastButton = ButtonCode(b); });
        connect(button, &SkinButton::mouseClicked, this, [this](int index) {
            if (m_lastButton != 2)
                onSkinButton(index);
        });
        // Keyboard activation goes through ClickSkinButton, which records its own button code
        // before acting.
        connect(button, &SkinButton::activated, this, [this](int index) { ClickSkinButton(index); });
        m_buttons[i] = button;
    }
    // Links each stop to the next in kTabOrder: its twelve entries give eleven links, from 2 to 3
    // through to 1 to 0; button 12 is not in the chain.
    for (size_t k = 1; k < std::size(kTabOrder); ++k)
        setTabOrder(m_buttons[kTabOrder[k - 1]], m_buttons[kTabOrder[k]]);
    // MESSAGE shows nothing and does nothing: no stop for the keyboard.
    m_buttons[12]->setFocusPolicy(Qt::NoFocus);
    // The window starts collapsed, so the buttons under the month start hidden; setExpanded shows
    // them.
    for (int i : kMonthButtons)
        m_buttons[i]->hide();

    // A 12-point Gothic font for the day message over the logo.
    const QFont dayFont(GothicFamily(), 12);

    // Scaled contents: the month's picture is stretched to the 225 by 169 rectangle whatever its
    // size.
    m_imgLogo = new QLabel(this);
    m_imgLogo->setObjectName(QStringLiteral("imgLogo"));
    m_imgLogo->setGeometry(kLogo);
    m_imgLogo->setScaledContents(true);
    m_imgLogo->setToolTip(QStringLiteral("月別のカレンダー画像を表示しています"));
    m_lblAdMes = new QLabel(this);
    m_lblAdMes->setObjectName(QStringLiteral("lblAdMes"));
    // Hidden until a release on a day cell with button code 2 fills it through showDayMessage.
    m_lblAdMes->setGeometry(kLogo.adjusted(4, 4, -4, -4));
    m_lblAdMes->setFont(dayFont);
    m_lblAdMes->setWordWrap(true);
    m_lblAdMes->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetColours(m_lblAdMes, Qt::white);
    m_lblAdMes->hide();

    QFont titleFont(ArialFamily(), 10, QFont::Bold);
    // Column c sits at x = 252 + 52c, 18 pixels above the grid at y = 54; for Saturday, c = 6,
    // that is x = 564, 49 pixels wide.
    for (int c = 0; c < 7; ++c) {
        auto* header = new QLabel(WeekdayLabel(c), this);
        header->setObjectName(QStringLiteral("lblTitle_%1").arg(c));
        header->setGeometry(kGridAt.x() + 52 * c, kGridAt.y() - 18, 49, 16);
        header->setAlignment(Qt::AlignCenter);
        header->setFont(titleFont);
        header->setToolTip(Str(kWeekdayTips[c]));
        // Sunday's header red, Saturday's light blue, the weekdays white; the text is black on
        // all.
        const QColor back = c == 0 ? QColor(255, 0, 0) : c == 6 ? QColor(128, 128, 255) : QColor(Qt::white);
        SetColours(header, Qt::black, back);
        m_lblTitle[c] = header;
    }
    // m_lblTitle holds the weekday headers at 0 to 6 and these three at 7, 8 and 9: month number,
    // month name and year. Their text colour follows the season, set in InitWindow and
    // applySeason.
    const struct {
        int index;
        QRect at;
        int points;
        const char16_t* tip;
    } titles[] = {
        {9, QRect(kLogo.x(), 52, 120, 22), 14, u"選択している西暦です"},
        {7, QRect(kLogo.x(), 248, 40, 22), 14, u"選択している月です"},
        {8, QRect(kLogo.x() + 44, 248, 180, 22), 14, u"選択している月の英語表示です"},
    };
    // Each title gets its own 14-point bold font and no palette here: the season colour is set in
    // InitWindow.
    for (const auto& t : titles) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("lblTitle_%1").arg(t.index));
        label->setGeometry(t.at);
        label->setFont(QFont(ArialFamily(), t.points, QFont::Bold));
        label->setToolTip(Str(t.tip));
        m_lblTitle[t.index] = label;
    }

    // The tray's menu; other code inserts entries above its last entry, the exit, so that entry
    // must stay last.
    m_mnuPopUp = new QMenu(QStringLiteral("ポップアップメニュー"), this);
    m_mnuPopUp->setObjectName(QStringLiteral("mnuPopUp"));
    m_mnuShow = m_mnuPopUp->addAction(QStringLiteral("Calenderの表示"), this, &CalendarWindow::toggleShown);
    m_mnuShow->setObjectName(QStringLiteral("mnuShow"));
    m_mnuShow->setCheckable(true);
    m_mnuShow->setChecked(true);
    // While a question is open, PromptDepth 1, the click has already flipped the mark, so it is
    // flipped back and nothing else happens.
    m_mnuView = m_mnuPopUp->addAction(QStringLiteral("Viewerの表示"), this, [this] {
        if (m_state.PromptDepth == 1) {
            m_mnuView->setChecked(!m_mnuView->isChecked());
            return;
        }
        toggleViewer();
    });
    m_mnuView->setObjectName(QStringLiteral("mnuView"));
    m_mnuView->setCheckable(true);
    // Hides the alarm dialog only when no question is open and the dialog's owner has set the
    // callback.
    m_mnuSche = m_mnuPopUp->addAction(QStringLiteral("InputAlarmの非表示"), this, [this] {
        if (m_state.PromptDepth != 1 && hideAlarmDialog)
            hideAlarmDialog();
    });
    m_mnuSche->setObjectName(QStringLiteral("mnuSche"));
    m_mnuSnooze = m_mnuPopUp->addMenu(QStringLiteral("あとで"));
    m_mnuSnooze->setObjectName(QStringLiteral("mnuSnooze"));
    // One entry per length in ViewerWindow::kSnoozeMinutes, each putting the alarm off by that
    // many minutes.
    for (const int minutes : ViewerWindow::kSnoozeMinutes) {
        QAction* choice = m_mnuSnooze->addAction(QStringLiteral("%1分").arg(minutes), this,
                                                 [this, minutes] { Snooze(minutes); });
        choice->setObjectName(QStringLiteral("mnuSnooze_%1").arg(minutes));
    }
    // Hidden until a menu opens; aboutToShow then shows it only when the engine says the alarm can
    // be put off.
    m_mnuSnooze->menuAction()->setVisible(false);
    // Offered only while the pending alarm plays.
    connect(m_mnuPopUp, &QMenu::aboutToShow, this,
            [this] { m_mnuSnooze->menuAction()->setVisible(m_engine->CanSnooze()); });
    // Added after the snooze submenu, so the exit is the last entry.
    m_mnuEnd = m_mnuPopUp->addAction(QStringLiteral("終了"), this, &CalendarWindow::Exit);
    m_mnuEnd->setObjectName(QStringLiteral("mnuEnd"));

    // Popped over a day cell by cellMouseDown; its one entry starts the diary program without a
    // missing-file message.
    m_mnuRightClick = new QMenu(QStringLiteral("みぎくりっくめにゅー"), this);
    m_mnuRightClick->setObjectName(QStringLiteral("mnuRightClick"));
    QAction* diary = m_mnuRightClick->addAction(
        QStringLiteral("日記の編集"), this, [this] { startProgram(QStringLiteral("pemika_diary"), false); });
    diary->setObjectName(QStringLiteral("mnuDiary"));
}

// Makes the grid, its 42 day labels and 42 mark labels once; every caller that needs the grid
// calls this first.
void CalendarWindow::ensureGrid() {
    // The window starts collapsed: its 84 cell labels are made when the month is first shown.
    if (m_picCal)
        return;
    const QFont dayFont(GothicFamily(), 12);
    QFont markFont(GothicFamily());
    markFont.setPointSizeF(8.25);
    m_picCal = new MonthGridView(this);
    m_picCal->setObjectName(QStringLiteral("picCal"));
    // 365 by 192 pixels: seven columns 52 apart and six rows 32 apart, the lines showing in the
    // gaps through the grid's own background.
    m_picCal->setGeometry(kGridAt.x(), kGridAt.y(), 365, 193);
    m_picCal->setAutoFillBackground(true);
    m_picCal->setToolTip(QStringLiteral("カレンダーの線です"));
    // Puts the grid between MINIMISE and PREV in the tab chain that buildControls made.
    setTabOrder(m_buttons[4], m_picCal);
    setTabOrder(m_picCal, m_buttons[5]);
    connect(m_picCal, &MonthGridView::monthRequested, this, &CalendarWindow::showMonthOf);
    // A keyboard choice of a day counts as a left click, so cellDoubleClick does not stop at
    // button code 2.
    connect(m_picCal, &MonthGridView::dayActivated, this, [this](int index) {
        // Enter opens the day as a double-click with the left button does.
        m_lastButton = ButtonCode(Qt::LeftButton);
        cellDoubleClick(index, false);
    });
    // Six weeks of seven days; MonthGridView::cellRect gives each cell's rectangle by index.
    for (int i = 0; i < 42; ++i) {
        auto* day = new QLabel(m_picCal);
        day->setObjectName(QStringLiteral("lblDay_%1").arg(i));
        day->setGeometry(MonthGridView::cellRect(i));
        day->setFont(dayFont);
        day->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        day->setToolTip(kDayTip);
        day->setAutoFillBackground(true);
        // The window's eventFilter turns the label's presses, releases and double-clicks into
        // cellMouseDown, cellClick and cellDoubleClick.
        day->installEventFilter(this);
        m_lblDay[i] = day;
    }
    // The face-marks lie over the lower half of their day cells, so they are made afterwards.
    for (int i = 0; i < 42; ++i) {
        auto* mark = new QLabel(m_picCal);
        mark->setObjectName(QStringLiteral("lblMark_%1").arg(i));
        // Cell i sits in column i % 7 and row i / 7; for i = 9 that is x = 104 and y = 48, the
        // lower part of its day cell.
        mark->setGeometry(52 * (i % 7), 32 * (i / 7) + 16, 53, 17);
        mark->setFont(markFont);
        mark->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        mark->setToolTip(QStringLiteral("その日の予定を顔文字で表現しています"));
        // Filtered as the day labels are; eventFilter tells the two apart by which array holds the
        // label.
        mark->installEventFilter(this);
        m_lblMark[i] = mark;
    }

    // Made while collapsed (a change of date, another program's files), it waits for the expansion.
    m_picCal->setVisible(m_calendarOpen == 1);
}

// Loads the icon, the season picture and the button pictures and sets the bar's time and scheme; a
// non-empty return stops ShowForm before the window is shown.
QString CalendarWindow::InitWindow() {
    QString error;
    const QDateTime now = m_clock.now();
    const QString hhmm = now.toString(QStringLiteral("hh:mm"));
    // Before the pictures, which may still be decoding on the picture thread: the first frame's
    // text loads its fonts meanwhile instead of while that frame is drawn.
    if (m_preload)
        m_bar->prepareText(TrimSpaces(m_core.settings.TodayMessage), hhmm);
    const QString iconPath = m_folder.path(u"hq.ico");
    const QPixmap icon = loadRequired(iconPath, &error);
    if (!icon.isNull())
        setWindowIcon(QIcon(icon));

    m_bar->setTime(hhmm);
    const int season = SeasonOfMonth(now.date().month());
    m_background = loadRequired(SeasonWallpaper(m_folder, m_core.settings, season), &error);
    m_seasonIndex = season;
    // True only when the preload gave the collapsed strip, which is shorter than the expanded
    // window; completeBackground then reads the whole picture once.
    m_backgroundPart = m_preload && m_background.deviceIndependentSize().height() < kExpandedHeight;
    // The three month titles take the season's text colour from the settings.
    for (int t : {7, 8, 9})
        SetColours(m_lblTitle[t], ToColor(m_core.settings.FontColors[season]));

    // Collapsed at start, which leaves the strip as it is: only an expansion completes the
    // background.
    setExpanded(false);
    setWindowTitle(TrimSpaces(m_core.settings.Title));

    for (int i = 0; i < 13; ++i) {
        const ButtonPlace& place = kButtons[i];
        const QString system = QStringLiteral("graphic\\system\\button%1");
        const QPixmap normal =
            place.picture
                ? loadRequired(m_folder.path(system.arg(place.picture) + QStringLiteral(".jpg")), &error)
                : QPixmap();
        // Every button has a pressed picture; for button 0 that is button1_set.jpg beside
        // button1.jpg, while button 12 gets no normal picture, button24_set.jpg pressed and
        // button24.jpg once released.
        const QString pressed = m_folder.path(system.arg(place.pressed) + QStringLiteral("_set.jpg"));
        // The message board's button has no picture until it is first pressed.
        const QString released =
            place.picture ? QString() : m_folder.path(system.arg(place.pressed) + QStringLiteral(".jpg"));
        m_buttons[i]->setPictures(normal, pressed, released);
    }

    // The monthly picture is shown only when LogoSV is 1.
    m_imgLogo->setVisible(m_core.settings.LogoSV == 1);
    m_bar->setScheme(m_core.settings.MrqColor);
    m_lblAdMes->clear();
    update();
    return error;
}

// The start sequence: pictures first, then today's message, the window, the ticker and the delayed
// first Tick; finishStart follows.
QString CalendarWindow::ShowForm() {
    if (QString error = InitWindow(); !error.isEmpty())
        return error;
    NormalDraw(TrimSpaces(m_core.settings.TodayMessage));
    show();
    m_ticker.start();
    // The first look at the alarms comes once the start has settled, as it always has; from then
    // on the ticks come on the minutes.
    QTimer::singleShot(kFirstTickMs, this, &CalendarWindow::Tick);
    // The tray icon held the first frame back by about 5 ms, and a first alarm's player by far
    // longer: both wait for that frame, or for a window that is never painted, a little while.
    m_startPending = true;
    // Whichever comes first runs finishStart, the first paint or this timer; m_startPending makes
    // the second one return at once.
    QTimer::singleShot(kStartWithoutFrameMs, this, &CalendarWindow::finishStart);
    return {};
}

// Runs the start's remaining steps once, after the first frame or the timeout, and not at all
// after Exit.
void CalendarWindow::finishStart() {
    if (!m_startPending || m_exited)
        return;
    m_startPending = false;
    // Before the preload is dropped, so the whole season picture queued last is taken from it.
    completeBackground();
    // Later loadRequired calls read from disk.
    m_preload = nullptr; // all taken
    if (m_desktop.TrayAvailable())
        m_desktop.TrayAdd(this, m_folder.path(u"hq.ico"), QString(),
                          [this](Desktop::TrayEvent event) { onTrayEvent(event); });
    // The first alarm's player waited for this point so it does not hold back the first frame.
    m_engine->PlayFirstAlarm();
    m_scheduleWatch = std::make_unique<ScheduleWatch>(m_folder.path(m_core.paths.AlarmFolder),
                                                      [this] { ScheduleChanged(); });
    // Watches today and the shown month; a null date stands for no month when the grid was never
    // made.
    m_scheduleWatch->setDays(m_clock.now().date(), m_picCal ? QDate(m_view.year, m_view.month, 1) : QDate());
    // After the first frame: the walk over the schedule files since the last run may take a while.
    reportMissed(m_missed.SinceRemembered());
    // Stores the engine's handled minute at once, so the next run's search for missed alarms
    // starts here.
    rememberHandled(m_engine->HandledThrough());
    // A computer that never wakes again, or is switched off asleep, still leaves its minute.
    m_desktop.WatchSleep([this] {
        if (!m_exited)
            rememberHandled(m_engine->HandledThrough());
    });
    // Listeners know the start is done, tray icon and schedule watch included.
    emit started();
}

// Replaces the collapsed strip with the whole season picture, once; on failure the strip stays and
// the error is only logged.
void CalendarWindow::completeBackground() {
    if (!m_backgroundPart)
        return;
    m_backgroundPart = false;
    QString error;
    const QPixmap whole = loadRequired(SeasonWallpaper(m_folder, m_core.settings, m_seasonIndex), &error);
    if (!whole.isNull())
        m_background = whole;
    else
        qWarning("%s", qUtf8Printable(error));
    update();
}

// Shows or hides the month part, completing the background first so the lower part is never drawn
// missing.
void CalendarWindow::setExpanded(bool expanded) {
    if (expanded)
        completeBackground();
    m_calendarOpen = expanded ? 1 : 0;
    // Fixed size: the user cannot resize the window, only these two heights exist.
    setFixedSize(kWidth, expanded ? kExpandedHeight : kCollapsedHeight);
    // Below a collapsed window's edge nothing may take the focus, nor be listed as shown.
    if (m_picCal)
        m_picCal->setVisible(expanded);
    for (int i : kMonthButtons)
        m_buttons[i]->setVisible(expanded);
}

// Reads the whole picture for the new season directly, so no strip is left to complete afterwards.
void CalendarWindow::applySeason(int season) {
    QString error;
    const QPixmap background = loadRequired(SeasonWallpaper(m_folder, m_core.settings, season), &error);
    m_background = background;
    m_backgroundPart = false;
    m_seasonIndex = season;
    for (int t : {7, 8, 9})
        SetColours(m_lblTitle[t], ToColor(m_core.settings.FontColors[season]));
    update();
}

// Fills the grid and the titles for the month holding `date`, making the grid first if needed,
// since a date change or a schedule change may call this while collapsed.
QString CalendarWindow::SetSchedule(QDate date) {
    ensureGrid();
    MonthView view =
        BuildMonth(date, m_core.settings.Today.date(), m_core.catalogues, m_core.settings.RedSV == 1,
                   m_core.settings.SyukujituAuto == 1, m_folder, m_core.paths.AlarmFolder);
    // Year, month number and month name go to their titles at indexes 9, 7 and 8.
    m_lblTitle[9]->setText(QString::number(view.year));
    m_lblTitle[7]->setText(QString::number(view.month));
    m_lblTitle[8]->setText(MonthName(view.month));

    // Wp holds one picture name per month, January at 0, so month 12 reads Wp[11].
    const QString logo = TrimSpaces(m_core.settings.Wp[view.month - 1]);
    const QString logoPath = m_folder.path(QStringLiteral("graphic\\wallpaper\\") + logo);
    // An empty name or a file that is not there clears the picture instead of showing an error.
    if (logo.isEmpty() || !QFileInfo(logoPath).isFile())
        m_imgLogo->clear();
    else
        m_imgLogo->setPixmap(ScreenPixmap(logoPath, devicePixelRatioF()));

    const int season = SeasonOfMonth(view.month);
    // The background is read again only when the shown month lies in another season than the
    // current picture.
    if (season != m_seasonIndex)
        applySeason(season);

    // CalBackColors[1] colours the grid itself, visible as the lines between cells; [0] fills the
    // cells in renderCells.
    QPalette lines = m_picCal->palette();
    lines.setColor(QPalette::Window, ToColor(m_core.settings.CalBackColors[1]));
    m_picCal->setPalette(lines);
    m_view = view;
    renderCells();
    m_picCal->setMonth(m_view, m_core.settings.Today.date());
    // The watch follows the month now on screen, so a change to its files redraws it.
    if (m_scheduleWatch)
        m_scheduleWatch->setDays(m_clock.now().date(), date);
    return view.error;
}

// Moves the highlight of today within the shown month, without rebuilding it; a cell with an empty
// tag never counts as today.
void CalendarWindow::moveTodayColour(QDate today) {
    if (!m_picCal)
        return;
    const QString todayTag = DateText(today);
    for (DayCell& cell : m_view.cells)
        cell.today = !cell.tag.isEmpty() && cell.tag == todayTag;
    renderCells();
}

// Copies m_view's 42 cells into their day and mark labels: captions, tags, tooltips and colours.
void CalendarWindow::renderCells() {
    // Palettes rather than style sheets: a month's 84 labels are recoloured well inside a frame.
    const QColor cellBack = ToColor(m_core.settings.CalBackColors[0]);
    for (int i = 0; i < 42; ++i) {
        const DayCell& cell = m_view.cells[i];
        m_lblDay[i]->setText(cell.caption);
        // The tag is read back by the mouse handlers to know which date a label shows.
        m_lblDay[i]->setProperty("tag", cell.tag);
        m_lblDay[i]->setToolTip(cell.holiday.isEmpty() ? kDayTip : QString(kDayTip + u'\n' + cell.holiday));
        QPalette day = m_lblDay[i]->palette();
        // Red or black text by the cell's red flag; today's cell gets a light blue background, the
        // others the cell colour.
        day.setColor(QPalette::WindowText, cell.red ? QColor(255, 0, 0) : QColor(0, 0, 0));
        day.setColor(QPalette::Window, cell.today ? QColor(125, 175, 255) : cellBack);
        m_lblDay[i]->setPalette(day);
        m_lblMark[i]->setText(cell.markCaption);
        m_lblMark[i]->setProperty("tag", cell.markTag);
        QPalette mark = m_lblMark[i]->palette();
        // Green marks when the cell says so, cyan otherwise.
        mark.setColor(QPalette::WindowText, cell.markGreen ? QColor(0, 255, 0) : QColor(0, 255, 255));
        m_lblMark[i]->setPalette(mark);
    }
}

// Always starts the step timer; SlideStep stops it once the text stops sliding.
void CalendarWindow::MrqStart(const QString& text) {
    m_marquee.MrqStart(text);
    m_bar->sync(m_marquee);
    m_timMrq.start();
}

// Shows the text still, so the step timer is not started.
void CalendarWindow::NormalDraw(const QString& text) {
    m_marquee.NormalDraw(text);
    m_bar->sync(m_marquee);
}

// One step of the marquee, mirrored to the bar; the timer stops on the step that ends the slide.
void CalendarWindow::SlideStep() {
    m_marquee.Step();
    m_bar->sync(m_marquee);
    if (!m_marquee.sliding())
        m_timMrq.stop();
}

// Runs each minute: the clock on the bar, the engine's check, the prepare timer and the wake
// target.
void CalendarWindow::Tick() {
    if (m_exited)
        return;
    m_bar->setTime(m_clock.now().toString(QStringLiteral("hh:mm")));
    m_engine->Tick();
    // Asked on every tick: the slot may have moved on since the last one.
    armPrepare();
    // Not forced: within one minute and the same next alarm the target is left alone.
    updateWake(false);
}

// The next alarm moved, so the prepare timer and the wake target are set again without waiting for
// a tick.
void CalendarWindow::NextAlarmChanged() {
    if (m_exited)
        return;
    armPrepare();
    updateWake(true);
}

// The helper's name is kept so that the failure text can name it; a failure is logged and shown in
// the marquee.
void CalendarWindow::startWake(const QString& helper, int leadSeconds) {
    m_wakeHelper = helper;
    m_wake = std::make_unique<WakeClient>(helper,
                                          QStringList{QStringLiteral("--lead"), QString::number(leadSeconds)},
                                          [this](const QString& reason) {
                                              qWarning("pemika_wake: %s", qUtf8Printable(reason));
                                              MrqStart(WakeUnavailableText(reason, m_wakeHelper));
                                          });
    m_wake->start();
    updateWake(true);
}

// Runs `settled` at once without a wake client; otherwise it sets the target again and runs
// `settled` once the client reports it settled.
void CalendarWindow::armWakeNow(std::function<void()> settled) {
    if (!m_wake) {
        settled();
        return;
    }
    updateWake(true);
    m_wake->whenSettled(std::move(settled));
}

// After a resume the ticker realigns to the clock and the wake target is forced, since minutes may
// have passed unseen.
void CalendarWindow::Resumed() {
    if (m_exited)
        return;
    m_ticker.clockChanged();
    updateWake(true);
}

// Hands the wake client the next moment to wake the computer, unless it is not running or, when
// not forced, nothing it depends on has changed.
void CalendarWindow::updateWake(bool force) {
    if (!m_wake || !m_wake->running())
        return;
    const QDateTime now = m_clock.now();
    const Settings& s = m_core.settings;
    // The key joins the next alarm's time, its date and today's date; a change of any of them,
    // passing midnight included, makes it differ.
    const QString key = s.NextAlarmTime + u' ' + DateText(s.NextAlarmDate) + u' ' + DateText(now.date());
    if (!force && key == m_wakeKey)
        return;
    m_wakeKey = key;
    // The slot is what the engine rings next; only without one are the days beyond it searched.
    QDateTime target = NextAlarmAt(s, now);
    // With no next alarm the schedule files are searched from the last minute of tomorrow, which
    // is kMinutesPerDay - 1 on that date.
    if (!target.isValid())
        target = FindWakeMoment(m_folder, m_core.paths.AlarmFolder,
                                WallMinute{now.date().addDays(1), WallMinute::kMinutesPerDay - 1}, now, 6);
    m_wake->setTarget(target);
}

// Another program changed the schedule files: the engine first, then the prepare timer and wake
// target that depend on its next alarm, then the grid if it exists.
void CalendarWindow::ScheduleChanged() {
    if (m_exited)
        return;
    m_engine->ScheduleChanged();
    armPrepare();
    updateWake(true);
    if (m_picCal) {
        // Redrawn at the first of the shown month; an error is only logged, as no one pressed
        // anything.
        if (const QString error = SetSchedule(QDate(m_view.year, m_view.month, 1)); !error.isEmpty())
            qWarning("%s", qUtf8Printable(error));
    }
}

// Prepares the next alarm at the engine's moment: at once when that moment has passed, by the
// single-shot timer otherwise, and not at all when there is none.
void CalendarWindow::armPrepare() {
    const QDateTime prepareAt = m_engine->PrepareMoment();
    if (!prepareAt.isValid()) {
        m_prepareTimer.stop();
        return;
    }
    // For example a moment 1500 ms ahead starts the timer for 1500 ms; 0 or less prepares right
    // away.
    const qint64 wait = m_clock.now().msecsTo(prepareAt);
    if (wait <= 0)
        m_engine->PrepareAlarm();
    else
        m_prepareTimer.start(static_cast<int>(wait));
}

// Puts a resident notice of a ringing alarm in the tray, with buttons to put it off five minutes
// or stop it.
void CalendarWindow::notifyAlarm(const QString& time, const QString& message, const QString& file,
                                 MediaKind kind) {
    // Seen already: the calendar is on screen and the viewer shows the movie.
    if (isVisible() && !isMinimized() && kind != MediaKind::Sound)
        return;
    const Catalogues& catalogues = m_core.catalogues;
    // The member is found from the file's folder; a result above 0 counts from 1, hence member - 1
    // for its picture.
    const int member =
        MemberOfFolder(catalogues.MemberDirs, catalogues.MemberCount, SplitMediaPath(file).memberDir);
    const QString picture = member > 0 ? catalogues.MemberPicture(0, member - 1) : QString();
    const QString title = TrimSpaces(m_core.settings.Title);
    QList<Desktop::NotificationAction> actions{{QStringLiteral("snooze"), QStringLiteral("5分後にもう一度"),
                                                [this] {
                                                    // Each callback checks m_exited, since the notice
                                                    // may be clicked after the window has left.
                                                    if (!m_exited)
                                                        Snooze(5);
                                                }},
                                               {QStringLiteral("stop"), QStringLiteral("止める"), [this] {
                                                    if (!m_exited)
                                                        stopPlayback();
                                                }}};
    // Only one alarm notice at a time: the earlier one is withdrawn first.
    if (m_alarmNotice != 0)
        m_desktop.Withdraw(m_alarmNotice);
    m_alarmNotice = m_desktop.NotifyResident(title.isEmpty() ? QStringLiteral("Pemika") : title,
                                             TrimSpaces(time) + QStringLiteral("  ") + TrimSpaces(message),
                                             picture, std::move(actions), [this] {
                                                 // Clicking the notice itself brings the window back
                                                 // to the front.
                                                 if (m_exited)
                                                     return;
                                                 restoreWindow();
                                                 raise();
                                                 activateWindow();
                                             });
}

// Puts the ringing alarm off by `minutes` when the engine allows it; a failure is told in a
// warning box and the alarm keeps playing.
void CalendarWindow::Snooze(int minutes) {
    if (!m_engine->CanSnooze())
        return;
    const QString failed = m_engine->Snooze(minutes);
    if (failed.isEmpty())
        return;
    // The alarm plays on: it was not put off, and the user is told why.
    ++m_state.PromptDepth;
    m_desktop.ShowMessage(failed, Desktop::MessageType::Ok, TrimSpaces(m_core.settings.Title),
                          Desktop::MessageIcon::Warning);
    --m_state.PromptDepth;
}

// A failure to store the minute is only logged; the run goes on.
void CalendarWindow::rememberHandled(const WallMinute& minute) {
    const QString error = m_missed.Remember(minute);
    if (!error.isEmpty())
        qWarning("%s", qUtf8Printable(error));
}

// Problems are logged even when nothing was missed; found alarms are added to m_missedReport,
// shown in the bar and in one notice, and refreshed in an open missed-alarm window.
void CalendarWindow::reportMissed(const MissedAlarmReport& report) {
    for (const QString& problem : report.problems)
        qWarning("%s", qUtf8Printable(problem));
    if (report.isEmpty())
        return;
    // The report grows over the run, so the window lists every missed alarm found since the start.
    m_missedReport.alarms += report.alarms;
    m_missedReport.older += report.older;
    // Also in the output, where a log of the run keeps them.
    qInfo("%s", qUtf8Printable(MissedAlarmsBarText(report)));
    for (const MissedAlarm& missed : report.alarms) {
        const MissedAlarmLine line = DescribeMissedAlarm(missed, m_core.catalogues);
        const QString text = QStringList{line.date, line.time, line.member, line.message, line.file}.join(
            QStringLiteral("  "));
        qInfo("%s", qUtf8Printable(text));
    }
    MrqStart(MissedAlarmsBarText(report));
    const QString title = TrimSpaces(m_core.settings.Title);
    // Uses the window title, or the fixed name when the title is empty, as notifyAlarm does.
    m_desktop.NotifyWithAction(title.isEmpty() ? QStringLiteral("Pemika") : title,
                               MissedAlarmsNotificationText(report, m_core.catalogues), QString(),
                               QStringLiteral("すべて表示"), [this] {
                                   if (!m_exited)
                                       showMissedAlarms();
                               });
    if (m_missedWindow)
        m_missedWindow->setReport(m_missedReport, m_core.catalogues);
}

// Creates the missed-alarm window on first use, deleted on close, and fills it with everything
// reported so far.
void CalendarWindow::showMissedAlarms() {
    if (!m_missedWindow) {
        m_missedWindow = new MissedAlarmWindow(this);
        m_missedWindow->setAttribute(Qt::WA_DeleteOnClose);
        m_missedWindow->play = [this](const QString& file) { playMissed(file); };
    }
    m_missedWindow->setReport(m_missedReport, m_core.catalogues);
    m_missedWindow->show();
    m_missedWindow->raise();
    m_missedWindow->activateWindow();
}

void CalendarWindow::playMissed(const QString& file) {
    // The same rule as an alarm's: only a file inside a member's folder is played.
    if (!IsMemberMediaPath(file))
        return;
    if (m_viewer.IsPlaying())
        stopPlayback();
    // The file is relative to the movie folder, as in a schedule entry; any playing media is
    // stopped first, which completes the engine's alarm.
    m_viewer.PlayMedia(QStringLiteral("Viewer"), m_folder.path(m_core.paths.MovieFolder + file),
                       MediaKindOf(file));
}

// A new month is rebuilt, a new day in the same month only moves the today colour.
void CalendarWindow::onDateChanged(QDate today, QDate previous) {
    // A computer that slept over the first of a month must still show the right month.
    if (today.month() != previous.month() || today.year() != previous.year())
        SetSchedule(today);
    else
        moveTodayColour(today);
    if (m_scheduleWatch)
        m_scheduleWatch->setDays(today, m_picCal ? QDate(m_view.year, m_view.month, 1) : QDate());
}

// Tells the engine the alarm is complete only if something was actually playing.
void CalendarWindow::stopPlayback() {
    if (!m_viewer.IsPlaying())
        return;
    m_viewer.Stop();
    m_engine->Complete();
}

// Stops playback first; then opens an empty viewer when it is not shown, or closes it and clears
// the menu mark.
void CalendarWindow::toggleViewer() {
    stopPlayback();
    if (!m_state.ViewerShown)
        m_viewer.PlayMedia(QStringLiteral("Viewer"), QString(), MediaKind::Other);
    else
        CloseViewer(m_viewer, m_state, {}, [this](bool on) { m_mnuView->setChecked(on); });
}

// Does nothing for a window already shown normally; otherwise shows it and sets the menu's mark.
void CalendarWindow::restoreWindow() {
    if (isVisible() && !isMinimized())
        return;
    showNormal();
    show();
    m_mnuShow->setChecked(true);
}

// The keyboard's path to a button: the given mouse button decides, as a click would.
void CalendarWindow::ClickSkinButton(int index, Qt::MouseButton button) {
    m_lastButton = ButtonCode(button);
    if (m_lastButton != 2)
        onSkinButton(index);
}

// Acts on a skin button by index; cases ending in break go on to show a non-empty error, those
// ending in return have none.
void CalendarWindow::onSkinButton(int index) {
    Settings& settings = m_core.settings;
    QString error;
    switch (index) {
    case 0:
        Exit();
        return;
    case 1:
        settings.MrqColor = NextScheme(settings.MrqColor);
        m_bar->setScheme(settings.MrqColor);
        return;
    case 2:
        // With m_calendarOpen at 0 this expands and at 1 collapses: 0 + 1 is below 2, 1 + 1 is
        // not.
        if (m_calendarOpen + 1 < 2) {
            // The current month again; the month buttons go on from the browsed month.
            error = SetSchedule(m_clock.now().date());
            // StartingCell picks the day the keyboard starts on from the clock's date and the
            // settings' today.
            m_picCal->setCurrentDate(StartingCell(m_clock.now().date(), m_core.settings.Today.date()));
            setExpanded(true);
        } else {
            setExpanded(false);
        }
        break;
    case 3:
        toggleViewer();
        return;
    case 4:
        minimiseEverything();
        return;
    case 5:
        // PREV and NEXT move the shown month one step and clear its time before rebuilding the
        // grid.
        settings.ShownDate = QDateTime(PreviousMonth(settings.ShownDate.date()), QTime());
        error = SetSchedule(settings.ShownDate.date());
        break;
    case 6:
        settings.ShownDate = QDateTime(NextMonth(settings.ShownDate.date()), QTime());
        error = SetSchedule(settings.ShownDate.date());
        break;
    case 7:
    case 8:
        // Button 7 passes 1 and button 8 passes 2, both with the shown date and 6.
        if (openAlarmDialog)
            openAlarmDialog(settings.ShownDate.date(), index == 7 ? 1 : 2, 6);
        return;
    case 9:
        // One version window: made and shown the first time, only raised while it exists.
        if (!m_version) {
            auto* version = new VersionWindow(m_folder, m_state, m_desktop, QStringLiteral("Pemika"));
            version->setAttribute(Qt::WA_DeleteOnClose);
            m_version = version;
            version->ShowDialog();
        } else {
            m_version->raise();
        }
        return;
    case 10:
        startProgram(QStringLiteral("pemika_config"), true);
        return;
    case 11:
        if (openWallpaperWindow)
            openWallpaperWindow();
        return;
    default:
        // 12 does nothing.
        return;
    }
    // Only SetSchedule's errors reach this point, shown as a warning without a title.
    if (!error.isEmpty())
        m_desktop.ShowMessage(error, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

// The shown month becomes the first of `date`'s month, so PREV and NEXT go on from there.
void CalendarWindow::showMonthOf(QDate date) {
    // As PREV and NEXT turn the month, with the day the keyboard went to made current.
    Settings& settings = m_core.settings;
    settings.ShownDate = QDateTime(QDate(date.year(), date.month(), 1), QTime());
    const QString error = SetSchedule(date);
    m_picCal->setCurrentDate(date);
    if (!error.isEmpty())
        m_desktop.ShowMessage(error, Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

// A program that does not start is told only for the settings program; the diary fails silently.
void CalendarWindow::startProgram(const QString& name, bool isConfig) {
    const QString program = m_folder.program(name);
    if (m_desktop.StartProgram(program) || !isConfig)
        return;
    m_desktop.ShowMessage(
        QStringLiteral("pemika_config.exeが存在しません\r\nこのファイルが存在しないと環境設定ができません"),
        Desktop::MessageType::Ok, QString(), Desktop::MessageIcon::Warning);
}

// Hides the alarm dialog, stops playback, closes the viewer and version window, then minimises.
void CalendarWindow::minimiseEverything() {
    if (hideAlarmDialog)
        hideAlarmDialog();
    stopPlayback();
    if (m_state.ViewerShown)
        CloseViewer(m_viewer, m_state, {}, [this](bool on) { m_mnuView->setChecked(on); });
    if (m_version) {
        m_version->close();
        m_state.VersionShown = false;
    }
    m_mnuShow->setChecked(false);
    showMinimized();
    // Without a notification area the task bar is the only way back.
    if (m_desktop.TrayAvailable())
        hide();
}

// Shows a hidden or minimised window with the corner animation, or minimises a shown one and hides
// it when a tray exists.
void CalendarWindow::toggleShown() {
    if (m_state.PromptDepth == 1) {
        // Nothing changes while a question is open; the menu's own click has flipped the mark
        // already, a double-click on the icon has not, so the mark is set from the window.
        m_mnuShow->setChecked(isVisible() && !isMinimized());
        return;
    }
    if (isVisible() && !isMinimized()) {
        m_mnuShow->setChecked(false);
        showMinimized();
        if (m_desktop.TrayAvailable())
            hide();
    } else {
        m_desktop.AnimateWindowRect(this, Desktop::Animation::OpenFromCorner);
        showNormal();
        raise();
        activateWindow();
        m_mnuShow->setChecked(true);
    }
}

// A double-click toggles the window; any other tray event opens the menu at the cursor.
void CalendarWindow::onTrayEvent(Desktop::TrayEvent event) {
    if (event == Desktop::TrayEvent::DoubleClick)
        toggleShown();
    else
        m_mnuPopUp->popup(QCursor::pos());
}

// Reads the message for the cell's date from the alarm folder; a cell with no date gets an empty
// label, raised over the monthly picture.
void CalendarWindow::showDayMessage(int index) {
    const QString tag = m_lblDay[index]->property("tag").toString();
    const QDate date = QDate::fromString(tag, QStringLiteral("yyyy/MM/dd"));
    QString message;
    if (date.isValid()) {
        const Result<AdMessage> ad =
            LoadAdMessage(m_folder.path(m_core.paths.AlarmFolder + AdMessageFileName(date)));
        message = TrimSpaces(ad.value.message);
    }
    m_lblAdMes->setText(message);
    m_lblAdMes->show();
    m_lblAdMes->raise();
}

void CalendarWindow::hideDayMessage() {
    m_lblAdMes->hide();
    m_lblAdMes->clear();
}

// The diary menu opens only on a day label, not a mark, with button code 2 and the diary program
// present.
void CalendarWindow::cellMouseDown(int, bool markLabel, Qt::MouseButton button, const QPoint& globalPos) {
    m_lastButton = ButtonCode(button);
    const QString diary = m_folder.program(u"pemika_diary");
    if (!markLabel && m_lastButton == 2 && QFileInfo(diary).isFile())
        m_mnuRightClick->popup(globalPos);
}

// A day label without a date is ignored; a release with button code 2 shows that day's message and
// any other hides it.
void CalendarWindow::cellClick(int index, bool markLabel) {
    const QString tag = m_lblDay[index]->property("tag").toString();
    if (!markLabel && tag.isEmpty())
        return;
    // The keyboard goes on from the day last clicked.
    m_picCal->setCurrentDate(QDate::fromString(tag, QStringLiteral("yyyy/MM/dd")));
    if (m_lastButton == 2)
        showDayMessage(index);
    else
        hideDayMessage();
}

// Opens the alarm dialog for the day; the mark's tag read as a number is added to 6, so a tag of 2
// gives 8, and a tag that is not a number counts as 0.
void CalendarWindow::cellDoubleClick(int index, bool) {
    if (m_lastButton == 2)
        return;
    const QString tag = m_lblDay[index]->property("tag").toString();
    if (tag.isEmpty())
        return;
    qint32 mark = 0;
    if (!ToInt32(ToNumber(m_lblMark[index]->property("tag").toString()), &mark))
        mark = 0;
    if (openAlarmDialog)
        openAlarmDialog(QDate::fromString(tag, QStringLiteral("yyyy/MM/dd")), 0, 6 + mark);
}

// Routes mouse events on the grid's labels to the cell handlers by index and swallows them; every
// other event and object goes to QWidget.
bool CalendarWindow::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QWidget::eventFilter(watched, event);
    const auto day = std::find(m_lblDay.begin(), m_lblDay.end(), watched);
    const auto mark = std::find(m_lblMark.begin(), m_lblMark.end(), watched);
    const bool isMark = mark != m_lblMark.end();
    if (day == m_lblDay.end() && !isMark)
        return QWidget::eventFilter(watched, event);
    // The index is the label's position in whichever array holds it, the same for a day and its
    // mark.
    const int index = static_cast<int>(isMark ? mark - m_lblMark.begin() : day - m_lblDay.begin());
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress)
        cellMouseDown(index, isMark, mouse->button(), mouse->globalPosition().toPoint());
    else if (type == QEvent::MouseButtonRelease)
        cellClick(index, isMark);
    else
        cellDoubleClick(index, isMark);
    return true;
}

// Only the background is drawn here; the buttons, labels and grid paint themselves on top.
void CalendarWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // On a dense screen a picture without a denser copy is enlarged: smoothed, never in steps. An
    // ordinary screen draws pixel for pixel, as it always has.
    if (devicePixelRatioF() > 1)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_background.isNull())
        painter.drawPixmap(0, 0, m_background);
    // Each paint while the start is pending queues finishStart; the first run clears the flag, so
    // later ones return.
    if (m_startPending)
        QTimer::singleShot(0, this, &CalendarWindow::finishStart); // once the frame is on screen
}

// Exit is guarded, so a close after the exit button does not save twice.
void CalendarWindow::closeEvent(QCloseEvent* event) {
    // Closed by the window manager or the session: leave the way the exit button does.
    if (!m_exited)
        Exit();
    event->accept();
}

// Leaves once: saves the places, stores the handled minute, removes the tray icon and notice,
// stops the wake client and timers, then asks the owner to end.
void CalendarWindow::Exit() {
    if (m_exited)
        return;
    m_exited = true;
    const QString file = settingsFile();
    ExitKeys read = m_exitKeysRead;
    // Places not read yet are read from the file now, so that unchanged ones are written back as
    // they are.
    if (!m_placesRead)
        read.places = ReadWindowPlaces(file);
    // A window that was never made keeps its place as the file holds it.
    ExitKeys keys{WindowPlaces{std::nullopt, read.places.viewer, read.places.alarm}, m_core.settings.MrqColor,
                  m_core.settings.Only};
    // The main window's place is written only when it is shown normally; otherwise the file keeps
    // its own.
    if (isVisible() && !isMinimized())
        keys.places.main = frameGeometry().topLeft();
    // The viewer and alarm dialog give their places through these callbacks when their owners set
    // them.
    if (viewerPlace)
        keys.places.viewer = viewerPlace();
    if (alarmDialogPlace)
        keys.places.alarm = alarmDialogPlace();
    const QString error = SaveWindowPlaces(file, keys, read);
    if (!error.isEmpty())
        qWarning("%s", qUtf8Printable(error));
    rememberHandled(m_engine->HandledThrough());
    m_desktop.TrayDelete(this);
    // Its buttons would reach no one.
    if (m_alarmNotice != 0)
        m_desktop.Withdraw(std::exchange(m_alarmNotice, 0));
    if (m_wake)
        m_wake->stop();
    m_ticker.stop();
    m_prepareTimer.stop();
    m_timMrq.stop();
    emit exitRequested();
}

} // namespace pemika
