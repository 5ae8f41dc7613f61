/*
 * Runs a PulseAudio server of its own with one null sink, records that sink through parec, and can
 * point the process at no sound device at all. SoundServer::Start writes PULSE_SERVER,
 * PULSE_COOKIE and XDG_RUNTIME_DIR into this process's environment, so parec, pactl and any player
 * started afterwards reach the private server. SinkRecorder::Start must therefore follow a
 * successful SoundServer::Start. The recorder turns its raw stream into pieces, each with its
 * arrival time and loudest sample, which firstLoudAfter searches.
 */
#include "sound_server.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdlib>
#include <sys/prctl.h>

namespace pemika::testing {

// Stop does nothing when the server never started or has already ended.
SoundServer::~SoundServer() {
    Stop();
}

// Returns at the first failure. The runtime folder is owner-only and sits inside the temporary
// folder, which is removed with the object.
QString SoundServer::Start() {
    if (!m_dir.isValid())
        return QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
    const QString runtime = m_dir.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return QStringLiteral("cannot make the runtime folder %1").arg(runtime);
    const QString log = m_dir.filePath(QStringLiteral("pulseaudio.log"));

    // These changes go to the child only. PULSE_SERVER is removed so that the server does not
    // inherit a value pointing elsewhere, such as one set by an earlier Start.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // The server keeps its cookie and state under HOME: in the temporary folder, not the user's.
    environment.insert(QStringLiteral("HOME"), m_dir.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.remove(QStringLiteral("PULSE_SERVER"));
    m_server.setProcessEnvironment(environment);
    m_server.setStandardOutputFile(log);
    m_server.setProcessChannelMode(QProcess::MergedChannels);
    // A test that crashes must not leave a server behind that never exits on its own.
    m_server.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // As root it warns that it is not meant to run as root, and runs.
    m_server.start(QStringLiteral("pulseaudio"),
                   {QStringLiteral("-n"), QStringLiteral("--daemonize=no"),
                    QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--log-target=stderr"),
                    QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nullsink"),
                    QStringLiteral("-L"), QStringLiteral("module-native-protocol-unix auth-anonymous=1")});
    // Being started only means the process launched, not that its socket accepts clients; the
    // pactl loop below waits for that.
    if (!m_server.waitForStarted(10000))
        return QStringLiteral("pulseaudio did not start: %1").arg(m_server.errorString());

    // This is the socket that module-native-protocol-unix opens under the child's XDG_RUNTIME_DIR.
    // These are set in this process after the child started, so they reach only processes launched
    // from now on.
    const QByteArray server = "unix:" + QFile::encodeName(runtime) + "/pulse/native";
    qputenv("PULSE_SERVER", server);
    // Clients write a cookie into the home folder unless told where it is.
    qputenv("PULSE_COOKIE", QFile::encodeName(m_dir.filePath(QStringLiteral("cookie"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    // Each try may take up to 5 s and the deadline is checked only before a try, so a failing wait
    // can last about 20 s. It stops early if the server has exited.
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired()) {
        QProcess info;
        info.start(QStringLiteral("pactl"), {QStringLiteral("info")});
        if (info.waitForFinished(5000) && info.exitStatus() == QProcess::NormalExit && info.exitCode() == 0)
            return {};
        if (m_server.state() == QProcess::NotRunning)
            break;
        QThread::msleep(100);
    }
    // The log holds both of the server's output channels, because of MergedChannels and
    // --log-target=stderr.
    QFile output(log);
    output.open(QIODevice::ReadOnly);
    return QStringLiteral("pulseaudio does not answer: %1").arg(QString::fromLocal8Bit(output.readAll()));
}

// Sends SIGTERM first, and SIGKILL only if the server is still running 5 s later.
void SoundServer::Stop() {
    if (m_server.state() == QProcess::NotRunning)
        return;
    m_server.terminate();
    if (!m_server.waitForFinished(5000)) {
        m_server.kill();
        m_server.waitForFinished(5000);
    }
}

// The signal fires only while an event loop or a waitFor call runs; firstLoudAfter also calls
// read() itself, so it sees the latest data either way.
SinkRecorder::SinkRecorder() {
    QObject::connect(&m_recorder, &QProcess::readyReadStandardOutput, [this] { read(); });
}

SinkRecorder::~SinkRecorder() {
    m_recorder.kill();
    m_recorder.waitForFinished(3000);
}

// The 10 ms latency keeps pieces small, so a piece's arrival time stays close to when its sound
// was played.
QString SinkRecorder::Start() {
    m_recorder.start(QStringLiteral("parec"),
                     {QStringLiteral("--device=nullsink.monitor"), QStringLiteral("--format=s16le"),
                      QStringLiteral("--channels=1"), QStringLiteral("--rate=44100"),
                      QStringLiteral("--latency-msec=10"), QStringLiteral("--raw")});
    if (!m_recorder.waitForStarted(5000))
        return QStringLiteral("parec did not start: %1").arg(m_recorder.errorString());
    // now() counts from here, before the first piece arrives.
    m_clock.start();
    // The monitor sends silence while nothing plays: the first of it says the recording runs.
    QElapsedTimer waited;
    waited.start();
    // waitForReadyRead emits readyReadStandardOutput, which calls read() and fills m_pieces. The
    // loop gives up after 10 s, or as soon as parec has exited.
    while (m_pieces.isEmpty() && waited.elapsed() < 10000)
        if (!m_recorder.waitForReadyRead(100) && m_recorder.state() == QProcess::NotRunning)
            break;
    return m_pieces.isEmpty() ? QStringLiteral("parec records nothing: %1")
                                    .arg(QString::fromLocal8Bit(m_recorder.readAllStandardError()))
                              : QString();
}

qint64 SinkRecorder::now() const {
    return m_clock.elapsed();
}

// Pieces are stored in arrival order, so the first match is the earliest. For example, with
// since=500 and pieces (480, 3000), (520, 100), (540, 2500), the result is 540.
qint64 SinkRecorder::firstLoudAfter(qint64 since, int level) {
    read();
    for (const Piece& piece : m_pieces)
        if (piece.at > since && piece.peak > level)
            return piece.at;
    return -1;
}

void SinkRecorder::read() {
    m_partial.append(m_recorder.readAllStandardOutput());
    // Keeps an odd trailing byte for the next call. For example, 5 buffered bytes give whole=4, so
    // two samples are read and 1 byte is kept.
    const qsizetype whole = m_partial.size() & ~qsizetype(1);
    if (whole == 0)
        return;
    int peak = 0;
    // Builds little-endian signed 16-bit samples. The bytes 0x00 0x80 give -32768, and its
    // absolute value, 32768, fits because it is taken as int.
    for (qsizetype i = 0; i < whole; i += 2) {
        const auto sample = static_cast<qint16>(static_cast<quint8>(m_partial[i]) |
                                                (static_cast<quint8>(m_partial[i + 1]) << 8));
        peak = std::max(peak, std::abs(int(sample)));
    }
    // Time is taken when the data is read, not when it was played, so a late read() gives a later
    // time.
    m_pieces.append({m_clock.elapsed(), peak});
    m_partial.remove(0, whole);
}

// Opening the file for writing creates it empty. The server path names a socket that is never
// created in `dir`. Only clients started after this call are affected.
void HideEverySoundDevice(const QTemporaryDir& dir) {
    const QString emptyConfig = dir.filePath(QStringLiteral("asound.conf"));
    QFile(emptyConfig).open(QIODevice::WriteOnly);
    qputenv("ALSA_CONFIG_PATH", QFile::encodeName(emptyConfig));
    qputenv("PULSE_SERVER", "unix:" + QFile::encodeName(dir.filePath(QStringLiteral("no-server"))));
    qputenv("PULSE_COOKIE", QFile::encodeName(dir.filePath(QStringLiteral("cookie"))));
}

} // namespace pemika::testing
