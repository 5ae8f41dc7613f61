#include "caldav_client.h"

namespace pemika {

// Placeholder until the client lands.
struct CalDavClient::Impl {
    QHash<QString, int> counts;
};

CalDavClient::CalDavClient(const QUrl&, const QString&, const QString&, Options)
    : m_impl(std::make_unique<Impl>()) {}
CalDavClient::CalDavClient(const QUrl& server, const QString& user, const QString& password)
    : CalDavClient(server, user, password, Options{}) {}
CalDavClient::~CalDavClient() = default;

QString CalDavClient::CheckServerUrl(const QUrl&) {
    return {};
}
Result<QList<CalDavClient::Calendar>> CalDavClient::discover() {
    return Result<QList<Calendar>>::failure(QStringLiteral("not built yet"));
}
Result<CalDavClient::Calendar> CalDavClient::calendar(const QString&) {
    return Result<Calendar>::failure(QStringLiteral("not built yet"));
}
Result<CalDavClient::Changes> CalDavClient::changesSince(const QString&, const QString&,
                                                         const QHash<QString, QString>&) {
    return Result<Changes>::failure(QStringLiteral("not built yet"));
}
Result<QList<CalDavClient::Resource>> CalDavClient::list(const QString&) {
    return Result<QList<Resource>>::failure(QStringLiteral("not built yet"));
}
Result<CalDavClient::PutResult> CalDavClient::put(const QString&, const QByteArray&, const QString&) {
    return Result<PutResult>::failure(QStringLiteral("not built yet"));
}
Result<bool> CalDavClient::remove(const QString&, const QString&) {
    return Result<bool>::failure(QStringLiteral("not built yet"));
}
const QHash<QString, int>& CalDavClient::requestCounts() const {
    return m_impl->counts;
}

} // namespace pemika
