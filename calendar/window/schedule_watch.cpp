#include "calendar/window/schedule_watch.h"

#include "calendar/core/schedule_files.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace pemika {

ScheduleWatch::ScheduleWatch(QString folder, std::function<void()> changed)
    : m_folder(QDir::cleanPath(folder)), m_changed(std::move(changed)) {
    m_settle.setSingleShot(true);
    m_settle.setInterval(kSettleMs);
    QObject::connect(&m_settle, &QTimer::timeout, &m_watcher, [this] { settle(); });
    // A save by rename shows on the folder; a write in place only on the file itself.
    QObject::connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_watcher,
                     [this] { m_settle.start(); });
    QObject::connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_watcher, [this] { m_settle.start(); });
}

void ScheduleWatch::setDays(QDate today, QDate shownMonth) {
    m_today = today;
    m_shownMonth = shownMonth.isValid() ? QDate(shownMonth.year(), shownMonth.month(), 1) : QDate();
    m_stamps = takeStamps();
    rewatch();
}

QHash<QString, ScheduleWatch::Stamp> ScheduleWatch::takeStamps() const {
    QStringList names{EverydayFileName()};
    if (m_today.isValid()) {
        // The week the wake-up alarm looks ahead, not only the next alarm's two days.
        for (int ahead = 0; ahead <= kDaysAhead; ++ahead) {
            const QDate day = m_today.addDays(ahead);
            names << DayFileName(day) << WeekFileName(WeekdayIndex(day));
        }
    }
    if (m_shownMonth.isValid()) {
        for (QDate day = m_shownMonth; day.month() == m_shownMonth.month(); day = day.addDays(1))
            names << DayFileName(day);
    }
    // The server calendars' folders hold files of the same names; a sync rewrites them there.
    QStringList folders{QString()};
    for (const QString& calendar : calendarFolders())
        folders << calendar + u'/';
    QHash<QString, Stamp> stamps;
    for (const QString& inner : folders) {
        for (const QString& name : names) {
            const QString path = m_folder + u'/' + inner + name;
            Stamp stamp;
#ifdef Q_OS_UNIX
            // The inode too: a rename over the file may keep its size and its time to the tick.
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) == 0)
                stamp = {static_cast<qint64>(st.st_ino), static_cast<qint64>(st.st_size),
                         static_cast<qint64>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
#else
            if (const QFileInfo info(path); info.exists())
                stamp = {0, info.size(), info.lastModified().toMSecsSinceEpoch() * 1000000};
#endif
            stamps.insert(inner + name, stamp);
        }
    }
    return stamps;
}

QStringList ScheduleWatch::calendarFolders() const {
    const QString parent = m_folder + u'/' + StoredToNative(CalDavFolderName());
    QStringList folders;
    for (const QString& name : QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        folders << StoredToNative(CalDavFolderName()) + name;
    return folders;
}

void ScheduleWatch::rewatch() {
    // A rename over a file drops the watch on its old inode, and one made before a file existed
    // watches nothing: the watches are laid anew after every change.
    if (const QStringList files = m_watcher.files(); !files.isEmpty())
        m_watcher.removePaths(files);
    // The folders, not their files, for the server calendars: a sync replaces files by renames.
    QStringList folders{m_folder, m_folder + u'/' + StoredToNative(CalDavFolderName()).chopped(1)};
    for (const QString& calendar : calendarFolders())
        folders << m_folder + u'/' + calendar;
    const QStringList watchedFolders = m_watcher.directories();
    for (const QString& folder : folders) {
        if (!watchedFolders.contains(folder) && QFileInfo(folder).isDir())
            m_watcher.addPath(folder);
    }
    if (!m_today.isValid())
        return;
    QStringList watched;
    for (const QString& name :
         {EverydayFileName(), DayFileName(m_today), DayFileName(m_today.addDays(1)),
          WeekFileName(WeekdayIndex(m_today)), WeekFileName(WeekdayIndex(m_today.addDays(1)))}) {
        const QString path = m_folder + u'/' + name;
        if (!watched.contains(path) && QFileInfo::exists(path))
            watched << path;
    }
    if (!watched.isEmpty())
        m_watcher.addPaths(watched);
}

void ScheduleWatch::settle() {
    rewatch();
    QHash<QString, Stamp> stamps = takeStamps();
    if (stamps == m_stamps)
        return;
    m_stamps = std::move(stamps);
    if (m_changed)
        m_changed();
}

} // namespace pemika
