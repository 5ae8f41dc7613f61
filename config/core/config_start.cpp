/*
 * Start-up helpers of the configuration program. They pick the user's files by the calendar's
 * PrepareUserFiles, read the member tables from CONFIG, and give the fixed captions of the screen
 * page. WriteConfigKeys writes CONFIG keys through WriteIniKeys, so a key the page left unchanged
 * keeps whatever the file now holds.
 */
#include "config_start.h"

#include "calendar/core/settings.h"
#include "calendar/core/startup.h"
#include "foundation/profile_file.h"
#include "foundation/settings_list.h"
#include "foundation/text.h"

namespace pemika {

Result<ConfigPaths> PrepareConfigFiles(const ProgramFolder& folder, const QString& userName) {
    const Result<StartupPaths> prepared = PrepareUserFiles(folder, userName);
    if (!prepared.ok())
        return Result<ConfigPaths>::failure(prepared.error);
    return Result<ConfigPaths>::success(
        ConfigPaths{TrimSpaces(userName), prepared.value.SettingsFileName, prepared.value.AlarmFolder});
}

MemberTables LoadMembers(const QString& settingsFile) {
    const ProfileSnapshot file = ProfileSnapshot::Read(settingsFile);
    const QStringList names =
        SplitSettingsList(TrimSpaces(file.value(kConfigSection, QStringLiteral("Member"))));
    const QStringList dirs =
        SplitSettingsList(TrimSpaces(file.value(kConfigSection, QStringLiteral("MemberDir"))));
    MemberTables tables;
    // The count follows the directories: three names and two directories give two members and drop
    // the third name, while two names and three directories give the third member an empty name.
    tables.MemberCount = static_cast<int>(dirs.size());
    for (int i = 0; i < tables.MemberCount; ++i) {
        // Appended after the empty entry 0, so member i sits at index i.
        tables.MemberNames.append(i < names.size() ? names[i] : QString());
        tables.MemberDirs.append(dirs[i]);
    }
    return tables;
}

const QStringList& PictureSlotNames() {
    // Built once, on the first call; the returned reference stays valid.
    static const QStringList names = {
        QStringLiteral("春の壁紙(４月～６月)"),     QStringLiteral("夏の壁紙(７月～９月)"),
        QStringLiteral("秋の壁紙(１０月～１２月)"), QStringLiteral("冬の壁紙(１月～３月)"),
        QStringLiteral("１月のカレンダー画像"),     QStringLiteral("２月のカレンダー画像"),
        QStringLiteral("３月のカレンダー画像"),     QStringLiteral("４月のカレンダー画像"),
        QStringLiteral("５月のカレンダー画像"),     QStringLiteral("６月のカレンダー画像"),
        QStringLiteral("７月のカレンダー画像"),     QStringLiteral("８月のカレンダー画像"),
        QStringLiteral("９月のカレンダー画像"),     QStringLiteral("１０月のカレンダー画像"),
        QStringLiteral("１１月のカレンダー画像"),   QStringLiteral("１２月のカレンダー画像"),
    };
    return names;
}

const QStringList& ColorItemNames() {
    static const QStringList names = {
        QStringLiteral("春のフォントカラー"),     QStringLiteral("夏のフォントカラー"),
        QStringLiteral("秋のフォントカラー"),     QStringLiteral("冬のフォントカラー"),
        QStringLiteral("カレンダーバックカラー"), QStringLiteral("カレンダーラインカラー"),
    };
    return names;
}

QString WriteConfigKeys(const QString& settingsFile, const ConfigKeys& keys, const ConfigKeys& read) {
    QList<IniEdit> edits;
    QStringList names;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto& [key, value] = keys[i];
        std::optional<QString> before;
        // A read value counts only at the same index and under the same key; otherwise before
        // stays empty and the key is always written.
        if (i < read.size() && read[i].first == key)
            before = read[i].second;
        // An unchanged key is neither edited nor named in the error text.
        if (before == value)
            continue;
        edits.append({kConfigSection, key, value, before});
        names.append(key);
    }
    // The error names only the keys that were to be written.
    if (const QString error = WriteIniKeys(settingsFile, edits); !error.isEmpty())
        return QStringLiteral("設定ファイル「%1」に「%2」を書けませんでした: %3")
            .arg(settingsFile, names.join(QStringLiteral("」「")), error);
    return {};
}

QString TwoLines(const char16_t* first, const char16_t* second) {
    // Joined with CR LF.
    return QString::fromUtf16(first) + QStringLiteral("\r\n") + QString::fromUtf16(second);
}

} // namespace pemika
