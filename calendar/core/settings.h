#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <array>

namespace pemika {

// The section of the settings file that holds every key both programs read and write.
inline const QString kConfigSection = QStringLiteral("CONFIG");

// A colour of the settings file, each component already limited to 0..255.
struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
    bool operator==(const Rgb&) const = default;
};

// The settings record of the calendar program: one field per key of section CONFIG, plus the
// run-time slots. Filled once at start-up.
struct Settings {
    qint16 MrqColor = 0;
    QDateTime Today;     // when the current day began (start-up, then each change of date)
    QDateTime ShownDate; // the month the calendar window shows
    QString Title;
    qint16 CurrentMember = 1;
    QString NextAlarmMessage;
    QString TodayMessage;
    QString NextAlarmTime = QStringLiteral("-");
    QString NextAlarmFile;
    // The slot carries its date: an alarm read from tomorrow's files must not ring tonight.
    QDate NextAlarmDate;
    // The slot holds an alarm the user put off: it is taken out of "snooze.txt" when it rings.
    bool NextAlarmSnoozed = false;
    std::array<QString, 4> WPSE;
    std::array<QString, 12> Wp;
    QString RandomPlayTime;
    QString RandomPlayFile;
    qint16 LogoSV = 0;
    qint16 Okiniiri = 0;
    std::array<QString, 5> KeiMes;
    QString ViewerPicture; // filesystem path
    std::array<Rgb, 4> FontColors;
    qint16 RTime = 0;
    qint16 RandomSV = 0;
    std::array<Rgb, 2> CalBackColors;
    qint16 RedSV = 0;
    // 1: the national holidays are computed, and "Syukujitu" only adds days of the user's own.
    qint16 SyukujituAuto = 0;
    qint16 Only = 0;
    // 1: pemika_wake wakes a suspended computer "WakeLead" seconds (default 60) before an alarm.
    qint16 WakeSV = 0;
    qint16 WakeLead = 60;
};

// The user's settings file, alarm folder and movie folder, stored relative to the program
// folder ("alarm\user1\").
struct StartupPaths {
    QString SettingsFileName;
    QString AlarmFolder;
    QString MovieFolder;
    bool operator==(const StartupPaths&) const = default;
};

} // namespace pemika
