#pragma once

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

// Points this process at a sound server that does not exist and at an empty ALSA configuration,
// so that no sound device is found even on a machine that has one.
void HideEverySoundDevice(const QTemporaryDir& dir);

} // namespace pemika::testing
