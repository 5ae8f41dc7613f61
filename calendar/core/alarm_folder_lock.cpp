/*
 * Wraps a FileLock on the alarm folder's lock file. On failure the constructor keeps a message for
 * the user, telling a busy holder from a lock file that could not be made.
 */
#include "alarm_folder_lock.h"

#include "foundation/file_lock.h"

#include <QDir>

namespace pemika {

QString AlarmFolderLock::FileName() {
    return QStringLiteral("alarms.lock");
}

AlarmFolderLock::AlarmFolderLock(const QString& alarmDir, int waitMs)
    : m_lock(std::make_unique<FileLock>(QDir(alarmDir).filePath(FileName()), waitMs, kStaleMs)) {
    if (m_lock->held())
        return;
    const QString path = QDir::toNativeSeparators(QDir(alarmDir).filePath(FileName()));
    m_error =
        m_lock->outcome() == FileLock::Outcome::Busy
            ? QStringLiteral("ほかのプログラムがアラームフォルダーを書き換え中です (ロックファイル「%1」)。"
                             "しばらくしてから、もう一度操作してください")
                  .arg(path)
            : QStringLiteral("アラームフォルダーのロックファイル「%1」を作れません").arg(path);
    // Dropping the failed FileLock is what makes held() false and leaves error() as the only
    // trace.
    m_lock.reset();
}

AlarmFolderLock::~AlarmFolderLock() = default;

void AlarmFolderLock::release() {
    m_lock.reset();
}

} // namespace pemika
