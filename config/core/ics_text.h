#pragma once

#include "foundation/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace pemika {

// The deepest nesting a calendar needs: VCALENDAR, VEVENT, VALARM, and room for what other
// programs put inside those. libical frees and counts components recursively; a file nested a
// million deep would overflow the stack there.
inline constexpr int kMaxIcsDepth = 8;

// An iCalendar file cut into what libical is given one piece at a time: parsed whole, a file of
// a hundred thousand events takes libical over ten times its size in memory.
struct IcsText {
    // A VCALENDAR of the file's own properties and its VTIMEZONEs.
    QByteArray calendar;
    struct Event {
        QByteArray text;        // one VEVENT with what it holds
        QByteArray uid;         // as written, empty when it has none
        bool overrides = false; // it has a RECURRENCE-ID
        qsizetype line = 0;     // of its BEGIN
    };
    QList<Event> events; // in the order of the file
};

// The iCalendar text `ics` (named `name` in errors) made ready for libical, in one pass of time
// linear in its size:
// - a UTF-8 byte order mark is dropped and every line ends in CR LF;
// - a property whose value is empty ("LOCATION:"), which many programs write and libical refuses
//   with an error, is left out; a value that merely ends in ":" is kept;
// - an X-LIC-ERROR line, what a program built on libical wrote of a line it refused and dropped,
//   is left out: the event it stands in is whole without that line;
// - a physical line longer than libical reads quickly is folded, since its line reader is
//   quadratic in the length of a physical line but not of a folded one;
// - components other than events and time zones (to-dos, journal entries) are left out;
// - lines are otherwise passed on as they are, folds included.
// The error names the line of a fault of structure that leaves nothing to import: no VCALENDAR,
// text outside it, a BEGIN without its END, nesting deeper than kMaxIcsDepth.
Result<IcsText> PrepareIcsText(const QByteArray& ics, const QString& name);

} // namespace pemika
