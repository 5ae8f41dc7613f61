#include "secret_store.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QEventLoop>
#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace pemika {
namespace {

const QString kService = QStringLiteral("pemika");
// An unlock prompt of the keyring waits for the user; a store that never answers must not hold
// the caller for ever.
constexpr int kAnswerMs = 120000;

// QtKeychain queues its jobs in one object that lives in the thread that made the first job and
// is not safe across threads: a job started from a second thread, or after the first thread
// ended, would wait in that queue for ever. So every job runs in this one thread, which lives
// until the application object goes.
QMutex g_threadLock;
QThread* g_thread = nullptr;

void StopKeychainThread() {
    QMutexLocker lock(&g_threadLock);
    if (!g_thread)
        return;
    g_thread->quit();
    g_thread->wait();
    delete g_thread;
    g_thread = nullptr;
}

QThread* KeychainThread() {
    QMutexLocker lock(&g_threadLock);
    if (!g_thread) {
        g_thread = new QThread;
        g_thread->setObjectName(QStringLiteral("secret store"));
        g_thread->start();
        if (QCoreApplication::instance())
            qAddPostRoutine(StopKeychainThread);
    }
    return g_thread;
}

// What a job answered, handed from the store's thread to the caller's.
struct Answer {
    QMutex lock;
    QEventLoop* waiting = nullptr; // the caller's loop while it waits; null once it gave up
    bool done = false;
    QKeychain::Error error = QKeychain::NoError;
    QString errorText;
    QString text;
};

// Whether a Secret Service (or the wallet daemon QtKeychain would use instead) can answer on the
// session bus. Runs in the store's thread, where the bus connection of that thread is made.
bool StoreOnBus() {
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface* names = bus.interface();
    const QDBusReply<QStringList> activatable = names->call(QStringLiteral("ListActivatableNames"));
    for (const QString& name : {QStringLiteral("org.freedesktop.secrets"),
                                QStringLiteral("org.kde.kwalletd5"), QStringLiteral("org.kde.kwalletd6")}) {
        if (names->isServiceRegistered(name) || (activatable.isValid() && activatable.value().contains(name)))
            return true;
    }
    return false;
}

QString NoStore(const QString& what, const QString& detail) {
    return QStringLiteral(
               "パスワードを保存するシークレットサービスがありません。デスクトップのキーリング "
               "(Secret Service) を使えるようにしてください。パスワードはほかのどこにも保存していません "
               "(%1: %2)")
        .arg(what, detail);
}

// Runs the job `make` returns in the store's thread and waits for its answer, turning the events
// of the caller's thread meanwhile (a window stays painted).
template <typename Make> std::shared_ptr<Answer> RunJob(Make make) {
    auto answer = std::make_shared<Answer>();
    QThread* thread = KeychainThread();
    QEventLoop loop;
    {
        QMutexLocker lock(&answer->lock);
        answer->waiting = &loop;
    }
    // The context object of the call lives in the store's thread: the job, its signals and the
    // D-Bus calls of QtKeychain all happen there.
    auto* context = new QObject;
    context->moveToThread(thread);
    QMetaObject::invokeMethod(context, [answer, make, context] {
        QKeychain::Job* job = make();
        job->setAutoDelete(true);
        QObject::connect(job, &QKeychain::Job::finished, [answer, context](QKeychain::Job* finished) {
            const QKeychain::Error error = finished->error();
            const bool absent = error != QKeychain::NoError && error != QKeychain::EntryNotFound &&
                                error != QKeychain::AccessDeniedByUser && !StoreOnBus();
            QMutexLocker lock(&answer->lock);
            answer->done = true;
            answer->error = absent ? QKeychain::NoBackendAvailable : error;
            answer->errorText = finished->errorString();
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                answer->text = read->textData();
            if (answer->waiting)
                QMetaObject::invokeMethod(answer->waiting, &QEventLoop::quit, Qt::QueuedConnection);
            context->deleteLater();
        });
        job->start();
    });
    QTimer::singleShot(kAnswerMs, &loop, &QEventLoop::quit);
    bool done = false;
    {
        QMutexLocker lock(&answer->lock);
        done = answer->done;
    }
    if (!done)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    QMutexLocker lock(&answer->lock);
    answer->waiting = nullptr;
    if (!answer->done) {
        answer->error = QKeychain::OtherError;
        answer->errorText = QStringLiteral("%1 秒待っても応答がありません").arg(kAnswerMs / 1000);
    }
    return answer;
}

QString Failure(const Answer& answer, const QString& what) {
    switch (answer.error) {
    case QKeychain::NoBackendAvailable:
        return NoStore(what, answer.errorText);
    case QKeychain::AccessDeniedByUser:
    case QKeychain::AccessDenied:
        return QStringLiteral("シークレットサービスが%1を拒みました (鍵が開いていません): %2")
            .arg(what, answer.errorText);
    default:
        return QStringLiteral("シークレットサービスで%1ができませんでした: %2").arg(what, answer.errorText);
    }
}

} // namespace

Result<QString> KeychainSecretStore::read(const QString& key) {
    const auto answer = RunJob([key] {
        auto* job = new QKeychain::ReadPasswordJob(kService);
        job->setKey(key);
        return job;
    });
    if (answer->error == QKeychain::NoError)
        return Result<QString>::success(answer->text);
    if (answer->error == QKeychain::EntryNotFound)
        return Result<QString>::success(QString());
    return Result<QString>::failure(
        Failure(*answer, QStringLiteral("「%1」のパスワードの読み出し").arg(key)));
}

QString KeychainSecretStore::write(const QString& key, const QString& secret) {
    const auto answer = RunJob([key, secret] {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setKey(key);
        job->setTextData(secret);
        return job;
    });
    if (answer->error == QKeychain::NoError)
        return {};
    return Failure(*answer, QStringLiteral("「%1」のパスワードの保存").arg(key));
}

QString KeychainSecretStore::remove(const QString& key) {
    const auto answer = RunJob([key] {
        auto* job = new QKeychain::DeletePasswordJob(kService);
        job->setKey(key);
        return job;
    });
    if (answer->error == QKeychain::NoError || answer->error == QKeychain::EntryNotFound)
        return {};
    return Failure(*answer, QStringLiteral("「%1」のパスワードの削除").arg(key));
}

} // namespace pemika
