#include "calendar/window/alarm_path_watch.h"

#include <QDeadlineTimer>

namespace pemika {

namespace {
// A check held up in a sound server's connection must not hold up the end of the program.
constexpr int kExitWaitMs = 3000;
} // namespace

AlarmPathWatch::AlarmPathWatch() : m_context(std::make_unique<QObject>()) {}

AlarmPathWatch::~AlarmPathWatch() {
    if (!m_thread)
        return;
    if (!m_thread->wait(QDeadlineTimer(kExitWaitMs))) {
        // Destroying a running QThread ends the program; the process ends soon anyway, and the
        // check owns what it touches. The context stays so that its late report finds it.
        (void)m_thread.release();
        (void)m_context.release();
    }
}

void AlarmPathWatch::Start(Check check, Deliver deliver) {
    if (m_thread)
        return;
    // The context outlives the thread: it goes only once the thread has ended, or never.
    QObject* context = m_context.get();
    m_thread.reset(QThread::create([context, check = std::move(check), deliver = std::move(deliver)] {
        const AlarmPathReport report = check();
        QMetaObject::invokeMethod(
            context, [deliver, report] { deliver(report); }, Qt::QueuedConnection);
    }));
    m_thread->start(QThread::LowPriority);
}

} // namespace pemika
