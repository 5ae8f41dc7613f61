#pragma once

#include "calendar/window/sync_runner.h"
#include "foundation/program_folder.h"

#include <QAction>
#include <QFileSystemWatcher>
#include <QObject>
#include <QPointer>

namespace pemika {

class CalendarWindow;

// The calendar's side of the CalDAV accounts: a sync a little after the first frame, every
// quarter of an hour, after a save of the alarm folder and from the tray menu's "カレンダーを同期";
// a failure said once in the message bar. With no account nothing runs and nothing is read but the settings
// file, once, and again only when another program changed it.
class CalendarSyncHost final : public QObject {
    Q_OBJECT
public:
    static constexpr int kFirstSyncMs = 2000;

    CalendarSyncHost(ProgramFolder folder, QString settingsFile, QString alarmFolder, CalendarWindow& window);

    // Reads the accounts and, when there are any, syncs `kFirstSyncMs` later.
    void start();
    SyncRunner& runner() { return m_runner; }
    QAction* menuAction() const { return m_action; }

private:
    void readAccounts();
    void deliver(const SyncOutcome& outcome);
    void watchSettings();

    ProgramFolder m_folder;
    QString m_settingsFile;
    QString m_alarmFolder;
    CalendarWindow& m_window;
    SyncRunner m_runner;
    SyncNotices m_notices;
    QFileSystemWatcher m_settingsWatch;
    QPointer<QAction> m_action;
    bool m_hasAccounts = false;
};

} // namespace pemika
