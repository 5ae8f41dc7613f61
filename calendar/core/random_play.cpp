/*
 * Loads the random-play list and makes three draws through Draw: a play time some minutes after
 * now, an entry of the list, and a message for the bar. Draw turns one fraction from Random into
 * an index, so every draw stays inside its range.
 */
#include "random_play.h"

#include "foundation/record_file.h"
#include "foundation/text.h"

#include <cmath>

namespace pemika {
namespace {

// The integer part of fraction * count, kept inside 0..count - 1.
int Draw(Random& random, int count) {
    if (count <= 0)
        return 0;
    // The clamp keeps the index inside 0..count - 1 whatever fraction() returns. For example, a
    // fraction of 0.37 with a count of 10 gives 3.
    const int i = static_cast<int>(std::floor(random.fraction() * count));
    return std::clamp(i, 0, count - 1);
}

} // namespace

Result<QStringList> LoadRandomPlayList(const ProgramFolder& folder) {
    const Result<QStringList> records = ReadRecordFile(folder.path(u"randomplay.txt"));
    if (!records.ok())
        return records;
    QStringList entries;
    for (const QString& record : records.value) {
        if (!IsCommentRecord(record))
            entries.append(record);
    }
    return Result<QStringList>::success(entries);
}

RandomPlay PickRandomPlay(QTime now, int rTime, const QStringList& list, Random& random) {
    const int r = Draw(random, rTime);
    // The modulo carries the time past midnight, and it works for an r of any size. For example,
    // 23:50 plus an r of 20 is 1450, which wraps to 10 and shows as "00:10".
    const int minuteOfDay = (now.hour() * 60 + now.minute() + r) % (24 * 60);
    RandomPlay play;
    play.minutes = r;
    play.time = QStringLiteral("%1:%2")
                    .arg(minuteOfDay / 60, 2, 10, QLatin1Char('0'))
                    .arg(minuteOfDay % 60, 2, 10, QLatin1Char('0'));
    if (!list.isEmpty())
        play.file = list[Draw(random, static_cast<int>(list.size()))];
    return play;
}

std::optional<QString> ChooseRandomMessage(const QStringList& messages, int messageCount, Random& random) {
    if (messages.isEmpty() || IsBlank(messages.front()))
        return std::nullopt;
    // The draw covers only the first min(messageCount, size) messages. A messageCount of zero or
    // below makes Draw return 0, so the first message is chosen.
    return messages.value(Draw(random, std::min(messageCount, static_cast<int>(messages.size()))));
}

} // namespace pemika
