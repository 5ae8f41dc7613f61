#include "temp_program_folder.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using pemika::testing::TempProgramFolder;

namespace {

// Starts the probe, waits for its "saving" line, then kills it as soon as the temporary file
// beside the target has grown. Returns whether the kill landed while the save was under way.
bool KillHalfWay(const QString& target, int megabytes) {
    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const QByteArray path = target.toLocal8Bit();
    const QByteArray size = QByteArray::number(megabytes);
    char* argv[] = {const_cast<char*>(PEMIKA_PROBE), const_cast<char*>(path.constData()),
                    const_cast<char*>(size.constData()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PEMIKA_PROBE, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        return false;
    }
    char line[16] = {};
    [[maybe_unused]] const ssize_t n = read(out[0], line, sizeof line - 1); // "saving"
    close(out[0]);

    // The writer's temporary file may have no name yet (O_TMPFILE): look at its open files.
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    bool caught = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return false; // finished before it could be caught
        for (const QString& fd :
             QDir(fds).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            struct stat info {};
            const QByteArray link = (fds + u'/' + fd).toLocal8Bit();
            if (stat(link.constData(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 1024 * 1024)
                caught = true;
        }
        if (caught)
            break;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    return caught && WIFSIGNALED(status);
}

} // namespace

TEST(AtomicWriter, KilledHalfWayThroughALargeSaveLeavesTheOldFileWhole) {
    TempProgramFolder dir;
    const QByteArray old = QByteArray("\"old record\"\r\n").repeated(1000);
    dir.writeBytes(QStringLiteral("everyday.txt"), old);
    const QString target = dir.path(QStringLiteral("everyday.txt"));

    bool caught = false;
    for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
        caught = KillHalfWay(target, 64 << std::min(attempt, 2));
        const QByteArray now = dir.readBytes(QStringLiteral("everyday.txt"));
        // Whenever the kill lands, the file is the old one or the whole new one.
        if (now != old) {
            ASSERT_EQ(now.size(), qsizetype(64) * 1024 * 1024 << std::min(attempt, 2));
            dir.writeBytes(QStringLiteral("everyday.txt"), old);
        } else {
            SUCCEED();
        }
    }
    ASSERT_TRUE(caught) << "the save always finished before it could be killed";
    EXPECT_EQ(dir.readBytes(QStringLiteral("everyday.txt")), old);
}
