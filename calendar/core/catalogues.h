#pragma once

#include "calendar/core/settings.h"
#include "foundation/program_folder.h"

#include <QDate>
#include <QList>
#include <QStringList>

#include <array>

namespace pemika {

// What the folder tree and the settings file name, loaded once at start-up. Every look-up past
// the end of a list gives the empty text.
struct Catalogues {
    QStringList MemberNames{QString()}; // 0 is empty; 1..m from "Member"
    QStringList MemberDirs{QString()};  // 0 is empty; 1..n from "MemberDir"
    int MemberCount = 0;
    QStringList Holidays{QString()}; // from index 0; [empty] when none
    int HolidayCount = -1;           // index of the last holiday
    QStringList UnreadHolidays;      // "Syukujitu" entries that read as neither MM/dd nor MM/-
    std::array<QString, 12> FaceMarks;
    QList<QStringList> MemberPictures; // per member (index member - 1): full paths of pictures 0..
    QStringList Messages{QString()};   // records of "message.txt", trimmed
    int MessageCount = 0;

    QString MemberName(int member) const { return MemberNames.value(member); }
    QString MemberDir(int member) const { return MemberDirs.value(member); }
    QString Holiday(int index) const { return Holidays.value(index); }
    QString FaceMark(int index) const;
    QString Message(int index) const { return Messages.value(index); }
    // Picture p of the member at 0-based index m, or the empty text.
    QString MemberPicture(int p, int m) const;
    // The index of the last picture of the member at 0-based index m; -1 when it has none.
    int MemberPictureCount(int m) const;
};

// Fills the catalogues from the settings file, the member folders, "today.txt" of the alarm
// folder (today's message goes to settings.TodayMessage) and "message.txt". Returns the
// description of a failure: "Kao" with fewer than twelve entries, an unreadable file.
QString LoadCatalogues(const ProgramFolder& folder, const StartupPaths& paths, QDate today,
                       Catalogues& catalogues, Settings& settings);

// A "Syukujitu" entry a month can show: "MM/dd" (a day that month has, 29 February included) or
// "MM/-" (the month's second Monday), blanks around it aside.
bool IsHolidayEntry(const QString& entry);
// What the start says once in the message bar about entries no month shows; empty when none.
QString UnreadHolidaysText(const QStringList& entries);

} // namespace pemika
