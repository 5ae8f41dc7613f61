#include "calendar/media/player_program_probe.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace pemika {

PlayerProgramProbe::PlayerProgramProbe(QString playerProgram, int answerWithinMs)
    : m_playerProgram(std::move(playerProgram)), m_answerWithinMs(answerWithinMs) {}

QString PlayerProgramProbe::Load() {
    const QString program = QDir::toNativeSeparators(m_playerProgram);
    // Every clip plays in it: without it nothing plays at all.
    if (const QFileInfo player(m_playerProgram); !player.isFile() || !player.isExecutable())
        return QStringLiteral("\"%1\" がないか、実行できません").arg(program);
    QProcess probe;
    probe.start(m_playerProgram, {QStringLiteral("--probe")});
    if (!probe.waitForStarted(m_answerWithinMs))
        return QStringLiteral("\"%1\" を起動できません: %2").arg(program, probe.errorString());
    probe.closeWriteChannel();
    if (!probe.waitForFinished(m_answerWithinMs)) {
        probe.kill();
        probe.waitForFinished(1000);
        return QStringLiteral("\"%1 --probe\" が %2 秒たっても答えません")
            .arg(program)
            .arg(m_answerWithinMs / 1000);
    }
    const QString said = QString::fromLocal8Bit(probe.readAllStandardError()).trimmed();
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return QStringLiteral("\"%1 --probe\" が失敗しました (%2)")
            .arg(program, said.isEmpty() ? probe.errorString() : said);

    Answers answers;
    bool audioSaid = false;
    const QList<QByteArray> lines = probe.readAllStandardOutput().split('\n');
    for (const QByteArray& line : lines) {
        if (line.startsWith("element "))
            answers.elements.insert(QString::fromUtf8(line.mid(8)));
        else if (line == "audio yes" || line == "audio no") {
            answers.audioOutput = line == "audio yes";
            audioSaid = true;
        }
    }
    // A program that ends without saying anything (another file under its name) answers nothing.
    if (!audioSaid)
        return QStringLiteral("\"%1 --probe\" の答えが読めません").arg(program);
    m_answers = std::move(answers);
    return {};
}

} // namespace pemika
