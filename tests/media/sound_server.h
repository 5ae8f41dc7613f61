#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace pemika::testing {

// A PulseAudio server of its own with one null sink, in a private runtime folder: the tests
// hear nothing, need no sound card and never meet the user's server. Start it before the first
// player or audio output of the process: Qt looks for sound devices once.
class SoundServer {
public:
    SoundServer() = default;
    ~SoundServer();
    SoundServer(const SoundServer&) = delete;
    SoundServer& operator=(const SoundServer&) = delete;

    // Starts the server and points this process at it. Empty on success, else what went wrong.
    QString Start();
    void Stop();

private:
    QTemporaryDir m_dir;
    QProcess m_server;
};

// Records the server's null sink as it plays, with the moment each piece arrived, so that a test
// can say when a sound was heard, and that none was before.
class SinkRecorder {
public:
    SinkRecorder();
    ~SinkRecorder();
    SinkRecorder(const SinkRecorder&) = delete;
    SinkRecorder& operator=(const SinkRecorder&) = delete;

    // Empty once the recording runs, else what went wrong.
    QString Start();
    // Milliseconds on the recorder's clock: since Start().
    qint64 now() const;
    // The arrival of the first piece after `since` with a sample above `level`; -1 if none yet.
    qint64 firstLoudAfter(qint64 since, int level = 2000);

private:
    void read();

    QProcess m_recorder;
    QElapsedTimer m_clock;
    QByteArray m_partial;
    struct Piece {
        qint64 at;
        int peak;
    };
    QList<Piece> m_pieces;
};

// Points this process at a sound server that does not exist and at an empty ALSA configuration,
// so that no sound device is found even on a machine that has one.
void HideEverySoundDevice(const QTemporaryDir& dir);

} // namespace pemika::testing
