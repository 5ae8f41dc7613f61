// The calendar window on a screen of twice the density (QT_SCALE_FACTOR=2): pictures that have an
// "@2x" copy are drawn from it, and a picture without one is enlarged smoothly, never in steps.
#include "calendar/window/calendar_window.h"
#include "calendar/window/picture_preload.h"
#include "foundation/dense_picture.h"
#include "foundation/fake_desktop.h"

#include "fake_viewer.h"
#include "temp_program_folder.h"
#include "test_pictures.h"

#include <QApplication>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;
using pemika::testing::WritePicture;

namespace {

// Each picture is one colour and its copy another: a pixel of the window tells which was drawn.
const QColor kButton(128, 128, 128);
// Each picture and its "@2x" copy get clearly different colours, so one sampled pixel shows which
// file the window drew.
const QColor kButtonDense(220, 0, 220);
const QColor kPressed(64, 64, 64);
const QColor kPressedDense(0, 200, 200);
const QColor kLogo(0, 160, 0);
const QColor kLogoDense(230, 140, 0);

// A colour counts as near when every channel differs by less than 24. For example, a sampled (210,
// 8, 214) passes against kButtonDense (220, 0, 220).
bool Near(const QColor& seen, const QColor& expected) {
    return qAbs(seen.red() - expected.red()) < 24 && qAbs(seen.green() - expected.green()) < 24 &&
           qAbs(seen.blue() - expected.blue()) < 24;
}

class DenseScreenTest : public ::testing::Test {
protected:
    DenseScreenTest() : m_clock(QDateTime(QDate(2002, 3, 30), QTime(8, 0))) {
        WritePicture(m_dir, QStringLiteral("hq.ico"), Qt::blue, {32, 32}, "PNG");
        // The user's own season picture, without a copy: columns of one pixel, black and white.
        QImage stripes(640, 480, QImage::Format_RGB32);
        // Even columns are black and odd columns are white, so neighbouring device pixels can only
        // turn grey if the picture is enlarged by interpolation.
        for (int x = 0; x < stripes.width(); ++x)
            for (int y = 0; y < stripes.height(); ++y)
                stripes.setPixelColor(x, y, x % 2 ? Qt::white : Qt::black);
        m_dir.mkdir(QStringLiteral("graphic\\wallpaper\\"));
        // mine.png is written without an "@2x" copy, unlike every other picture here.
        EXPECT_TRUE(stripes.save(m_dir.path(QStringLiteral("graphic\\wallpaper\\mine.png")), "PNG"));
        WritePicture(m_dir, QStringLiteral("graphic\\wallpaper\\march.jpg"), kLogo, {225, 169}, "JPG");
        // The copy is twice the size of the plain picture (225×169 → 450×338) and has its own
        // colour.
        WritePicture(m_dir, QStringLiteral("graphic\\wallpaper\\march@2x.jpg"), kLogoDense, {450, 338},
                     "JPG");
        // Each listed button number gets four files: plain, pressed ("_set"), and the "@2x" copy
        // of each at twice the size (65×17 → 130×34).
        for (int n : {1, 2, 3, 7, 8, 9, 12, 15, 16, 17, 21, 24, 25}) {
            const QString name = QStringLiteral("graphic\\system\\button%1").arg(n);
            WritePicture(m_dir, name + QStringLiteral(".jpg"), kButton, {65, 17}, "JPG");
            WritePicture(m_dir, name + QStringLiteral("@2x.jpg"), kButtonDense, {130, 34}, "JPG");
            WritePicture(m_dir, name + QStringLiteral("_set.jpg"), kPressed, {65, 17}, "JPG");
            WritePicture(m_dir, name + QStringLiteral("_set@2x.jpg"), kPressedDense, {130, 34}, "JPG");
        }
        // An alarm folder and a settings file holding only an empty [CONFIG] section are created;
        // StartupPaths below names them relative to the folder.
        m_dir.mkdir(QStringLiteral("alarm\\"));
        m_dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\n"));

        m_core.paths =
            StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};
        Settings& s = m_core.settings;
        s.Title = S(u"予定");
        s.Today = m_clock.now();
        s.ShownDate = m_clock.now();
        // All four season entries name the striped picture, so whichever season applies, the
        // background has no dense copy.
        s.WPSE = {QStringLiteral("mine.png"), QStringLiteral("mine.png"), QStringLiteral("mine.png"),
                  QStringLiteral("mine.png")};
        s.Wp[2] = QStringLiteral("march.jpg");
        s.LogoSV = 1;
        s.CalBackColors = {Rgb{255, 255, 255}, Rgb{64, 64, 64}};
        // Twelve face marks "(0)" to "(11)" are filled in.
        for (int k = 0; k < 12; ++k)
            m_core.catalogues.FaceMarks[k] = QStringLiteral("(%1)").arg(k);
    }

