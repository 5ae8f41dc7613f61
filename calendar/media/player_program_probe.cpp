#include "calendar/media/player_program_probe.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace pemika {

namespace {

// The player's start, GStreamer's included, before it answers about the first file; its
// registry was built by the probe before.
constexpr int kTypefindStartMs = 15'000;
// A player that ends or hangs on a file is started again for the files after it, this often.
constexpr int kMostTypefindRuns = 3;
// What a player says on its standard error before it ends (a sanitizer's report may be long):
// enough for its last words.
constexpr qsizetype kMostSaidChars = 300;
constexpr qint64 kMostAnswerBytes = 64 * 1024;

QString Said(QProcess& process) {
    QString said = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (said.size() > kMostSaidChars)
        said = QStringLiteral("…") + said.right(kMostSaidChars);
    return said;
}

// How a process that answered nothing or too little ended.
QString EndOf(const QProcess& process) {
    if (process.exitStatus() == QProcess::CrashExit)
        return QStringLiteral("異常終了しました");
    return QStringLiteral("終了コード %1 で終わりました").arg(process.exitCode());
}

QString WithSaid(const QString& what, const QString& said) {
    return said.isEmpty() ? what : QStringLiteral("%1 (%2)").arg(what, said);
}

void Stop(QProcess& process) {
    process.kill();
    process.waitForFinished(1000);
}

} // namespace

PlayerProgramProbe::PlayerProgramProbe(QString playerProgram, int answerWithinMs, int fileWithinMs)
    : m_playerProgram(std::move(playerProgram)), m_answerWithinMs(answerWithinMs),
      m_fileWithinMs(fileWithinMs) {}

