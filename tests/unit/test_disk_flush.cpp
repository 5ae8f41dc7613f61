// The flushes to the disk, seen from outside: this test program puts its own fsync, fdatasync
// and syncfs in front of the C library's, so a test can count them, slow them down like a slow
// USB stick, or make them fail like a disk that is full or broken.
#include "calendar/window/window_places.h"
#include "foundation/atomic_file.h"
#include "foundation/profile_file.h"

#include "temp_program_folder.h"

#include <QDir>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include <dlfcn.h>

namespace {

std::atomic<int> g_flushes{0};
std::atomic<int> g_delayMs{0};
std::atomic<int> g_failWith{0};

int Flush(const char* name, int fd) {
    ++g_flushes;
    if (const int delay = g_delayMs.load(); delay > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (const int error = g_failWith.load(); error != 0) {
        errno = error;
        return -1;
    }
    using Real = int (*)(int);
    static_assert(sizeof(Real) == sizeof(void*));
    return reinterpret_cast<Real>(dlsym(RTLD_NEXT, name))(fd);
}

} // namespace

extern "C" int fsync(int fd) {
    return Flush("fsync", fd);
}
extern "C" int fdatasync(int fd) {
    return Flush("fdatasync", fd);
}
extern "C" int syncfs(int fd) {
    return Flush("syncfs", fd);
}

using namespace pemika;
using pemika::testing::S;
using pemika::testing::TempProgramFolder;

namespace {

class DiskFlush : public ::testing::Test {
protected:
    void TearDown() override {
        g_delayMs = 0;
        g_failWith = 0;
    }
    QString file() const { return m_dir.path(QStringLiteral("tvnk.ini")); }
    // Every name in the folder: a temporary file left behind shows here.
    QStringList names() const {
        return QDir(m_dir.path(QString())).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    // The flushes `write` makes, and how long it takes.
    template <typename Write> std::pair<int, qint64> measure(Write write) {
        const int before = g_flushes;
        QElapsedTimer timer;
        timer.start();
        write();
        return {g_flushes - before, timer.elapsed()};
    }

    TempProgramFolder m_dir;
};

const ExitKeys kRead{WindowPlaces{QPoint(0, 0), QPoint(0, 0), QPoint(0, 0)}, 0, 0};
const ExitKeys kMoved{WindowPlaces{QPoint(10, 20), QPoint(30, 40), QPoint(50, 60)}, 3, 1};

} // namespace

TEST_F(DiskFlush, TheCalendarsExitFlushesAsOftenAsOneKeyDoes) {
    m_dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=x\r\n"));
    const int oneKey =
        measure([&] {
            ASSERT_EQ(WriteIni(QStringLiteral("CONFIG"), QStringLiteral("Only"), S(u"0"), file()), QString());
        }).first;
    ASSERT_GT(oneKey, 0); // the interposed functions are the ones the writer calls
    // Eight keys changed since the start.
    EXPECT_EQ(measure([&] { ASSERT_EQ(SaveWindowPlaces(file(), kMoved, kRead), QString()); }).first, oneKey);
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("AlarmWindowX"), file()),
              QStringLiteral("900"));
    // Nothing changed since the start: nothing is flushed at all.
    EXPECT_EQ(measure([&] { ASSERT_EQ(SaveWindowPlaces(file(), kRead, kRead), QString()); }).first, 0);
}

TEST_F(DiskFlush, OnASlowDiskTheExitTakesOneFlushNotEight) {
    m_dir.write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=x\r\n"));
    g_delayMs = 150;
    const auto [flushes, oneKey] = measure([&] {
        ASSERT_EQ(WriteIni(QStringLiteral("CONFIG"), QStringLiteral("Only"), S(u"0"), file()), QString());
    });
    const qint64 exit =
        measure([&] { ASSERT_EQ(SaveWindowPlaces(file(), kMoved, kRead), QString()); }).second;
    // The way the keys were written before: one rewrite, and its flush, per key.
    const qint64 perKey =
        measure([&] {
            for (const char16_t* key : {u"MainWindowX", u"MainWindowY", u"ViewWindowX", u"ViewWindowY",
                                        u"AlarmWindowX", u"AlarmWindowY", u"MrqColor", u"Only"})
                ASSERT_EQ(WriteIni(QStringLiteral("CONFIG"), S(key), S(u"7"), file()), QString());
        }).second;
    std::printf("flush delay 150 ms, %d flush calls per rewrite: one key %lld ms, exit (8 keys) %lld ms, "
                "8 keys one by one %lld ms\n",
                flushes, static_cast<long long>(oneKey), static_cast<long long>(exit),
                static_cast<long long>(perKey));
    EXPECT_LT(exit, oneKey * 3 / 2 + 100);
    EXPECT_GT(perKey, exit * 6);
}

TEST_F(DiskFlush, AFailingFlushLeavesTheOldFileAndNoTemporary) {
    const QByteArray old("[CONFIG]\r\nTitle=old\r\n");
    m_dir.writeBytes(QStringLiteral("tvnk.ini"), old);
    m_dir.writeBytes(QStringLiteral("b.txt"), "old b");
    const QStringList before = names();
    g_failWith = EIO;

    const QString single = WriteFileAtomic(file(), QByteArray("new"));
    EXPECT_TRUE(single.contains(file())) << single.toStdString();
    const QString settings = WriteIni(QStringLiteral("CONFIG"), QStringLiteral("Title"), S(u"new"), file());
    EXPECT_TRUE(settings.contains(file())) << settings.toStdString();

    AtomicFileBatch batch;
    ASSERT_EQ(batch.stage(file(), QByteArray("new")), QString());
    ASSERT_EQ(batch.stage(m_dir.path(QStringLiteral("b.txt")), QByteArray("new b")), QString());
    const QList<AtomicFileBatch::Failure> failures = batch.commit();
    ASSERT_EQ(failures.size(), 2);
    EXPECT_EQ(failures[0].path, file());
    EXPECT_TRUE(failures[1].description.contains(m_dir.path(QStringLiteral("b.txt"))));

    EXPECT_EQ(m_dir.readBytes(QStringLiteral("tvnk.ini")), old);
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("b.txt")), QByteArray("old b"));
    EXPECT_EQ(names(), before);
}

TEST_F(DiskFlush, ARenameThatFailsLeavesNoTemporary) {
    m_dir.writeBytes(QStringLiteral("a.txt"), "old a");
    AtomicFileBatch batch;
    ASSERT_EQ(batch.stage(m_dir.path(QStringLiteral("a.txt")), QByteArray("new a")), QString());
    ASSERT_EQ(batch.stage(m_dir.path(QStringLiteral("d")), QByteArray("new d")), QString());
    // Meanwhile "d" became a folder with a file in it: nothing can be renamed over it.
    m_dir.writeBytes(QStringLiteral("d/inside.txt"), "x");
    const QList<AtomicFileBatch::Failure> failures = batch.commit();
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].description.contains(m_dir.path(QStringLiteral("d"))))
        << failures[0].description.toStdString();
    EXPECT_EQ(m_dir.readBytes(QStringLiteral("a.txt")), QByteArray("new a"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("a.txt"), QStringLiteral("d")}));
}
