#pragma once

#include <QString>

#include <memory>

namespace pemika {

class FileLock;

// Both programs write a user's alarm folder: the calendar's dialogs save and delete its files,
// the configuration program imports into it. Every read-modify-write of that folder holds this
// lock from its read to its write, so one program never writes over what the other wrote in
// between. The CalDAV sync keeps its own lock for its own subfolder.
class AlarmFolderLock {
public:
    // Long enough for the other program to finish a save or an import's writes; short enough
    // that a stuck holder is told to the user before they think the window hung.
    static constexpr int kWaitMs = 3000;
    // A holder that died is seen at once by its process id; a live one this long is stuck.
    static constexpr int kStaleMs = 120000;

    // The lock file's name inside the alarm folder. No schedule file has that name or suffix, so
    // whatever reads the folder by file name passes it by.
    static QString FileName();

    // Takes the lock of the alarm folder `alarmDir` (a filesystem path), waiting up to `waitMs`.
    explicit AlarmFolderLock(const QString& alarmDir, int waitMs = kWaitMs);
    ~AlarmFolderLock();
    AlarmFolderLock(const AlarmFolderLock&) = delete;
    AlarmFolderLock& operator=(const AlarmFolderLock&) = delete;

    bool held() const { return m_lock != nullptr; }
    // Lets the other program in before this one is done, e.g. before asking the user anything.
    void release();
    // Why the lock was not taken, naming the lock file; empty when held.
    const QString& error() const { return m_error; }

private:
    std::unique_ptr<FileLock> m_lock;
    QString m_error;
};

} // namespace pemika
