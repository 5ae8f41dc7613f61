#pragma once

#include <QDate>
#include <QFileSystemWatcher>
#include <QHash>
#include <QString>
#include <QTimer>

#include <functional>

namespace pemika {

// Tells when the schedule files that decide the next alarm, or the face-marks of the month on
// show, were changed by another program (pemika_config's import, a copy from another machine).
// Event-driven only: nothing runs while the folder is left alone.
class ScheduleWatch {
public:
    // `folder`: the alarm folder as a filesystem path. `changed` runs on the event loop, once for
    // a burst of writes.
    ScheduleWatch(QString folder, std::function<void()> changed);
    ScheduleWatch(const ScheduleWatch&) = delete;
    ScheduleWatch& operator=(const ScheduleWatch&) = delete;

    // The files of `today` and the day after are watched; on every change of the folder the files
    // of the coming week and the day files of `shownMonth`'s month are compared. Takes the files
    // as they are now.
    void setDays(QDate today, QDate shownMonth);

    static constexpr int kSettleMs = 150;
    static constexpr int kDaysAhead = 7;

private:
    struct Stamp {
        qint64 inode = -1;
        qint64 size = -1;
        qint64 modifiedNs = -1;
        bool operator==(const Stamp&) const = default;
    };
    QHash<QString, Stamp> takeStamps() const;
    // The server calendars' folders, relative to the alarm folder ("caldav/<name>").
    QStringList calendarFolders() const;
    void rewatch();
    void settle();

    QString m_folder;
    std::function<void()> m_changed;
    QFileSystemWatcher m_watcher;
    QTimer m_settle;
    QDate m_today;
    QDate m_shownMonth;
    QHash<QString, Stamp> m_stamps;
};

} // namespace pemika
