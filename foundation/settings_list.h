#pragma once

#include <QString>
#include <QStringList>

namespace pemika {

// A list setting ("Member", "MemberDir", "Syukujitu", "Kao") holds each entry followed by a
// comma: "a,b,c,". Text after the last comma is not an entry; entries are not trimmed.
QStringList SplitSettingsList(QStringView value);
QString JoinSettingsList(const QStringList& entries);

} // namespace pemika
