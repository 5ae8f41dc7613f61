#pragma once

#include <QString>
#include <QStringView>

namespace pemika {

// One line of the basic settings page's member list: the display name trimmed and padded with
// spaces to 20 CP932 bytes (a longer name gets none), then "-- " and the folder name. Shown in
// a fixed-pitch font, so the folders line up.
QString MemberListEntry(QStringView name, QStringView dir);

struct MemberListParts {
    QString name;
    QString dir;
    bool operator==(const MemberListParts&) const = default;
};
// Splits a line at its first "--": both sides trimmed.
MemberListParts SplitMemberListEntry(QStringView entry);

// Why a display name or a folder name cannot be stored, or the empty text. The settings lists
// separate entries with commas, the list line splits at "--", the record files cannot hold a
// double quote and use "@n" as their field mark; a folder name must also stay one folder below
// "movie" (no separators, no drive, no "..").
QString MemberNameProblem(QStringView name);
QString MemberDirProblem(QStringView dir);

// A stored folder name the utilities may work in: not blank and without any of the above.
bool IsUsableMemberDir(QStringView dir);

} // namespace pemika
