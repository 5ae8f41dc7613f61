// A writer process for the kill test: saves a large file through the atomic writer so the test
// can kill it half-way.
#include "foundation/atomic_file.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc != 3)
        return 2;
    const QByteArray bytes(std::atoi(argv[2]) * 1024 * 1024, 'N');
    std::puts("saving");
    std::fflush(stdout);
    const QString error = pemika::WriteFileAtomic(QString::fromLocal8Bit(argv[1]), bytes);
    return error.isEmpty() ? 0 : 1;
}
