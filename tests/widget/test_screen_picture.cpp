#include "foundation/dense_picture.h"
#include "foundation/gui/screen_picture.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

using namespace pemika;

namespace {

// The 1x picture is green, its denser copy magenta: a pixel tells which file was read.
const QColor kPlain(0, 160, 0);
const QColor kDense(200, 0, 200);
const QSize kSize(40, 20);

class ScreenPictureTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // `name` in one colour, and its "@2x" copy at twice the size when `dense`.
    void write(const QString& name, bool dense, const char* format = "PNG") const {
        QImage plain(kSize, QImage::Format_RGB32);
        plain.fill(kPlain);
        ASSERT_TRUE(plain.save(path(name), format));
        if (dense) {
            QImage copy(kSize * 2, QImage::Format_RGB32);
            copy.fill(kDense);
            ASSERT_TRUE(copy.save(DensePicturePath(path(name)), format));
        }
    }

    QTemporaryDir m_dir;
};

TEST(DensePicturePathTest, PutsTheMarkBeforeTheLastExtensionOfTheFileName) {
    const struct {
        const char* path;
        const char* dense;
    } cases[] = {
        {"/p/graphic/system/button2.jpg", "/p/graphic/system/button2@2x.jpg"},
        {"hq.ico", "hq@2x.ico"},
        {"graphic\\wallpaper\\season1.jpg", "graphic\\wallpaper\\season1@2x.jpg"},
        {"/p/pictures.d/sakura", "/p/pictures.d/sakura@2x"}, // a dot in a folder's name only
        {"/p/.picture", "/p/.picture@2x"},
        {"/p/photo.old.jpg", "/p/photo.old@2x.jpg"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DensePicturePath(QString::fromUtf8(c.path)), QString::fromUtf8(c.dense)) << c.path;
        EXPECT_EQ(PictureOfDenseCopy(QString::fromUtf8(c.dense)), QString::fromUtf8(c.path)) << c.dense;
    }
    for (const char* plain : {"button2.jpg", "@2x.jpg", "/p/@2x", "photo@3x.png", "a@2x/b.jpg"})
        EXPECT_EQ(PictureOfDenseCopy(QString::fromUtf8(plain)), QString()) << plain;
}

TEST(DensePicturePathTest, ListsToChooseFromShowEachPictureOnce) {
    const QStringList names = {
        QStringLiteral("month01.jpg"),   QStringLiteral("month01@2x.jpg"), QStringLiteral("Photo.JPG"),
        QStringLiteral("photo@2x.jpg"), // its picture differs only in case, as folders copied from Windows do
        QStringLiteral("lonely@2x.jpg"), QStringLiteral("notes.txt")};
    EXPECT_EQ(WithoutDenseCopies(names),
              (QStringList{QStringLiteral("month01.jpg"), QStringLiteral("Photo.JPG"),
                           QStringLiteral("lonely@2x.jpg"), QStringLiteral("notes.txt")}));
}

TEST_F(ScreenPictureTest, EachScreenDensityGetsTheFileAndTheDeviceSizeItShows) {
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("button2.jpg"), true, "JPG"));
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("button3.png"), false));
    // A user's own picture beside the built-in ones, with no copy of its own.
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("mine.bmp"), false, "BMP"));
    const struct {
        const char* name;
        qreal ratio;
        bool denseRead;
        QSize device; // the picture's pixels
        qreal marked; // the pixel ratio the picture carries
    } cases[] = {
        {"button2.jpg", 1, false, {40, 20}, 1}, // as read before there were copies
        {"button2.jpg", 1.25, true, {50, 25}, 1.25},
        {"button2.jpg", 1.5, true, {60, 30}, 1.5},
        {"button2.jpg", 2, true, {80, 40}, 2},
        // Denser than the copy: drawn smoothly from it, not read enlarged.
        {"button2.jpg", 3, true, {80, 40}, 2},
        // Without a copy the picture stays as it is and is drawn smoothly by whoever shows it.
        {"button3.png", 1, false, {40, 20}, 1},
        {"button3.png", 1.5, false, {40, 20}, 1},
        {"button3.png", 2, false, {40, 20}, 1},
        {"button3.png", 3, false, {40, 20}, 1},
        {"mine.bmp", 1.25, false, {40, 20}, 1},
        {"mine.bmp", 2, false, {40, 20}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " at " << c.ratio);
        const QString file = path(QString::fromUtf8(c.name));
        const PictureSource source = ChoosePictureSource(file, c.ratio);
        EXPECT_EQ(source, (PictureSource{c.denseRead ? DensePicturePath(file) : file, c.denseRead ? 2 : 1}));
        QString error;
        const QImage image = ReadScreenPicture(file, c.ratio, &error);
        ASSERT_FALSE(image.isNull()) << error.toStdString();
        EXPECT_EQ(image.size(), c.device);
        EXPECT_DOUBLE_EQ(image.devicePixelRatio(), c.marked);
        const QColor seen = image.pixelColor(image.width() / 2, image.height() / 2);
        const QColor expected = c.denseRead ? kDense : kPlain;
        EXPECT_NEAR(seen.red(), expected.red(), 6);
        EXPECT_NEAR(seen.green(), expected.green(), 6);
        const QPixmap pixmap = ScreenPixmap(file, c.ratio);
        EXPECT_EQ(pixmap.size(), c.device);
        EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), c.marked);
    }
}

