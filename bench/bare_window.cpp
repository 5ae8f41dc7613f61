// The yardsticks of the start-up benchmarks: a plain Qt Widgets window the size of the collapsed
// calendar window, shown, with nothing in it (bare_window); and the same window showing the two
// lines of text the calendar's first frame shows, in the same fonts (bare_text_window). A window
// that draws no text never starts fontconfig or loads a font; the second shows what text alone
// costs any Qt window on this machine.
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(634, 52);
#ifdef PEMIKA_BARE_WITH_TEXT
    auto* message = new QLabel(QStringLiteral("今日も一日よろしくお願いします"), &window);
    message->setFont(QFont(QStringLiteral("IPAGothic"), 12));
    message->setGeometry(10, 4, 460, 20);
    auto* clock = new QLabel(QStringLiteral("TIME 12:34"), &window);
    clock->setFont(QFont(QStringLiteral("Liberation Sans"), 9, QFont::Bold));
    clock->setGeometry(500, 4, 120, 20);
#endif
    window.show();
    return app.exec();
}
