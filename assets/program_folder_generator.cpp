/*
 * Writes the program folder. It makes the subfolders first, then draws the skin buttons, splash,
 * viewer and note pictures, the seasonal and monthly wallpapers, the icons and the members'
 * pictures, each at 1x and at kDensePictureScale. Last, it writes tvnk.ini from the template, but
 * only when that file is absent. FolderWriter keeps the first error, and once it is set every
 * later makeFolder, picture and settingsTemplate call writes nothing. GenerateProgramFolder can
 * therefore run its calls in a straight line and read the error once at the end.
 * GenerateThemeIcons uses the same writer for the icon-theme PNGs.
 */
#include "program_folder_generator.h"

#include "pictures.h"

#include "foundation/dense_picture.h"
#include "foundation/profile_file.h"
#include "foundation/settings_list.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QList>
#include <QSaveFile>

#include <functional>

#include <utility>

namespace pemika::assets {
namespace {

// Relative to the program folder and ending in a slash, so file names are appended directly.
const QString kSystem = QStringLiteral("graphic/system/");
const QString kWallpaper = QStringLiteral("graphic/wallpaper/");
const QString kSplash = QStringLiteral("splash.jpg");
const QString kViewer = QStringLiteral("viewer.jpg");
const QString kNotePaper = QStringLiteral("mesboard.bmp");

// Index m of kMembers is also the member number passed to DrawMemberPicture. Names and folders are
// joined in the same order into Member and MemberDir, so entry m of one matches entry m of the
// other.
struct Member {
    QString name;
    QString folder;
};

const QList<Member> kMembers = {
    {QStringLiteral("さくら"), QStringLiteral("sample")},
    {QStringLiteral("もも"), QStringLiteral("team")},
};
constexpr int kPicturesPerMember = 2;

// Season 0 gives season1.jpg. The WPSE keys use the same + 1, so WPSE1 names season1.jpg.
QString SeasonPicture(int season) {
    return QStringLiteral("season%1.jpg").arg(season + 1);
}

// The month is padded to two digits: month 4 gives month04.jpg, while its key below is Wp4.
QString MonthPicture(int month) {
    return QStringLiteral("month%1.jpg").arg(month, 2, 10, QLatin1Char('0'));
}

// Each channel is padded to three digits and alpha is dropped. QColor(36, 44, 62) gives
// 036,044,062.
QString StoredColour(const QColor& colour) {
    return QStringLiteral("%1,%2,%3")
        .arg(colour.red(), 3, 10, QLatin1Char('0'))
        .arg(colour.green(), 3, 10, QLatin1Char('0'))
        .arg(colour.blue(), 3, 10, QLatin1Char('0'));
}

// Title colours by season, light enough to read on the matching dark background.
const QColor kTitleColours[] = {QColor(255, 226, 240), QColor(255, 250, 170), QColor(255, 214, 140),
                                QColor(210, 232, 255)};
// The day cells carry black and red day numbers as well as face-marks in cyan and green, so
// the cell colour sits between light and dark; the lines around the cells are darker still.
const QColor kCellColour(112, 128, 150);
const QColor kLineColour(36, 44, 62);

// Returns the keys as key and value pairs in the order they are written. settingsTemplate puts
// every one of them in the CONFIG section.
QList<std::pair<QString, QString>> SettingsTemplate() {
    QList<std::pair<QString, QString>> keys;
    auto add = [&keys](const QString& key, const QString& value) { keys.append({key, value}); };
    add(QStringLiteral("SplashSV"), QStringLiteral("1"));
    add(QStringLiteral("Splash"), kSplash);
    add(QStringLiteral("MrqColor"), QStringLiteral("0"));
    add(QStringLiteral("Title"), QStringLiteral("ぺみかカレンダー"));
    add(QStringLiteral("LogoSV"), QStringLiteral("1"));
    add(QStringLiteral("Okiniiri"), QStringLiteral("0"));
    add(QStringLiteral("KeiMes1"),
        QStringLiteral("今日も一日がんばろうね！@crlfアラームはちゃんと鳴らすからね。"));
    add(QStringLiteral("KeiMes2"),
        QStringLiteral(
            "この日の予定を全部消しちゃうよ？@crlfTODAY MESSAGEもアラームもなくなるけど、本当にいいの？"));
    add(QStringLiteral("KeiMes3"), QStringLiteral("このアラームを消しちゃうよ？@crlf本当にいいの？"));
    add(QStringLiteral("KeiMes4"), QStringLiteral("アラームを保存したよ。@crlf忘れないでね！"));
    add(QStringLiteral("KeiMes5"),
        QStringLiteral("アラームリストが変わったままだよ。@crlf保存しないで閉じてもいいの？"));
    add(QStringLiteral("RTime"), QStringLiteral("30"));
    add(QStringLiteral("RandomSV"), QStringLiteral("0"));
    add(QStringLiteral("RedSV"), QStringLiteral("1"));
    add(QStringLiteral("SyukujituAuto"), QStringLiteral("1"));
    // Off: pemika_wake needs a capability that only the package's install gives it.
    add(QStringLiteral("WakeSV"), QStringLiteral("0"));
    add(QStringLiteral("Viewer"), kViewer);
    // The season and month keys take their file names from SeasonPicture and MonthPicture, the
    // same helpers that name the files drawn below, so the template and the pictures agree.
    for (int season = 0; season < 4; ++season)
        add(QStringLiteral("WPSE%1").arg(season + 1), SeasonPicture(season));
    for (int month = 1; month <= 12; ++month)
        add(QStringLiteral("Wp%1").arg(month), MonthPicture(month));
    for (int season = 0; season < 4; ++season)
        add(QStringLiteral("Sc1FontColorSE%1").arg(season + 1), StoredColour(kTitleColours[season]));
    add(QStringLiteral("CalBackColor1"), StoredColour(kCellColour));
    add(QStringLiteral("CalBackColor2"), StoredColour(kLineColour));
    add(QStringLiteral("MesBoardGraphic"), kNotePaper);
    QStringList names;
    QStringList folders;
    for (const Member& member : kMembers) {
        names << member.name;
        folders << member.folder;
    }
    add(QStringLiteral("Member"), JoinSettingsList(names));
    add(QStringLiteral("MemberDir"), JoinSettingsList(folders));
    // The national holidays are computed, so the list is left for days of the user's own: fixed
    // dates listed here would be red in the years the law had them elsewhere or not at all.
    add(QStringLiteral("Syukujitu"), QString());
    // Marks 0..5 are drawn in cyan, 6..11 in green; each fits the 53-pixel mark label.
    add(QStringLiteral("Kao"), JoinSettingsList({
                                   QStringLiteral("(^_^)"),
                                   QStringLiteral("(^o^)"),
                                   QStringLiteral("(*^_^*)"),
                                   QStringLiteral("(^_-)"),
                                   QStringLiteral("(≧▽≦)"),
                                   QStringLiteral("(・∀・)"),
                                   QStringLiteral("(-_-)zzz"),
                                   QStringLiteral("(T_T)"),
                                   QStringLiteral("(>_<)"),
                                   QStringLiteral("(゜o゜)"),
                                   QStringLiteral("(￣ー￣)"),
                                   QStringLiteral("(#`Д´)"),
                               }));
    // Positions are 1/15 pixel, the X keys holding the top edge: the calendar at (100, 100),
    // the viewer beside it, the alarm dialog a little below.
    add(QStringLiteral("MainWindowX"), QStringLiteral("1500"));
    add(QStringLiteral("MainWindowY"), QStringLiteral("1500"));
    add(QStringLiteral("ViewWindowX"), QStringLiteral("1500"));
    // 11250 / 15 = 750. The calendar's 1500 is 100, the alarm dialog's 3000 and 2250 are 200 and
    // 150.
    add(QStringLiteral("ViewWindowY"), QStringLiteral("11250"));
    add(QStringLiteral("AlarmWindowX"), QStringLiteral("3000"));
    add(QStringLiteral("AlarmWindowY"), QStringLiteral("2250"));
    add(QStringLiteral("Only"), QStringLiteral("0"));
    return keys;
}

// Holds the root folder and the first error. Each writing method checks the error before doing
// anything, so after one failure the rest of a run writes nothing and keeps that first message.
class FolderWriter {
public:
    explicit FolderWriter(const QString& folder) : m_root(folder) {}

