/*
 * Maps the calendar screen page's 16 picture slots and 6 colour items to keys in the settings
 * file's config section, reading them all in one snapshot and writing them back through
 * WriteConfigKeys. SlotKey and ItemKey are the one mapping that both loading and saving use, so an
 * index always reaches the same key. Saving builds one key list from the edited values and, when
 * given, one from the values as loaded, so the write can compare them key by key. Also formats a
 * colour as stored text and gives the page's help text for each slot and item.
 */
#include "screen_settings.h"

#include "config/core/config_start.h"
#include "foundation/profile_file.h"
#include "foundation/text.h"

#include <algorithm>

namespace pemika {
namespace {

// Slots 0..3 are the seasonal backgrounds "WPSE1".."WPSE4"; from slot 4 on the number restarts at
// 1, so slot 4 gives "WP1" and slot 15 gives "WP12".
QString SlotKey(int slot) {
    return slot < 4 ? QStringLiteral("WPSE%1").arg(slot + 1) : QStringLiteral("WP%1").arg(slot - 3);
}

// Items 0..3 give "Sc1FontColorSE1".."Sc1FontColorSE4"; item 4 gives "CalBackColor1" and item 5
// "CalBackColor2".
QString ItemKey(int item) {
    return item < 4 ? QStringLiteral("Sc1FontColorSE%1").arg(item + 1)
                    : QStringLiteral("CalBackColor%1").arg(item - 3);
}

} // namespace

ScreenSettings LoadScreenSettings(const QString& settingsFile) {
    const ProfileSnapshot file = ProfileSnapshot::Read(settingsFile);
    ScreenSettings values;
    for (int slot = 0; slot < ScreenSettings::kSlots; ++slot)
        values.pictures[static_cast<size_t>(slot)] = file.value(kConfigSection, SlotKey(slot));
    for (int item = 0; item < ScreenSettings::kItems; ++item)
        values.colours[static_cast<size_t>(item)] = file.value(kConfigSection, ItemKey(item));
    return values;
}

namespace {

ConfigKeys ScreenKeys(const ScreenSettings& values) {
    ConfigKeys keys;
    for (int slot = 0; slot < ScreenSettings::kSlots; ++slot)
        keys.append({SlotKey(slot), TrimSpaces(values.pictures[static_cast<size_t>(slot)])});
    for (int item = 0; item < ScreenSettings::kItems; ++item)
        keys.append({ItemKey(item), values.colours[static_cast<size_t>(item)]});
    return keys;
}

} // namespace

QString SaveScreenSettings(const QString& settingsFile, const ScreenSettings& values,
                           const std::optional<ScreenSettings>& loaded) {
    // The loaded values pass through the same mapping, so the comparison runs key by key; without
    // them an empty list is passed.
    return WriteConfigKeys(settingsFile, ScreenKeys(values), loaded ? ScreenKeys(*loaded) : ConfigKeys{});
}

// Each part is zero-padded to three decimal digits: red 5, green 128, blue 255 gives
// "005,128,255".
QString FormatColour(const ColourParts& colour) {
    return QStringLiteral("%1,%2,%3")
        .arg(colour.red, 3, 10, QLatin1Char('0'))
        .arg(colour.green, 3, 10, QLatin1Char('0'))
        .arg(colour.blue, 3, 10, QLatin1Char('0'));
}

QString SlotDescription(int slot) {
    static const QString seasons[] = {
        QStringLiteral("カレンダー画面で日付が春(４月～６月)の時の背景画像を設定します"),
        QStringLiteral("カレンダー画面で日付が夏(７月～９月)の時の背景画像を設定します"),
        QStringLiteral("カレンダー画面で日付が秋(１０月～１２月)の時の背景画像を設定します"),
        QStringLiteral("カレンダー画面で日付が冬(１月～３月)の時の背景画像を設定します"),
    };
    if (slot >= 0 && slot < 4)
        return seasons[slot];
    // A month slot names its month, passed through ToWide: slot 4 gives month 1, slot 15 month 12.
    return ToWide(QString::number(slot - 3)) +
           QStringLiteral("月のカレンダー画像を設定します\nカレンダー画像とは、カレンダーの左側に表示している"
                          "画像のことです");
}

QString ItemDescription(int item) {
    static const QString descriptions[] = {
        QStringLiteral("カレンダー画面で日付が春(４月～６月)の時のフォントカラーを設定します"),
        QStringLiteral("カレンダー画面で日付が夏(７月～９月)の時のフォントカラーを設定します"),
        QStringLiteral("カレンダー画面で日付が秋(１０月～１２月)の時のフォントカラーを設定します"),
        QStringLiteral("カレンダー画面で日付が冬(１月～３月)の時のフォントカラーを設定します"),
        QStringLiteral("数字が書いてある所の背景色です"),
        QStringLiteral("数字が書いてある所の背景色以外の場所の部分の色です\nそれがラインカラーになります"),
    };
    // An item outside 0..5 is clamped, so -1 shows the first season's text and 9 shows the line
    // colour's.
    return descriptions[std::clamp(item, 0, 5)];
}

} // namespace pemika
