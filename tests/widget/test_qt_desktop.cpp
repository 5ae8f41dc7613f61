/*
 * Tests QtDesktop, the Qt side of Desktop, together with the frame-outline and font helpers it
 * uses. Message boxes block in their own loop, so OnNextBox answers them from a polling timer and
 * records what they showed. WaitFor pumps events until a condition holds, for work that finishes
 * later, such as a started script or an outline removing itself. Instance claims are tested
 * against a second QtDesktop and against a helper process that is killed. Some checks only run on
 * the offscreen platform, where there is no tray and no frame to draw.
 */
#include "foundation/gui/fonts.h"
#include "foundation/gui/frame_outline.h"
#include "foundation/gui/qt_desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace pemika;

namespace {

QString S(const char16_t* text) {
    return QString::fromUtf16(text);
}

// Lets events run until `done` holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Records what the box showed before it was answered. parent shows which window the box was given
// to.
struct SeenBox {
    bool shown = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget* parent = nullptr;
};

// ShowMessage blocks in its own event loop: a timer finds the box there, notes what it shows
// and answers it with `act`.
void OnNextBox(SeenBox* seen, std::function<void(QMessageBox*)> act) {
    // The timer lives on the heap because it must outlive this call and fire inside ShowMessage's
    // loop. It deletes itself after handling the first visible box.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, timer, [timer, seen, act = std::move(act)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // Skips other top-level widgets and boxes that are not yet shown.
            if (!box || !box->isVisible())
                continue;
            // Stopping before `act` means each OnNextBox call handles exactly one box, even if
            // answering it takes longer than a tick.
            timer->stop();
            timer->deleteLater();
            seen->shown = true;
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            seen->parent = box->parentWidget();
            act(box);
            return;
        }
    });
    timer->start(10);
}

bool Offscreen() {
    return QGuiApplication::platformName() == u"offscreen";
}

// A fresh id per call keeps tests and parallel runs from contending for one program's claim.
QString UniqueProgram() {
    return QStringLiteral("pemika_test_") + QUuid::createUuid().toString(QUuid::Id128);
}

} // namespace

// Esc or closing the OK/Cancel box counts as Cancel. On an OK-only box, Esc still counts as Ok,
// the box's only answer.
TEST(QtDesktop, MessageBoxAnswersMapToOkAndCancel) {
    using Type = Desktop::MessageType;
    using Answer = Desktop::Answer;
    const auto click = [](QMessageBox::StandardButton which) {
        return [which](QMessageBox* box) { box->button(which)->click(); };
    };
    const auto escape = [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); };
    const auto closeBox = [](QMessageBox* box) { box->close(); };
    struct Case {
        const char* what;
        Type type;
        std::function<void(QMessageBox*)> act;
        Answer answer;
    } cases[] = {
        {"OK of OK/Cancel", Type::OkCancel, click(QMessageBox::Ok), Answer::Ok},
        {"Cancel of OK/Cancel", Type::OkCancel, click(QMessageBox::Cancel), Answer::Cancel},
        {"Esc on OK/Cancel", Type::OkCancel, escape, Answer::Cancel},
        {"closed OK/Cancel", Type::OkCancel, closeBox, Answer::Cancel},
        {"OK alone", Type::Ok, click(QMessageBox::Ok), Answer::Ok},
        {"Esc on OK alone", Type::Ok, escape, Answer::Ok},
    };
    QtDesktop desktop(QStringLiteral("Pemika"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SeenBox seen;
        OnNextBox(&seen, c.act);
        EXPECT_EQ(desktop.ShowMessage(QStringLiteral("?"), c.type, QStringLiteral("Q")), c.answer);
        // Shows that the answer came from a real box and not from a failure to show one.
        EXPECT_TRUE(seen.shown);
    }
}

