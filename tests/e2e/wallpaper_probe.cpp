// Pictures for the wallpaper's end-to-end test: draws a bitmap of two halves, and reads one
// pixel of any picture (the bitmap, or a screenshot of the root window).
#include <QImage>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc == 5 && std::strcmp(argv[1], "draw") == 0) {
        // Left half and right half in two colours, so a stretched picture can be told from a
        // plain colour and from one that is mirrored or shifted.
        const int width = QByteArray(argv[3]).toInt();
        const int height = QByteArray(argv[4]).toInt();
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor(200, 30, 40));
        for (int y = 0; y < height; ++y)
            for (int x = width / 2; x < width; ++x)
                image.setPixelColor(x, y, QColor(20, 60, 210));
        return image.save(QString::fromLocal8Bit(argv[2]), "BMP") ? 0 : 1;
    }
    if (argc == 5 && std::strcmp(argv[1], "pixel") == 0) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const int x = QByteArray(argv[3]).toInt();
        const int y = QByteArray(argv[4]).toInt();
        if (image.isNull() || !image.valid(x, y)) {
            std::fprintf(stderr, "%s has no pixel %d,%d\n", argv[2], x, y);
            return 1;
        }
        const QColor colour = image.pixelColor(x, y);
        std::printf("%d %d %d\n", colour.red(), colour.green(), colour.blue());
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "size") == 0) {
        const QImage image(QString::fromLocal8Bit(argv[2]));
        if (image.isNull())
            return 1;
        std::printf("%d %d\n", image.width(), image.height());
        return 0;
    }
    std::fprintf(stderr, "usage: wallpaper_probe draw FILE.bmp WIDTH HEIGHT | pixel FILE X Y | size FILE\n");
    return 2;
}
