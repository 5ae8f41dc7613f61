#include "program_folder.h"

namespace pemika {

ProgramFolder::ProgramFolder(QString root) : m_root(std::move(root)) {
    m_root.replace(u'\\', u'/');
    if (!m_root.endsWith(u'/'))
        m_root += u'/';
}

QString ProgramFolder::path(QStringView stored) const {
    return m_root + StoredToNative(stored);
}

QString StoredToNative(QStringView stored) {
    QString native = stored.toString();
    native.replace(u'\\', u'/');
    return native;
}

} // namespace pemika
