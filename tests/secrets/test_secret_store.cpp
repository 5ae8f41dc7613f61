// The QtKeychain store against a real Secret Service (gnome-keyring on a private bus).
#include "sync/secret_store.h"

#include "secret_service.h"
#include "temp_program_folder.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace pemika;
using pemika::testing::S;
using pemika::testing::SecretService;

namespace {

SecretService* g_service = nullptr;

class SecretStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(g_service, nullptr);
        ASSERT_FALSE(g_service->bus.address.isEmpty()) << "dbus-daemon did not start";
        ASSERT_TRUE(g_service->ready) << "gnome-keyring-daemon did not take the Secret Service's name: "
                                      << g_service->failure.toStdString();
    }
    KeychainSecretStore m_store;
};

// Every file under `root` whose bytes hold `secret` in UTF-8 or CP932.
QStringList FilesHolding(const QString& root, const QString& secret) {
    QStringList found;
    QDirIterator files(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        if (bytes.contains(secret.toUtf8()) || bytes.contains(ToCp932(secret)))
            found << file.fileName();
    }
    return found;
}

} // namespace

// Written, read back, replaced and removed; the value sits in the store under the service
// "pemika" and in no file, the keyring's own included (it keeps it encrypted).
TEST_F(SecretStoreTest, RoundTripKeepsTheSecretInTheStoreOnly) {
    const QString key = QStringLiteral("bob@https://dav.example.com/#0a1b2c3d");
    const QString secret = S(u"ひみつのパスワード-42");
    EXPECT_EQ(m_store.write(key, secret), QString());
    const Result<QString> read = m_store.read(key);
    ASSERT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value, secret);

    const QString listed = SecretService::SecretTool({QStringLiteral("search"), QStringLiteral("--all"),
                                                      QStringLiteral("server"), QStringLiteral("pemika")});
    EXPECT_TRUE(listed.contains(QStringLiteral("attribute.user = ") + key)) << listed.toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("secret = ") + secret)) << listed.toStdString();
    EXPECT_EQ(FilesHolding(g_service->home(), secret), QStringList());

    EXPECT_EQ(m_store.write(key, QStringLiteral("second")), QString());
    EXPECT_EQ(m_store.read(key).value, QStringLiteral("second"));

    EXPECT_EQ(m_store.remove(key), QString());
    const Result<QString> gone = m_store.read(key);
    EXPECT_TRUE(gone.ok()) << gone.error.toStdString();
    EXPECT_EQ(gone.value, QString());
    EXPECT_FALSE(SecretService::SecretTool({QStringLiteral("search"), QStringLiteral("--all"),
                                            QStringLiteral("server"), QStringLiteral("pemika")})
                     .contains(key));
}

// A key never written reads as the empty value, and removing it is no failure.
TEST_F(SecretStoreTest, MissingKeyIsEmptyNotAnError) {
    const Result<QString> read = m_store.read(QStringLiteral("nobody@https://x.example/#ffffffff"));
    EXPECT_TRUE(read.ok()) << read.error.toStdString();
    EXPECT_EQ(read.value, QString());
    EXPECT_EQ(m_store.remove(QStringLiteral("nobody@https://x.example/#ffffffff")), QString());
}

// The store answers on any thread, one after the other (QtKeychain's own queue would strand a
// job started from a second thread), and the calling thread's events go on meanwhile.
TEST_F(SecretStoreTest, WorksFromWorkerThreadsAndKeepsTheCallerResponsive) {
    QString fromWorker;
    for (int round = 0; round < 2; ++round) {
        QThread* worker = QThread::create([this, round, &fromWorker] {
            const QString key = QStringLiteral("worker%1").arg(round);
            if (const QString error = m_store.write(key, QStringLiteral("w%1").arg(round));
                !error.isEmpty()) {
                fromWorker = error;
                return;
            }
            fromWorker = m_store.read(key).value;
        });
        worker->start();
        ASSERT_TRUE(worker->wait(30000));
        delete worker;
        EXPECT_EQ(fromWorker, QStringLiteral("w%1").arg(round));
    }

    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(0);
    EXPECT_EQ(m_store.write(QStringLiteral("main"), QStringLiteral("m")), QString());
    EXPECT_EQ(m_store.read(QStringLiteral("worker0")).value, QStringLiteral("w0"));
    EXPECT_GT(ticks, 0);
}

int main(int argc, char** argv) {
    // Before the application object: the bus address must be set before anything connects. The
    // build's listing of the tests needs no store.
    const bool listing = std::any_of(
        argv, argv + argc, [](const char* arg) { return QByteArrayView(arg) == "--gtest_list_tests"; });
    std::optional<SecretService> service;
    if (!listing)
        g_service = &service.emplace();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    const int code = RUN_ALL_TESTS();
    g_service = nullptr;
    return code;
}
