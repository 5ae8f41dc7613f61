#include "screen_settings.h"

#include "foundation/profile_file.h"
#include "foundation/text.h"

#include <algorithm>

namespace pemika {
namespace {

const QString kSection = QStringLiteral("CONFIG");

QString SlotKey(int slot) {
    return slot < 4 ? QStringLiteral("WPSE%1").arg(slot + 1) : QStringLiteral("WP%1").arg(slot - 3);
}

QString ItemKey(int item) {
    return item < 4 ? QStringLiteral("Sc1FontColorSE%1").arg(item + 1)
                    : QStringLiteral("CalBackColor%1").arg(item - 3);
}

int Piece(QStringView value, int start) {
    qint32 number = 0;
    if (!ToInt32(ToNumber(MidBytes(value, start, 3)), &number))
        return 0;
    return std::clamp(number, 0, 255);
}

} // namespace

ScreenSettings LoadScreenSettings(const QString& settingsFile) {
    const ProfileSnapshot file = ProfileSnapshot::Read(settingsFile);
    ScreenSettings values;
    for (int slot = 0; slot < ScreenSettings::kSlots; ++slot)
        values.pictures[static_cast<size_t>(slot)] = file.value(kSection, SlotKey(slot));
    for (int item = 0; item < ScreenSettings::kItems; ++item)
        values.colours[static_cast<size_t>(item)] = file.value(kSection, ItemKey(item));
    return values;
}

QString SaveScreenSettings(const QString& settingsFile, const ScreenSettings& values) {
    auto write = [&settingsFile](const QString& key, const QString& value) -> QString {
        if (const QString error = WriteIni(kSection, key, value, settingsFile); !error.isEmpty())
            return QStringLiteral("設定ファイル「%1」に「%2」を書けませんでした: %3")
                .arg(settingsFile, key, error);
        return {};
    };
    for (int slot = 0; slot < ScreenSettings::kSlots; ++slot) {
        if (QString error = write(SlotKey(slot), TrimSpaces(values.pictures[static_cast<size_t>(slot)]));
            !error.isEmpty())
            return error;
    }
    for (int item = 0; item < ScreenSettings::kItems; ++item) {
        if (QString error = write(ItemKey(item), values.colours[static_cast<size_t>(item)]); !error.isEmpty())
            return error;
    }
    return {};
}

ColourParts ReadColour(QStringView value) {
    return {Piece(value, 1), Piece(value, 5), Piece(value, 9)};
}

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
    return descriptions[std::clamp(item, 0, 5)];
}

} // namespace pemika
