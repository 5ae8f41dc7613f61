/*
 * Takes a lock file when constructed, waiting up to waitMs and counting a lock older than staleMs
 * as stale. On failure it records why, and for a busy lock who holds it.
 */
#include "file_lock.h"

#include <QLockFile>

namespace pemika {

FileLock::FileLock(const QString& path, int waitMs, int staleMs) : m_lock(std::make_unique<QLockFile>(path)) {
    m_lock->setStaleLockTime(staleMs);
    if (m_lock->tryLock(waitMs))
        return;
    switch (m_lock->error()) {
    case QLockFile::LockFailedError: {
        m_outcome = Outcome::Busy;
        qint64 pid = 0;
        QString host;
        QString program;
        if (m_lock->getLockInfo(&pid, &host, &program))
            m_holder = QStringLiteral(" (%1、プロセス %2)").arg(program).arg(pid);
        break;
    }
    case QLockFile::PermissionError:
        m_outcome = Outcome::NoRight;
        break;
    default:
        m_outcome = Outcome::Failed;
        break;
    }
    // A lock that was not taken keeps no lock object.
    m_lock.reset();
}

FileLock::~FileLock() = default;

void FileLock::release() {
    m_lock.reset();
}

} // namespace pemika
