/*
 * Carries out the program's desktop operations with Qt Widgets: notification-area icons, window
 * stacking and placement, message boxes, byte limits on text boxes, starting programs,
 * single-instance lock files, start at login, notifications and the warning before sleep. Tray
 * icons are kept per window as guarded pointers, so an icon its window has already deleted reads
 * as null. Lock files stay in a map until this object is destroyed. Wallpapers go to a setter made
 * in the constructor, which reports later failures through the same function SetWallpaper uses for
 * immediate ones. The notifier is made at the first notification, and Withdraw does nothing before
 * it exists.
 */
#include "foundation/gui/qt_desktop.h"

#include "foundation/autostart.h"
#include "foundation/gui/byte_limited_text.h"
#include "foundation/gui/desktop_notifier.h"
#include "foundation/gui/frame_outline.h"
#include "foundation/gui/screen_picture.h"
#include "foundation/gui/sleep_watch.h"
#include "foundation/gui/wallpaper_backends.h"
#include "foundation/text.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLineEdit>
#include <QLockFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace pemika {

namespace {

// Length of the outline animation that AnimateWindowRect hands to PlayFrameOutline.
constexpr int kFrameAnimationMs = 150;
// QLineEdit's own default maxLength: a box left at it has no limit.
constexpr int kUnlimitedLength = 32767;

// The callers go on without a wallpaper; the one trace of why is this line.
void ReportWallpaperFailure(const QString& path, const QString& error) {
    // Both the setter's later reports and SetWallpaper's immediate errors end here; flushing
    // writes the line out at once instead of leaving it in a buffer.
    std::fprintf(stderr, "no wallpaper could be set: %s: %s\n", qUtf8Printable(path), qUtf8Printable(error));
    std::fflush(stderr);
}

// Falls back to the primary screen for a null window or one not yet on a screen; still null when
// the application has no screen at all, which every caller checks.
QScreen* ScreenOf(const QWidget* window) {
    QScreen* screen = window ? window->screen() : nullptr;
    return screen ? screen : QGuiApplication::primaryScreen();
}

} // namespace

// The trimmed title is the default message-box caption and the application name the notifier is
// made with.
QtDesktop::QtDesktop(const QString& title)
    : m_title(TrimSpaces(title)), m_wallpaper(std::make_unique<WallpaperSetter>(ReportWallpaperFailure)) {}

// Icons are also children of their windows; each QPointer turns null once its window has deleted
// the icon, so only icons still alive are deleted here, and deleting null does nothing.
QtDesktop::~QtDesktop() {
    for (const QPointer<QSystemTrayIcon>& icon : std::as_const(m_trayIcons))
        delete icon.data();
}

