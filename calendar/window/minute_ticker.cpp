#include "minute_ticker.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimeZone>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <ctime>
#endif

#ifdef Q_OS_WIN
#include <windows.h>

static_assert(pemika::windows_message::kTimeChange == WM_TIMECHANGE);
static_assert(pemika::windows_message::kPowerBroadcast == WM_POWERBROADCAST);
static_assert(pemika::windows_message::kResumeSuspend == PBT_APMRESUMESUSPEND);
static_assert(pemika::windows_message::kResumeAutomatic == PBT_APMRESUMEAUTOMATIC);
#endif

namespace pemika {

#ifdef Q_OS_WIN
namespace {

// Hears the broadcasts sent to the program's top-level windows. A hidden calendar window still
// receives them, and a waiting timer would otherwise notice a set clock only at the minute it
// was armed for, up to a minute late.
class ClockMessageFilter final : public QAbstractNativeEventFilter {
public:
    explicit ClockMessageFilter(MinuteTicker& ticker) : m_ticker(ticker) {}
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType == "windows_generic_MSG") {
            const MSG* msg = static_cast<const MSG*>(message);
            if (IsClockChangeMessage(msg->message, static_cast<std::uintptr_t>(msg->wParam)))
                m_ticker.clockChanged();
        }
        return false;
    }

private:
    MinuteTicker& m_ticker;
};

} // namespace
#endif

bool IsClockChangeMessage(unsigned message, std::uintptr_t wParam) {
    if (message == windows_message::kTimeChange)
        return true;
    return message == windows_message::kPowerBroadcast &&
           (wParam == windows_message::kResumeSuspend || wParam == windows_message::kResumeAutomatic);
}

QDateTime NextMinuteBoundary(const QDateTime& now) {
    // Counted on the UTC time line: every zone in use is a whole number of minutes from UTC, and
    // a local minute that repeats or is skipped still turns on a UTC minute.
    const qint64 ms = now.toMSecsSinceEpoch();
    constexpr qint64 kMinuteMs = 60 * 1000;
    const qint64 floor = ms >= 0 ? ms / kMinuteMs : (ms - kMinuteMs + 1) / kMinuteMs;
    return QDateTime::fromMSecsSinceEpoch((floor + 1) * kMinuteMs, now.timeZone());
}

MinuteTicker::MinuteTicker(QObject* parent) : QObject(parent) {
    m_fallback.setSingleShot(true);
    m_fallback.setTimerType(Qt::PreciseTimer);
    connect(&m_fallback, &QTimer::timeout, this, [this] {
        arm();
        emit tick(false);
    });
    m_clockSet.setSingleShot(true);
    m_clockSet.setInterval(0);
    connect(&m_clockSet, &QTimer::timeout, this, [this] {
        arm();
        emit tick(true);
    });
#ifdef Q_OS_LINUX
    // An absolute timer on the wall clock fires at the minute however long the computer slept,
    // and TFD_TIMER_CANCEL_ON_SET wakes it when the clock is set: no polling needed for either.
    m_fd = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (m_fd >= 0) {
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
        m_notifier->setEnabled(false);
        connect(m_notifier, &QSocketNotifier::activated, this, &MinuteTicker::fired);
    }
#endif
#ifdef Q_OS_WIN
    if (QCoreApplication* app = QCoreApplication::instance()) {
        m_clockMessages = std::make_unique<ClockMessageFilter>(*this);
        app->installNativeEventFilter(m_clockMessages.get());
    }
#endif
}

MinuteTicker::~MinuteTicker() {
    if (m_clockMessages && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(m_clockMessages.get());
#ifdef Q_OS_LINUX
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}

void MinuteTicker::start() {
    m_active = true;
    arm();
}

void MinuteTicker::stop() {
    m_active = false;
    m_fallback.stop();
    m_clockSet.stop();
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        const itimerspec off{};
        timerfd_settime(m_fd, 0, &off, nullptr);
        m_notifier->setEnabled(false);
    }
#endif
}

void MinuteTicker::clockChanged() {
    if (m_active)
        m_clockSet.start();
}

void MinuteTicker::arm() {
    if (!m_active)
        return;
#ifdef Q_OS_LINUX
    if (m_fd >= 0) {
        timespec now{};
        clock_gettime(CLOCK_REALTIME, &now);
        itimerspec at{};
        at.it_value.tv_sec = (now.tv_sec / 60 + 1) * 60;
        if (timerfd_settime(m_fd, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &at, nullptr) == 0) {
            m_notifier->setEnabled(true);
            return;
        }
    }
#endif
    const QDateTime now = QDateTime::currentDateTime();
    m_fallback.start(static_cast<int>(now.msecsTo(NextMinuteBoundary(now))));
}

void MinuteTicker::fired() {
#ifdef Q_OS_LINUX
    std::uint64_t expirations = 0;
    const ssize_t got = ::read(m_fd, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN)
        return;
    // ECANCELED: the clock was set; the timer must be armed again from the new time.
    const bool clockSet = got < 0 && errno == ECANCELED;
    arm();
    emit tick(clockSet);
#endif
}

} // namespace pemika
