#pragma once

#include <QString>

#include <chrono>
#include <optional>

namespace pemika {

// When the calendar gives up a clip that was started, for a player that cannot say why it is late
// itself: its file blocks at open (a named pipe, a stalled network mount), it was stopped, or its
// main loop hangs inside the media libraries. The player's own watchdog covers a clip that stops
// moving while the player still speaks. Times are on a monotonic clock, from any origin.
class PlayDeadline {
public:
    using Ms = std::chrono::milliseconds;

    struct Limits {
        // From the start of the process to its first word: the media libraries load in between,
        // and rebuild their plugin registry after an update.
        Ms firstWord = std::chrono::seconds(30);
        // Once it has spoken it speaks every second; this long without a word, it is stuck.
        Ms silence = std::chrono::seconds(10);
        // Past the end of the length the player told: from the moment the clip was open and asked
        // to play, and moved on with each step of its position, so that a clip that plays slowly
        // or runs past a length that was misjudged goes on while it moves.
        Ms overLength = std::chrono::seconds(10);
        // Any clip, above all one whose length nobody can tell, goes on as long as its player
        // speaks, up to the length of a feature film and then some: a long movie alarm is
        // allowed, a source that never ends is not.
        Ms unknownLength = std::chrono::hours(3);
    };

    PlayDeadline(const Limits& limits, Ms launched);

    // Any message from the player.
    void Heard(Ms now);
    // The player has played to `position` of the clip.
    void Reached(Ms now, Ms position);
    // The clip is open and its first picture decoded.
    void Opened(Ms now);
    // Asked to play (at once, or a prepared clip at its minute).
    void Started(Ms now);
    void LengthKnown(Ms length);

    // The moment the clip is given up unless the player is heard from before then.
    Ms Due() const;
    // Why it was given up at Due(), for the failure's description.
    QString Reason() const;

private:
    enum class Rule { FirstWord, Silence, Length, LongBound };
    std::pair<Ms, Rule> due() const;

    Limits m_limits;
    Ms m_launched;
    std::optional<Ms> m_lastHeard;
    std::optional<Ms> m_opened;
    std::optional<Ms> m_started;
    std::optional<Ms> m_length;
    struct Step {
        Ms at;
        Ms position;
    };
    std::optional<Step> m_furthest;
};

} // namespace pemika
