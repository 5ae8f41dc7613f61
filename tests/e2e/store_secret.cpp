// e2e_store_secret KEY: stores the first line of standard input under KEY in the desktop's secret
// store, as the account page of pemika_config does, so that a script never puts a password on a
// command line. Exit 0 when stored, 1 with the store's reason on standard error.
#include "sync/secret_store.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (args.size() != 2) {
        err << "usage: e2e_store_secret KEY <SECRET\n";
        return 2;
    }
    QTextStream in(stdin);
    const QString secret = in.readLine();
    pemika::KeychainSecretStore store;
    if (const QString error = store.write(args[1], secret); !error.isEmpty()) {
        err << error << '\n';
        return 1;
    }
    return 0;
}
