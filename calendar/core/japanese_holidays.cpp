#include "japanese_holidays.h"

#include <QMap>

#include <algorithm>

namespace pemika {

namespace {

// The law took effect on this day; nothing before it was a national holiday.
const QDate kLawInForce(1948, 7, 20);
// A holiday on a Sunday gave the Monday off from this day on.
const QDate kSubstitutesFrom(1973, 4, 12);
// A day between two holidays became a day off from this day on.
const QDate kCitizensHolidayFrom(1985, 12, 27);
// From this year the substitute moves past every holiday that follows the Sunday.
constexpr int kSubstitutePassesHolidaysFrom = 2007;

// The equinoxes drift by 0.242194 days a year and step back by a day with every leap year.
// Before 1980 the published approximation counts the leap years from 1983 and truncates
// toward zero; a floor there would put 1903's vernal equinox a day late. From 2100, which is
// no leap year, the published constants of that range take the missing day back.
int EquinoxDay(int year, double constant1900, double constant1980, double constant2100) {
    if (year < 1900 || year > 2150)
        return 0;
    const int y = year - 1980;
    if (year >= 2100)
        return static_cast<int>(constant2100 + 0.242194 * y - y / 4);
    if (year >= 1980)
        return static_cast<int>(constant1980 + 0.242194 * y - y / 4);
    return static_cast<int>(constant1900 + 0.242194 * y - (year - 1983) / 4);
}

QDate NthMonday(int year, int month, int n) {
    const QDate first(year, month, 1);
    return first.addDays((8 - first.dayOfWeek()) % 7 + 7 * (n - 1));
}

bool IsSunday(QDate date) {
    return date.dayOfWeek() == Qt::Sunday;
}

// The holidays the law names (and the ceremony days that laws of their own made holidays),
// without the days off that follow from them.
QMap<QDate, QString> NamedHolidays(int y) {
    QMap<QDate, QString> days;
    const auto add = [&days](QDate date, const char16_t* name) {
        if (date >= kLawInForce)
            days.insert(date, QString::fromUtf16(name));
    };
    add(QDate(y, 1, 1), u"元日");
    add(y >= 2000 ? NthMonday(y, 1, 2) : QDate(y, 1, 15), u"成人の日");
    if (y >= 1967)
        add(QDate(y, 2, 11), u"建国記念の日");
    if (y >= 2020)
        add(QDate(y, 2, 23), u"天皇誕生日");
    if (const int day = VernalEquinoxDay(y); day > 0)
        add(QDate(y, 3, day), u"春分の日");
    if (y >= 2007)
        add(QDate(y, 4, 29), u"昭和の日");
    else if (y >= 1989)
        add(QDate(y, 4, 29), u"みどりの日");
    else
        add(QDate(y, 4, 29), u"天皇誕生日");
    add(QDate(y, 5, 3), u"憲法記念日");
    if (y >= 2007)
        add(QDate(y, 5, 4), u"みどりの日");
    add(QDate(y, 5, 5), u"こどもの日");

    // The Olympic years 2020 and 2021 moved three holidays to the days around the games.
    if (y == 2020 || y == 2021) {
        add(QDate(y, 7, y == 2020 ? 23 : 22), u"海の日");
        add(QDate(y, 7, y == 2020 ? 24 : 23), u"スポーツの日");
        add(QDate(y, 8, y == 2020 ? 10 : 8), u"山の日");
    } else {
        if (y >= 2003)
            add(NthMonday(y, 7, 3), u"海の日");
        else if (y >= 1996)
            add(QDate(y, 7, 20), u"海の日");
        if (y >= 2016)
            add(QDate(y, 8, 11), u"山の日");
        if (y >= 2022)
            add(NthMonday(y, 10, 2), u"スポーツの日");
        else if (y >= 2000)
            add(NthMonday(y, 10, 2), u"体育の日");
        else if (y >= 1966)
            add(QDate(y, 10, 10), u"体育の日");
    }
    if (y >= 2003)
        add(NthMonday(y, 9, 3), u"敬老の日");
    else if (y >= 1966)
        add(QDate(y, 9, 15), u"敬老の日");
    if (const int day = AutumnalEquinoxDay(y); day > 0)
        add(QDate(y, 9, day), u"秋分の日");
    add(QDate(y, 11, 3), u"文化の日");
    add(QDate(y, 11, 23), u"勤労感謝の日");
    if (y >= 1989 && y <= 2018)
        add(QDate(y, 12, 23), u"天皇誕生日");

    switch (y) {
    case 1959:
        add(QDate(1959, 4, 10), u"皇太子明仁親王の結婚の儀");
        break;
    case 1989:
        add(QDate(1989, 2, 24), u"昭和天皇の大喪の礼");
        break;
    case 1990:
        add(QDate(1990, 11, 12), u"即位礼正殿の儀");
        break;
    case 1993:
        add(QDate(1993, 6, 9), u"皇太子徳仁親王の結婚の儀");
        break;
    case 2019:
        add(QDate(2019, 5, 1), u"天皇の即位の日");
        add(QDate(2019, 10, 22), u"即位礼正殿の儀");
        break;
    default:
        break;
    }
    return days;
}

} // namespace

int VernalEquinoxDay(int year) {
    return EquinoxDay(year, 20.8357, 20.8431, 21.8510);
}

int AutumnalEquinoxDay(int year) {
    return EquinoxDay(year, 23.2588, 23.2488, 24.2488);
}

QList<NamedHoliday> JapaneseHolidays(int year) {
    const QMap<QDate, QString> named = NamedHolidays(year);
    QMap<QDate, QString> all = named;

    const QString substitute = QStringLiteral("振替休日");
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        if (it.key() < kSubstitutesFrom || !IsSunday(it.key()))
            continue;
        QDate next = it.key().addDays(1);
        if (year >= kSubstitutePassesHolidaysFrom) {
            while (named.contains(next))
                next = next.addDays(1);
        } else if (named.contains(next)) {
            continue; // the old rule gave only the Monday, and that was a holiday already
        }
        all.insert(next, substitute);
    }

    // Only the named holidays close a day in; the days off that follow from them do not.
    const QString citizens = QStringLiteral("国民の休日");
    for (auto it = named.cbegin(); it != named.cend(); ++it) {
        const QDate between = it.key().addDays(1);
        if (between >= kCitizensHolidayFrom && !all.contains(between) && !IsSunday(between) &&
            named.contains(between.addDays(1)))
            all.insert(between, citizens);
    }

    QList<NamedHoliday> days;
    days.reserve(all.size());
    for (auto it = all.cbegin(); it != all.cend(); ++it)
        days.append({it.key(), it.value()});
    return days;
}

QString JapaneseHolidayName(QDate date) {
    if (!date.isValid())
        return {};
    const QList<NamedHoliday> days = JapaneseHolidays(date.year());
    const auto found = std::find_if(days.cbegin(), days.cend(),
                                    [date](const NamedHoliday& day) { return day.date == date; });
    return found == days.cend() ? QString() : found->name;
}

} // namespace pemika
