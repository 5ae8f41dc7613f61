/*
 * Checks the program folder that GenerateProgramFolder writes, and the theme icons that
 * GenerateThemeIcons writes, by reading the files back with Qt's image readers and the settings
 * reader. A suite fixture starts an offscreen QGuiApplication, generates one folder into a
 * temporary directory and keeps its GenerationResult. Most tests inspect that shared folder, and
 * each of them first asserts that generation reported no error. Those tests check picture sizes
 * and formats, darker pressed buttons, byte-for-byte SHA-256 matches against a fixture list, and a
 * twice-size copy of each pinned picture. The rerun and theme icon tests work in temporary
 * directories of their own.
 */
#include "program_folder_generator.h"

#include "foundation/cp932.h"
#include "foundation/dense_picture.h"
#include "foundation/profile_file.h"
#include "foundation/settings_list.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QRect>
#include <QRegularExpression>
#include <QSize>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <ostream>
#include <utility>

// Declaring PrintTo inside Qt's namespace lets gtest find it by argument-dependent lookup, so
// failed QString comparisons print the text in quotes instead of raw bytes.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using pemika::assets::GenerateProgramFolder;
using pemika::assets::GenerateThemeIcons;
using pemika::assets::GenerationResult;

QString S(const char* text) {
    return QString::fromUtf8(text);
}

// Averages qGray over every pixel. An empty image would divide 0 by 0, which is why callers assert
// that the image is not null before calling this.
double MeanGrey(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    return sum / (image.width() * image.height());
}

// One folder drawn for the whole suite: drawing it takes a moment.
class ProgramFolder : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The platform has to be chosen before the QGuiApplication is constructed, so painting
        // works without a display.
        qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
        // argc and argv are static because QGuiApplication keeps references to them for as long as
        // it lives, which here spans the whole suite.
        static int argc = 1;
        static char name[] = "test_program_folder";
        static char* argv[] = {name, nullptr};
        s_app = std::make_unique<QGuiApplication>(argc, argv);
        s_dir = std::make_unique<QTemporaryDir>();
        // The result is stored rather than asserted here, so a failed generation shows up as a
        // clear error in every test instead of aborting setup.
        s_result = GenerateProgramFolder(s_dir->path());
    }
    static void TearDownTestSuite() {
        // Objects are released in reverse order of creation, removing the temporary folder before
        // the application goes away.
        s_dir.reset();
        s_app.reset();
    }

    static QString Path(const QString& relative) { return s_dir->filePath(relative); }
    // Reads one key from the CONFIG section of the generated tvnk.ini.
    static QString Ini(const QString& key) { return pemika::ReadIni(S("CONFIG"), key, Path(S("tvnk.ini"))); }

    static std::unique_ptr<QGuiApplication> s_app;
    static std::unique_ptr<QTemporaryDir> s_dir;
    static GenerationResult s_result;
};

std::unique_ptr<QGuiApplication> ProgramFolder::s_app;
std::unique_ptr<QTemporaryDir> ProgramFolder::s_dir;
GenerationResult ProgramFolder::s_result;

TEST_F(ProgramFolder, EverySkinButtonHasANormalAndADarkerPressedPicture) {
    ASSERT_EQ(s_result.error, QString());
    // The buttons the windows name and the sizes they give them; the square ones sit in the
    // corners of the calendar window.
    const QSize square(23, 23);
    const QSize wide(65, 17);
    const struct {
        int number;
        QSize size;
    } buttons[] = {{1, square}, {12, square}, {2, wide},  {3, wide},  {5, wide},  {6, wide},
                   {7, wide},   {8, wide},    {9, wide},  {10, wide}, {11, wide}, {13, wide},
                   {14, wide},  {15, wide},   {16, wide}, {17, wide}, {18, wide}, {19, wide},
                   {20, wide},  {21, wide},   {24, wide}, {25, wide}};
    // The numbers in the list jump from 21 to 24, so buttons 22 and 23 are never checked here.
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.number);
        const QString stem = Path(QStringLiteral("graphic/system/button%1").arg(button.number));
        const QImage normal(stem + S(".jpg"));
        const QImage pressed(stem + S("_set.jpg"));
        ASSERT_FALSE(normal.isNull());
        ASSERT_FALSE(pressed.isNull());
        EXPECT_EQ(normal.size(), button.size);
        EXPECT_EQ(pressed.size(), button.size);
        // The pressed picture must be more than 10 grey levels darker on average. For example, a
        // normal mean of 120 allows a pressed mean of at most 109.9.
        EXPECT_LT(MeanGrey(pressed), MeanGrey(normal) - 10);
    }
}

