/*
 * Stands in for Desktop in tests without touching the real desktop. Each call that changes
 * something appends one line, its name and its arguments, to `calls`, which a test compares with
 * what it expects. The public fields script what queries, starts and message boxes answer, and
 * keep the handlers a window passed, so a test can call them later to act as the user or the
 * system. Message boxes take their answers from `answers` in order.
 */
#pragma once

#include "desktop.h"

#include <QList>
#include <QStringList>

namespace pemika {

// Records every call as one line ("SetWallpaper /x/a.bmp") and answers message boxes from a
// script, so tests never block on a dialog.
class FakeDesktop final : public Desktop {
public:
    QStringList calls;
    QList<Answer> answers; // consumed in order; Ok when empty
    // These are what SetWallpaper, StartProgram, ClaimSingleInstance, TrayAvailable and
    // StartsAtLogin answer; startsAtLogin also follows a SetStartAtLogin that succeeds.
    bool wallpaperResult = true;
    bool startResult = true;
    bool singleInstance = true;
    bool trayAvailable = true;
    bool startsAtLogin = false;
    QString startAtLoginError;                     // what SetStartAtLogin reports; empty: it works
    TrayHandler trayHandler;                       // what the window asked to hear from its icon
    std::function<void()> notificationActivated;   // the last notification's activation
    QList<NotificationAction> notificationActions; // the last resident notification's buttons
    // This is what WatchSleep was given. A test calls it to act as the computer about to sleep.
    std::function<void()> beforeSleep;
    // Runs while a message box is open, as timer ticks would.
    std::function<void()> whileMessageOpen;

    // Appends, so several answers queue up in the order ShowMessage will use them.
    void setNextAnswer(Answer answer) { answers.append(answer); }

    bool TrayAvailable() const override { return trayAvailable; }
    void TrayAdd(QWidget*, const QString& iconPath, const QString& tip, TrayHandler onEvent) override {
        record(QStringLiteral("TrayAdd"), iconPath + u' ' + tip);
        trayHandler = std::move(onEvent);
    }
    void TrayDelete(QWidget*) override { record(QStringLiteral("TrayDelete")); }
    void SetTopmost(QWidget*) override { record(QStringLiteral("SetTopmost")); }
    void BringToTop(QWidget*) override { record(QStringLiteral("BringToTop")); }
    void AnimateWindowRect(QWidget*, Animation mode) override {
        record(QStringLiteral("AnimateWindowRect"), QString::number(static_cast<int>(mode)));
    }
    void CenterWindow(QWidget*) override { record(QStringLiteral("CenterWindow")); }
    bool SetWallpaper(const QString& path) override {
        record(QStringLiteral("SetWallpaper"), path);
        return wallpaperResult;
    }
    bool OpenWithShell(const QString& target) override {
        record(QStringLiteral("OpenWithShell"), target);
        return true;
    }
    Answer ShowMessage(const QString& text, MessageType type, const QString& caption,
                       MessageIcon icon = MessageIcon::None) override {
        // Caption, type, icon and text are joined by "|", so an OkCancel warning "Quit?" with an
        // empty caption records "ShowMessage |1|1|Quit?".
        record(QStringLiteral("ShowMessage"), QStringLiteral("%1|%2|%3|%4")
                                                  .arg(caption)
                                                  .arg(static_cast<int>(type))
                                                  .arg(static_cast<int>(icon))
                                                  .arg(text));
        // The hook runs before the answer is taken, so an answer it queues decides this very box.
        if (whileMessageOpen)
            whileMessageOpen();
        return answers.isEmpty() ? Answer::Ok : answers.takeFirst();
    }
    void LimitTextBytes(QWidget*) override { record(QStringLiteral("LimitTextBytes")); }
    bool StartProgram(const QString& path) override {
        record(QStringLiteral("StartProgram"), path);
        return startResult;
    }
    bool ClaimSingleInstance(const QString& program) override {
        record(QStringLiteral("ClaimSingleInstance"), program);
        return singleInstance;
    }

    bool StartsAtLogin() const override { return startsAtLogin; }
    QString SetStartAtLogin(bool on, const QString& program) override {
        // The bool prints as 1 or 0, as in "SetStartAtLogin 1 /opt/pemika".
        record(QStringLiteral("SetStartAtLogin"), QString::number(on) + u' ' + program);
        // With an error set the state stays as it was, as a failed change would leave it.
        if (startAtLoginError.isEmpty())
            startsAtLogin = on;
        return startAtLoginError;
    }
    void Notify(const QString& summary, const QString& body, const QString& picture,
                std::function<void()> onActivated) override {
        record(QStringLiteral("Notify"), summary + u'|' + body + u'|' + picture);
        notificationActivated = std::move(onActivated);
    }
    quint32 NotifyResident(const QString& summary, const QString& body, const QString& picture,
                           QList<NotificationAction> actions, std::function<void()> onActivated) override {
        QStringList labels;
        for (const NotificationAction& action : actions)
            labels.append(action.label);
        // Only the labels go into the line. The actions themselves, with their `run`, stay in
        // notificationActions for a test to trigger.
        record(QStringLiteral("NotifyResident"),
               summary + u'|' + body + u'|' + picture + u'|' + labels.join(u','));
        notificationActivated = std::move(onActivated);
        notificationActions = std::move(actions);
        // The numbers start at 1 and count up, so the fake never returns 0, which stands for "none
        // shown".
        return ++m_lastNotification;
    }
    void Withdraw(quint32 notification) override {
        record(QStringLiteral("Withdraw"), QString::number(notification));
    }
    // Nothing is recorded; the handler is only kept.
    void WatchSleep(std::function<void()> onSleep) override { beforeSleep = std::move(onSleep); }
    void NotifyWithAction(const QString& summary, const QString& body, const QString& picture,
                          const QString& action, std::function<void()> onActivated) override {
        record(QStringLiteral("NotifyWithAction"), summary + u'|' + body + u'|' + picture + u'|' + action);
        notificationActivated = std::move(onActivated);
    }

private:
    quint32 m_lastNotification = 0;
    // An empty argument leaves the name alone, so SetWallpaper("") also records just
    // "SetWallpaper".
    void record(const QString& name, const QString& argument = {}) {
        calls.append(argument.isEmpty() ? name : name + u' ' + argument);
    }
};

} // namespace pemika
