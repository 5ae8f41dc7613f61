#pragma once

#include <QByteArrayView>
#include <QString>

#include <span>
#include <string_view>

// The work of each fuzz target, shared by the libFuzzer executables and the unit test that
// replays the kept inputs: a reader gets the bytes, and what it returns is checked against what
// its header promises. A broken promise goes to the failure handler; the sanitizers catch the rest.
namespace pemika::fuzz {

using Body = void (*)(QByteArrayView input);

struct Target {
    std::string_view name; // the folder of its corpus and regressions, "fuzz_" + name its executable
    Body body;
};

// Every target, in the order the fuzz script runs them.
std::span<const Target> Targets();
// Null when no target has that name.
Body BodyNamed(std::string_view name);

// Called with the target's name and what went wrong; it must not return. The default prints
// both and aborts, which libFuzzer reports as a crash and keeps the input of.
using FailureHandler = void (*)(std::string_view target, const QString& what);
void SetFailureHandler(FailureHandler handler);

// The readers of one target each. Those that read a file write the input to a scratch file first
// (one path per target, reused): under $TMPDIR, which the fuzz script points at memory, since
// every atomic rewrite flushes to the disk.
void RecordReader(QByteArrayView input);
void ProfileReadWrite(QByteArrayView input);
void Cp932Codec(QByteArrayView input);
void AlarmRecordParser(QByteArrayView input);
void TodayMessageLoader(QByteArrayView input);
void AdMessageLoader(QByteArrayView input);
void WeekWallpaperReader(QByteArrayView input);
// "snooze.txt": read, written back and read again.
void SnoozeReader(QByteArrayView input);
// The iCalendar import's plan, into an empty alarm folder; nothing is written.
void IcsImport(QByteArrayView input);

} // namespace pemika::fuzz
