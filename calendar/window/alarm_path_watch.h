#pragma once

#include "calendar/core/alarm_path_check.h"

#include <QObject>
#include <QThread>

#include <functional>
#include <memory>

namespace pemika {

// Runs the check of the alarm path on a thread of its own and hands the report to the thread that
// started it. The check starts GStreamer and reads the schedule files, far more than a frame's
// time; the window thread only receives the outcome.
class AlarmPathWatch {
public:
    using Check = std::function<AlarmPathReport()>;
    using Deliver = std::function<void(const AlarmPathReport&)>;

    AlarmPathWatch();
    // Waits a little for a check still running; a report that has not arrived is dropped.
    ~AlarmPathWatch();
    AlarmPathWatch(const AlarmPathWatch&) = delete;
    AlarmPathWatch& operator=(const AlarmPathWatch&) = delete;

    // `check` runs on the new thread and must own everything it touches; `deliver` runs on this
    // thread from the event loop. Once: a second Start does nothing.
    void Start(Check check, Deliver deliver);
    bool running() const { return m_thread && m_thread->isRunning(); }

private:
    std::unique_ptr<QObject> m_context;
    std::unique_ptr<QThread> m_thread;
};

} // namespace pemika
