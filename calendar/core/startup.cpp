/*
 * Works out which settings file and alarm folder a user name stands for, makes the missing ones,
 * reads the settings keys and gathers everything the calendar needs at start into one
 * CalendarCore. PrepareUserFiles must run before LoadSettings or LoadCalendarCore, since both read
 * the settings file it may have just copied. KeyReader takes one snapshot of that file, and every
 * later read goes through it. LoadCalendarCore runs its steps in a fixed order: random play list,
 * catalogues, settings, next alarm. It stops at the first step that fails and collects the lesser
 * problems in `problems`.
 */
#include "startup.h"

#include "calendar/core/next_alarm.h"
#include "calendar/core/random_play.h"
#include "foundation/new_files.h"
#include "foundation/profile_file.h"
#include "foundation/text.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace pemika {
namespace {

// Reads the keys of one settings file; the first failure is kept and names its key.
class KeyReader {
public:
    // The file is read once: start-up asks for some fifty keys in a row.
    explicit KeyReader(QString file) : m_file(std::move(file)), m_snapshot(ProfileSnapshot::Read(m_file)) {}

    // Every key is looked up in section kConfigSection of the snapshot taken at construction, so a
    // value written to the file later is not seen here.
    QString text(const QString& key) const { return m_snapshot.value(kConfigSection, key); }

    // Returns `out`, which starts at 0, when conversion fails; the read goes on and only the
    // failure is recorded.
    qint16 int16(const QString& key) {
        const QString value = text(key);
        qint16 out = 0;
        if (!ToInt16(ToNumber(value), &out))
            fail(QStringLiteral("設定ファイル「%1」のキー「%2」の値「%3」は範囲 -32768〜32767 を超えています")
                     .arg(m_file, key, value));
        return out;
    }

    Rgb colour(const QString& key) const { return ReadColour(text(key)); }

    // Only the first failure is kept, so the error names the earliest bad key in the order the
    // keys are read, while later keys are still read.
    void fail(QString description) {
        if (m_error.isEmpty())
            m_error = std::move(description);
    }
    const QString& error() const { return m_error; }
    const QString& file() const { return m_file; }

private:
    QString m_file;
    ProfileSnapshot m_snapshot;
    QString m_error;
};

// Builds numbered key names, e.g. Key(u"WPSE", 1) is "WPSE1".
QString Key(const char16_t* name, int number) {
    return QString::fromUtf16(name) + QString::number(number);
}

// Example: for "255,300,abc" the pieces at 1, 5 and 9 are "255", "300" and "abc", giving 255, 255
// after clamping, and 0 because it is not a number.
int ColourPiece(QStringView value, int start) {
    qint32 number = 0;
    if (!ToInt32(ToNumber(MidBytes(value, start, 3)), &number))
        return 0;
    return std::clamp(number, 0, 255);
}

} // namespace

Rgb ReadColour(QStringView value) {
    return {ColourPiece(value, 1), ColourPiece(value, 5), ColourPiece(value, 9)};
}

// Example: " abc " is trimmed to "abc", giving "abc_tvnk.ini" and "alarm\abc\"; the movie folder
// is the same for everyone.
StartupPaths ChooseUserFiles(const QString& userName) {
    if (IsBlank(userName))
        return StartupPaths{QStringLiteral("tvnk.ini"), QStringLiteral("alarm\\"), QStringLiteral("movie\\")};
    const QString user = TrimSpaces(userName);
    return StartupPaths{user + QStringLiteral("_tvnk.ini"), QStringLiteral("alarm\\%1\\").arg(user),
                        QStringLiteral("movie\\")};
}

Result<StartupPaths> PrepareUserFiles(const ProgramFolder& folder, const QString& userName) {
    const StartupPaths paths = ChooseUserFiles(userName);
    // Without a user name nothing is made: the shared file and folder are used as they are.
    if (IsBlank(userName))
        return Result<StartupPaths>::success(paths);

    const QString settingsFile = folder.path(paths.SettingsFileName);
    if (!QFileInfo::exists(settingsFile)) {
        const QString shared = folder.path(u"tvnk.ini");
        if (!QFileInfo::exists(shared))
            return Result<StartupPaths>::failure(
                QStringLiteral("共有の設定ファイル「%1」が見つからないため、「%2」を作れません")
                    .arg(shared, settingsFile));
        // Whole or not at all: a start killed half-way must not leave a cut file that every later
        // start would take for the user's own. The other program starting at the same moment may
        // have made it and saved into it already: that file is kept.
        if (const QString error = CopyToNewFile(shared, settingsFile); !error.isEmpty())
            return Result<StartupPaths>::failure(
                QStringLiteral("設定ファイル「%1」を「%2」から作れません: %3")
                    .arg(settingsFile, shared, error));
    }

    // One level only: "alarm\" comes with the program folder. No check first: the other program
    // may make it between a check and the making.
    const QString alarmFolder = folder.path(paths.AlarmFolder);
    // MakeFolder is called on every start, so an alarm folder lost after an earlier first start is
    // made again.
    if (const QString reason = MakeFolder(alarmFolder); !reason.isEmpty()) {
        // When "alarm\" itself is not a folder, the message names that missing parent instead of
        // MakeFolder's own reason.
        const QString parent = folder.path(u"alarm\\");
        return Result<StartupPaths>::failure(
            QStringLiteral("アラームフォルダ「%1」を作れません: %2")
                .arg(alarmFolder,
                     QFileInfo(parent).isDir() ? reason : QStringLiteral("「%1」がありません").arg(parent)));
    }
    return Result<StartupPaths>::success(paths);
}