bool QtDesktop::TrayAvailable() const {
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtDesktop::TrayAdd(QWidget* window, const QString& iconPath, const QString& tip, TrayHandler onEvent) {
    // Removing first keeps one icon per window: a second TrayAdd for the same window replaces its
    // icon instead of adding another.
    TrayDelete(window);
    // Owned by the window as well, so a window that goes first takes its icon along.
    auto* icon = new QSystemTrayIcon(ScreenIcon(iconPath), window);
    if (!tip.isEmpty())
        icon->setToolTip(tip);
    // The icon is the connection's context, so the handler and the moved-in callback go away with
    // the icon.
    QObject::connect(icon, &QSystemTrayIcon::activated, icon,
                     [onEvent = std::move(onEvent)](QSystemTrayIcon::ActivationReason reason) {
                         // An empty handler is allowed and the icon then only shows; reasons other
                         // than the two below, such as a single click, are dropped.
                         if (!onEvent)
                             return;
                         // No context menu is set: the window pops up its own at the cursor.
                         if (reason == QSystemTrayIcon::DoubleClick)
                             onEvent(TrayEvent::DoubleClick);
                         else if (reason == QSystemTrayIcon::Context)
                             onEvent(TrayEvent::RightButton);
                     });
    m_trayIcons.insert(window, icon);
    icon->show();
}

void QtDesktop::TrayDelete(QWidget* window) {
    // take removes the entry even when the icon is already gone with its window, so no stale key
    // stays in the map.
    const QPointer<QSystemTrayIcon> icon = m_trayIcons.take(window);
    if (!icon)
        return;
    icon->hide();
    delete icon.data();
}

// Shown and raised on every call, also when the flag was already set, but not activated, so it
// does not ask for the keyboard focus the way BringToTop does.
void QtDesktop::SetTopmost(QWidget* window) {
    if (!window)
        return;
    // Changing the flags of a shown window re-creates it, so only when they change.
    if (!window->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    window->raise();
}

// Leaves the window flags alone, unlike SetTopmost, and adds activation so the window can take the
// keyboard focus.
void QtDesktop::BringToTop(QWidget* window) {
    if (!window)
        return;
    window->show();
    window->raise();
    window->activateWindow();
}

void QtDesktop::AnimateWindowRect(QWidget* window, Animation mode) {
    if (!window)
        return;
    // Without a visible screen the frame would only cost time.
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    const QScreen* screen = ScreenOf(window);
    if (!screen)
        return;
    // FramePathFor builds the outline's path from the mode, the window's frame rectangle and the
    // top left of its screen; it plays over kFrameAnimationMs.
    PlayFrameOutline(FramePathFor(mode, window->frameGeometry(), screen->geometry().topLeft()),
                     kFrameAnimationMs);
}

// Centers the frame, title bar included, in the available geometry, which leaves out panels and
// docks. Example: area 0,0 1920x1040 and frame 800x600 move the window to 560,220; a frame larger
// than the area gets a negative offset and overhangs both sides equally.
void QtDesktop::CenterWindow(QWidget* window) {
    const QScreen* screen = ScreenOf(window);
    if (!window || !screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    window->move(area.left() + (area.width() - frame.width()) / 2,
                 area.top() + (area.height() - frame.height()) / 2);
}

// True means the setter accepted the picture; a failure found after the programs run is reported
// through the setter's callback, not through this result.
bool QtDesktop::SetWallpaper(const QString& path) {
    const QString error = m_wallpaper->Set(path);
    if (!error.isEmpty())
        ReportWallpaperFailure(path, error);
    return error.isEmpty();
}

bool QtDesktop::WaitForWallpaper(int ms) {
    return m_wallpaper->WaitForDone(ms);
}

bool QtDesktop::OpenWithShell(const QString& target) {
    // fromUserInput makes an existing file, also a relative one against the current folder, into a
    // file URL and otherwise reads the text as a URL, so both paths and web addresses go to the
    // user's default handler.
    return QDesktopServices::openUrl(QUrl::fromUserInput(target, QDir::currentPath()));
}

Desktop::Answer QtDesktop::ShowMessage(const QString& text, MessageType type, const QString& caption,
                                       MessageIcon icon) {
    // Parented to the active window when there is one; CRLF line ends are folded to LF before the
    // text is shown.
    QMessageBox box(icon == MessageIcon::Warning ? QMessageBox::Warning : QMessageBox::NoIcon,
                    caption.isEmpty() ? m_title : caption,
                    QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                    QMessageBox::NoButton, QApplication::activeWindow());
    // Texts come from files and users: "<" must never switch the box to rich text.
    box.setTextFormat(Qt::PlainText);
    // Ok is always present; Cancel is added only for OkCancel, with Ok as default so Enter
    // accepts.
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    if (type == MessageType::OkCancel) {
        box.addButton(QMessageBox::Cancel);
        box.setDefaultButton(ok);
    }
    box.exec();
    // A box with only Ok answers Ok however it was closed.
    if (type == MessageType::Ok)
        return Answer::Ok;
    // Esc and the close button count as Cancel.
    return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
}

void QtDesktop::LimitTextBytes(QWidget* window) {
    if (!window)
        return;
    // A line edit's own maxLength becomes its byte limit. Example: maxLength 20 limits the box to
    // 20 bytes, while one left at 32767 is not limited.
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        if (box->maxLength() < kUnlimitedLength)
            LimitBytes(box, box->maxLength());
    }
    // The two text edits have no maxLength, so the limit comes from this dynamic property; a
    // missing or non-numeric one reads as 0 and the box is skipped. QPlainTextEdit does not derive
    // from QTextEdit, so no box is found by both searches.
    const char* property = "maxBytes";
    for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) {
        if (const int n = box->property(property).toInt(); n > 0)
            LimitBytes(box, n);
    }
    for (QTextEdit* box : window->findChildren<QTextEdit*>()) {
        if (const int n = box->property(property).toInt(); n > 0)
            LimitBytes(box, n);
    }
}

// Only an existing regular file is started, by absolute path, with its own folder as working
// directory and without waiting for it; false also when the start fails.
bool QtDesktop::StartProgram(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile())
        return false;
    return QProcess::startDetached(file.absoluteFilePath(), {}, file.absolutePath());
}