TEST(QtDesktop, MessageBoxShowsCaptionTextAndIcon) {
    // With no caption given, the box takes the desktop's name trimmed, so " Pemika_config "
    // becomes "Pemika_config".
    QtDesktop desktop(QStringLiteral(" Pemika_config "));
    SeenBox seen;
    OnNextBox(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    desktop.ShowMessage(S(u"一行目\r\n<b>二行目</b>"), Desktop::MessageType::Ok, QString(),
                        Desktop::MessageIcon::Warning);
    EXPECT_EQ(seen.title, QStringLiteral("Pemika_config"));
    // CR LF becomes LF. The markup is passed on unchanged.
    EXPECT_EQ(seen.text, S(u"一行目\n<b>二行目</b>"));
    EXPECT_EQ(seen.icon, QMessageBox::Warning);

    OnNextBox(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    // A caption that is given is kept as is, spaces included. The icon defaults to none.
    desktop.ShowMessage(QStringLiteral("x"), Desktop::MessageType::Ok, QStringLiteral(" Title "));
    EXPECT_EQ(seen.title, QStringLiteral(" Title "));
    EXPECT_EQ(seen.icon, QMessageBox::NoIcon);
}

// With a window active, the box is parented to it.
TEST(QtDesktop, MessageBoxBelongsToTheActiveWindow) {
    QtDesktop desktop(QStringLiteral("Pemika"));
    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    SeenBox seen;
    OnNextBox(&seen, [](QMessageBox* box) { box->button(QMessageBox::Ok)->click(); });
    desktop.ShowMessage(QStringLiteral("x"), Desktop::MessageType::Ok, QString());
    EXPECT_EQ(seen.parent, &window);
}

// The owner may claim again. A second desktop may not claim the same program until the first
// desktop is destroyed.
TEST(QtDesktop, OneInstancePerProgramWhileTheClaimLives) {
    const QString program = UniqueProgram();
    auto first = std::make_unique<QtDesktop>(QStringLiteral("Pemika"));
    ASSERT_TRUE(first->ClaimSingleInstance(program));
    EXPECT_TRUE(first->ClaimSingleInstance(program)); // its own claim again

    QtDesktop second(QStringLiteral("Pemika"));
    EXPECT_FALSE(second.ClaimSingleInstance(program));
    EXPECT_TRUE(second.ClaimSingleInstance(UniqueProgram())); // another program is no rival
    first.reset();
    EXPECT_TRUE(second.ClaimSingleInstance(program));
}

// The helper process, started with the program id, prints "claimed" once it holds the claim.
// Killing it leaves its lock file behind, and the claim must still succeed afterwards.
TEST(QtDesktop, ClaimOfAKilledInstanceIsRecovered) {
    const QString program = UniqueProgram();
    QProcess holder;
    holder.start(QStringLiteral(PEMIKA_INSTANCE_HOLDER), {program});
    ASSERT_TRUE(holder.waitForStarted(10000));
    ASSERT_TRUE(
        WaitFor([&] { return holder.canReadLine() || holder.state() == QProcess::NotRunning; }, 20000));
    ASSERT_EQ(holder.readLine().trimmed(), QByteArray("claimed"));

    QtDesktop desktop(QStringLiteral("Pemika"));
    EXPECT_FALSE(desktop.ClaimSingleInstance(program));
    holder.kill();
    ASSERT_TRUE(holder.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(QtDesktop::InstanceLockPath(program))); // left behind, as by a crash
    EXPECT_TRUE(desktop.ClaimSingleInstance(program));
}

// The script writes its working directory to a relative file. Finding that file in `dir` with
// `dir`'s path in it shows the program ran in its own folder.
TEST(QtDesktop, StartProgramRunsExecutablesInTheirFolder) {
    QtDesktop desktop(QStringLiteral("Pemika"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("tool"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\npwd > ran.txt\n");
    file.close();

    EXPECT_FALSE(desktop.StartProgram(dir.filePath(QStringLiteral("missing"))));
    EXPECT_FALSE(desktop.StartProgram(dir.path())); // a folder is no program
    EXPECT_FALSE(desktop.StartProgram(script));     // not executable yet

    ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    EXPECT_TRUE(desktop.StartProgram(script));
    const QString ran = dir.filePath(QStringLiteral("ran.txt"));
    ASSERT_TRUE(WaitFor([&] { return QFileInfo(ran).size() > 0; }));
    QFile output(ran);
    ASSERT_TRUE(output.open(QIODevice::ReadOnly));
    // Both sides are canonicalised, because the temporary folder may be reached through a symbolic
    // link.
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(output.readAll().trimmed())).canonicalFilePath(),
              QFileInfo(dir.path()).canonicalFilePath());
}

// The odd sizes, such as 301 x 77, cannot centre exactly, hence the tolerance of 1 pixel each way.
// The frame, decorations included, is measured against the screen's available area.
TEST(QtDesktop, CenterWindowPutsTheWindowInTheMiddleOfItsScreen) {
    QtDesktop desktop(QStringLiteral("Pemika"));
    for (const QSize size : {QSize(634, 320), QSize(301, 77)}) {
        QWidget window;
        window.resize(size);
        window.move(3, 5);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        desktop.CenterWindow(&window);
        const QRect area = window.screen()->availableGeometry();
        const QPoint offset = window.frameGeometry().center() - area.center();
        EXPECT_LE(std::abs(offset.x()), 1) << size.width();
        EXPECT_LE(std::abs(offset.y()), 1) << size.height();
    }
}

// SetTopmost shows the window and pins it on top. BringToTop only shows it.
TEST(QtDesktop, TopmostPinsAndBringToTopDoesNot) {
    QtDesktop desktop(QStringLiteral("Pemika"));
    QWidget viewer;
    desktop.SetTopmost(&viewer);
    EXPECT_TRUE(viewer.isVisible());
    EXPECT_TRUE(viewer.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QWidget menu;
    desktop.BringToTop(&menu);
    EXPECT_TRUE(menu.isVisible());
    EXPECT_FALSE(menu.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

// The icon file does not exist. Adding twice, deleting twice and deleting after the window is
// destroyed must all pass without a crash.
TEST(QtDesktop, TrayWithoutANotificationAreaDoesNoHarm) {
    QtDesktop desktop(QStringLiteral("Pemika"));
    if (Offscreen()) {
        EXPECT_FALSE(desktop.TrayAvailable());
    }
    QWidget kept;
    desktop.TrayAdd(&kept, QStringLiteral("/nonexistent/hq.ico"), QString(), {});
    desktop.TrayAdd(&kept, QStringLiteral("/nonexistent/hq.ico"), QStringLiteral("tip"), {});
    desktop.TrayDelete(&kept);
    desktop.TrayDelete(&kept);
    // A window destroyed before its icon is removed takes the icon along.
    auto* gone = new QWidget;
    desktop.TrayAdd(gone, QStringLiteral("/nonexistent/hq.ico"), QString(), {});
    delete gone;
    desktop.TrayDelete(gone);
}

// FrameEdges are left, top, right and bottom, and the corner is `origin`. OpenInsideOut starts
// from the edges swapped, right/bottom in place of left/top. The left-edge modes start as a
// zero-width column at origin.x that spans the window's top to bottom.
TEST(QtDesktop, FramePathsFollowTheModes) {
    using A = Desktop::Animation;
    const QRect window(100, 50, 634, 320); // edges 100, 50, 734, 370
    const QPoint origin(0, 0);
    struct Case {
        A mode;
        FrameEdges from;
        FrameEdges to;
    } cases[] = {
        {A::OpenFromCorner, {0, 0, 0, 0}, {100, 50, 734, 370}},
        {A::CloseToCorner, {100, 50, 734, 370}, {0, 0, 0, 0}},
        {A::OpenInsideOut, {734, 370, 100, 50}, {100, 50, 734, 370}},
        {A::OpenFromLeft, {0, 50, 0, 370}, {100, 50, 734, 370}},
        {A::CloseToLeft, {100, 50, 734, 370}, {0, 50, 0, 370}},
    };
    for (const Case& c : cases) {
        const FramePath path = FramePathFor(c.mode, window, origin);
        EXPECT_EQ(path.from, c.from) << static_cast<int>(c.mode);
        EXPECT_EQ(path.to, c.to) << static_cast<int>(c.mode);
    }
    // A second screen: the corner and the left edge are that screen's.
    const FramePath right = FramePathFor(A::OpenFromLeft, QRect(1300, 50, 10, 10), QPoint(1280, 0));
    EXPECT_EQ(right.from, (FrameEdges{1280, 50, 1280, 60}));
}

// A 150 ms outline must return within 100 ms, add one top-level widget while it plays, and remove
// that widget within 3 s.
TEST(QtDesktop, FrameOutlineReturnsAtOnceAndRemovesItself) {
    const qsizetype before = QApplication::topLevelWidgets().size();
    QDeadlineTimer call(100);
    PlayFrameOutline(FramePathFor(Desktop::Animation::OpenInsideOut, QRect(10, 10, 200, 100), {}), 150);
    EXPECT_FALSE(call.hasExpired());
    EXPECT_EQ(QApplication::topLevelWidgets().size(), before + 1);
    EXPECT_TRUE(WaitFor([&] { return QApplication::topLevelWidgets().size() == before; }, 3000));

    // Offscreen there is nothing to see: the desktop skips the frame altogether.
    QtDesktop desktop(QStringLiteral("Pemika"));
    QWidget window;
    const qsizetype withWindow = QApplication::topLevelWidgets().size();
    // Off screen no outline appears at all. Elsewhere the outline must still remove itself.
    desktop.AnimateWindowRect(&window, Desktop::Animation::OpenFromCorner);
    if (Offscreen()) {
        EXPECT_EQ(QApplication::topLevelWidgets().size(), withWindow);
    }
    EXPECT_TRUE(WaitFor([&] { return QApplication::topLevelWidgets().size() == withWindow; }, 3000));
}

TEST(QtDesktop, WindowFontsAreInstalledAndWindowsNamesReachThem) {
    // A family that is not installed would still draw, through a slow search for a stand-in.
    for (const QString& family : {GothicFamily(), ArialFamily()})
        EXPECT_EQ(QFontInfo(QFont(family, 12)).family(), family) << family.toStdString();
    // After registration, the Windows names, including the full-width Japanese one, resolve to the
    // installed families.
    RegisterWindowsFontNames();
    const std::pair<QString, QString> names[] = {{S(u"ＭＳ ゴシック"), GothicFamily()},
                                                 {QStringLiteral("MS Gothic"), GothicFamily()},
                                                 {QStringLiteral("Arial"), ArialFamily()}};
    for (const auto& [windowsName, family] : names)
        EXPECT_EQ(QFontInfo(QFont(windowsName, 12)).family(), family) << windowsName.toStdString();
}
