/*
 * Turns the player's reports into one deadline: the report methods only record moments, and due()
 * recomputes from them each time the earliest of the rules that apply, which Due() and Reason()
 * both read. Before the player has spoken, the deadline is its first word after launch;
 * afterwards, silence after the last word. Once the clip is both open and started, the long bound
 * and, with a known length, the end of the clip plus overLength may come sooner.
 */
#include "calendar/media/play_deadline.h"

#include <algorithm>

namespace pemika {
namespace {

qint64 Seconds(PlayDeadline::Ms span) {
    return std::chrono::duration_cast<std::chrono::seconds>(span).count();
}

} // namespace

PlayDeadline::PlayDeadline(const Limits& limits, Ms launched) : m_limits(limits), m_launched(launched) {}

void PlayDeadline::Heard(Ms now) {
    // The max keeps a report stamped earlier than one already seen from moving the last word back.
    m_lastHeard = std::max(m_lastHeard.value_or(now), now);
}

void PlayDeadline::Reached(Ms now, Ms position) {
    Heard(now);
    if (!m_furthest || position > m_furthest->position)
        m_furthest = Step{now, position};
}

void PlayDeadline::Opened(Ms now) {
    Heard(now);
    if (!m_opened)
        m_opened = now;
}

void PlayDeadline::Started(Ms now) {
    if (!m_started)
        m_started = now;
}

void PlayDeadline::LengthKnown(Ms length) {
    m_length = length;
}

std::pair<PlayDeadline::Ms, PlayDeadline::Rule> PlayDeadline::due() const {
    std::pair<Ms, Rule> due = m_lastHeard ? std::pair{*m_lastHeard + m_limits.silence, Rule::Silence}
                                          : std::pair{m_launched + m_limits.firstWord, Rule::FirstWord};
    if (!m_opened || !m_started)
        return due;
    // Playing counts from the later of the two, since a clip plays only once it is both open and
    // asked to play.
    const Ms playing = std::max(*m_opened, *m_started);
    // Strict comparisons keep the earlier rule on a tie.
    if (playing + m_limits.unknownLength < due.first)
        due = {playing + m_limits.unknownLength, Rule::LongBound};
    // With a length of 60 s, a step to 20 s seen at 100 s gives an end of 140 s and a due of 150
    // s. A step seen before playing is ignored.
    if (m_length) {
        // What the clip had left at its furthest step, or all of it before its first.
        const Ms end = m_furthest && m_furthest->at >= playing
                           ? m_furthest->at + std::max(Ms(0), *m_length - m_furthest->position)
                           : playing + *m_length;
        if (end + m_limits.overLength < due.first)
            due = {end + m_limits.overLength, Rule::Length};
    }
    return due;
}

PlayDeadline::Ms PlayDeadline::Due() const {
    return due().first;
}

QString PlayDeadline::Reason() const {
    switch (due().second) {
    case Rule::FirstWord:
        return QStringLiteral("the player said nothing within %1 s of its start")
            .arg(Seconds(m_limits.firstWord));
    case Rule::Silence:
        return QStringLiteral("the player fell silent for %1 s").arg(Seconds(m_limits.silence));
    case Rule::Length:
        return QStringLiteral("not ended within %1 s of the end of its %2 s")
            .arg(Seconds(m_limits.overLength))
            .arg(Seconds(m_length.value_or(Ms(0))));
    case Rule::LongBound:
        break;
    }
    // The long bound falls through to here.
    return QStringLiteral("still playing after %1 s").arg(Seconds(m_limits.unknownLength));
}

} // namespace pemika
