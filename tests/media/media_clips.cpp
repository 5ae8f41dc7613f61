/*
 * Helpers for the media tests. They write a 440 Hz mono 16-bit WAV, an MPEG-1 clip made by
 * gst-launch-1.0, and a file of reproducible random bytes; each writer returns an empty string on
 * success or a message on failure. Reports::listenTo routes a MediaPlayer's callbacks into
 * counters and a list of descriptions. WaitForReport polls those counters against a total the
 * caller took before acting. PlayerProcesses reads /proc to find pemika_play processes started by
 * this test.
 */
#include "media_clips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <numbers>

namespace pemika::testing {
namespace {

// A short write counts as a failure too; the message names the path and Qt's error text.
QString WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
    return {};
}

// Lays out the bytes least significant first on any host, as RIFF needs: a quint16 of 1 becomes 01
// 00.
template <typename T> void AppendLittleEndian(QByteArray& out, T value) {
    char bytes[sizeof(T)];
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

} // namespace

QString WriteSineWav(const QString& path, double seconds, int amplitude) {
    constexpr quint32 kRate = 22050;
    constexpr quint16 kBytesPerSample = 2;
    // The product is truncated: 0.5 seconds gives 11025 samples and 22050 data bytes.
    const auto samples = static_cast<quint32>(seconds * kRate);
    const quint32 dataBytes = samples * kBytesPerSample;

    QByteArray wav;
    wav.append("RIFF");
    // The RIFF size counts everything after its own field: the 36 header bytes that follow plus
    // the samples.
    AppendLittleEndian<quint32>(wav, 36 + dataBytes);
    wav.append("WAVEfmt ");
    AppendLittleEndian<quint32>(wav, 16);    // size of the format chunk
    AppendLittleEndian<quint16>(wav, 1);     // PCM
    AppendLittleEndian<quint16>(wav, 1);     // mono
    AppendLittleEndian<quint32>(wav, kRate); // samples a second
    // Byte rate: 22050 samples of 2 bytes is 44100 bytes a second.
    AppendLittleEndian<quint32>(wav, kRate * kBytesPerSample);
    AppendLittleEndian<quint16>(wav, kBytesPerSample); // block align
    AppendLittleEndian<quint16>(wav, 16);              // bits a sample
    wav.append("data");
    AppendLittleEndian<quint32>(wav, dataBytes);
    for (quint32 i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / kRate;
        AppendLittleEndian<qint16>(wav,
                                   static_cast<qint16>(amplitude * std::sin(2 * std::numbers::pi * 440 * t)));
    }
    return WriteBytes(path, wav);
}

QString WriteMpeg1Clip(const QString& path, int seconds) {
    const QString launch = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (launch.isEmpty())
        return QStringLiteral("gst-launch-1.0 not found: scripts/setup installs gstreamer1.0-tools");
    // avenc_mpeg1video of GStreamer 1.22.0 refuses every frame rate, so the video comes from
    // mpeg2enc in its MPEG-1 profile and the stream from mplex in its MPEG-1 format.
    const int frames = 25 * seconds;
    // For 2 seconds this gives 88 buffers, 88000 samples, slightly under the 2 seconds of the 50
    // video frames.
    const int audioBuffers = 44 * seconds; // 1000 samples each at 44.1 kHz
    const QString pipeline =
        QStringLiteral(
            "mplex name=mux format=0 ! filesink location=%1 "
            "videotestsrc num-buffers=%2 ! video/x-raw,width=320,height=240,framerate=25/1 "
            "! videoconvert ! mpeg2enc format=0 ! mux. "
            "audiotestsrc num-buffers=%3 samplesperbuffer=1000 "
            "! audio/x-raw,rate=44100,channels=1 ! audioconvert ! avenc_mp2 ! mpegaudioparse ! mux.")
            .arg(path)
            .arg(frames)
            .arg(audioBuffers);
    // About one run in twenty, mplex rejects the start of the sound stream ("Invalid MPEG Audio
    // stream header"); the same pipeline run again succeeds.
    QString output;
    // The loop makes at most four tries. A run that is still going after 60 seconds ends the
    // retries, and the message carries the last try's output.
    for (int attempt = 0; attempt < 4; ++attempt) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(launch, QStringList{QStringLiteral("-q")} + QProcess::splitCommand(pipeline));
        const bool ended = process.waitForFinished(60000);
        output = QString::fromLocal8Bit(process.readAll());
        // An empty output file is treated as a failure even when the exit code is zero.
        if (ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0 &&
            QFile(path).size() > 0)
            return {};
        if (!ended)
            break;
    }
    return QStringLiteral("gst-launch-1.0 could not make %1: %2").arg(path, output);
}

QString WriteRandomBytes(const QString& path, int count) {
    // With a fixed seed, every run writes the same bytes for the same count.
    QRandomGenerator random(20240601);
    QByteArray bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random.bounded(256));
    return WriteBytes(path, bytes);
}

// Replaces the player's four callbacks; they capture this, so the Reports object must outlive the
// player's use of them.
void Reports::listenTo(MediaPlayer& player) {
    player.onFinished = [this] { ++finished; };
    player.onFailed = [this](const QString& description) {
        ++failed;
        descriptions.append(description);
    };
    player.onHung = [this](const QString& description) {
        ++hung;
        descriptions.append(description);
    };
    player.onVideoSizeChanged = [this](QSize size) { sizes.append(size); };
}

bool WaitForReport(const Reports& reports, int before, std::chrono::milliseconds limit) {
    // Returns false only when the limit passes with no new report.
    if (!QTest::qWaitFor([&] { return reports.total() > before; }, static_cast<int>(limit.count())))
        return false;
    // Keeps the event loop running 300 ms more, so reports that follow the first still arrive
    // before the caller checks.
    QTest::qWait(300);
    return true;
}

// Only live pemika_play processes whose parent is this test process are listed; zombies are left
// out.
QList<qint64> PlayerProcesses() {
    QList<qint64> players;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": a name may hold spaces, so the fields after it are counted
        // from its last ')'. A zombie has ended; its parent has not yet looked.
        const QByteArray line = stat.readAll();
        // After ") " the first field is the state and the second the parent pid: "12 (a b) S 34
        // ..." gives S and 34.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (line.contains("(pemika_play)") && rest.size() > 1 && rest[0] != "Z" &&
            rest[1].toLongLong() == QCoreApplication::applicationPid())
            players.append(pid);
    }
    return players;
}

} // namespace pemika::testing