    const QString& error() const { return m_error; }
    // Joins the relative path onto the root without touching the disk.
    QString path(const QString& relative) const { return m_root.filePath(relative); }

    void makeFolder(const QString& relative) {
        // mkpath also makes missing parents and succeeds when the folder already exists.
        if (m_error.isEmpty() && !m_root.mkpath(relative))
            m_error = QStringLiteral("cannot create the folder %1").arg(path(relative));
    }

    void picture(const QString& relative, const QImage& image, const char* format, int quality = -1) {
        if (!m_error.isEmpty())
            return;
        // QSaveFile writes to a temporary file and replaces the target only on commit. A failed
        // encode or write therefore leaves any earlier picture at that path as it was.
        QSaveFile file(path(relative));
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
            return;
        }
        QImageWriter writer(&file, format);
        // A quality of -1 keeps the format's default; the BMP, ICO and PNG calls pass no quality.
        writer.setQuality(quality);
        if (!writer.write(image)) {
            m_error = QStringLiteral("cannot encode %1: %2").arg(file.fileName(), writer.errorString());
            // Discards the temporary file so nothing half-encoded reaches the target.
            file.cancelWriting();
            return;
        }
        if (!file.commit())
            m_error = QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString());
    }

    // A picture and its denser copy beside it, each drawn at its own size.
    void pictures(const QString& relative, const std::function<QImage(int scale)>& draw, const char* format,
                  int quality = -1) {
        // The denser copy is drawn again at kDensePictureScale rather than enlarged from the 1x
        // image. It is saved under DensePicturePath(relative) with the same format and quality.
        picture(relative, draw(1), format, quality);
        picture(DensePicturePath(relative), draw(kDensePictureScale), format, quality);
    }