std::optional<QString> SplashPicture(const ProgramFolder& folder, const StartupPaths& paths) {
    KeyReader keys(folder.path(paths.SettingsFileName));
    // Any value other than exactly 1 means no splash; the reader's error is not looked at here.
    if (keys.int16(QStringLiteral("SplashSV")) != 1)
        return std::nullopt;
    return folder.path(QStringLiteral("graphic\\system\\") + TrimSpaces(keys.text(QStringLiteral("Splash"))));
}

QString LoadSettings(const ProgramFolder& folder, const StartupPaths& paths, Settings& s,
                     QStringList* notices) {
    KeyReader keys(folder.path(paths.SettingsFileName));
    // The order of these reads decides which key the returned error names, since only the first
    // failure is kept.
    s.MrqColor = keys.int16(QStringLiteral("MrqColor"));
    if (IsBlank(keys.text(QStringLiteral("MesBoardGraphic")))) {
        // The default serves in memory all the same: a file that cannot be written is said once
        // and does not stop the calendar.
        const QString error = WriteIni(kConfigSection, QStringLiteral("MesBoardGraphic"),
                                       QStringLiteral("mesboard.bmp"), keys.file());
        if (!error.isEmpty() && notices)
            notices->append(QStringLiteral("設定ファイル「%1」にキー「MesBoardGraphic」を書き込めません: %2")
                                .arg(keys.file(), error));
    }
    for (int i = 0; i < 4; ++i)
        s.WPSE[i] = TrimSpaces(keys.text(Key(u"WPSE", i + 1)));
    s.Title = keys.text(QStringLiteral("Title"));
    s.LogoSV = keys.int16(QStringLiteral("LogoSV"));
    s.Okiniiri = keys.int16(QStringLiteral("Okiniiri"));
    for (int i = 0; i < 5; ++i)
        s.KeiMes[i] = keys.text(Key(u"KeiMes", i + 1));
    s.RTime = keys.int16(QStringLiteral("RTime"));
    s.RandomSV = keys.int16(QStringLiteral("RandomSV"));
    s.RedSV = keys.int16(QStringLiteral("RedSV"));
    s.SyukujituAuto = keys.int16(QStringLiteral("SyukujituAuto"));
    s.ViewerPicture = folder.path(QStringLiteral("graphic\\system\\") + keys.text(QStringLiteral("Viewer")));
    for (int i = 0; i < 12; ++i)
        s.Wp[i] = TrimSpaces(keys.text(Key(u"Wp", i + 1)));
    for (int i = 0; i < 4; ++i)
        s.FontColors[i] = keys.colour(Key(u"Sc1FontColorSE", i + 1));
    s.CalBackColors[0] = keys.colour(QStringLiteral("CalBackColor1"));
    s.CalBackColors[1] = keys.colour(QStringLiteral("CalBackColor2"));
    s.Only = keys.int16(QStringLiteral("Only"));
    s.WakeSV = keys.int16(QStringLiteral("WakeSV"));
    // A lead of zero or less, or one that failed to read, leaves the WakeLead already in `s`.
    if (const qint16 lead = keys.int16(QStringLiteral("WakeLead")); lead > 0)
        s.WakeLead = lead;
    return keys.error();
}

Result<CalendarCore> LoadCalendarCore(const ProgramFolder& folder, const StartupPaths& paths,
                                      const Clock& clock) {
    CalendarCore core;
    core.paths = paths;

    Result<QStringList> randomPlay = LoadRandomPlayList(folder);
    if (!randomPlay.ok())
        return Result<CalendarCore>::failure(randomPlay.error);
    core.RandomPlayList = std::move(randomPlay.value);

    // One clock reading serves the catalogues' date, Today, ShownDate and the alarm search, so
    // they agree even if the start runs across midnight.
    const QDateTime now = clock.now();
    if (QString error = LoadCatalogues(folder, paths, now.date(), core.catalogues, core.settings);
        !error.isEmpty())
        return Result<CalendarCore>::failure(error);

    core.settings.Today = now;
    core.settings.ShownDate = now;
    core.settings.CurrentMember = 1;
    if (QString error = LoadSettings(folder, paths, core.settings, &core.problems); !error.isEmpty())
        return Result<CalendarCore>::failure(error);
    // Title is filled only by LoadSettings, so this fallback has to come after it.
    if (IsBlank(core.settings.TodayMessage))
        core.settings.TodayMessage = core.settings.Title;

    // Uses the settings just loaded; its malformed records join `problems` rather than stopping
    // the start.
    NextAlarmSearch next = UpdateNextAlarm(folder, paths.AlarmFolder, now, core.settings);
    if (!next.error.isEmpty())
        return Result<CalendarCore>::failure(next.error);
    core.problems += next.problems;
    return Result<CalendarCore>::success(std::move(core));
}

} // namespace pemika
