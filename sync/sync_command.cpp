/*
 * Loads the accounts from the settings file, runs one sync over them and reports each calendar on
 * out, then the failed ones and the log lines again on err.
 */
#include "sync_command.h"

#include "sync/sync_settings.h"

namespace pemika {
QString SyncLine(const CalendarSync& calendar) {
    // Without a calendar name the line reads "<account>: <line>".
    if (calendar.calendar.isEmpty())
        return QStringLiteral("%1: %2").arg(calendar.account, calendar.line);
    return QStringLiteral("%1 %2: %3").arg(calendar.account, calendar.calendar, calendar.line);
}

int RunSyncCommand(const ProgramFolder& folder, const ConfigPaths& paths, SecretStore& secrets,
                   QTextStream& out, QTextStream& err, const SyncFunction& sync) {
    const QList<SyncAccount> accounts = LoadSyncAccounts(folder.path(paths.SettingsFileName));
    // Having no account is not a failure: sync is never called and the exit code is 0.
    if (accounts.isEmpty()) {
        out << QStringLiteral(
                   "同期するアカウントがありません (「その他の設定」の「カレンダーの同期」で追加します)")
            << Qt::endl;
        return 0;
    }
    const SyncOutcome outcome = sync(accounts, secrets, CurrentSyncContext(folder, paths.AlarmFolder));
    for (const CalendarSync& calendar : outcome.calendars)
        out << SyncLine(calendar) << Qt::endl;
    for (const CalendarSync& calendar : outcome.calendars) {
        if (!calendar.ok)
            err << SyncLine(calendar) << Qt::endl;
    }
    for (const QString& line : outcome.log)
        err << line << Qt::endl;
    // The exit code depends only on outcome.ok(), not on what was written to err.
    return outcome.ok() ? 0 : 1;
}

} // namespace pemika