PlayerFailure PlayerProgramProbe::Load() {
    using Kind = PlayerFailure::Kind;
    // Every clip plays in it: without it nothing plays at all.
    const QFileInfo player(m_playerProgram);
    if (!player.exists())
        return {Kind::Missing, m_playerProgram, {}};
    if (!player.isFile() || !player.isExecutable())
        return {Kind::NotExecutable, m_playerProgram, {}};
    QProcess probe;
    probe.start(m_playerProgram, {QStringLiteral("--probe")});
    // Marked executable, but no program this system runs (another machine's, a broken script).
    if (!probe.waitForStarted(m_answerWithinMs))
        return {Kind::NotExecutable, m_playerProgram, probe.errorString()};
    probe.closeWriteChannel();
    if (!probe.waitForFinished(m_answerWithinMs)) {
        Stop(probe);
        return {Kind::NoAnswer, m_playerProgram,
                QStringLiteral("--probe に %1 秒たっても答えません").arg(m_answerWithinMs / 1000.0)};
    }
    if (probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        return {Kind::NoAnswer, m_playerProgram, WithSaid(EndOf(probe), Said(probe))};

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
        return {Kind::NoAnswer, m_playerProgram, QStringLiteral("--probe の答えが読めません")};
    m_answers = std::move(answers);
    return {};
}

FileVerdict FileVerdictFromAnswer(const QString& code, const QString& type, const QString& detail) {
    using State = FileVerdict::State;
    const QString kind = type.isEmpty() || type == u"-" ? QString() : type;
    const auto unplayable = [&kind](const QString& reason) {
        return FileVerdict{State::Unplayable, kind, reason};
    };
    if (code == u"ok")
        return {State::Playable, kind, {}};
    if (code == u"missing")
        return unplayable(QStringLiteral("ファイルがありません"));
    if (code == u"notfile")
        return unplayable(QStringLiteral("通常のファイルではありません"));
    if (code == u"unreadable")
        return unplayable(QStringLiteral("読めません: %1").arg(detail));
    if (code == u"empty")
        return unplayable(QStringLiteral("空のファイルです (0 バイト)"));
    if (code == u"notype")
        return unplayable(QStringLiteral("音声や動画のファイルではないか、形式が分かりません"));
    if (code == u"nodecoder")
        return unplayable(QStringLiteral("形式 %1 を再生する部品がありません").arg(kind));
    if (code == u"broken")
        return unplayable(
            QStringLiteral("形式 %1 のデータが壊れているか、途中で切れています (%2)").arg(kind, detail));
    if (code == u"slow")
        return unplayable(QStringLiteral("形式 %1 のファイルが %2 秒たっても開けません")
                              .arg(kind)
                              .arg(detail.toDouble() / 1000.0));
    return unplayable(
        QStringLiteral("再生プログラムの答えが読めません: %1 %2 %3").arg(code, type, detail).trimmed());
}

QList<FileVerdict> PlayerProgramProbe::CheckFiles(const QStringList& paths) {
    QList<FileVerdict> verdicts(paths.size(), FileVerdict{FileVerdict::State::Unchecked, {}, {}});
    qsizetype next = 0;
    for (int run = 0; run < kMostTypefindRuns && next < paths.size(); ++run)
        next = checkFrom(paths, next, verdicts);
    for (qsizetype i = next; i < paths.size(); ++i)
        if (verdicts[i].state == FileVerdict::State::Unchecked && verdicts[i].reason.isEmpty())
            verdicts[i].reason =
                QStringLiteral("再生プログラムが %1 回続けて途中で止まりました").arg(kMostTypefindRuns);
    return verdicts;
}

qsizetype PlayerProgramProbe::checkFrom(const QStringList& paths, qsizetype from,
                                        QList<FileVerdict>& verdicts) {
    const QStringList asked = paths.mid(from);
    const auto unchecked = [&](const QString& why) {
        for (qsizetype i = from; i < paths.size(); ++i)
            verdicts[i] = {FileVerdict::State::Unchecked, {}, why};
        return paths.size();
    };
    const int allowedMs =
        std::min(m_answerWithinMs, kTypefindStartMs) + m_fileWithinMs * static_cast<int>(asked.size());
    const QDeadlineTimer deadline(allowedMs);
    QProcess player;
    player.start(m_playerProgram, QStringList{QStringLiteral("--typefind"), QStringLiteral("--")} + asked);
    if (!player.waitForStarted(static_cast<int>(deadline.remainingTime())))
        return unchecked(QStringLiteral("再生プログラム「%1」を起動できません: %2")
                             .arg(QDir::toNativeSeparators(m_playerProgram), player.errorString()));

    bool started = false;
    qsizetype answered = 0; // the answers come in the files' order
    const auto take = [&](const QByteArray& line) {
        if (line.startsWith("typefind ")) {
            started = true;
            return;
        }
        const QStringList words = QString::fromUtf8(line).split(u' ');
        bool number = false;
        const qsizetype index = words.value(0).toLongLong(&number);
        if (!number || index != answered || words.size() < 2)
            return;
        verdicts[from + index] = FileVerdictFromAnswer(words[1], words.value(2), words.mid(3).join(u' '));
        ++answered;
    };
    // Read as the answers come: the last one may come long before the player's end.
    bool ended = false;
    bool garbled = false;
    while (answered < asked.size()) {
        while (player.canReadLine())
            take(player.readLine().chopped(1));
        // Answers are short lines; a program that writes on without an end of line is no player.
        garbled = player.bytesAvailable() > kMostAnswerBytes;
        if (answered == asked.size() || ended || garbled)
            break;
        if (deadline.hasExpired())
            break;
        if (!player.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            // Ended: what it wrote last is still to be read, an unended last line with it.
            ended = player.state() == QProcess::NotRunning;
            if (ended && player.bytesAvailable() > 0 && !player.canReadLine())
                take(player.readAll());
        }
    }
    if (answered == asked.size()) {
        if (!player.waitForFinished(1000))
            Stop(player);
        return paths.size();
    }
    if (!ended)
        Stop(player);
    const QString said = Said(player);
    const QString why = garbled ? QStringLiteral("読めない答えを返したため、止めました")
                        : ended ? WithSaid(EndOf(player), said)
                                : QStringLiteral("%1 秒たっても答えず、止めました").arg(allowedMs / 1000.0);
    // Not yet started on the files: the player itself failed, and another start would too.
    if (!started)
        return unchecked(
            QStringLiteral("再生プログラム「%1」が%2").arg(QDir::toNativeSeparators(m_playerProgram), why));
    // It stopped on this file, which the alarm's own player would open the same way.
    verdicts[from + answered] = {FileVerdict::State::Unplayable,
                                 {},
                                 QStringLiteral("再生プログラムがこのファイルを調べている途中で%1").arg(why)};
    return from + answered + 1;
}

} // namespace pemika