    // The widget's centre is mapped into window coordinates and doubled, because the grab holds
    // two device pixels per logical pixel. For example, a centre at (100, 20) in the window is
    // read at pixel (200, 40).
    QColor at(const QImage& shot, const QWidget* widget) const {
        const QPoint centre = widget->mapTo(m_window.get(), widget->rect().center()) * 2;
        return shot.pixelColor(centre);
    }

    TempProgramFolder m_dir;
    FakeClock m_clock;
    FakeDesktop m_desktop;
    FakeRandom m_random;
    pemika::testing::FakeViewer m_viewer;
    CalendarCore m_core;
    RunState m_state;
    std::unique_ptr<CalendarWindow> m_window;
};

} // namespace

TEST_F(DenseScreenTest, ButtonsAndTheMonthPictureComeFromTheirCopiesAndABackgroundWithoutOneIsSmoothed) {
    // The checks below assume exactly two device pixels per logical pixel.
    ASSERT_DOUBLE_EQ(qApp->devicePixelRatio(), 2.0) << "run with QT_SCALE_FACTOR=2";
    // Two passes are made: one where the window reads the pictures itself, and one where
    // PicturePreload decodes them at ratio 2.0 first. The window is rebuilt for each pass.
    for (const bool preloaded : {false, true}) {
        SCOPED_TRACE(preloaded ? "decoded on the picture thread" : "read by the window");
        m_window = std::make_unique<CalendarWindow>(m_dir.folder(), m_core, m_state, m_desktop, m_clock,
                                                    m_random, m_viewer);
        std::unique_ptr<PicturePreload> preload;
        if (preloaded) {
            preload = std::make_unique<PicturePreload>(
                CalendarWindow::FirstPictures(m_dir.folder(), m_core.settings, m_clock.now().date()), 2.0);
            m_window->usePreloadedPictures(preload.get());
        }
        QSignalSpy started(m_window.get(), &CalendarWindow::started);
        // An empty string from ShowForm means the form opened; the window is then waited on for
        // started, for up to five seconds.
        ASSERT_EQ(m_window->ShowForm(), QString());
        ASSERT_TRUE(started.wait(5000));
        m_window->ClickSkinButton(2);

        const QImage shot = m_window->grab().toImage();
        // After ClickSkinButton(2) the window is expected at its expanded height; the doubled size
        // confirms the grab is in device pixels.
        ASSERT_EQ(shot.size(), QSize(CalendarWindow::kWidth, CalendarWindow::kExpandedHeight) * 2);
        // The widgets are found by object name: two skin buttons and the logo.
        auto* calendar = m_window->findChild<QWidget*>(QStringLiteral("imgButton_2"));
        auto* exit = m_window->findChild<QWidget*>(QStringLiteral("imgButton_0"));
        auto* logo = m_window->findChild<QWidget*>(QStringLiteral("imgLogo"));
        EXPECT_TRUE(Near(at(shot, calendar), kButtonDense)) << at(shot, calendar).name().toStdString();
        EXPECT_TRUE(Near(at(shot, exit), kButtonDense)) << at(shot, exit).name().toStdString();
        EXPECT_TRUE(Near(at(shot, logo), kLogoDense)) << at(shot, logo).name().toStdString();

        // The background between the buttons: doubled pixels would keep pure black and white;
        // smoothed, the columns blend into greys.
        int greys = 0;
        int all = 0;
        // Row 40 is sampled from x 330 to 449 (logical), which is 240 device pixels. A pixel
        // counts when its grey lies strictly between 24 and 231, and more than 216 of the 240 must
        // count.
        for (int x = 2 * 330; x < 2 * 450; ++x) {
            const int grey = qGray(shot.pixel(x, 2 * 40));
            greys += grey > 24 && grey < 231;
            ++all;
        }
        EXPECT_GT(greys, all * 9 / 10) << greys << " of " << all << " pixels grey";

        // The pressed picture read at the press comes from its copy too.
        QTest::mousePress(calendar, Qt::LeftButton, {}, QPoint(10, 8));
        // The grab is taken while the button is still held down.
        const QImage pressed = m_window->grab().toImage();
        EXPECT_TRUE(Near(at(pressed, calendar), kPressedDense)) << at(pressed, calendar).name().toStdString();
        QTest::mouseRelease(calendar, Qt::LeftButton, {}, QPoint(200, 200)); // outside: no click
        // The window is destroyed before preload leaves scope at the end of the pass, so the
        // pointer passed to usePreloadedPictures is not left dangling while the window lives.
        m_window.reset();
    }
}

int main(int argc, char** argv) {
    // ctest sets them; a run by hand gets the same screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR"))
        qputenv("QT_SCALE_FACTOR", "2");
    // QApplication is built only after both variables are set, because the platform and scale
    // factor are read when it starts.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
