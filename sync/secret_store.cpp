#include "secret_store.h"

namespace pemika {

// Placeholder until the QtKeychain store lands: refuses everything, keeps nothing.
Result<QString> KeychainSecretStore::read(const QString&) {
    return Result<QString>::failure(
        QStringLiteral("パスワードを保存する場所 (シークレットサービス) がありません"));
}
QString KeychainSecretStore::write(const QString&, const QString&) {
    return QStringLiteral("パスワードを保存する場所 (シークレットサービス) がありません");
}
QString KeychainSecretStore::remove(const QString&) {
    return {};
}

} // namespace pemika
