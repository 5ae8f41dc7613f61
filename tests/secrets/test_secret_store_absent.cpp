// The QtKeychain store with no Secret Service at all: no session bus answers.
#include "sync/secret_store.h"

#include "temp_program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pemika;
using pemika::testing::S;

namespace {

QTemporaryDir* g_home = nullptr;
const QString kNoStore = S(u"パスワードを保存するシークレットサービスがありません");

} // namespace

// Each call fails at once, saying there is no store and naming the key, and nothing of the
// secret lands in a file instead (QtKeychain's plain-text fallback stays off).
TEST(SecretStoreAbsent, EveryCallFailsClearlyAndKeepsNothing) {
    ASSERT_NE(g_home, nullptr);
    KeychainSecretStore store;
    const QString key = QStringLiteral("bob@https://dav.example.com/#0a1b2c3d");
    QElapsedTimer took;
    took.start();

    const QString written = store.write(key, QStringLiteral("hunter2"));
    EXPECT_TRUE(written.startsWith(kNoStore)) << written.toStdString();
    EXPECT_TRUE(written.contains(key)) << written.toStdString();
    EXPECT_FALSE(written.contains(QStringLiteral("hunter2")));

    const Result<QString> read = store.read(key);
    EXPECT_FALSE(read.ok());
    EXPECT_TRUE(read.error.startsWith(kNoStore)) << read.error.toStdString();

    const QString removed = store.remove(key);
    EXPECT_TRUE(removed.startsWith(kNoStore)) << removed.toStdString();
    EXPECT_LT(took.elapsed(), 20000);

    QDirIterator files(g_home->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList made;
    while (files.hasNext())
        made << files.next();
    EXPECT_EQ(made, QStringList());
}

int main(int argc, char** argv) {
    QTemporaryDir home;
    g_home = &home;
    // A bus address where nothing listens, and no display that could start a bus of its own.
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            "unix:path=" + QFile::encodeName(home.filePath(QStringLiteral("no-bus"))));
    qunsetenv("DISPLAY");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_CURRENT_DESKTOP");
    qunsetenv("DESKTOP_SESSION");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    g_home = nullptr;
    return code;
}
