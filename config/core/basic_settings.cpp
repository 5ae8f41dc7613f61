/*
 * Loads, edits and saves the values of the basic settings page. The texts and flags come from the
 * CONFIG section of the settings file and the member list from MemberTables. Saving turns the
 * values back into key texts through BasicKeys and passes them, with the keys as loaded, to
 * WriteConfigKeys, so only the changed keys are written.
 */
#include "basic_settings.h"

#include "calendar/core/settings.h"
#include "config/core/member_list.h"
#include "foundation/profile_file.h"
#include "foundation/settings_list.h"
#include "foundation/text.h"

namespace pemika {

BasicSettings LoadBasicSettings(const QString& settingsFile, const MemberTables& members) {
    const ProfileSnapshot file = ProfileSnapshot::Read(settingsFile);
    BasicSettings values;
    values.Title = file.value(kConfigSection, QStringLiteral("Title"));
    values.KeiMes2 = file.value(kConfigSection, QStringLiteral("KeiMes2"));
    values.KeiMes3 = file.value(kConfigSection, QStringLiteral("KeiMes3"));
    values.KeiMes5 = file.value(kConfigSection, QStringLiteral("KeiMes5"));
    // Members are numbered from 1; entry 0 of the tables is the empty one.
    for (int i = 1; i <= members.MemberCount; ++i)
        values.entries.append(MemberListEntry(members.MemberNames.value(i), members.MemberDirs.value(i)));
    // Read as the calendar reads it; a file without the key keeps the listed holidays alone.
    qint16 autoHolidays = 0;
    // Only a value that converts to the 16-bit number 1 turns this on; a value that fails to
    // convert leaves it off.
    values.SyukujituAuto =
        ToInt16(ToNumber(file.value(kConfigSection, QStringLiteral("SyukujituAuto"))), &autoHolidays) &&
        autoHolidays == 1;
    // Compared as trimmed text, so "1" turns it on but "01" leaves it off, unlike SyukujituAuto.
    values.WakeSV = TrimSpaces(file.value(kConfigSection, QStringLiteral("WakeSV"))) == u"1";
    return values;
}

QString AddMemberEntry(QStringList& entries, const QString& name, const QString& dir) {
    const QString trimmedName = TrimSpaces(name);
    const QString trimmedDir = TrimSpaces(dir);
    // A blank text returns the empty text with entries unchanged, the same as success.
    if (trimmedName.isEmpty() || trimmedDir.isEmpty())
        return {};
    if (QString problem = MemberNameProblem(trimmedName); !problem.isEmpty())
        return problem;
    if (QString problem = MemberDirProblem(trimmedDir); !problem.isEmpty())
        return problem;
    const QString entry = MemberListEntry(trimmedName, trimmedDir);
    // Compared after trimming, since stored lines may carry spaces that the new line does not.
    for (const QString& existing : entries) {
        if (TrimSpaces(existing) == TrimSpaces(entry))
            return QStringLiteral("メンバーリストに同じものが存在します");
    }
    entries.append(entry);
    return {};
}

namespace {

ConfigKeys BasicKeys(const BasicSettings& values) {
    QStringList names;
    QStringList dirs;
    for (const QString& entry : values.entries) {
        // Each line is split back into its name and directory for the two list keys.
        const MemberListParts parts = SplitMemberListEntry(entry);
        names.append(parts.name);
        dirs.append(parts.dir);
    }
    return {
        {QStringLiteral("Title"), TrimSpaces(values.Title)},
        {QStringLiteral("KeiMes2"), TrimSpaces(values.KeiMes2)},
        {QStringLiteral("KeiMes3"), TrimSpaces(values.KeiMes3)},
        {QStringLiteral("KeiMes5"), TrimSpaces(values.KeiMes5)},
        {QStringLiteral("Member"), TrimSpaces(JoinSettingsList(names))},
        {QStringLiteral("MemberDir"), TrimSpaces(JoinSettingsList(dirs))},
        {QStringLiteral("SyukujituAuto"), values.SyukujituAuto ? QStringLiteral("1") : QStringLiteral("0")},
        {QStringLiteral("WakeSV"), values.WakeSV ? QStringLiteral("1") : QStringLiteral("0")},
    };
}

} // namespace

QString SaveBasicSettings(const QString& settingsFile, const BasicSettings& values,
                          const std::optional<BasicSettings>& loaded) {
    // Both key lists come from BasicKeys, so they match by index as WriteConfigKeys needs; without
    // loaded, every key is written.
    return WriteConfigKeys(settingsFile, BasicKeys(values), loaded ? BasicKeys(*loaded) : ConfigKeys{});
}

} // namespace pemika
