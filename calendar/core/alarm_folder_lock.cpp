#include "alarm_folder_lock.h"

#include <QDir>
#include <QLockFile>

namespace pemika {

QString AlarmFolderLock::FileName() {
    return QStringLiteral("alarms.lock");
}

AlarmFolderLock::AlarmFolderLock(const QString& alarmDir, int waitMs)
    : m_lock(std::make_unique<QLockFile>(QDir(alarmDir).filePath(FileName()))) {
    m_lock->setStaleLockTime(kStaleMs);
    if (m_lock->tryLock(waitMs))
        return;
    const QString path = QDir::toNativeSeparators(m_lock->fileName());
    m_error =
        m_lock->error() == QLockFile::LockFailedError
            ? QStringLiteral("ほかのプログラムがアラームフォルダーを書き換え中です (ロックファイル「%1」)。"
                             "しばらくしてから、もう一度操作してください")
                  .arg(path)
            : QStringLiteral("アラームフォルダーのロックファイル「%1」を作れません").arg(path);
    m_lock.reset();
}

AlarmFolderLock::~AlarmFolderLock() = default;

void AlarmFolderLock::release() {
    m_lock.reset();
}

} // namespace pemika