TEST_F(ProgramFolder, EveryPictureTheSettingsNameLoadsAtItsSize) {
    ASSERT_EQ(s_result.error, QString());
    struct Expected {
        QString key;
        QString folder;
        QSize size; // exact size, or with `atLeast` the smallest allowed
        bool atLeast = false;
        // The expected format is compared with what QImageReader detects, not with the file name.
        // Only MesBoardGraphic is expected to be BMP.
        QByteArray format = "jpeg";
    };
    QList<Expected> pictures = {
        {S("Splash"), S("graphic/system/"), QSize(284, 50)},
        {S("Viewer"), S("graphic/system/"), QSize(120, 90), true},
        {S("MesBoardGraphic"), S("graphic/system/"), QSize(120, 90), true, "bmp"},
    };
    // The calendar window draws its background from the corner at the picture's own size.
    for (int season = 1; season <= 4; ++season)
        pictures.append(
            {QStringLiteral("WPSE%1").arg(season), S("graphic/wallpaper/"), QSize(634, 320), true});
    // Month pictures must be exactly 225 by 169, the kMonthWidth and kMonthHeight that
    // DrawMonthPicture draws at.
    for (int month = 1; month <= 12; ++month)
        pictures.append({QStringLiteral("Wp%1").arg(month), S("graphic/wallpaper/"), QSize(225, 169)});

    QStringList seen;
    for (const Expected& picture : pictures) {
        SCOPED_TRACE(picture.key.toStdString());
        const QString name = Ini(picture.key);
        ASSERT_FALSE(name.isEmpty());
        // Every key must name a different file, so no two settings share one picture.
        EXPECT_FALSE(seen.contains(name));
        seen << name;
        QImageReader reader(Path(picture.folder + name));
        EXPECT_EQ(reader.format(), picture.format);
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        if (picture.atLeast) {
            EXPECT_GE(image.width(), picture.size.width());
            EXPECT_GE(image.height(), picture.size.height());
        } else {
            EXPECT_EQ(image.size(), picture.size);
        }
    }

    for (const QString& icon : {S("hq.ico"), S("zt.ico")}) {
        SCOPED_TRACE(icon.toStdString());
        QImageReader reader(Path(icon));
        EXPECT_EQ(reader.format(), QByteArray("ico"));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 32);
        // The icons must load with transparency and be at least 32 pixels wide.
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

// The pictures a folder has had since before the denser copies, by their SHA-256: a picture
// drawn anew must come out the same, byte for byte, or folders and packages change under their
// users. After a change to a picture on purpose, write the list again from a fresh folder:
//   cd build/pemika && sha256sum $(cut -c67- ../../tests/fixtures/program_folder/pictures_1x.sha256)
QList<std::pair<QString, QByteArray>> PinnedPictures() {
    QFile list(QStringLiteral(PEMIKA_FIXTURES "/program_folder/pictures_1x.sha256"));
    // A missing fixture list yields an empty list, which the count assertion in the test below
    // then reports.
    if (!list.open(QIODevice::ReadOnly))
        return {};
    QList<std::pair<QString, QByteArray>> pinned;
    while (!list.atEnd()) {
        const QByteArray line = list.readLine().trimmed();
        if (!line.isEmpty())
            pinned.append({QString::fromUtf8(line.mid(66)), line.left(64)});
    }
    return pinned;
}

TEST_F(ProgramFolder, EveryPictureIsTheSameBytesAsBeforeItHadADenserCopy) {
    ASSERT_EQ(s_result.error, QString());
    const auto pinned = PinnedPictures();
    // The count pins the number of listed pictures, so a truncated or missing list fails here
    // instead of passing with fewer checks.
    ASSERT_EQ(pinned.size(), 69) << "the list " PEMIKA_FIXTURES "/program_folder/pictures_1x.sha256";
    for (const auto& [relative, digest] : pinned) {
        QFile file(Path(relative));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative.toStdString();
        // toHex gives lowercase digits, matching how sha256sum writes its digests.
        EXPECT_EQ(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex(), digest)
            << relative.toStdString() << " is not what the generator wrote before";
    }
}

TEST_F(ProgramFolder, EveryPictureHasACopyDrawnAtTwiceItsSize) {
    ASSERT_EQ(s_result.error, QString());
    for (const auto& [relative, digest] : PinnedPictures()) {
        SCOPED_TRACE(relative.toStdString());
        QImageReader plainReader(Path(relative));
        QImageReader denseReader(pemika::DensePicturePath(Path(relative)));
        EXPECT_EQ(denseReader.format(), plainReader.format());
        // Both images are converted to ARGB32 so that the pixel comparison below compares like
        // with like, whatever each file decoded to.
        const QImage plain = plainReader.read().convertToFormat(QImage::Format_ARGB32);
        const QImage dense = denseReader.read().convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(dense.isNull()) << denseReader.errorString().toStdString();
        ASSERT_EQ(dense.size(), plain.size() * 2);
        // The same picture: brought down to the plain one's size, it differs from it only where
        // the finer drawing does (edges, letters), never by a part drawn elsewhere or not at all.
        const QImage reduced = dense.scaled(plain.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        double difference = 0;
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x) {
                const QRgb a = plain.pixel(x, y);
                const QRgb b = reduced.pixel(x, y);
                difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                              std::abs(qBlue(a) - qBlue(b)) + std::abs(qAlpha(a) - qAlpha(b));
            }
        }
        // The mean absolute difference per channel must stay below 16 of 255. For a 100 by 100
        // picture, this means a total below 640000 across its 40000 channel values.
        EXPECT_LT(difference / (plain.width() * plain.height() * 4), 16.0);
    }
}

