#pragma once

#include "calendar/core/alarm_path_check.h"

#include <QSet>
#include <QString>

#include <optional>

class QProcess;

namespace pemika {

// Asks the player program what it finds: with --probe the GStreamer, with its registry and
// plugins, that every clip plays with, and whether an audio output opens; with --typefind whether
// each alarm file can be played. The media libraries load into that short-lived process, never
// into the calendar. Blocks until it answers (the first start of GStreamer in a new home builds
// its registry: seconds), so never on the window thread.
class PlayerProgramProbe final : public PlayerProbe {
public:
    // `answerWithinMs` bounds the probe's answer; `fileWithinMs` is what each file adds to the
    // deadline of the files' answer (the player gives up on a file after 3 s of its own).
    explicit PlayerProgramProbe(QString playerProgram, int answerWithinMs = 120'000,
                                int fileWithinMs = 5'000);

    PlayerFailure Load() override;
    MediaPlugins* Plugins() override { return m_answers ? &*m_answers : nullptr; }
    // A player that hangs or ends on a file is ended and that file named; the files after it are
    // asked of a new player, a few times at most.
    QList<FileVerdict> CheckFiles(const QStringList& paths) override;

private:
    class Answers final : public MediaPlugins {
    public:
        bool HasElement(const QString& name) override { return elements.contains(name); }
        bool AudioOutputOpens() override { return audioOutput; }

        QSet<QString> elements;
        bool audioOutput = false;
    };

    // Asks about paths[from...]; fills their verdicts and returns the index to go on from, or
    // paths.size() when nothing more can be asked.
    qsizetype checkFrom(const QStringList& paths, qsizetype from, QList<FileVerdict>& verdicts);

    QString m_playerProgram;
    int m_answerWithinMs;
    int m_fileWithinMs;
    std::optional<Answers> m_answers;
};

// The verdict on a file from the player's answer line ("0 broken audio/x-wav reason"), without the
// index; unreadable words give an Unplayable verdict that quotes them.
FileVerdict FileVerdictFromAnswer(const QString& code, const QString& type, const QString& detail);

} // namespace pemika
