#pragma once

#include "calendar/core/wake_target.h"

#include <QDateTime>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <optional>

namespace pemika {

// The calendar's end of pemika_wake, which sets the kernel's alarm that wakes a suspended computer
// for the next alarm. Nothing here waits: requests go out one at a time, each answer has a
// deadline, and a target that changes while one is out replaces what is sent next.
class WakeClient {
public:
    // `failed` runs once, with the helper's reason (or what went wrong with it); the client then
    // stays quiet until started again.
    WakeClient(QString program, QStringList arguments, std::function<void(const QString& reason)> failed);
    ~WakeClient();
    WakeClient(const WakeClient&) = delete;
    WakeClient& operator=(const WakeClient&) = delete;

    void start();
    // The next alarm's moment; invalid: none within the helper's reach.
    void setTarget(const QDateTime& at);
    // Ends the helper by closing its input.
    void stop();

    // Runs once every request sent so far is answered (or has failed); at once when none is out.
    void whenSettled(std::function<void()> settled);

    bool running() const { return m_process.state() != QProcess::NotRunning && !m_failed; }
    // The target the helper last confirmed; nullopt before any.
    const std::optional<QDateTime>& armed() const { return m_armed; }

    static constexpr int kDeadlineMs = 3000;

private:
    void sendNext();
    void onOutput();
    void fail(const QString& reason);
    void settle();

    QString m_program;
    QStringList m_arguments;
    std::function<void(const QString&)> m_reportFailure;
    QProcess m_process;
    QTimer m_deadline;
    bool m_ready = false;
    bool m_failedOnce = false;
    bool m_failed = false;
    std::optional<QDateTime> m_wanted;  // not sent yet
    std::optional<QDateTime> m_sending; // sent, not answered
    std::optional<QDateTime> m_armed;
    QByteArray m_pending;
    QList<std::function<void()>> m_settled;
};

} // namespace pemika