TEST_F(ProgramFolder, SettingsTemplateReadsBackInFullThroughTheSettingsReader) {
    ASSERT_EQ(s_result.error, QString());
    EXPECT_TRUE(s_result.settingsWritten);

    QFile file(Path(S("tvnk.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Every newline must belong to a CRLF pair, so the file has Windows line endings throughout.
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n"));
    EXPECT_TRUE(bytes.startsWith("[CONFIG]\r\n"));

    QStringList keys = {
        S("SplashSV"),     S("Splash"),          S("MrqColor"),      S("Title"),        S("LogoSV"),
        S("Okiniiri"),     S("RTime"),           S("RandomSV"),      S("RedSV"),        S("Viewer"),
        S("Member"),       S("MemberDir"),       S("SyukujituAuto"), S("Kao"),          S("MainWindowX"),
        S("Only"),         S("MainWindowY"),     S("ViewWindowX"),   S("ViewWindowY"),  S("AlarmWindowX"),
        S("AlarmWindowY"), S("MesBoardGraphic"), S("CalBackColor1"), S("CalBackColor2")};
    for (int i = 1; i <= 5; ++i)
        keys << QStringLiteral("KeiMes%1").arg(i);
    for (int i = 1; i <= 4; ++i)
        keys << QStringLiteral("WPSE%1").arg(i) << QStringLiteral("Sc1FontColorSE%1").arg(i);
    for (int i = 1; i <= 12; ++i)
        keys << QStringLiteral("Wp%1").arg(i);
    for (const QString& key : keys)
        EXPECT_FALSE(Ini(key).isEmpty()) << key.toStdString();

    // A character without a CP932 form would have come back as "?".
    for (const QString& key : {S("Title"), S("KeiMes1"), S("KeiMes2"), S("KeiMes3"), S("KeiMes4"),
                               S("KeiMes5"), S("Member"), S("Kao")}) {
        EXPECT_FALSE(Ini(key).contains(u'?')) << key.toStdString();
        EXPECT_FALSE(Ini(key).contains(QChar::ReplacementCharacter)) << key.toStdString();
    }

    // Each colour must be three zero-padded three-digit numbers separated by commas, such as
    // "072,044,086".
    const QRegularExpression colour(S("^\\d{3},\\d{3},\\d{3}$"));
    for (const QString& key : {S("Sc1FontColorSE1"), S("Sc1FontColorSE2"), S("Sc1FontColorSE3"),
                               S("Sc1FontColorSE4"), S("CalBackColor1"), S("CalBackColor2")}) {
        EXPECT_TRUE(colour.match(Ini(key)).hasMatch())
            << key.toStdString() << " = " << Ini(key).toStdString();
    }

    const QStringList marks = pemika::SplitSettingsList(Ini(S("Kao")));
    ASSERT_EQ(marks.size(), 12);
    for (const QString& mark : marks) {
        EXPECT_FALSE(mark.isEmpty());
        // The mark label is 53 pixels wide: about nine half-width characters.
        EXPECT_LE(pemika::ToCp932(mark).size(), 9) << mark.toStdString();
    }

    // The holidays are computed; the list is there, empty, for the user's own days.
    EXPECT_EQ(Ini(S("SyukujituAuto")), S("1"));
    // The key must exist with an empty value, so this checks the raw bytes instead of the reader,
    // which cannot tell an empty value from a missing key.
    EXPECT_TRUE(bytes.contains("\r\nSyukujitu=\r\n"));
    // Accepts MM/DD with a valid month and day, or MM/- followed by anything.
    const QRegularExpression holiday(S("^(0[1-9]|1[0-2])/((0[1-9]|[12]\\d|3[01])|-.*)$"));
    for (const QString& entry : pemika::SplitSettingsList(Ini(S("Syukujitu"))))
        EXPECT_TRUE(holiday.match(entry).hasMatch()) << entry.toStdString();

    const QStringList names = pemika::SplitSettingsList(Ini(S("Member")));
    const QStringList folders = pemika::SplitSettingsList(Ini(S("MemberDir")));
    ASSERT_EQ(names.size(), 2);
    ASSERT_EQ(folders.size(), 2);
    const int favourite = Ini(S("Okiniiri")).toInt();
    // Okiniiri is an index into the member list and must be 0 or 1 when there are two members.
    EXPECT_TRUE(favourite >= 0 && favourite < names.size());
    for (const QString& folder : folders) {
        // The message board picks among a member's pictures, numbered from 0 without gaps.
        for (int p = 0; p < 2; ++p) {
            // Builds a path such as movie/<folder>/<folder>0.jpg, where the folder name is
            // repeated as the picture's prefix.
            const QString picture = Path(QStringLiteral("movie/%1/%1%2.jpg").arg(folder).arg(p));
            EXPECT_FALSE(QImage(picture).isNull()) << picture.toStdString();
        }
    }
    EXPECT_TRUE(QFileInfo(Path(S("alarm"))).isDir());
    EXPECT_TRUE(QDir(Path(S("alarm"))).isEmpty());
    EXPECT_TRUE(QFileInfo(Path(S("music"))).isDir());
}

TEST_F(ProgramFolder, RunningAgainRedrawsPicturesButKeepsWhatTheUserChanged) {
    // This test uses its own directory so that its edits never touch the folder shared by the
    // other tests.
    QTemporaryDir dir;
    const auto path = [&dir](const char* relative) { return dir.filePath(S(relative)); };
    ASSERT_EQ(GenerateProgramFolder(dir.path()).error, QString());
    ASSERT_EQ(pemika::WriteIni(S("CONFIG"), S("Title"), S("わたしの予定"), path("tvnk.ini")), QString());
    QFile schedule(path("alarm/sc_20240101.txt"));
    ASSERT_TRUE(schedule.open(QIODevice::WriteOnly));
    schedule.write("\";0\"\r\n");
    schedule.close();
    ASSERT_TRUE(QFile::remove(path("graphic/system/button13.jpg")));

    const GenerationResult again = GenerateProgramFolder(dir.path());
    EXPECT_EQ(again.error, QString());
    // A second run must leave the existing settings file alone, which the reported flag and the
    // kept Title both confirm.
    EXPECT_FALSE(again.settingsWritten);
    EXPECT_EQ(pemika::ReadIni(S("CONFIG"), S("Title"), path("tvnk.ini")), S("わたしの予定"));
    EXPECT_TRUE(QFile::exists(path("alarm/sc_20240101.txt")));
    // The deleted button picture must be drawn again.
    EXPECT_FALSE(QImage(path("graphic/system/button13.jpg")).isNull());
    // No leftover temporary settings file may remain after the run.
    EXPECT_FALSE(QFile::exists(path("tvnk.ini.new")));

    // A folder that cannot be made is reported, not skipped.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NE(GenerateProgramFolder(path("blocker/pemika")).error, QString());
}

TEST_F(ProgramFolder, ThemeIconsFillEverySizeWithTheWholePicture) {
    QTemporaryDir dir;
    ASSERT_EQ(GenerateThemeIcons(dir.path()), QString());
    for (const int size : pemika::assets::kThemeIconSizes) {
        for (const QString& name : {S("pemika"), S("pemika_config")}) {
            const QString relative = QStringLiteral("hicolor/%1x%1/apps/%2.png").arg(size).arg(name);
            SCOPED_TRACE(relative.toStdString());
            QImageReader reader(dir.filePath(relative));
            EXPECT_EQ(reader.format(), QByteArray("png"));
            const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
            ASSERT_EQ(image.size(), QSize(size, size));
            // A picture drawn at 64 pixels and not scaled would fill only a corner of the large
            // sizes and be cut in the small ones: it must reach across the whole square.
            QRect drawn;
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    if (qAlpha(image.pixel(x, y)) > 128)
                        drawn |= QRect(x, y, 1, 1);
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
            // For a 16-pixel icon, the drawing must span at least 12 pixels each way, start left
            // of x 4 and end right of x 12.
            EXPECT_GE(drawn.width(), size * 3 / 4);
            EXPECT_GE(drawn.height(), size * 3 / 4);
            EXPECT_LT(drawn.left(), size / 4);
            EXPECT_GT(drawn.right(), size * 3 / 4);
        }
    }
}

} // namespace
