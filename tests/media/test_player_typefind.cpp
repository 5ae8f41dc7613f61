// The player program's --typefind on files made at test time: a good sound, a good movie and the
// ways an alarm file goes wrong, each answered in its line without playing anything; then the same
// through PlayerProgramProbe, which turns the answers into the reasons the calendar shows.
#include "calendar/media/player_program_probe.h"

#include "media_clips.h"
#include "printers.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

#include <sys/stat.h>

using namespace pemika;
using namespace pemika::testing;

namespace {

QString Cut(const QString& from, const QString& to, qint64 bytes) {
    QFile in(from);
    QFile out(to);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot cut %1 into %2").arg(from, to);
    out.write(in.read(bytes));
    return {};
}

QString WriteText(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1").arg(path);
    return {};
}

struct FileCase {
    const char* name;
    const char* code; // the player's answer
    const char* type; // the type it names, "-" for none; null when the line has no type
};

// One folder of files for every test: the MPEG clip takes seconds to make.
class TypefindFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = new QTemporaryDir;
        ASSERT_TRUE(s_dir->isValid());
        const auto at = [](const char* name) { return s_dir->filePath(QString::fromLatin1(name)); };
        for (const QString& error : {
                 WriteSineWav(at("good.wav"), 0.5),
                 WriteMpeg1Clip(at("good.mpg"), 1),
                 WriteText(at("empty.wav"), {}),
                 // Half of the RIFF header, and the whole header with none of the samples it promises.
                 Cut(at("good.wav"), at("half.wav"), 22),
                 Cut(at("good.wav"), at("header.wav"), 44),
                 WriteText(at("notes.wav"), "7:00 wake up\r\nthis is no sound\r\n"),
                 Cut(at("good.mpg"), at("cut.mpg"), 100),
                 WriteRandomBytes(at("noise.mpg"), 4000),
             })
            ASSERT_TRUE(error.isEmpty()) << error.toStdString();
        ASSERT_TRUE(QDir().mkdir(at("folder.wav")));
        // A pipe would block the first read for ever: it is turned away before it is opened.
        ASSERT_EQ(::mkfifo(QFile::encodeName(at("pipe.wav")).constData(), 0600), 0);
    }
    static void TearDownTestSuite() {
        delete s_dir;
        s_dir = nullptr;
    }

    static QString file(const char* name) { return s_dir->filePath(QString::fromLatin1(name)); }

    static inline QTemporaryDir* s_dir = nullptr;
};

const FileCase kCases[] = {
    {"good.wav", "ok", "audio/x-wav"},     {"good.mpg", "ok", "video/mpeg"},
    {"empty.wav", "empty", nullptr},       {"folder.wav", "notfile", nullptr},
    {"pipe.wav", "notfile", nullptr},      {"missing.wav", "missing", nullptr},
    {"half.wav", "broken", "audio/x-wav"}, {"header.wav", "broken", "audio/x-wav"},
    {"notes.wav", "notype", "-"},          {"cut.mpg", "broken", "video/mpeg"},
    {"noise.mpg", "notype", "-"},
};

TEST_F(TypefindFiles, ThePlayerAnswersForEachFileInItsOrder) {
    QStringList files;
    for (const FileCase& c : kCases)
        files << file(c.name);
    QProcess player;
    QElapsedTimer clock;
    clock.start();
    player.start(QStringLiteral(PEMIKA_PLAY_PROGRAM),
                 QStringList{QStringLiteral("--typefind"), QStringLiteral("--")} + files);
    ASSERT_TRUE(player.waitForFinished(60000));
    const qint64 tookMs = clock.elapsed();
    ASSERT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    QList<QByteArray> lines = player.readAllStandardOutput().split('\n');
    ASSERT_EQ(lines.takeLast(), QByteArray()) << "every line ends";
    ASSERT_EQ(lines.size(), std::size(kCases) + 1) << player.readAllStandardError().toStdString();
    EXPECT_EQ(lines.takeFirst(), QByteArray("typefind ") + QByteArray::number(std::size(kCases)));
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const FileCase& c = kCases[i];
        SCOPED_TRACE(c.name);
        const QList<QByteArray> words = lines[static_cast<qsizetype>(i)].split(' ');
        ASSERT_GE(words.size(), 2) << lines[static_cast<qsizetype>(i)].toStdString();
        EXPECT_EQ(words[0], QByteArray::number(i));
        EXPECT_EQ(words[1], QByteArray(c.code)) << lines[static_cast<qsizetype>(i)].toStdString();
        if (c.type)
            EXPECT_EQ(words.value(2), QByteArray(c.type)) << lines[static_cast<qsizetype>(i)].toStdString();
        else
            EXPECT_EQ(words.size(), 2) << lines[static_cast<qsizetype>(i)].toStdString();
    }
    // For the report: what a week's files cost the check, GStreamer's start included.
    std::printf("typefind of %zu files: %lld ms\n", std::size(kCases), static_cast<long long>(tookMs));
}

// Through the probe the calendar uses: the answers become reasons that name the type; a good
// file gives none.
TEST_F(TypefindFiles, TheProbeTurnsTheAnswersIntoReasons) {
    PlayerProgramProbe probe(QStringLiteral(PEMIKA_PLAY_PROGRAM));
    const QList<FileVerdict> verdicts = probe.CheckFiles(
        {file("good.wav"), file("empty.wav"), file("cut.mpg"), file("notes.wav"), file("good.mpg")});
    ASSERT_EQ(verdicts.size(), 5);
    using State = FileVerdict::State;
    EXPECT_EQ(verdicts[0], (FileVerdict{State::Playable, QStringLiteral("audio/x-wav"), {}}));
    EXPECT_EQ(verdicts[1].state, State::Unplayable);
    EXPECT_TRUE(verdicts[1].reason.contains(QStringLiteral("0 バイト"))) << verdicts[1].reason.toStdString();
    EXPECT_EQ(verdicts[2].state, State::Unplayable);
    EXPECT_TRUE(verdicts[2].reason.contains(QStringLiteral("video/mpeg")))
        << verdicts[2].reason.toStdString();
    EXPECT_TRUE(verdicts[2].reason.contains(QStringLiteral("途中で切れて")))
        << verdicts[2].reason.toStdString();
    EXPECT_EQ(verdicts[3].state, State::Unplayable);
    EXPECT_TRUE(verdicts[3].reason.contains(QStringLiteral("形式が分かりません")))
        << verdicts[3].reason.toStdString();
    EXPECT_EQ(verdicts[4], (FileVerdict{State::Playable, QStringLiteral("video/mpeg"), {}}));
}

} // namespace
