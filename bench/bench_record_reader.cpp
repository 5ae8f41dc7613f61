/*
 * Times ReadRecordFile on a CP932 record file of about 20 MB and, for comparison, the iconv
 * command converting the same bytes to UTF-8. A RecordFile built once builds the file from a fixed
 * pseudo-random sequence of four kinds of record, each quoted and ended by CR LF. It reads the
 * file back to check it, and both benchmarks skip with its error if that fails. Both report bytes
 * per second from the same file size, so the two throughputs compare.
 */
#include "foundation/cp932.h"
#include "foundation/record_file.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <array>
#include <benchmark/benchmark.h>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so that iconv runs with this process's environment.
extern char** environ;

namespace {

using namespace pemika;

// Generation stops at the first record that reaches or passes this count, so the file is slightly
// larger. The reserve of 1024 extra bytes covers that last record.
constexpr qsizetype kTargetBytes = 20 * 1000 * 1000;

// Kanji, full-width and half-width katakana, and ASCII are mixed, so the reader meets both
// single-byte and double-byte CP932 sequences.
const std::array<QString, 12> kPhrases = {
    QStringLiteral("今日は朝から雨が降っています"),
    QStringLiteral("ｶﾚｰﾗｲｽとｻﾗﾀﾞ"),
    QStringLiteral("午後３時から打ち合わせ（会議室Ｂ）"),
    QStringLiteral("お誕生日おめでとう！"),
    QStringLiteral("ｽｹｼﾞｭｰﾙ変更のお知らせ"),
    QStringLiteral("忘れ物に注意～傘・鍵・財布"),
    QStringLiteral("電車は１０分遅れ"),
    QStringLiteral("定期券の更新は月末まで"),
    QStringLiteral("ＰＣのバックアップを取る"),
    QStringLiteral("meeting with the team at 10:30"),
    QStringLiteral("週末は実家に帰省します"),
    QStringLiteral("歯医者 ﾖﾔｸ済み、保険証を持参"),
};

// A fixed sequence, so every run reads the same file.
struct Lcg {
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    unsigned next(unsigned bound) {
        // A 64-bit linear congruential step that wraps modulo 2^64 through unsigned overflow. The
        // high bits, from bit 33 up, are then reduced modulo bound, which must not be 0.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>((state >> 33) % bound);
    }
};

QString MakeRecord(Lcg& random) {
    // next(4) picks one of the four record kinds.
    switch (random.next(4)) {
    case 0: // an alarm record
        // Hour and minute are zero-padded. For example, 7, 5, a phrase and 42 give
        // "07:05@n<phrase>@nteam\alarm42.wav".
        return QStringLiteral("%1:%2@n%3@nteam\\alarm%4.wav")
            .arg(random.next(24), 2, 10, QLatin1Char('0'))
            .arg(random.next(60), 2, 10, QLatin1Char('0'))
            .arg(kPhrases[random.next(static_cast<unsigned>(kPhrases.size()))])
            .arg(random.next(100));
    case 1: // a dated message
        // Years 2010 to 2029, months 01 to 12, and days 01 to 28, so every generated date exists.
        return QStringLiteral("20%1/%2/%3--%4")
            .arg(10 + random.next(20))
            .arg(1 + random.next(12), 2, 10, QLatin1Char('0'))
            .arg(1 + random.next(28), 2, 10, QLatin1Char('0'))
            .arg(kPhrases[random.next(static_cast<unsigned>(kPhrases.size()))]);
    case 2: { // a longer message of several phrases
        QString text;
        // Two to four phrases, each followed by an ideographic space (U+3000).
        for (unsigned n = 2 + random.next(3); n > 0; --n)
            text += kPhrases[random.next(static_cast<unsigned>(kPhrases.size()))] + u'　';
        return text;
    }
    default: // plain ASCII settings-like text
        return QStringLiteral("member%1\\settings%2.ini, note %3")
            .arg(random.next(10))
            .arg(random.next(1000))
            .arg(random.next(100000));
    }
}

struct RecordFile {
    QTemporaryDir dir;
    QString path;
    qint64 size = 0;
    QString error;

