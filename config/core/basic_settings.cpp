#include "basic_settings.h"

#include "config/core/member_list.h"
#include "foundation/profile_file.h"
#include "foundation/text.h"

#include <utility>

namespace pemika {
namespace {

const QString kSection = QStringLiteral("CONFIG");

} // namespace

BasicSettings LoadBasicSettings(const QString& settingsFile, const MemberTables& members) {
    const ProfileSnapshot file = ProfileSnapshot::Read(settingsFile);
    BasicSettings values;
    values.Title = file.value(kSection, QStringLiteral("Title"));
    values.KeiMes2 = file.value(kSection, QStringLiteral("KeiMes2"));
    values.KeiMes3 = file.value(kSection, QStringLiteral("KeiMes3"));
    values.KeiMes5 = file.value(kSection, QStringLiteral("KeiMes5"));
    for (int i = 1; i <= members.MemberCount; ++i)
        values.entries.append(MemberListEntry(members.MemberNames.value(i), members.MemberDirs.value(i)));
    return values;
}

QString AddMemberEntry(QStringList& entries, const QString& name, const QString& dir) {
    const QString trimmedName = TrimSpaces(name);
    const QString trimmedDir = TrimSpaces(dir);
    if (trimmedName.isEmpty() || trimmedDir.isEmpty())
        return {};
    if (QString problem = MemberNameProblem(trimmedName); !problem.isEmpty())
        return problem;
    if (QString problem = MemberDirProblem(trimmedDir); !problem.isEmpty())
        return problem;
    const QString entry = MemberListEntry(trimmedName, trimmedDir);
    for (const QString& existing : entries) {
        if (TrimSpaces(existing) == TrimSpaces(entry))
            return QStringLiteral("メンバーリストに同じものが存在します");
    }
    entries.append(entry);
    return {};
}

QString SaveBasicSettings(const QString& settingsFile, const BasicSettings& values) {
    QString names;
    QString dirs;
    for (const QString& entry : values.entries) {
        const MemberListParts parts = SplitMemberListEntry(entry);
        names += parts.name + u',';
        dirs += parts.dir + u',';
    }
    const std::pair<QString, QString> keys[] = {
        {QStringLiteral("Title"), TrimSpaces(values.Title)},
        {QStringLiteral("KeiMes2"), TrimSpaces(values.KeiMes2)},
        {QStringLiteral("KeiMes3"), TrimSpaces(values.KeiMes3)},
        {QStringLiteral("KeiMes5"), TrimSpaces(values.KeiMes5)},
        {QStringLiteral("Member"), TrimSpaces(names)},
        {QStringLiteral("MemberDir"), TrimSpaces(dirs)},
    };
    for (const auto& [key, value] : keys) {
        if (const QString error = WriteIni(kSection, key, value, settingsFile); !error.isEmpty())
            return QStringLiteral("設定ファイル「%1」に「%2」を書けませんでした: %3")
                .arg(settingsFile, key, error);
    }
    return {};
}

} // namespace pemika