QString QtDesktop::InstanceLockPath(const QString& program) {
    // The runtime location belongs to the user; the temporary folder may be shared by several
    // users, and the user name in the file name keeps their claims apart. Example: program P of
    // user U gives the file P-U.lock.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return QDir(folder).filePath(program + u'-' + UserName() + QStringLiteral(".lock"));
}

bool QtDesktop::ClaimSingleInstance(const QString& program) {
    // A second claim of the same program within this process succeeds without touching the file
    // again.
    if (m_instanceLocks.count(program))
        return true;
    auto lock = std::make_unique<QLockFile>(InstanceLockPath(program));
    // The claim lasts as long as the program: never stale by age, only when its holder is gone.
    lock->setStaleLockTime(0);
    // tryLock(0) gives up at once instead of waiting for the holder.
    if (lock->tryLock(0)) {
        // Kept in the map so the file stays locked until this object is destroyed.
        m_instanceLocks.emplace(program, std::move(lock));
        return true;
    }
    // Only a lock held by a live process means another instance; a folder that cannot take the
    // file must not keep the program from ever starting.
    return lock->error() != QLockFile::LockFailedError;
}

#ifdef Q_OS_WIN
// The Startup folder would take a shortcut here; not built yet.
bool QtDesktop::StartsAtLogin() const {
    return false;
}

QString QtDesktop::SetStartAtLogin(bool, const QString&) {
    return QStringLiteral("このシステムではログイン時の起動を設定できません");
}
#else
bool QtDesktop::StartsAtLogin() const {
    // Whether the autostart file exists is all that is checked; its contents are not read.
    return QFileInfo::exists(AutostartFile());
}

QString QtDesktop::SetStartAtLogin(bool on, const QString& program) {
    return SetAutostart(AutostartFile(), on, program);
}
#endif

void QtDesktop::Notify(const QString& summary, const QString& body, const QString& picture,
                       std::function<void()> onActivated) {
    // A plain notification still offers one action, with a fixed label, that runs onActivated.
    NotifyWithAction(summary, body, picture, QStringLiteral("開く"), std::move(onActivated));
}

void QtDesktop::NotifyWithAction(const QString& summary, const QString& body, const QString& picture,
                                 const QString& action, std::function<void()> onActivated) {
#ifdef Q_OS_WIN
    Q_UNUSED(summary);
    Q_UNUSED(body);
    Q_UNUSED(picture);
    Q_UNUSED(action);
    Q_UNUSED(onActivated);
#else
    // Made on first use with the session bus, the title and the desktop entry name; NotifyResident
    // makes the same object, so whichever is called first creates it.
    if (!m_notifier)
        m_notifier = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus(), m_title,
                                                       QStringLiteral("pemika"));
    m_notifier->notify(summary, body, picture, std::move(onActivated), action);
#endif
}

void QtDesktop::WatchSleep(std::function<void()> beforeSleep) {
#ifdef Q_OS_WIN
    Q_UNUSED(beforeSleep);
#else
    // Each call replaces the earlier watch, which is destroyed; the system bus is used because the
    // login manager is reached there.
    m_sleepWatch = std::make_unique<SleepWatch>(QDBusConnection::systemBus(), std::move(beforeSleep));
#endif
}

quint32 QtDesktop::NotifyResident(const QString& summary, const QString& body, const QString& picture,
                                  QList<NotificationAction> actions, std::function<void()> onActivated) {
#ifdef Q_OS_WIN
    Q_UNUSED(summary);
    Q_UNUSED(body);
    Q_UNUSED(picture);
    Q_UNUSED(actions);
    Q_UNUSED(onActivated);
    return 0;
#else
    if (!m_notifier)
        m_notifier = std::make_unique<DesktopNotifier>(QDBusConnection::sessionBus(), m_title,
                                                       QStringLiteral("pemika"));
    // The returned number is what Withdraw takes to remove this notification later.
    return m_notifier->notifyResident(summary, body, picture, std::move(actions), std::move(onActivated));
#endif
}

void QtDesktop::Withdraw(quint32 notification) {
#ifdef Q_OS_WIN
    Q_UNUSED(notification);
#else
    // Before any notification was sent there is nothing to withdraw, and no bus connection is
    // opened for it.
    if (m_notifier)
        m_notifier->withdraw(notification);
#endif
}

} // namespace pemika
