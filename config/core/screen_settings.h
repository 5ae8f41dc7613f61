#pragma once

#include "calendar/core/settings.h"
#include "calendar/core/startup.h"

#include <QString>

#include <array>
#include <optional>

namespace pemika {

// What the calendar screen page edits: 16 picture slots (the four seasonal backgrounds, then the
// pictures of months 1 to 12; bare file names in "graphic\wallpaper\") and 6 colour items (the
// title colour of each season, the day cells' background, the line colour) as "RRR,GGG,BBB".
struct ScreenSettings {
    static constexpr int kSlots = 16;
    static constexpr int kItems = 6;
    std::array<QString, kSlots> pictures;
    std::array<QString, kItems> colours;

    bool operator==(const ScreenSettings&) const = default;
};

ScreenSettings LoadScreenSettings(const QString& settingsFile);
// Writes the 22 keys "WPSE1".."WPSE4", "WP1".."WP12" (trimmed), "Sc1FontColorSE1".."4",
// "CalBackColor1", "CalBackColor2", in this order, in one rewrite of the file. With `loaded`
// (the values as the page loaded them) a key the page left unchanged is not written, so the
// calendar's newer value stays. Returns a description naming the file and the keys; the empty
// text on success.
QString SaveScreenSettings(const QString& settingsFile, const ScreenSettings& values,
                           const std::optional<ScreenSettings>& loaded = std::nullopt);

// A colour as the page's bars show it, read with ReadColour, the calendar's own reader (the
// bars go no further than 0..255 either).
using ColourParts = Rgb;
// Three digits each, joined with commas, red first.
QString FormatColour(const ColourParts& colour);

// The page's description of a picture slot (0..15) and of a colour item (0..5).
QString SlotDescription(int slot);
QString ItemDescription(int item);

} // namespace pemika
