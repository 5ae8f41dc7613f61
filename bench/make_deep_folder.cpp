// Writes the alarm folder of a user who has kept the calendar for twenty years, for bench/deep_folder:
// a day file for every day of the years around TODAY (its face-mark first), ALARMS alarms in all
// over those day files, "everyday.txt" and the seven weekday files, a "today.txt" with a message
// for many of the days, and extended message files for some. The same seed and TODAY give the
// same bytes. The alarms name sound files of the members "team" and "sample", which it writes
// into the program folder's movie folder as short WAV tones, so the start's check of the alarm
// path finds everything it needs.
//
// usage: make_deep_folder PROGRAM-FOLDER USER TODAY [--seed N] [--years N] [--alarms N]
//                         [--quiet yyyy-mm-ddThh:mm MINUTES]
//   TODAY     yyyy-mm-dd; the day files run from YEARS/2 years before it to YEARS/2 after.
//   --quiet   no alarm rings in those MINUTES from that minute on, so that none goes off while a
//             benchmark starts the calendar on the folder.
// Prints what it wrote as NAME=VALUE fields: files, bytes and the count of each kind.
#include "calendar/core/schedule_files.h"
#include "foundation/atomic_file.h"
#include "foundation/cp932.h"
#include "foundation/program_folder.h"
#include "foundation/record_file.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>