    RecordFile() {
        if (!dir.isValid()) {
            error = QStringLiteral("no temporary folder: ") + dir.errorString();
            return;
        }
        path = dir.filePath(QStringLiteral("records.txt"));
        Lcg random;
        QStringList records;
        QByteArray bytes;
        bytes.reserve(kTargetBytes + 1024);
        // The records are kept beside their bytes so that the read-back check below can compare
        // them.
        while (bytes.size() < kTargetBytes) {
            records.append(MakeRecord(random));
            bytes += '"';
            bytes += ToCp932(records.back());
            bytes += "\"\r\n";
        }
        QFile file(path);
        // flush comes before the read-back, so ReadRecordFile sees every byte written.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
            error = QStringLiteral("cannot write ") + path + QStringLiteral(": ") + file.errorString();
            return;
        }
        size = bytes.size();
        // Every phrase has a CP932 form, so the file must read back as written; otherwise the
        // reader would be timed on a path (replacement characters) that real files never take.
        const Result<QStringList> read = ReadRecordFile(path);
        if (!read.ok() || read.value != records)
            error = QStringLiteral("the file does not read back as written ") + read.error;
    }
};

// Built on the first call and shared by both benchmarks, so the 20 MB file is written and checked
// only once per process.
const RecordFile& File() {
    static const RecordFile file;
    return file;
}

void BM_ReadRecordFile(benchmark::State& state) {
    const RecordFile& file = File();
    if (!file.error.isEmpty()) {
        state.SkipWithError(file.error.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        Result<QStringList> records = ReadRecordFile(file.path);
        benchmark::DoNotOptimize(records);
    }
    // iterations × file size, which the library turns into bytes per second.
    state.SetBytesProcessed(state.iterations() * file.size);
}

// The same bytes through the system's converter, as a yardstick: the whole command, process
// start included, is timed by the wall clock.
void BM_IconvCommand(benchmark::State& state) {
    const RecordFile& file = File();
    if (!file.error.isEmpty()) {
        state.SkipWithError(file.error.toStdString().c_str());
        return;
    }
    // Each argument is held in its own std::string because argv needs non-const char*, which
    // data() gives.
    std::string program = "iconv";
    std::string from = "-f";
    std::string fromCode = "CP932";
    std::string to = "-t";
    std::string toCode = "UTF-8";
    // encodeName gives the path in the local 8-bit form that the system expects for file names.
    std::string input = QFile::encodeName(file.path).toStdString();
    std::string outputFlag = "-o";
    std::string output = "/dev/null";
    char* argv[] = {program.data(), from.data(),       fromCode.data(), to.data(), toCode.data(),
                    input.data(),   outputFlag.data(), output.data(),   nullptr};

    for (auto _ : state) {
        // The clock starts before the spawn, so process start-up is counted.
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int spawned = posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ);
        if (spawned != 0) {
            state.SkipWithError((std::string("cannot start iconv: ") + std::strerror(spawned)).c_str());
            return;
        }
        int status = 0;
        // A wait interrupted by a signal is retried. Any other error skips the benchmark.
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                state.SkipWithError((std::string("waitpid: ") + std::strerror(errno)).c_str());
                return;
            }
        }
        const auto end = std::chrono::steady_clock::now();
        // A signal or a nonzero exit status means iconv did not convert the whole file, so its
        // time would not compare.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("iconv failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.SetBytesProcessed(state.iterations() * file.size);
}

// Wall time for both, so their throughputs compare.
BENCHMARK(BM_ReadRecordFile)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);
// With UseManualTime, the reported time is the sum of the SetIterationTime values.
BENCHMARK(BM_IconvCommand)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

} // namespace
