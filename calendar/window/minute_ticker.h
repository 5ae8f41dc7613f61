#pragma once

#include <QDateTime>
#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace pemika {

// The first moment after `now` at which the clock shows another minute.
QDateTime NextMinuteBoundary(const QDateTime& now);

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
};

} // namespace pemika