namespace {

using namespace pemika;

[[noreturn]] void Die(const QString& what) {
    std::fprintf(stderr, "make_deep_folder: %s\n", what.toLocal8Bit().constData());
    std::exit(1);
}

// Messages as people type them: full- and half-width forms, the wave dash the code page keeps
// apart, full-width digits and spaces, and some that fill most of the dialog's 40 bytes.
const std::array<QString, 16> kMessages = {
    QStringLiteral("朝礼の準備をする"),
    QStringLiteral("歯医者の予約（午後）"),
    QStringLiteral("会議資料を印刷して持っていく"),
    QStringLiteral("ゴミ出し（燃えるごみ）"),
    QStringLiteral("薬を飲む時間です"),
    QStringLiteral("ﾒｰﾙとｽｹｼﾞｭｰﾙを確認"),
    QStringLiteral("お昼ごはん～今日は何にしよう"),
    QStringLiteral("電車の時刻　１８：０５発"),
    QStringLiteral("保育園のお迎え"),
    QStringLiteral("定例ミーティング（第３会議室）"),
    QStringLiteral("振込の締め切り！"),
    QStringLiteral("ｶﾞｽの点検 10:00～12:00"),
    QStringLiteral("誕生日プレゼントを買う"),
    QStringLiteral("英会話レッスン"),
    QStringLiteral("来週の出張の切符を取る。新幹線は窓側"),
    QString(),
};
// The alarm dialog's boxes for ALARM MESSAGE and TODAY MESSAGE take this many bytes.
constexpr qsizetype kMessageBytes = 40;
const std::array<QString, 10> kDayMessages = {
    QStringLiteral("今日は休み"),       QStringLiteral("ﾃｽﾄ～です"),
    QStringLiteral("結婚記念日"),       QStringLiteral("健康診断（朝食抜き）"),
    QStringLiteral("月末の締め"),       QStringLiteral("実家に帰る"),
    QStringLiteral("給料日"),           QStringLiteral("大掃除"),
    QStringLiteral("運動会　雨天順延"), QStringLiteral("プロジェクトの納期。午前中に最終確認"),
};
const std::array<QString, 5> kSounds = {
    QStringLiteral("team\\alarm1.wav"), QStringLiteral("team\\alarm2.wav"), QStringLiteral("team\\chime.wav"),
    QStringLiteral("sample\\wake.wav"), QStringLiteral("sample\\bell.wav"),
};

// A tone of a quarter second, 8 kHz mono: the smallest sound the player takes as a real one.
QByteArray Tone() {
    constexpr int kRate = 8000;
    constexpr int kSamples = kRate / 4;
    QByteArray wav;
    auto u32 = [&wav](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wav.append(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto u16 = [&wav](std::uint16_t v) {
        wav.append(static_cast<char>(v & 0xff));
        wav.append(static_cast<char>(v >> 8));
    };
    wav.append("RIFF");
    u32(36 + kSamples * 2);
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(kRate);
    u32(kRate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(kSamples * 2);
    for (int i = 0; i < kSamples; ++i)
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(8000 * std::sin(i * 2 * M_PI * 880 / kRate))));
    return wav;
}

struct Options {
    QString programFolder;
    QString user;
    QDate today;
    std::uint32_t seed = 20020309;
    int years = 20;
    int alarms = 1000;
    qint64 quietFrom = 0; // minute index (Julian day * 1440 + minute); 0 with no quiet window
    int quietMinutes = 0;
};

Options ParseOptions(int argc, char** argv) {
    if (argc < 4)
        Die(QStringLiteral("usage: make_deep_folder PROGRAM-FOLDER USER TODAY [--seed N] [--years N] "
                           "[--alarms N] [--quiet yyyy-mm-ddThh:mm MINUTES]"));
    Options options;
    options.programFolder = QString::fromLocal8Bit(argv[1]);
    options.user = QString::fromLocal8Bit(argv[2]);
    options.today = QDate::fromString(QString::fromLatin1(argv[3]), Qt::ISODate);
    if (!options.today.isValid())
        Die(QStringLiteral("TODAY is no date: ") + QString::fromLocal8Bit(argv[3]));
    auto number = [](const char* text, const char* what, long long most = 1'000'000) {
        char* end = nullptr;
        const long long value = std::strtoll(text, &end, 10);
        if (!*text || *end || value < 0 || value > most)
            Die(QStringLiteral("%1 is no number from 0 to %2: %3")
                    .arg(QLatin1StringView(what), QString::number(most), QString::fromLocal8Bit(text)));
        return value;
    };
    for (int i = 4; i < argc; ++i) {
        const QByteArrayView arg(argv[i]);
        const bool hasValue = i + 1 < argc;
        if (arg == "--seed" && hasValue)
            options.seed = static_cast<std::uint32_t>(number(argv[++i], "--seed", 0xffffffffLL));
        else if (arg == "--years" && hasValue)
            options.years = static_cast<int>(std::max(1LL, number(argv[++i], "--years", 200)));
        else if (arg == "--alarms" && hasValue)
            options.alarms = static_cast<int>(number(argv[++i], "--alarms"));
        else if (arg == "--quiet" && i + 2 < argc) {
            const QDateTime from = QDateTime::fromString(QString::fromLatin1(argv[++i]), Qt::ISODate);
            if (!from.isValid())
                Die(QStringLiteral("--quiet needs yyyy-mm-ddThh:mm: ") + QString::fromLocal8Bit(argv[i]));
            options.quietFrom =
                from.date().toJulianDay() * 1440 + from.time().hour() * 60 + from.time().minute();
            options.quietMinutes = static_cast<int>(number(argv[++i], "--quiet", 1440));
        } else {
            Die(QStringLiteral("unknown argument: ") + QString::fromLocal8Bit(argv[i]));
        }
    }
    return options;
}

class Generator {
public:
    explicit Generator(const Options& options)
        : m_options(options), m_random(options.seed), m_folder(options.programFolder),
          m_alarmFolder(QStringLiteral("alarm\\%1\\").arg(options.user)),
          m_first(options.today.addYears(-options.years / 2)),
          m_last(options.today.addYears(options.years - options.years / 2).addDays(-1)) {}

    void run() {
        // A text longer than the dialog's box takes would come back cut from an iCalendar round trip.
        auto fits = [](const QString& text) { return ToCp932(text).size() <= kMessageBytes; };
        if (!std::all_of(kMessages.begin(), kMessages.end(), fits) ||
            !std::all_of(kDayMessages.begin(), kDayMessages.end(), fits))
            Die(QStringLiteral("a message is longer than the dialog's %1 bytes").arg(kMessageBytes));
        if (!QDir().mkpath(m_folder.path(m_alarmFolder)))
            Die(QStringLiteral("cannot make the alarm folder ") + m_folder.path(m_alarmFolder));
        const qint64 days = m_first.daysTo(m_last) + 1;
        std::map<QDate, QStringList> dayAlarms;
        QStringList everyday;
        std::array<QStringList, 7> week;

        // About one alarm in a hundred rings every day, four in a hundred on a weekday; of the rest,
        // half fall in the two years around today, where a calendar is busiest.
        const int everydayCount = m_options.alarms / 100;
        const int weekCount = m_options.alarms * 4 / 100;
        const int dayCount = m_options.alarms - everydayCount - weekCount;
        everyday = alarmList(everydayCount, [this](int minute) {
            return ringsQuietly(m_options.today, minute) || ringsQuietly(m_options.today.addDays(1), minute);
        });
        for (int k = 0; k < weekCount; ++k) {
            const int weekday = k % 7;
            QStringList& list = week[static_cast<size_t>(weekday)];
            list += alarmList(1, [&](int minute) {
                for (QDate date : {m_options.today, m_options.today.addDays(1)}) {
                    if (WeekdayIndex(date) == weekday && ringsQuietly(date, minute))
                        return true;
                }
                return takenIn(list, minute);
            });
        }
        for (int placed = 0; placed < dayCount;) {
            const QDate date =
                draw(2) == 0 ? m_options.today.addDays(draw(731) - 365) : m_first.addDays(draw(days));
            if (date < m_first || date > m_last)
                continue;
            QStringList& list = dayAlarms[date];
            const int more = std::min(dayCount - placed, 1 + static_cast<int>(draw(3)));
            for (int k = 0; k < more; ++k) {
                list += alarmList(
                    1, [&](int minute) { return ringsQuietly(date, minute) || takenIn(list, minute); });
                ++placed;
            }
        }
        std::sort(everyday.begin(), everyday.end());
        for (QStringList& list : week)
            std::sort(list.begin(), list.end());
        for (auto& [date, list] : dayAlarms)
            std::sort(list.begin(), list.end());

        QStringList today{kHeaderRecord.toString()};
        int adMessages = 0;
        for (QDate date = m_first; date <= m_last; date = date.addDays(1)) {
            // Most plans are ordinary: face-marks 0..5, now and then one of the green ones.
            const int faceMark = draw(8) == 0 ? 6 + static_cast<int>(draw(6)) : static_cast<int>(draw(6));
            const auto found = dayAlarms.find(date);
            stage(DayFileName(date), QStringList{QStringLiteral(";%1").arg(faceMark)} +
                                         (found == dayAlarms.end() ? QStringList() : found->second));
            if (draw(5) < 2)
                today.append(DateText(date) + QStringLiteral("--") + kDayMessages[draw(kDayMessages.size())]);
            if (draw(40) == 0) {
                const bool firstAlarm = draw(2) == 0;
                stage(AdMessageFileName(date),
                      {kDayMessages[draw(kDayMessages.size())] + QStringLiteral("\r\n持ち物：") +
                           kMessages[draw(8)] + QStringLiteral("\r\n集合は９時"),
                       firstAlarm ? kSounds[draw(kSounds.size())] : kNoFirstAlarm.toString(),
                       firstAlarm ? kMessages[draw(8)] : QString()});
                ++adMessages;
            }
        }
        stage(TodayFileName(), today);
        if (!everyday.isEmpty())
            stage(EverydayFileName(), QStringList{kHeaderRecord.toString()} + everyday);
        for (int weekday = 0; weekday < 7; ++weekday) {
            if (!week[static_cast<size_t>(weekday)].isEmpty())
                stage(WeekFileName(weekday),
                      QStringList{kHeaderRecord.toString()} + week[static_cast<size_t>(weekday)]);
        }
        const QByteArray tone = Tone();
        for (const QString& sound : kSounds) {
            const QString path = m_folder.path(QStringLiteral("movie\\") + sound);
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (const QString error = m_batch.stage(path, tone); !error.isEmpty())
                Die(error);
        }
        const QList<AtomicFileBatch::Failure> failures = m_batch.commit();
        if (!failures.isEmpty())
            Die(failures.first().description);

        int weekAlarms = 0;
        for (const QStringList& list : week)
            weekAlarms += static_cast<int>(list.size());
        std::printf(
            "folder=%s files=%d bytes=%lld day_files=%lld alarms=%d day_alarms=%d everyday=%lld week=%d "
            "today_records=%lld ad_messages=%d first=%s last=%s\n",
            m_folder.path(m_alarmFolder).toLocal8Bit().constData(), m_files, static_cast<long long>(m_bytes),
            static_cast<long long>(days), dayCount + static_cast<int>(everyday.size()) + weekAlarms, dayCount,
            static_cast<long long>(everyday.size()), weekAlarms, static_cast<long long>(today.size() - 1),
            adMessages, qPrintable(m_first.toString(Qt::ISODate)), qPrintable(m_last.toString(Qt::ISODate)));
    }

private:
    // A number in 0..n-1 from the seeded engine alone, the same on every library.
    std::uint32_t draw(qint64 n) {
        return static_cast<std::uint32_t>(m_random() % static_cast<std::uint64_t>(n));
    }

    bool ringsQuietly(QDate date, int minute) const {
        const qint64 at = date.toJulianDay() * 1440 + minute;
        return m_options.quietMinutes > 0 && at >= m_options.quietFrom &&
               at < m_options.quietFrom + m_options.quietMinutes;
    }
    static bool takenIn(const QStringList& list, int minute) {
        const QString time = QStringLiteral("%1:%2")
                                 .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                 .arg(minute % 60, 2, 10, QLatin1Char('0'));
        return std::any_of(list.begin(), list.end(),
                           [&](const QString& record) { return record.startsWith(time); });
    }

    // `count` alarms at distinct minutes of the waking day (05:30..23:00, on the quarter hour
    // mostly); `refused(minute)` turns a minute down.
    template <typename Refused> QStringList alarmList(int count, Refused refused) {
        QStringList list;
        while (list.size() < count) {
            int minute = 330 + static_cast<int>(draw(1050));
            if (draw(4) != 0)
                minute -= minute % 15;
            if (refused(minute) || takenIn(list, minute))
                continue;
            list.append(AlarmRecord{QStringLiteral("%1:%2")
                                        .arg(minute / 60, 2, 10, QLatin1Char('0'))
                                        .arg(minute % 60, 2, 10, QLatin1Char('0')),
                                    kMessages[draw(kMessages.size())], kSounds[draw(kSounds.size())]}
                            .text());
        }
        return list;
    }

    void stage(const QString& name, const QStringList& records) {
        const QString path = m_folder.path(m_alarmFolder + name);
        const Result<QByteArray> bytes = FormatRecords(records);
        if (!bytes.ok())
            Die(path + QStringLiteral(": ") + bytes.error);
        if (const QString error = m_batch.stage(path, bytes.value); !error.isEmpty())
            Die(error);
        ++m_files;
        m_bytes += bytes.value.size();
    }

    const Options& m_options;
    std::mt19937 m_random;
    ProgramFolder m_folder;
    QString m_alarmFolder;
    QDate m_first;
    QDate m_last;
    AtomicFileBatch m_batch;
    int m_files = 0;
    qint64 m_bytes = 0;
};

} // namespace

int main(int argc, char** argv) {
    const Options options = ParseOptions(argc, argv);
    Generator(options).run();
    return 0;
}
