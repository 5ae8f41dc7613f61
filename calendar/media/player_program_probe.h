#pragma once

#include "calendar/core/alarm_path_check.h"

#include <QSet>
#include <QString>

#include <optional>

namespace pemika {

// Asks the player program (pemika_play --probe) what it finds: the GStreamer, with its registry
// and plugins, that every clip plays with, and whether an audio output opens. The media libraries
// load into that short-lived process, never into the calendar. Blocks until it answers (the first
// start of GStreamer in a new home builds its registry: seconds), so never on the window thread.
class PlayerProgramProbe final : public PlayerProbe {
public:
    explicit PlayerProgramProbe(QString playerProgram, int answerWithinMs = 120'000);

    QString Load() override;
    MediaPlugins* Plugins() override { return m_answers ? &*m_answers : nullptr; }

private:
    class Answers final : public MediaPlugins {
    public:
        bool HasElement(const QString& name) override { return elements.contains(name); }
        bool AudioOutputOpens() override { return audioOutput; }

        QSet<QString> elements;
        bool audioOutput = false;
    };

    QString m_playerProgram;
    int m_answerWithinMs;
    std::optional<Answers> m_answers;
};

} // namespace pemika
