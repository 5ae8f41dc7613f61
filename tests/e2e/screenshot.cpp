// Saves a picture of the whole X screen (or one window, by its id) for the end-to-end tests.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

#include <cstdio>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: screenshot FILE.png [WINDOW-ID]\n");
        return 2;
    }
    const WId window = argc > 2 ? static_cast<WId>(QByteArray(argv[2]).toULongLong()) : 0;
    const QPixmap shot = QGuiApplication::primaryScreen()->grabWindow(window);
    return shot.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