TEST_F(ScreenPictureTest, ACopyIsBroughtDownSmoothlyNotByDroppingPixels) {
    // Columns of one device pixel each, black and white: scaled down by 3/4, a smooth scaling
    // mixes neighbours into greys, while a nearest-pixel one keeps only black and white.
    QImage stripes(80, 40, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x)
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
    const QImage fitted = FitPictureToScreen(stripes, 2, 1.5);
    ASSERT_EQ(fitted.size(), QSize(60, 30));
    int greys = 0;
    for (int x = 0; x < fitted.width(); ++x) {
        const int grey = qGray(fitted.pixel(x, 15));
        greys += grey > 40 && grey < 215;
    }
    EXPECT_GT(greys, fitted.width() / 2);
}

TEST_F(ScreenPictureTest, OnlyTheShownPartIsReadAtTheScreensDensity) {
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("season1.jpg"), true, "JPG"));
    const QString file = path(QStringLiteral("season1.jpg"));
    EXPECT_EQ(ReadScreenPicture(file, 1, nullptr, QSize(30, 5)).size(), QSize(30, 5));
    EXPECT_EQ(ReadScreenPicture(file, 2, nullptr, QSize(30, 5)).size(), QSize(60, 10));
    EXPECT_EQ(ReadScreenPicture(file, 1.5, nullptr, QSize(30, 6)).size(), QSize(45, 9));
    // A part larger than the picture reads the whole, never padded.
    EXPECT_EQ(ReadScreenPicture(file, 2, nullptr, QSize(400, 300)).size(), QSize(80, 40));
}

TEST_F(ScreenPictureTest, ADamagedCopyGivesWayToThePictureAndAMissingOneSaysWhy) {
    ASSERT_NO_FATAL_FAILURE(write(QStringLiteral("viewer.jpg"), false, "JPG"));
    QFile broken(DensePicturePath(path(QStringLiteral("viewer.jpg"))));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();
    QString error;
    const QImage image = ReadScreenPicture(path(QStringLiteral("viewer.jpg")), 2, &error);
    EXPECT_EQ(image.size(), kSize);
    EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 1);

    error.clear();
    EXPECT_TRUE(ReadScreenPicture(path(QStringLiteral("gone.jpg")), 2, &error).isNull());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(ScreenPixmap(path(QStringLiteral("gone.jpg")), 1).isNull());
}

TEST_F(ScreenPictureTest, AnIconOffersItsCopyToADenseScreen) {
    for (const bool dense : {false, true}) {
        SCOPED_TRACE(dense ? "with a copy" : "without");
        const QString name = dense ? QStringLiteral("hq.ico") : QStringLiteral("zt.ico");
        ASSERT_NO_FATAL_FAILURE(write(name, dense, "ICO"));
        const QIcon icon = ScreenIcon(path(name));
        const QImage shown = icon.pixmap(kSize, 2.0).toImage();
        // The tray asks at its own density: the copy's pixels, or the picture enlarged.
        EXPECT_EQ(shown.size(), dense ? kSize * 2 : kSize);
        const QColor seen = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_EQ(seen.green() > 100, !dense);
    }
}

} // namespace
