// Measures how sharp an edge of a screenshot is, for the end-to-end tests of dense screens.
//
// usage: edge_probe FILE.png X Y DX DY LENGTH
//
// Walks LENGTH pixels from (X, Y) in steps of (DX, DY), from outside a picture button across its
// dark outline into its lit bevel, and prints "rise=N" and the walk's greys: N is how many steps
// the brightness takes from the last pixel as dark as the outline (within a tenth of the way from
// the darkest to the brightest after it) to the first within a tenth of that brightest. A button
// drawn for the screen rises in one step; a small picture enlarged smears its edge into a ramp.
#include <QImage>
#include <QList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: edge_probe FILE.png X Y DX DY LENGTH\n");
        return 2;
    }
    const QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "edge_probe: cannot read %s\n", argv[1]);
        return 1;
    }
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), dx = std::atoi(argv[4]),
              dy = std::atoi(argv[5]);
    const int length = std::atoi(argv[6]);
    QList<int> grey;
    for (int i = 0; i < length; ++i) {
        const QPoint at(x + i * dx, y + i * dy);
        if (!image.rect().contains(at)) {
            std::fprintf(stderr, "edge_probe: (%d, %d) is outside the %dx%d picture %s\n", at.x(), at.y(),
                         image.width(), image.height(), argv[1]);
            return 1;
        }
        grey.append(qGray(image.pixel(at)));
    }
    const auto darkest = std::min_element(grey.begin(), grey.end());
    const int dark = *darkest;
    const int bright = *std::max_element(darkest, grey.end());
    const int low = dark + (bright - dark) / 10;
    const int high = bright - (bright - dark) / 10;
    int lastDark = -1;
    int firstBright = -1;
    for (int i = 0; i < length && firstBright < 0; ++i) {
        if (grey[i] <= low)
            lastDark = i;
        else if (lastDark >= 0 && grey[i] >= high)
            firstBright = i;
    }
    if (firstBright < 0) {
        std::fprintf(stderr, "edge_probe: no edge from dark to bright along the walk in %s\n", argv[1]);
        return 1;
    }
    std::printf("rise=%d greys", firstBright - lastDark);
    for (const int g : grey)
        std::printf(" %d", g);
    std::printf("\n");
    return 0;
}
