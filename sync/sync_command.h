#pragma once

#include "config/core/config_start.h"
#include "foundation/program_folder.h"
#include "sync/secret_store.h"
#include "sync/sync_run.h"

#include <QTextStream>

#include <functional>

namespace pemika {

// The sync that `RunSyncCommand` runs: `SyncAccounts`, or a stand-in in tests.
using SyncFunction = std::function<SyncOutcome(const QList<SyncAccount>&, SecretStore&, const SyncContext&)>;

// One calendar's outcome for the user: "<account> <calendar>: <line>".
QString SyncLine(const CalendarSync& calendar);

// `pemika_config --sync`: one sync of every account of the user's settings file, for a timer
// or a script. Writes one line per calendar on `out` ("<account> <calendar>: <line>"), so a
// script can read them; the failed calendars' lines again and the sync's log lines on `err`.
// Returns 0 when every calendar succeeded (or there is no account), 1 otherwise.
int RunSyncCommand(const ProgramFolder& folder, const ConfigPaths& paths, SecretStore& secrets,
                   QTextStream& out, QTextStream& err, const SyncFunction& sync = SyncAccounts);

} // namespace pemika
