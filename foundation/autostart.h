#pragma once

#include <QByteArray>
#include <QString>

namespace pemika {

// Start at login through the XDG autostart folder: the desktop starts every entry it finds in
// $XDG_CONFIG_HOME/autostart when the user logs in. The entry's presence is the whole setting.

// The path of Pemika's entry; empty when no home folder is known.
QString AutostartFile();

// The entry that starts `program` (a full path) at login; UTF-8, as every desktop entry.
QByteArray AutostartEntry(const QString& program);

// The Exec value that starts `program` with no arguments. A path holding "%" or a quote is
// started through another program: launchers look the Exec's first word up before they expand
// "%%", and some refuse a program name with a quote.
QString AutostartExec(const QString& program);

// One argument of a desktop entry's Exec key, quoted so that no character of it (blank, quote,
// backslash, "$", "%") changes the command.
QString QuoteExecArgument(const QString& argument);

// Writes or removes the entry. Returns the description of a failure, naming the file, or the
// empty text.
QString SetAutostart(const QString& file, bool on, const QString& program);

} // namespace pemika
