/*
 * Loads the lists the calendar reads by index into Catalogues: from the settings file, the
 * members' picture folders, the today file and message.txt. It also parses holiday entries.
 * LoadCatalogues returns the first error as text for the user and stops there, leaving later lists
 * as they were. It returns an empty string on success. Several lists keep a leading or placeholder
 * empty entry so that lookups by index stay in range.
 */
#include "catalogues.h"

#include "calendar/core/schedule_files.h"
#include "foundation/profile_file.h"
#include "foundation/record_file.h"
#include "foundation/settings_list.h"
#include "foundation/text.h"

#include <QFileInfo>

namespace pemika {

// An index outside the face marks gives an empty string.
QString Catalogues::FaceMark(int index) const {
    return index >= 0 && index < static_cast<int>(FaceMarks.size()) ? FaceMarks[index] : QString();
}

// value() gives an empty string for any m or p out of range. m counts from 0 for member 1, since
// the loader fills MemberPictures from MemberDirs[1] on.
QString Catalogues::MemberPicture(int p, int m) const {
    return MemberPictures.value(m).value(p);
}

// The highest picture index: 3 pictures give 2; none, or an m out of range, give -1.
int Catalogues::MemberPictureCount(int m) const {
    return m >= 0 && m < MemberPictures.size() ? static_cast<int>(MemberPictures[m].size()) - 1 : -1;
}

QString LoadCatalogues(const ProgramFolder& folder, const StartupPaths& paths, QDate today,
                       Catalogues& catalogues, Settings& settings) {
    const QString settingsFile = folder.path(paths.SettingsFileName);
    const ProfileSnapshot settingsKeys = ProfileSnapshot::Read(settingsFile);
    // Said as what it is: every key would read empty and look like a fault of its own.
    if (!settingsKeys.error().isEmpty())
        return settingsKeys.error();
    auto readList = [&](const char16_t* key) {
        return SplitSettingsList(settingsKeys.value(kConfigSection, QString::fromUtf16(key)));
    };

    // The leading empty entry puts member i at index i. MemberCount counts directories, not names.
    catalogues.MemberNames = QStringList{QString()} + readList(u"Member");
    const QStringList dirs = readList(u"MemberDir");
    catalogues.MemberDirs = QStringList{QString()} + dirs;
    catalogues.MemberCount = static_cast<int>(dirs.size());

    const QStringList holidays = readList(u"Syukujitu");
    catalogues.Holidays = holidays.isEmpty() ? QStringList{QString()} : holidays;
    // The last valid index: 3 entries give 2. No entries give -1, while Holidays still holds one
    // empty entry.
    catalogues.HolidayCount = static_cast<int>(holidays.size()) - 1;
    catalogues.UnreadHolidays.clear();
    for (const QString& entry : holidays) {
        // Blank entries are passed over. Others that do not parse are kept, trimmed, for
        // UnreadHolidaysText.
        if (!IsBlank(entry) && !IsHolidayEntry(entry))
            catalogues.UnreadHolidays.append(TrimSpaces(entry));
    }

    const QStringList faceMarks = readList(u"Kao");
    // Only the first 12 marks are used; extra ones are ignored.
    if (faceMarks.size() < 12)
        return QStringLiteral(
                   "設定ファイル「%1」のキー「Kao」には顔マークが12個必要です (%2個しかありません)")
            .arg(settingsFile, QString::number(faceMarks.size()));
    for (int j = 0; j < 12; ++j)
        catalogues.FaceMarks[j] = faceMarks[j];

    // Pictures are numbered from 0 without gaps: the first missing number ends a member's set.
    catalogues.MemberPictures.clear();
    for (int i = 1; i <= catalogues.MemberCount; ++i) {
        const QString dir = catalogues.MemberDirs[i];
        QStringList pictures;
        if (!dir.isEmpty()) {
            // Numbering stops at the first missing file: with pictures 0, 1 and 3, only 0 and 1
            // are kept.
            for (int p = 0;; ++p) {
                const QString picture =
                    folder.path(QStringLiteral("movie\\%1\\%1%2.jpg").arg(dir, QString::number(p)));
                if (!QFileInfo::exists(picture))
                    break;
                pictures.append(picture);
            }
        }
        catalogues.MemberPictures.append(pictures);
    }

    const Result<QString> todayMessage =
        ReadTodayMessage(folder.path(paths.AlarmFolder + TodayFileName()), today);
    if (!todayMessage.ok())
        return todayMessage.error;
    settings.TodayMessage = todayMessage.value;

    const Result<QStringList> messages = ReadRecordFile(folder.path(u"message.txt"));
    if (!messages.ok())
        return messages.error;
    catalogues.Messages.clear();
    for (const QString& message : messages.value)
        catalogues.Messages.append(TrimSpaces(message));
    catalogues.MessageCount = static_cast<int>(catalogues.Messages.size());
    // One empty entry stays for lookups by index while MessageCount remains 0.
    if (catalogues.Messages.isEmpty())
        catalogues.Messages.append(QString());
    return {};
}

bool IsHolidayEntry(const QString& entry) {
    const QString text = TrimSpaces(entry);
    // "04/29" passes, "02/30" fails (February 2000 has 29 days), and "13/-" fails on the month.
    if (text.size() < 4 || text[2] != u'/' || !text[0].isDigit() || !text[1].isDigit())
        return false;
    const int month = text.left(2).toInt();
    if (month < 1 || month > 12)
        return false;
    // Whatever follows the dash is not looked at.
    if (text[3] == u'-')
        return true;
    if (text.size() != 5 || !text[3].isDigit() || !text[4].isDigit())
        return false;
    const int day = text.mid(3, 2).toInt();
    // A leap year, so that 29 February counts.
    return day >= 1 && day <= QDate(2000, month, 1).daysInMonth();
}

QString UnreadHolidaysText(const QStringList& entries) {
    if (entries.isEmpty())
        return {};
    // Joining with a closing and an opening quote mark puts each entry in quotes of its own.
    return QStringLiteral("Syukujitu の「%1」を祝日として読めません (MM/dd か MM/-)")
        .arg(entries.join(QStringLiteral("」「")));
}

} // namespace pemika
