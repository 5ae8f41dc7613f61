/*
 * Measures how late the event loop runs queued calls. A background thread posts a call to m_target
 * every 2 ms, and that call, run on m_target's thread, works out its wait from a monotonic stamp.
 * Waits over 4 ms go into m_pending under m_mutex. The thread swaps them out and appends them to
 * the log as "postedAtMs waitedMs" lines.
 */
#include "bench/stall_probe.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <cstdlib>
#include <time.h>

namespace pemika::bench {
namespace {

// Posts go out whether or not the previous one has run, so one 20 ms stall yields several lines,
// each with its own wait.
constexpr auto kPostEvery = std::chrono::milliseconds(2);
constexpr double kReportAboveMs = 4.0;

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

double RealtimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

StallProbe::StallProbe() {
    const char* path = std::getenv("PEMIKA_STALL_LOG");
    // With no log path or no application, no thread starts, and the destructor returns at once
    // because m_thread is not joinable.
    if (!path || !*path || !QCoreApplication::instance())
        return;
    m_log = std::fopen(path, "a");
    if (!m_log) {
        std::perror("StallProbe: PEMIKA_STALL_LOG");
        return;
    }
    m_thread = std::thread([this] { watch(); });
}

StallProbe::~StallProbe() {
    if (!m_thread.joinable())
        return;
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
    // Stalls delivered after the thread's last swap are written here, once the join leaves this
    // thread the only user of m_pending.
    writePending();
    std::fclose(m_log);
}

void StallProbe::watch() {
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        const double postedAtMs = RealtimeMs();
        // The wait comes from the monotonic clock, so wall-clock jumps cannot skew it; the wall
        // time only dates the line.
        const long long postedNs = MonotonicNs();
        QMetaObject::invokeMethod(
            &m_target, [this, postedAtMs, postedNs] { delivered(postedAtMs, postedNs); },
            Qt::QueuedConnection);
        // The file is written here, not on the window thread, so that the probe's own writes
        // never count as a stall.
        if (!m_pending.empty()) {
            std::vector<Stall> stalls;
            stalls.swap(m_pending);
            lock.unlock();
            for (const Stall& stall : stalls)
                std::fprintf(m_log, "%.1f %.1f\n", stall.postedAtMs, stall.waitedMs);
            std::fflush(m_log);
            lock.lock();
        }
        m_wake.wait_for(lock, kPostEvery, [this] { return m_stopping; });
    }
}

void StallProbe::delivered(double postedAtMs, long long postedNs) {
    const double waitedMs = static_cast<double>(MonotonicNs() - postedNs) / 1e6;
    if (waitedMs <= kReportAboveMs)
        return;
    const std::lock_guard lock(m_mutex);
    m_pending.push_back({postedAtMs, waitedMs});
}

void StallProbe::writePending() {
    for (const Stall& stall : m_pending)
        std::fprintf(m_log, "%.1f %.1f\n", stall.postedAtMs, stall.waitedMs);
    m_pending.clear();
    std::fflush(m_log);
}

} // namespace pemika::bench
