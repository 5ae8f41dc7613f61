#pragma once

#include <QString>

#include <memory>

class QLockFile;

namespace pemika {

// A lock file that both programs take around a read and the write over it. A holder that died is
// seen at once by its process id; a live one older than `staleMs` counts as abandoned. Held while
// the object lives, or until release(). Each user of it says in its own words what it guards.
class FileLock {
public:
    enum class Outcome { Held, Busy, NoRight, Failed };

    FileLock(const QString& path, int waitMs, int staleMs);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    bool held() const { return m_lock != nullptr; }
    // Why it is not held: Busy when another holder kept it through the wait.
    Outcome outcome() const { return m_outcome; }
    // " (program、プロセス pid)" of the holder that kept it, when it could be read; else empty.
    const QString& holder() const { return m_holder; }
    void release();

private:
    std::unique_ptr<QLockFile> m_lock;
    Outcome m_outcome = Outcome::Held;
    QString m_holder;
};

} // namespace pemika
