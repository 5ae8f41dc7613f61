#pragma once

#include "foundation/program_folder.h"
#include "foundation/random.h"
#include "foundation/result.h"

#include <QStringList>
#include <QTime>

#include <optional>

namespace pemika {

// The entries of "randomplay.txt" in the program folder, comments left out; none when the file
// is missing.
Result<QStringList> LoadRandomPlayList(const ProgramFolder& folder);

struct RandomPlay {
    QString time;    // "hh:mm"
    int minutes = 0; // how far after `now` that is
    QString file;    // an entry of the list, or empty when the list is empty
    bool operator==(const RandomPlay&) const = default;
};

// A moment 0 <= r < rTime minutes after `now` (carried into the hours and past midnight, so the
// clock shows it whatever rTime is) and an entry drawn from the list.
RandomPlay PickRandomPlay(QTime now, int rTime, const QStringList& list, Random& random);

// The message to slide into the bar, drawn from the messages of "message.txt"; none when the
// first message is blank.
std::optional<QString> ChooseRandomMessage(const QStringList& messages, int messageCount, Random& random);

} // namespace pemika
