#pragma once

#include "sync/sync_run.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace pemika {

// Which failures of a sync the message bar says: an account's failure once, and again only
// after a sync of it succeeded and a later one failed anew. A server that stays away is said
// once, not every quarter of an hour.
class SyncNotices {
public:
    // The texts to show for this outcome, one per account newly failing.
    QStringList take(const SyncOutcome& outcome);

private:
    QSet<QString> m_failing; // accounts whose failure was said
};

// Runs the CalDAV syncs of the calendar program on threads of their own: at start, every
// `kIntervalMs`, on demand and a little after the alarm folder changed (a save publishes). The
// window thread never waits on the network: it only receives the outcome. One sync at a time;
// a request while one runs makes one more run after it.
class SyncRunner final : public QObject {
    Q_OBJECT
public:
    using Run = std::function<SyncOutcome()>; // on the worker thread; owns what it touches
    using Deliver = std::function<void(const SyncOutcome&)>;

    static constexpr int kIntervalMs = 15 * 60 * 1000;
    static constexpr int kAfterSaveMs = 5000;

    SyncRunner(Run run, Deliver deliver, QObject* parent = nullptr);
    // Waits a little for a sync still running; then leaves it to the end of the process.
    ~SyncRunner() override;

    // Syncs now, or once the running sync has ended.
    void request();
    // Periodic syncs on (the interval given, for tests) or off; the first is due one interval on.
    void setPeriodic(bool on, int intervalMs = kIntervalMs);
    // A change of `folder` (a filesystem path) syncs `kAfterSaveMs` later; an empty path stops.
    void watchFolder(const QString& folder, int delayMs = kAfterSaveMs);
    bool running() const { return m_thread != nullptr; }
    int runs() const { return m_runs; }

private:
    void launch();
    void finished(const SyncOutcome& outcome);

    Run m_run;
    Deliver m_deliver;
    std::unique_ptr<QThread> m_thread;
    bool m_pending = false;
    int m_runs = 0;
    QTimer m_periodic;
    QTimer m_afterChange;
    QFileSystemWatcher m_watcher;
    QString m_folder;
};

} // namespace pemika
