#pragma once

#include "config/core/config_start.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace pemika {

// What the basic settings page edits: the title, three warning texts of the message board, the
// member list, one line per member (MemberListEntry), and whether the calendar computes the
// national holidays.
struct BasicSettings {
    QString Title;
    QString KeiMes2;
    QString KeiMes3;
    QString KeiMes5;
    QStringList entries;
    bool SyukujituAuto = false;
    // "WakeSV": the calendar has pemika_wake wake a suspended computer for the next alarm.
    bool WakeSV = false;

    bool operator==(const BasicSettings&) const = default;
};

// The texts from the settings file, the list from the member tables (as last loaded).
BasicSettings LoadBasicSettings(const QString& settingsFile, const MemberTables& members);

// Adds the line of a new member at the end of `entries`. Nothing is added when either text is
// blank; the refusal comes back when a text cannot be stored or the line is already there.
QString AddMemberEntry(QStringList& entries, const QString& name, const QString& dir);

// Writes "Title", "KeiMes2", "KeiMes3", "KeiMes5" (trimmed), then "Member" and "MemberDir"
// (every entry followed by a comma), then "SyukujituAuto" and "WakeSV" (1 or 0), in this order,
// in one rewrite of the file. With `loaded` (the values as the page loaded them) a key the page
// left unchanged is not written, so the calendar's newer value stays. Returns a description
// naming the file and the keys; the empty text on success.
QString SaveBasicSettings(const QString& settingsFile, const BasicSettings& values,
                          const std::optional<BasicSettings>& loaded = std::nullopt);

} // namespace pemika
