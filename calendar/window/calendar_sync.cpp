#include "calendar/window/calendar_sync.h"

#include "calendar/window/calendar_window.h"
#include "sync/secret_store.h"
#include "sync/sync_settings.h"

#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace pemika {

CalendarSyncHost::CalendarSyncHost(ProgramFolder folder, QString settingsFile, QString alarmFolder,
                                   CalendarWindow& window)
    : m_folder(std::move(folder)), m_settingsFile(std::move(settingsFile)),
      m_alarmFolder(std::move(alarmFolder)), m_window(window),
      m_runner(
          [folder = m_folder, settingsFile = m_settingsFile, alarmFolder = m_alarmFolder] {
              // Read again on the worker: pemika_config may have changed the accounts since.
              const QList<SyncAccount> accounts = LoadSyncAccounts(settingsFile);
              // No account left is no reason to touch the calendars' folders: the page that
              // removed an account removed its folders.
              if (accounts.isEmpty())
                  return SyncOutcome{};
              KeychainSecretStore secrets;
              SyncOutcome outcome = SyncAccounts(accounts, secrets, CurrentSyncContext(folder, alarmFolder));
#ifdef __GLIBC__
              // A large calendar's texts and plan were freed, but the allocator keeps the pages: the
              // calendar runs all day and should not stay at its largest sync's size.
              malloc_trim(0);
#endif
              return outcome;
          },
          [this](const SyncOutcome& outcome) { deliver(outcome); }, this) {
    connect(&m_settingsWatch, &QFileSystemWatcher::fileChanged, this, [this] {
        const bool had = m_hasAccounts;
        readAccounts();
        watchSettings();
        // An account just added: its calendars ring without waiting a quarter of an hour.
        if (m_hasAccounts && !had)
            m_runner.request();
    });
}

void CalendarSyncHost::start() {
    m_action = m_window.popUpMenu()->addAction(QStringLiteral("カレンダーを同期"), this,
                                               [this] { m_runner.request(); });
    // Above "終了", which stays the last entry.
    const QList<QAction*> actions = m_window.popUpMenu()->actions();
    if (actions.size() >= 2) {
        m_window.popUpMenu()->removeAction(m_action);
        m_window.popUpMenu()->insertAction(actions[actions.size() - 2], m_action);
    }
    readAccounts();
    watchSettings();
    if (m_hasAccounts)
        QTimer::singleShot(kFirstSyncMs, this, [this] { m_runner.request(); });
}

void CalendarSyncHost::readAccounts() {
    const QList<SyncAccount> accounts = LoadSyncAccounts(m_settingsFile);
    m_hasAccounts = !accounts.isEmpty();
    bool publishes = false;
    for (const SyncAccount& account : accounts)
        publishes = publishes || !account.publishUrl.isEmpty();
    m_runner.setPeriodic(m_hasAccounts);
    // A save in the alarm folder is published a little later.
    m_runner.watchFolder(publishes ? m_folder.path(m_alarmFolder) : QString());
    if (m_action)
        m_action->setVisible(m_hasAccounts);
}

void CalendarSyncHost::watchSettings() {
    // The settings file is replaced by a rename: the watch follows the new file.
    if (!m_settingsWatch.files().isEmpty())
        m_settingsWatch.removePaths(m_settingsWatch.files());
    if (QFileInfo::exists(m_settingsFile))
        m_settingsWatch.addPath(m_settingsFile);
}

void CalendarSyncHost::deliver(const SyncOutcome& outcome) {
    for (const QString& text : m_notices.take(outcome)) {
        qWarning("%s", qUtf8Printable(text));
        m_window.MrqStart(text);
    }
    // The alarms are counted again by the window's schedule watch, which sees the server
    // calendars' folders as it sees the user's own: a sync by pemika_config --sync too.
}

} // namespace pemika
