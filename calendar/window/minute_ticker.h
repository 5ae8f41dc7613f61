#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>

class QAbstractNativeEventFilter;
class QSocketNotifier;

namespace pemika {

// The first moment after `now` at which the clock shows another minute.
QDateTime NextMinuteBoundary(const QDateTime& now);

// The messages by which Windows tells every top-level window that the clock or the time zone was
// set (WM_TIMECHANGE) and that the computer resumed from sleep (WM_POWERBROADCAST with
// PBT_APMRESUMESUSPEND or PBT_APMRESUMEAUTOMATIC). Numbers here, so that the choice is tested on
// every platform; on Windows they are checked against its own header.
namespace windows_message {
inline constexpr unsigned kTimeChange = 0x001E;
inline constexpr unsigned kPowerBroadcast = 0x0218;
inline constexpr std::uintptr_t kResumeSuspend = 0x0007;
inline constexpr std::uintptr_t kResumeAutomatic = 0x0012;
} // namespace windows_message

bool IsClockChangeMessage(unsigned message, std::uintptr_t wParam);

// Ticks at each minute of the wall clock, a few milliseconds after it turns, and at once when the
// wall clock is set or the computer resumes from sleep. The clock shows "hh:mm" and alarms,
// deliveries and the date all change on a minute, so an idle calendar wakes once a minute.
class MinuteTicker final : public QObject {
    Q_OBJECT
public:
    explicit MinuteTicker(QObject* parent = nullptr);
    ~MinuteTicker() override;

    void start();
    void stop();
    bool isActive() const { return m_active; }

    // The platform says the wall clock was set or the computer resumed: tick at once and from then
    // on at the minutes of the new time. Every top-level window hears the same broadcast, so the
    // notices of one pass of the event loop give one tick.
    void clockChanged();

signals:
    // `clockSet`: the wall clock was set, or the computer resumed, since the last tick.
    void tick(bool clockSet);

private:
    void arm();
    void fired();

    bool m_active = false;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    // Where the platform has no timer that follows the wall clock.
    QTimer m_fallback;
    // Where the platform tells its windows instead (Windows): calls clockChanged().
    std::unique_ptr<QAbstractNativeEventFilter> m_clockMessages;
    // Due at the next pass of the event loop; each notice before then starts it again.
    QTimer m_clockSet;
};

} // namespace pemika
