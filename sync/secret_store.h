#pragma once

#include "foundation/result.h"

#include <QString>

namespace pemika {

// The desktop's secret store (Secret Service on Linux, the credential store on Windows), where
// the CalDAV passwords live. Calls block until the store answered; they need no window and work
// on any thread that runs an event loop or none.
class SecretStore {
public:
    virtual ~SecretStore() = default;
    // The secret under `key`; an empty value when none is stored. The error says the store
    // cannot be reached (none runs, it is locked and the user refused) or what it answered.
    virtual Result<QString> read(const QString& key) = 0;
    // Returns the description of a failure, or the empty text.
    virtual QString write(const QString& key, const QString& secret) = 0;
    // Removing a missing key is no failure.
    virtual QString remove(const QString& key) = 0;
};

// The store through QtKeychain, service name "pemika". With no store on the desktop every call
// fails with a description that says so; nothing is ever kept in a file instead.
class KeychainSecretStore final : public SecretStore {
public:
    Result<QString> read(const QString& key) override;
    QString write(const QString& key, const QString& secret) override;
    QString remove(const QString& key) override;
};

} // namespace pemika
