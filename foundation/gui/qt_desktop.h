#pragma once

#include "foundation/desktop.h"

#include <QHash>
#include <QPointer>
#include <QString>

#include <map>
#include <memory>

class QLockFile;
class QSystemTrayIcon;

namespace pemika {

class DesktopNotifier;
class SleepWatch;
class WallpaperSetter;

// The desktop operations over Qt Widgets. One object lives as long as the program: it owns the
// notification-area icons and the single-instance claim.
class QtDesktop final : public Desktop {
public:
    // `title` is the program's title ("Pemika", "Pemika_config"): the caption of message boxes
    // that are given none.
    explicit QtDesktop(const QString& title);
    ~QtDesktop() override;

    QtDesktop(const QtDesktop&) = delete;
    QtDesktop& operator=(const QtDesktop&) = delete;

    bool TrayAvailable() const override;
    void TrayAdd(QWidget* window, const QString& iconPath, const QString& tip, TrayHandler onEvent) override;
    void TrayDelete(QWidget* window) override;
    void SetTopmost(QWidget* window) override;
    void BringToTop(QWidget* window) override;
    void AnimateWindowRect(QWidget* window, Animation mode) override;
    void CenterWindow(QWidget* window) override;
    // Returns once the desktop's programs are started; a failure found later goes to standard
    // error as well.
    bool SetWallpaper(const QString& path) override;
    // Waits until the wallpapers asked for are set (or have failed); false when time ran out.
    bool WaitForWallpaper(int ms);
    bool OpenWithShell(const QString& target) override;
    Answer ShowMessage(const QString& text, MessageType type, const QString& caption,
                       MessageIcon icon = MessageIcon::None) override;
    // Limits every QLineEdit whose maxLength is below Qt's default of 32767, and every
    // QPlainTextEdit or QTextEdit with a positive int property "maxBytes", to that many bytes.
    void LimitTextBytes(QWidget* window) override;
    bool StartProgram(const QString& path) override;
    // Claims a lock file in the user's runtime folder for as long as this object lives. A lock
    // left by a killed holder is taken over. True as well when no lock file can be made at all.
    bool ClaimSingleInstance(const QString& program) override;
    bool StartsAtLogin() const override;
    QString SetStartAtLogin(bool on, const QString& program) override;
    // Through the session bus's notification service, as the desktop entry "pemika".
    void WatchSleep(std::function<void()> beforeSleep) override;
    void NotifyWithAction(const QString& summary, const QString& body, const QString& picture,
                          const QString& action, std::function<void()> onActivated) override;
    void Notify(const QString& summary, const QString& body, const QString& picture,
                std::function<void()> onActivated) override;
    quint32 NotifyResident(const QString& summary, const QString& body, const QString& picture,
                           QList<NotificationAction> actions, std::function<void()> onActivated) override;
    void Withdraw(quint32 notification) override;

    // Where the claim of `program` is kept for the current user.
    static QString InstanceLockPath(const QString& program);

private:
    QString m_title;
    QHash<QWidget*, QPointer<QSystemTrayIcon>> m_trayIcons;
    std::map<QString, std::unique_ptr<QLockFile>> m_instanceLocks;
    std::unique_ptr<WallpaperSetter> m_wallpaper;
    // Made at the first notification: most runs send none, and the bus is not touched before.
    std::unique_ptr<DesktopNotifier> m_notifier;
    std::unique_ptr<SleepWatch> m_sleepWatch;
};

} // namespace pemika
