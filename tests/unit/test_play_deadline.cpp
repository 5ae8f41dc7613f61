/*
 * Drives a PlayDeadline through scripted clip events and checks when it gives up and the words of
 * its reason. Each story starts a fresh deadline at 0 s with the shared limits, feeds it calls
 * such as Started, Opened, LengthKnown, Heard and Reached, then reads Due and Reason. The expected
 * times fit four limits: a 30 s wait for a first word, 10 s of silence, 10 s past a known end, and
 * a three-hour outer bound.
 */
#include "calendar/media/play_deadline.h"

#include <gtest/gtest.h>

#include <functional>

using namespace pemika;
using namespace std::chrono_literals;
using Ms = PlayDeadline::Ms;

namespace {

// Both 10 s limits are equal, so these stories cannot tell the silence limit apart from the
// allowance past a known end; changing any value here moves the expected due times below.
const PlayDeadline::Limits kLimits{30s, 10s, 10s, 3h};

// Each case is a clip's story told to a deadline launched at 0 s, and when it is given up.
struct Story {
    const char* name;
    std::function<void(PlayDeadline&)> tell;
    // Due is an absolute time since the 0 s launch, compared as a count of milliseconds.
    Ms due;
    // Only this fragment must appear in Reason, so the wording around it may change.
    const char* reasonHas;
};

TEST(PlayDeadline, GivesUpEachKindOfHungClipAtItsOwnLimit) {
    const Story stories[] = {
        {"a player that never speaks: its media libraries or its file never come back", [](PlayDeadline&) {},
         30s, "within 30 s"},
        {"a file that blocks at open after the player's first word",
         [](PlayDeadline& d) {
             // The single word at 2 s gives 2 + 10 = 12 s; the later Started call does not push
             // the deadline out.
             d.Heard(2s);
             d.Started(0s);
         },
         12s, "silent for 10 s"},
        {"a player stopped five seconds into a four-minute clip",
         [](PlayDeadline& d) {
             d.Started(0s);
             d.Heard(1s);
             d.LengthKnown(240s);
             d.Opened(1500ms);
             // The last word comes at 6 s, giving 16 s; the 240 s length ends far later, so
             // silence decides.
             for (Ms at = 2s; at <= 6s; at += 1s)
                 d.Heard(at);
         },
         16s, "silent for 10 s"},
        {"a clip that speaks on past its told length without moving",
         [](PlayDeadline& d) {
             d.Started(0s);
             // Opened at 2 s with a 5 s length gives 2 + 5 + 10 = 17 s, even though the player is
             // heard every second.
             d.Opened(2s);
             d.LengthKnown(5s);
             for (Ms at = 2s; at <= 30s; at += 1s)
                 d.Heard(at);
         },
         17s, "of the end of its 5 s"},
        {"a clip that stops moving five seconds into four minutes, its player still speaking",
         [](PlayDeadline& d) {
             d.Started(0s);
             d.Opened(1s);
             d.LengthKnown(240s);
             // Position climbs to 5 s by 6 s and then stays; the expected 251 s is the opening at
             // 1 s plus 240 s plus 10 s, so repeated reports at one position do not extend it.
             for (Ms at = 2s; at <= 6s; at += 1s)
                 d.Reached(at, at - 1s);
             for (Ms at = 7s; at <= 300s; at += 1s)
                 d.Reached(at, 5s);
         },
         251s, "of the end of its 240 s"},
        {"a clip at half speed runs past its misjudged length while it moves",
         [](PlayDeadline& d) {
             d.Started(0s);
             d.Opened(1s);
             d.LengthKnown(5s);
             // Position p is reached at 1 + 2p seconds, ending at position 8 at 17 s; the expected
             // 27 s is that last movement plus 10 s, later than the 1 + 5 + 10 = 16 s the length
             // alone would give.
             for (Ms position = 0s; position <= 8s; position += 1s)
                 d.Reached(1s + 2 * position, position);
             for (Ms at = 18s; at <= 40s; at += 1s)
                 d.Heard(at);
         },
         27s, "of the end of its 5 s"},
        {"a prepared clip counts its length from its minute, not from its opening",
         [](PlayDeadline& d) {
             d.Opened(1s);
             d.LengthKnown(5s);
             // Started at 60 s with a 5 s length gives 60 + 5 + 10 = 75 s, not the 16 s that
             // counting from the opening at 1 s would give.
             d.Started(60s);
             for (Ms at = 1s; at <= 80s; at += 1s)
                 d.Heard(at);
         },
         75s, "of the end of its 5 s"},
        {"a clip of unknown length that keeps speaking plays on to the long bound",
         [](PlayDeadline& d) {
             d.Started(0s);
             d.Opened(1s);
             // Words every second never fall silent, so only the outer bound applies; 3 h + 1 s
             // matches the opening at 1 s plus 3 h.
             for (Ms at = 1s; at <= Ms(3h); at += 1s)
                 d.Heard(at);
         },
         Ms(3h) + 1s, "after 10800 s"},
        {"a clip that moves on past its length for ever meets the long bound",
         [](PlayDeadline& d) {
             d.Started(0s);
             d.Opened(1s);
             d.LengthKnown(5s);
             for (Ms at = 1s; at <= Ms(3h) + 20s; at += 1s)
                 d.Reached(at, at);
         },
         Ms(3h) + 1s, "after 10800 s"},
        {"a prepared clip not yet asked to play has no length deadline",
         [](PlayDeadline& d) {
             d.Opened(1s);
             d.LengthKnown(1s);
             // Without Started, the 1 s length sets no deadline, and the word at 40 s leads to 50
             // s by silence.
             d.Heard(40s);
         },
         50s, "silent for 10 s"},
    };
    for (const Story& story : stories) {
        SCOPED_TRACE(story.name);
        // A fresh deadline for each story, so no state carries from one story into the next.
        PlayDeadline deadline(kLimits, 0s);
        story.tell(deadline);
        EXPECT_EQ(deadline.Due().count(), story.due.count());
        EXPECT_TRUE(deadline.Reason().contains(QString::fromUtf8(story.reasonHas)))
            << deadline.Reason().toStdString();
    }
}

// Messages read late (the window thread was busy) never move the deadline back.
TEST(PlayDeadline, ALateReadOfAnEarlierWordKeepsTheLaterOne) {
    PlayDeadline deadline(kLimits, 0s);
    deadline.Heard(20s);
    deadline.Heard(5s);
    // 20 s plus 10 s of silence; taking the 5 s word as the latest would give 15 s.
    EXPECT_EQ(deadline.Due(), Ms(30s));
}

} // namespace