    // The template is put together beside its place and moved there whole, so an interrupted
    // run never leaves a half-filled "tvnk.ini" that later runs would take for the user's own.
    void settingsTemplate(const QString& relative) {
        if (!m_error.isEmpty())
            return;
        const QString target = path(relative);
        const QString draft = target + QStringLiteral(".new");
        // Any draft left by an interrupted run is removed before the new one is written.
        QFile::remove(draft);
        QList<IniEdit> keys;
        for (const auto& [key, value] : SettingsTemplate())
            keys.append({QStringLiteral("CONFIG"), key, value, std::nullopt});
        if (const QString failure = WriteIniKeys(draft, keys); !failure.isEmpty()) {
            m_error = failure;
            QFile::remove(draft);
            return;
        }
        // QFile::rename does not replace an existing file. This point is reached only when the
        // caller found tvnk.ini missing.
        if (!QFile::rename(draft, target)) {
            m_error = QStringLiteral("cannot move %1 to %2").arg(draft, target);
            QFile::remove(draft);
        }
    }

private:
    QDir m_root;
    QString m_error;
};

// Qt's 0 to 100 JPEG quality, used for every JPEG except the buttons.
constexpr int kJpegQuality = 92;
// Small labels blur first, so the buttons are kept closer to what was drawn.
constexpr int kButtonQuality = 97;

} // namespace

