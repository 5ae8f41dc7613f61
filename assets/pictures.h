#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

// The pictures of the default program folder, each drawn at the size its window shows it. `scale`
// draws the same picture with that many device pixels to each of its pixels, for denser screens:
// the vectors drawn larger, never the 1x picture enlarged.
namespace pemika::assets {

enum class ButtonTone { Blue, Green, Red, Grey };

// What a skin button shows: a label, or a drawn sign on the two small square buttons.
enum class ButtonSign { None, Cross, Palette, ArrowLeft, ArrowRight, Play };

struct SkinButtonFace {
    int number; // "button" & number & ".jpg"
    QSize size;
    QString label;
    ButtonTone tone;
    ButtonSign sign = ButtonSign::None;
};

// Every skin button the windows name, with the size their windows give it.
const QList<SkinButtonFace>& SkinButtonFaces();
QImage DrawSkinButton(const SkinButtonFace& face, bool pressed, int scale = 1);

QImage DrawSplash(int scale = 1);
QImage DrawViewerPicture(int scale = 1);
QImage DrawNotePaper(int scale = 1);
// The icons are drawn on a 64-pixel grid and scaled, so every size is drawn sharp rather than
// resampled from one picture.
QImage DrawCalendarIcon(int size = 64);
QImage DrawConfigIcon(int size = 64);

// Season 0 spring (April to June) ... 3 winter (January to March), as the calendar counts them.
QImage DrawSeasonBackground(int season, int scale = 1);
// Month 1..12.
QImage DrawMonthPicture(int month, int scale = 1);

// Picture `picture` of sample member `member` (0 or 1).
QImage DrawMemberPicture(int member, int picture, int scale = 1);

} // namespace pemika::assets
