// Widget tests need an application object before the first widget, so they bring their own main.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // ctest and the build's test discovery may run this without the test script's environment.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
