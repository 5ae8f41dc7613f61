// The alarm import of pemika_config on 2,000 files of 500 alarm records each, every file also
// present in the alarm folder with 500 records of its own: the backup, the merge and the rewrite.
#include "config/core/import_alarms.h"
#include "foundation/cp932.h"
#include "foundation/fake_desktop.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <unistd.h>

namespace {

using namespace pemika;

constexpr int kFiles = 2000;
constexpr int kRecords = 500;

// 500 records at every other minute, starting at `offset`, in the stored form.
QByteArray AlarmFile(int offset) {
    QByteArray bytes = "\"" + ToCp932(QStringLiteral(";ﾌｧｲﾙ形式合わせ")) + "\"\r\n";
    const QByteArray message =
        ToCp932(QStringLiteral("@n午後３時から打ち合わせ（会議室Ｂ）@nteam\\alarm1.wav"));
    for (int i = 0; i < kRecords; ++i) {
        const int minute = 2 * i + offset;
        bytes += '"' +
                 QStringLiteral("%1:%2")
                     .arg(minute / 60, 2, 10, QLatin1Char('0'))
                     .arg(minute % 60, 2, 10, QLatin1Char('0'))
                     .toLatin1() +
                 message + "\"\r\n";
    }
    return bytes;
}

void WriteFolder(const QString& folder, const QByteArray& bytes) {
    QDir().mkpath(folder);
    for (int f = 0; f < kFiles; ++f) {
        QFile out(QStringLiteral("%1/sc_%2.txt").arg(folder).arg(20020101 + f));
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            std::abort();
    }
}

// One import per run, on a program folder of its own made before the clock starts: the figure is
// what a person waits for the first time, with "BackupAlarm" still to be made.
void BM_ImportAlarms(benchmark::State& state) {
    const QByteArray current = AlarmFile(0);
    const QByteArray imported = AlarmFile(1);
    qint64 bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>();
        const ProgramFolder folder(dir->path());
        WriteFolder(folder.path(u"AnotherAlarm"), imported);
        WriteFolder(folder.path(u"alarm"), current);
        FakeDesktop desktop;
        // The person's files have long been on the disk; only the import's own writes count.
        ::sync();
        state.ResumeTiming();
        const ImportOutcome outcome = ImportAlarms(folder, QStringLiteral("alarm\\"), desktop);
        state.PauseTiming();
        if (outcome.merged.size() != kFiles || !outcome.failures.isEmpty())
            state.SkipWithError("the import did not merge every file");
        bytes += 2LL * kFiles * current.size();
        dir.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_ImportAlarms)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5)->UseRealTime();

} // namespace
