#pragma once

#include "sync/secret_store.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace pemika::testing {

// A secret store in memory. `failure` set: every call fails with it and nothing changes. Safe
// to call from the worker threads the windows use.
class FakeSecretStore final : public SecretStore {
public:
    Result<QString> read(const QString& key) override {
        QMutexLocker lock(&m_lock);
        ++reads;
        if (!failure.isEmpty())
            return Result<QString>::failure(failure);
        return Result<QString>::success(secrets.value(key));
    }
    QString write(const QString& key, const QString& secret) override {
        QMutexLocker lock(&m_lock);
        if (!failure.isEmpty())
            return failure;
        secrets.insert(key, secret);
        return {};
    }
    QString remove(const QString& key) override {
        QMutexLocker lock(&m_lock);
        if (!failure.isEmpty())
            return failure;
        secrets.remove(key);
        return {};
    }

    QHash<QString, QString> secrets;
    QString failure;
    int reads = 0;

private:
    QMutex m_lock;
};

} // namespace pemika::testing
