// The yardstick of the start-up benchmark: a plain Qt Widgets window the size of the collapsed
// calendar window, shown, with nothing in it.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(634, 52);
    window.show();
    return app.exec();
}
