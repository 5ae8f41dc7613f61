#include "calendar/core/next_alarm.h"
#include "calendar/core/schedule_files.h"
#include "calendar/core/settings.h"
#include "foundation/program_folder.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTime>

#include <array>
#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace pemika;

// A fixed day, so every run reads the same files and a weekday file of the same name.
const QDate kToday(2024, 6, 14);
constexpr int kDayFiles = 5000; // about 14 years of day files centred on kToday
const QString kAlarmFolder = QStringLiteral("alarm\\user1\\");

const std::array<QString, 8> kMessages = {
    QStringLiteral("朝礼の準備をする"),
    QStringLiteral("歯医者の予約（午後）"),
    QStringLiteral("会議資料を印刷して持っていく"),
    QStringLiteral("ゴミ出し（燃えるごみ）"),
    QStringLiteral("薬を飲む時間です"),
    QStringLiteral("ﾒｰﾙとｽｹｼﾞｭｰﾙを確認"),
    QStringLiteral("お昼ごはん～今日は何にしよう"),
    QStringLiteral("電車の時刻　１８：０５発"),
};

QString TimeText(int hour, int minute) {
    return QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
}

QString Alarm(int hour, int minute, const QString& message, const QString& file) {
    return TimeText(hour, minute) + QStringLiteral("@n") + message + QStringLiteral("@n") + file;
}

// The program folder a long-time user would have: a day file for most days of many years, an
// every-day file with an alarm for every minute, and all seven weekday files.
struct AlarmTree {
    QTemporaryDir dir;
    QString error;

    AlarmTree() {
        if (!dir.isValid()) {
            error = QStringLiteral("no temporary folder: ") + dir.errorString();
            return;
        }
        const ProgramFolder folder(dir.path());
        if (!QDir().mkpath(folder.path(kAlarmFolder))) {
            error = QStringLiteral("cannot create ") + folder.path(kAlarmFolder);
            return;
        }
        auto write = [&](const QString& failure) {
            if (error.isEmpty())
                error = failure;
        };

        for (int i = 0; i < kDayFiles; ++i) {
            const QDate date = kToday.addDays(i - kDayFiles / 2);
            const QStringList alarms = {
                Alarm(6 + i % 3, (i * 7) % 60, kMessages[i % 8], QStringLiteral("team\\alarm1.wav")),
                Alarm(12 + i % 4, (i * 11) % 60, kMessages[(i + 3) % 8], QStringLiteral("team\\alarm2.wav")),
                Alarm(18 + i % 5, (i * 13) % 60, kMessages[(i + 5) % 8], QStringLiteral("team\\movie3.mpg")),
            };
            write(WriteDayFile(folder.path(kAlarmFolder + DayFileName(date)), i % 10, alarms));
        }

        QStringList everyday;
        for (int minute = 0; minute < 24 * 60; ++minute)
            everyday.append(Alarm(minute / 60, minute % 60,
                                  QStringLiteral("%1時%2分のお知らせ：").arg(minute / 60).arg(minute % 60) +
                                      kMessages[minute % 8],
                                  QStringLiteral("team\\every.wav")));
        write(WriteAlarmListFile(folder.path(kAlarmFolder + EverydayFileName()), everyday));

        for (int weekday = 0; weekday < 7; ++weekday) {
            const QStringList alarms = {
                Alarm(7, weekday * 5, QStringLiteral("週の予定：") + kMessages[weekday],
                      QStringLiteral("team\\week.wav")),
                Alarm(12, 15, QStringLiteral("ﾗﾝﾁ当番の確認"), QStringLiteral("team\\week.wav")),
                Alarm(20, 45, QStringLiteral("明日の準備"), QStringLiteral("team\\week.wav")),
            };
            write(WriteAlarmListFile(folder.path(kAlarmFolder + WeekFileName(weekday)), alarms));
        }
    }
};

const AlarmTree& Tree() {
    static const AlarmTree tree;
    return tree;
}

// `dayOffset` and `expectedTime` say where the search must end; a different answer would mean
// the benchmark no longer walks the path it is named after.
void BM_UpdateNextAlarm(benchmark::State& state, QTime at, int dayOffset, const char* expectedTime) {
    const AlarmTree& tree = Tree();
    if (!tree.error.isEmpty()) {
        state.SkipWithError(tree.error.toStdString().c_str());
        return;
    }
    const ProgramFolder folder(tree.dir.path());
    const QDateTime now(kToday, at);
    Settings settings;
    settings.Title = QStringLiteral("カレンダー");

    const NextAlarmSearch first = UpdateNextAlarm(folder, kAlarmFolder, now, settings);
    if (!first.error.isEmpty() || !first.problems.isEmpty() ||
        settings.NextAlarmTime != QLatin1StringView(expectedTime) ||
        settings.NextAlarmDate != kToday.addDays(dayOffset)) {
        const std::string got =
            (settings.NextAlarmTime + u' ' + settings.NextAlarmDate.toString(Qt::ISODate) + u' ' +
             first.error + first.problems.join(u' '))
                .toStdString();
        state.SkipWithError(("unexpected next alarm: " + got).c_str());
        return;
    }

    for (auto _ : state) {
        NextAlarmSearch search = UpdateNextAlarm(folder, kAlarmFolder, now, settings);
        benchmark::DoNotOptimize(search);
    }
}

// Worst case: every record of the every-day file is at or before now, so it is walked to its
// end and tomorrow's files are read as well.
BENCHMARK_CAPTURE(BM_UpdateNextAlarm, at_23_59_30, QTime(23, 59, 30), 1, "00:00")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK_CAPTURE(BM_UpdateNextAlarm, at_08_00_00, QTime(8, 0, 0), 0, "08:01")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

} // namespace
