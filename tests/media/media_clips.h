#pragma once

#include "calendar/media/media_player.h"

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <chrono>

namespace pemika::testing {

// Each returns an empty text on success, else what went wrong.

// A 440 Hz tone, 16-bit mono PCM; of amplitude 0, silence.
QString WriteSineWav(const QString& path, double seconds, int amplitude = 8000);
// An MPEG-1 system stream: 320x240 MPEG-1 video at 25 frames a second with an MPEG-1 layer II
// tone, `seconds` long, made by gst-launch-1.0.
QString WriteMpeg1Clip(const QString& path, int seconds);
// Bytes from a fixed seed: no header any demuxer knows.
QString WriteRandomBytes(const QString& path, int count);

// What a player reported, counted.
struct Reports {
    int finished = 0;
    int failed = 0;
    int hung = 0;
    QStringList descriptions;
    QList<QSize> sizes;

    void listenTo(MediaPlayer& player);
    int total() const { return finished + failed + hung; }
};

// Runs the event loop until a report beyond `before` arrives or `limit` passes, then a little
// longer so that a second report for the same playback would be seen. False on the timeout.
bool WaitForReport(const Reports& reports, int before, std::chrono::milliseconds limit);

// The players (pemika_play) this process started that are still running, by process id.
QList<qint64> PlayerProcesses();

// Generous for a slow two-core machine; a normal run reports within two seconds.
constexpr std::chrono::milliseconds kReportLimit{15000};

} // namespace pemika::testing
