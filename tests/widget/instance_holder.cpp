// Claims the single-instance lock of the program named on the command line, says so on standard
// output and then waits until it is killed, leaving the lock file behind as a crash would.
#include "foundation/gui/qt_desktop.h"

#include <QCoreApplication>
#include <QString>

#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    pemika::QtDesktop desktop(QStringLiteral("holder"));
    if (!desktop.ClaimSingleInstance(QString::fromLocal8Bit(argv[1])))
        return 1;
    std::puts("claimed");
    std::fflush(stdout);
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}
