// Every writer of both programs on a disk that fills up: the program folder is a small tmpfs,
// mounted in a mount namespace of this test process alone, filled to a few KiB; each writer is
// given more bytes than that. It must fail naming its file, leave the old file byte for byte,
// leave no temporary file, and leave nothing held that stops the next write.
#include "calendar/core/schedule_files.h"
#include "calendar/core/startup.h"
#include "calendar/editing/schedule_editing.h"
#include "calendar/window/window_places.h"
#include "config/core/basic_settings.h"
#include "config/core/icalendar.h"
#include "config/core/import_alarms.h"
#include "config/core/screen_settings.h"
#include "foundation/autostart.h"
#include "foundation/fake_desktop.h"
#include "foundation/profile_file.h"
#include "sync/sync_settings.h"

#include "temp_program_folder.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <map>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace pemika;
using pemika::testing::S;

namespace {

constexpr int kFreeKiB = 8;
// More than is free, less than the whole file system.
constexpr int kLargeBytes = 12 * 1024;

QString Errno(const char* what) {
    return QStringLiteral("%1: %2").arg(QString::fromLatin1(what),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

// This process's own mounts, made once: what it mounts nobody else sees, and it goes with the
// process. The reason when it cannot have them; the empty text when it has.
const QString& PrivateMounts() {
    static const QString reason = []() -> QString {
        if (::unshare(CLONE_NEWNS) != 0)
            return Errno("unshare(CLONE_NEWNS)");
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return Errno("mount --make-rprivate /");
        return {};
    }();
    return reason;
}

// Every file under `root` with its bytes: a temporary file left behind, or an old file changed,
// shows as a difference.
std::map<QString, QByteArray> Tree(const QString& root) {
    std::map<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile in(path);
        files[QDir(root).relativeFilePath(path)] =
            in.open(QIODevice::ReadOnly) ? in.readAll() : "(unreadable)";
    }
    return files;
}

QString Records(int count, int length, const QString& prefix) {
    QString text = QStringLiteral("\"----\"\r\n");
    for (int i = 0; i < count; ++i)
        text += u'"' + prefix + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0')) + QString(length, u'x') +
                QStringLiteral("\"\r\n");
    return text;
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (const QString reason = PrivateMounts(); !reason.isEmpty())
            GTEST_SKIP() << "no file system of the test's own can be mounted (" << reason.toStdString()
                         << "): run as root or with CAP_SYS_ADMIN";
        ASSERT_TRUE(m_mountPoint.isValid());
        const QByteArray where = QFile::encodeName(m_mountPoint.path());
        if (::mount("tmpfs", where.constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=256k,mode=0700") != 0)
            GTEST_SKIP() << "tmpfs cannot be mounted here: " << Errno("mount").toStdString();
        m_mounted = true;
        m_folder = ProgramFolder(m_mountPoint.path());
    }
    void TearDown() override {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_mountPoint.path()).constData(), MNT_DETACH);
    }

    QString path(const QString& stored) const { return m_folder.path(stored); }
    void write(const QString& stored, const QByteArray& bytes) const {
        const QString file = path(stored);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << file.toStdString();
        ASSERT_EQ(out.write(bytes), bytes.size());
    }
    void write(const QString& stored, const QString& text) const { write(stored, ToCp932(text)); }

    // Fills the file system but for kFreeKiB: a reserve of that size is written, the rest is
    // filled until the disk says it is full, then the reserve is removed.
    void fill() const {
        write(QStringLiteral("reserve"), QByteArray(kFreeKiB * 1024, 'r'));
        const int fd = ::open(QFile::encodeName(path(QStringLiteral("filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        const QByteArray block(4096, 'f');
        while (::write(fd, block.constData(), block.size()) > 0) {
        }
        const int error = errno;
        ::close(fd);
        ASSERT_EQ(error, ENOSPC);
        ASSERT_TRUE(QFile::remove(path(QStringLiteral("reserve"))));
    }
    // Room again, for a write that must then go through.
    void makeRoom() const { ASSERT_TRUE(QFile::remove(path(QStringLiteral("filler")))); }

    struct Writer {
        const char* what;
        QString file; // the file it writes, which its failure must name
        std::function<QString()> write;
    };
    // Runs each writer on the full disk: a failure naming its file, nothing changed, nothing left.
    void expectEachFails(const QList<Writer>& writers) const {
        for (const Writer& writer : writers) {
            SCOPED_TRACE(writer.what);
            const std::map<QString, QByteArray> before = Tree(m_mountPoint.path());
            const QString error = writer.write();
            EXPECT_TRUE(error.contains(writer.file)) << "error: " << error.toStdString();
            EXPECT_EQ(Tree(m_mountPoint.path()), before);
        }
    }

    QTemporaryDir m_mountPoint;
    bool m_mounted = false;
    ProgramFolder m_folder{QString()};
};

} // namespace

TEST_F(FullDisk, TheCalendarsScheduleFilesStayWhole) {
    const QDate date(2026, 12, 24);
    write(QStringLiteral("alarm\\everyday.txt"),
          QStringLiteral("\"----\"\r\n\"07:00@n起床@nteam\\a.wav\"\r\n"));
    write(QStringLiteral("alarm\\week3.txt"), QStringLiteral("\"----\"\r\n\"08:00@n会議@n\"\r\n"));
    // "today.txt" as it grows over years of messages: larger than what is free.
    write(QStringLiteral("alarm\\today.txt"),
          Records(300, 30, QStringLiteral("2020/01/01--")) + QStringLiteral("\"2026/12/24--イブ\"\r\n"));
    write(QStringLiteral("alarm\\") + AdMessageFileName(date),
          QStringLiteral("\"古い\"\r\n\"\\Nothing\"\r\n\"\"\r\n"));
    write(QStringLiteral("weekwallpaper.txt"), QStringLiteral("\"SUN:a.bmp\"\r\n"));
    QTemporaryDir outside;
    const QString clip = outside.filePath(QStringLiteral("large.wav"));
    {
        QFile out(clip);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(kLargeBytes, 'w'));
    }
    QDir().mkpath(path(QStringLiteral("movie\\team\\")));
    fill();

    const ScheduleStore store(m_folder, QStringLiteral("alarm\\"));
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many.append(QStringLiteral("%1:00@n").arg(i % 24, 2, 10, QLatin1Char('0')) + QString(60, u'm'));
    const ListKey everyday{EditMode::Everyday, {}, 0};
    const ListKey week{EditMode::Week, {}, 3};
    const ListKey day{EditMode::Date, date, 0};
    const auto loaded = [&store](const ListKey& key) {
        const Result<DaySchedule> schedule = store.load(key);
        EXPECT_TRUE(schedule.ok()) << schedule.error.toStdString();
        return schedule.value;
    };
    WeekWallpapers wallpapers;
    wallpapers.fill(QStringLiteral("/home/user/") + QString(2000, u'p') + QStringLiteral(".bmp"));

    expectEachFails({
        {"every day's alarms", store.listFile(everyday),
         [&] {
             return store.save(everyday, {many, 0, {}}, loaded(everyday)).error;
         }},
        {"a weekday's alarms", store.listFile(week),
         [&] {
             return store.save(week, {many, 0, {}}, loaded(week)).error;
         }},
        {"a date's alarms and its message", store.todayFile(),
         [&] {
             return store.save(day, {{QStringLiteral("09:00@n@n")}, 2, S(u"新しい")}, loaded(day)).error;
         }},
        {"a date deleted", store.todayFile(), [&] { return store.remove(day, loaded(day)).error; }},
        {"an extended message", store.adMessageFile(date),
         [&] {
             AdMessage asRead;
             EXPECT_TRUE(LoadAdvancedDay(store, date, &asRead).ok());
             return SaveAdvancedDay(store, date, AdvancedDay{QString(kLargeBytes, u'a'), {}, {}}, asRead)
                 .error;
         }},
        {"the week's wallpapers", path(WeekWallpaperFileName()),
         [&] { return WriteWeekWallpapers(path(WeekWallpaperFileName()), wallpapers); }},
        {"a clip dropped on a member", clip,
         [&] { return CopyDroppedFiles({clip}, path(QStringLiteral("movie\\team\\"))); }},
    });

    makeRoom();
    EXPECT_EQ(store.save(everyday, {many, 0, {}}, loaded(everyday)).error, QString());
}

TEST_F(FullDisk, SettingsStayWholeAndTheLockIsGiven) {
    // A settings file larger than what is free: every rewrite of it must fail.
    write(QStringLiteral("tvnk.ini"), QStringLiteral("[CONFIG]\r\nTitle=予定\r\nMrqColor=0\r\n") +
                                          QString(kLargeBytes, u';') +
                                          QStringLiteral("\r\n[CALDAV]\r\nAccounts=0\r\n"));
    fill();
    const QString file = path(QStringLiteral("tvnk.ini"));
    const ExitKeys read{WindowPlaces{QPoint(0, 0), QPoint(0, 0), QPoint(0, 0)}, 0, 0};
    const ExitKeys moved{WindowPlaces{QPoint(10, 20), QPoint(30, 40), QPoint(50, 60)}, 3, 0};
    BasicSettings basic;
    basic.Title = QStringLiteral("new");
    ScreenSettings screen;
    screen.pictures[0] = QStringLiteral("spring.jpg");
    const SyncAccount account{QStringLiteral("0a1b2c3d"),
                              QStringLiteral("https://dav.example.com/"),
                              QStringLiteral("bob"),
                              {},
                              QString(),
                              QString()};

    expectEachFails({
        {"one key", file,
         [&] { return WriteIni(QStringLiteral("CONFIG"), QStringLiteral("Title"), S(u"x"), file); }},
        {"the calendar's exit", file, [&] { return SaveWindowPlaces(file, moved, read); }},
        {"the basic page", file, [&] { return SaveBasicSettings(file, basic); }},
        {"the screen page", file, [&] { return SaveScreenSettings(file, screen); }},
        {"the CalDAV accounts", file, [&] { return SaveSyncAccounts(file, {account}); }},
        {"a new user's settings", path(QStringLiteral("bob_tvnk.ini")),
         [&] { return PrepareUserFiles(m_folder, QStringLiteral("bob")).error; }},
    });

    makeRoom();
    EXPECT_EQ(SaveWindowPlaces(file, moved, read), QString());
    EXPECT_EQ(ReadIni(QStringLiteral("CONFIG"), QStringLiteral("MrqColor"), file), QStringLiteral("3"));
}

TEST_F(FullDisk, AnImportWhoseBackupDoesNotFitChangesNothing) {
    write(QStringLiteral("alarm\\everyday.txt"), Records(200, 50, QStringLiteral("07:")));
    write(QStringLiteral("AnotherAlarm\\everyday.txt"),
          QStringLiteral("\"----\"\r\n\"06:00@n早起き@n\"\r\n"));
    fill();
    FakeDesktop desktop;
    const std::map<QString, QByteArray> before = Tree(m_mountPoint.path());

    const ImportOutcome outcome = ImportAlarms(m_folder, QStringLiteral("alarm\\"), desktop);
    EXPECT_FALSE(outcome.ran);
    ASSERT_FALSE(desktop.calls.isEmpty());
    EXPECT_TRUE(desktop.calls.last().contains(path(QStringLiteral("BackupAlarm/everyday.txt"))))
        << desktop.calls.last().toStdString();
    // A cut copy must not stay behind as if it were a backup.
    EXPECT_EQ(Tree(m_mountPoint.path()), before);
}

TEST_F(FullDisk, ImportedFilesThatDoNotFitAreNamedAndLeaveTheAlarmFolderWhole) {
    const QByteArray old = ToCp932(QStringLiteral("\"----\"\r\n\"07:00@n起床@n\"\r\n"));
    write(QStringLiteral("alarm\\everyday.txt"), old);
    // Each record its own key (the first five bytes): the merge keeps every one.
    write(QStringLiteral("AnotherAlarm\\everyday.txt"), Records(200, 50, QString()));
    fill();
    FakeDesktop desktop;
    std::map<QString, QByteArray> expected = Tree(m_mountPoint.path());
    expected[QStringLiteral("BackupAlarm/everyday.txt")] = old;

    const ImportOutcome outcome = ImportAlarms(m_folder, QStringLiteral("alarm\\"), desktop);
    EXPECT_TRUE(outcome.ran);
    ASSERT_EQ(outcome.failures.size(), 1);
    EXPECT_TRUE(outcome.failures[0].contains(path(QStringLiteral("alarm\\everyday.txt"))))
        << outcome.failures[0].toStdString();
    EXPECT_EQ(Tree(m_mountPoint.path()), expected);

    // The iCalendar import writes through the same backup and batch.
    IcsImportPlan plan;
    // Whichever file finds the disk full is named, and the temporaries of the files staged
    // before it go too. (The alarm folder's lock takes a page of the little that is free, so
    // the small file may be the one.)
    plan.files.append({EverydayFileName(), old + "\"08:00@n@n\"\r\n", old, {}, 5});
    plan.files.append({DayFileName(QDate(2026, 12, 24)), QByteArray(kLargeBytes, 'i'), {}, {}, 5});
    const QString error = ApplyIcsImport(plan, m_folder, QStringLiteral("alarm\\"), true);
    EXPECT_TRUE(error.contains(path(QStringLiteral("alarm\\") + DayFileName(QDate(2026, 12, 24)))) ||
                error.contains(path(QStringLiteral("alarm\\everyday.txt"))))
        << error.toStdString();
    EXPECT_EQ(Tree(m_mountPoint.path()), expected);
}

TEST_F(FullDisk, TheAutostartEntryStaysWhole) {
    const QByteArray savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral("config"))));
    const QString entry = AutostartFile();
    ASSERT_TRUE(entry.startsWith(m_mountPoint.path())) << entry.toStdString();
    write(QStringLiteral("config\\autostart\\pemika.desktop"),
          QByteArray("[Desktop Entry]\nExec=/old/pemika\n"));
    fill();

    expectEachFails({
        {"start at login", entry,
         [&] { return SetAutostart(entry, true, QStringLiteral("/opt/") + QString(kLargeBytes, u'p')); }},
    });
    if (savedConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfigHome);
}
