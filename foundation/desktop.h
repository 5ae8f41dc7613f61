#pragma once

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace pemika {

// The desktop operations both programs need, behind one interface: the Qt implementation
// lives in foundation/gui, the recording fake in fake_desktop.h.
class Desktop {
public:
    enum class MessageType { Ok = 0, OkCancel = 1 };
    enum class MessageIcon { None, Warning };
    enum class Answer { Ok = 1, Cancel = 2 };
    // The frame animation's modes: the direction of the zooming frame.
    enum class Animation {
        OpenFromCorner = 0,
        CloseToCorner = 1,
        OpenInsideOut = 2,
        OpenFromLeft = 3,
        CloseToLeft = 4
    };
    // What the notification-area icon reports to its window.
    enum class TrayEvent { DoubleClick, RightButton };
    using TrayHandler = std::function<void(TrayEvent)>;
    // A button of a notification: `key` is what the desktop reports back, `label` what it shows.
    struct NotificationAction {
        QString key;
        QString label;
        std::function<void()> run;
    };

    virtual ~Desktop() = default;

    // False when the desktop has no notification area: the window then minimises to the task bar.
    virtual bool TrayAvailable() const = 0;
    virtual void TrayAdd(QWidget* window, const QString& iconPath, const QString& tip,
                         TrayHandler onEvent) = 0;
    virtual void TrayDelete(QWidget* window) = 0;
    virtual void SetTopmost(QWidget* window) = 0;
    virtual void BringToTop(QWidget* window) = 0;
    // Draws the zooming frame only; the caller shows or hides the window right after.
    virtual void AnimateWindowRect(QWidget* window, Animation mode) = 0;
    virtual void CenterWindow(QWidget* window) = 0;
    // `path` is the full path of a picture. False when no wallpaper could be set.
    virtual bool SetWallpaper(const QString& path) = 0;
    virtual bool OpenWithShell(const QString& target) = 0;
    // Modal. An empty caption stands for the program's title.
    virtual Answer ShowMessage(const QString& text, MessageType type, const QString& caption,
                               MessageIcon icon = MessageIcon::None) = 0;
    // Every text box of the window that has a maximum length counts it in CP932 bytes, typing
    // and pasting alike.
    virtual void LimitTextBytes(QWidget* window) = 0;
    // Starts a program without waiting for it; false when it could not be started.
    virtual bool StartProgram(const QString& path) = 0;
    // True when no other instance of `program` runs for this user; the claim lasts until exit.
    virtual bool ClaimSingleInstance(const QString& program) = 0;
    // Whether the desktop starts Pemika when the user logs in.
    virtual bool StartsAtLogin() const = 0;
    // Turns the start at login on (starting `program`, a full path) or off. Returns the
    // description of a failure, naming what could not be changed, or the empty text.
    virtual QString SetStartAtLogin(bool on, const QString& program) = 0;
    // A desktop notification from the program (`picture` a file path or empty); activating it
    // runs `onActivated`. Where the desktop shows none, nothing happens and nothing fails.
    virtual void Notify(const QString& summary, const QString& body, const QString& picture,
                        std::function<void()> onActivated) = 0;
    // A notification that stays until the user acts on it or the program withdraws it, with
    // `actions` as its buttons. Returns what Withdraw takes (0 where none is shown).
    virtual quint32 NotifyResident(const QString& summary, const QString& body, const QString& picture,
                                   QList<NotificationAction> actions, std::function<void()> onActivated) {
        (void)actions;
        Notify(summary, body, picture, std::move(onActivated));
        return 0;
    }
    // Takes a resident notification off the desktop; one already gone is no failure.
    virtual void Withdraw(quint32 notification) { (void)notification; }
    // The same, offering the activation under the name `action` where the desktop shows buttons.
    virtual void NotifyWithAction(const QString& summary, const QString& body, const QString& picture,
                                  const QString& action, std::function<void()> onActivated) {
        Q_UNUSED(action);
        Notify(summary, body, picture, std::move(onActivated));
    }
    // Runs `beforeSleep` each time the computer is about to sleep, where the system says so.
    virtual void WatchSleep(std::function<void()> beforeSleep) { Q_UNUSED(beforeSleep); }
};

} // namespace pemika
