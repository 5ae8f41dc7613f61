#pragma once

#include <QObject>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace pemika::bench {

// Measures how long the window thread leaves its events waiting. Built only into the benchmark's
// executable (PEMIKA_STALL_PROBE). A watchdog thread posts a call to the window thread's event
// loop every 2 ms carrying the moment it was posted; each call, when it runs, knows how long it
// waited. Waits above 4 ms go to the file named by PEMIKA_STALL_LOG, one line each:
//   POSTED-AT WAITED
// the CLOCK_REALTIME of the post in milliseconds and the wait in milliseconds. With the variable
// unset the probe starts no thread at all, so the idle figures of such a run stay honest.
class StallProbe {
public:
    StallProbe();
    ~StallProbe();
    StallProbe(const StallProbe&) = delete;
    StallProbe& operator=(const StallProbe&) = delete;

private:
    struct Stall {
        double postedAtMs;
        double waitedMs;
    };
    void watch();
    // On the window thread: only a long wait takes the lock.
    void delivered(double postedAtMs, long long postedNs);
    void writePending();

    // The calls go to this object, on the window thread: those still queued when the probe goes
    // are dropped with it.
    QObject m_target;
    std::FILE* m_log = nullptr;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopping = false;
    std::vector<Stall> m_pending;
    std::thread m_thread;
};

} // namespace pemika::bench