GenerationResult GenerateProgramFolder(const QString& folder) {
    FolderWriter out(folder);
    // Folders come first so the pictures below have somewhere to go. alarm and music are only
    // created and stay empty.
    for (const QString& sub : {kSystem, kWallpaper, QStringLiteral("alarm"), QStringLiteral("music")})
        out.makeFolder(sub);
    for (const Member& member : kMembers)
        out.makeFolder(QStringLiteral("movie/") + member.folder);

    // Each face gives four files: buttonN.jpg, buttonN_set.jpg for the pressed form, and their
    // dense copies. Face 1 gives graphic/system/button1.jpg and button1_set.jpg.
    for (const SkinButtonFace& face : SkinButtonFaces()) {
        const QString name = kSystem + QStringLiteral("button%1").arg(face.number);
        for (const bool pressed : {false, true}) {
            // The lambda captures face and pressed by reference. pictures calls it at once, inside
            // this iteration, while both are still alive.
            out.pictures(
                name + (pressed ? QStringLiteral("_set.jpg") : QStringLiteral(".jpg")),
                [&](int scale) { return DrawSkinButton(face, pressed, scale); }, "jpg", kButtonQuality);
        }
    }
    // These draw functions already take just a scale, so they serve directly as the draw callback.
    out.pictures(kSystem + kSplash, DrawSplash, "jpg", kJpegQuality);
    out.pictures(kSystem + kViewer, DrawViewerPicture, "jpg", kJpegQuality);
    out.pictures(kSystem + kNotePaper, DrawNotePaper, "bmp");

    for (int season = 0; season < 4; ++season) {
        out.pictures(
            kWallpaper + SeasonPicture(season),
            [season](int scale) { return DrawSeasonBackground(season, scale); }, "jpg", kJpegQuality);
    }
    for (int month = 1; month <= 12; ++month) {
        out.pictures(
            kWallpaper + MonthPicture(month), [month](int scale) { return DrawMonthPicture(month, scale); },
            "jpg", kJpegQuality);
    }

    // The icons take a pixel size, so the scale becomes 64 * scale: 64 pixels for hq.ico and 64
    // times kDensePictureScale for its dense copy.
    out.pictures(
        QStringLiteral("hq.ico"), [](int scale) { return DrawCalendarIcon(64 * scale); }, "ico");
    out.pictures(
        QStringLiteral("zt.ico"), [](int scale) { return DrawConfigIcon(64 * scale); }, "ico");

    // Files are named movie/<folder>/<folder><p>.jpg, with both %1 taking the folder. Member 0,
    // picture 1 gives movie/sample/sample1.jpg.
    for (qsizetype m = 0; m < kMembers.size(); ++m) {
        const QString& dir = kMembers[m].folder;
        for (int p = 0; p < kPicturesPerMember; ++p) {
            out.pictures(
                QStringLiteral("movie/%1/%1%2.jpg").arg(dir, QString::number(p)),
                [m, p](int scale) { return DrawMemberPicture(int(m), p, scale); }, "jpg", kJpegQuality);
        }
    }

    GenerationResult result;
    const QString settings = QStringLiteral("tvnk.ini");
    // The template is written only when nothing failed earlier and tvnk.ini is missing. Otherwise
    // an existing file stays untouched and settingsWritten stays false.
    if (out.error().isEmpty() && !QFile::exists(out.path(settings))) {
        out.settingsTemplate(settings);
        // True only if writing and moving the template added no error.
        result.settingsWritten = out.error().isEmpty();
    }
    result.error = out.error();
    return result;
}

QString GenerateThemeIcons(const QString& folder) {
    FolderWriter out(folder);
    // Each size gets its own hicolor/<n>x<n>/apps folder holding both icons drawn at that size.
    // After a failure the loop still draws, but writes nothing more.
    for (const int size : kThemeIconSizes) {
        const QString apps = QStringLiteral("hicolor/%1x%1/apps/").arg(size);
        out.makeFolder(apps);
        out.picture(apps + QStringLiteral("pemika.png"), DrawCalendarIcon(size), "png");
        out.picture(apps + QStringLiteral("pemika_config.png"), DrawConfigIcon(size), "png");
    }
    return out.error();
}

} // namespace pemika::assets
