// frmSKE010: the viewer window
#pragma once

#include "calendar/media/media_player.h"
#include "calendar/media/viewer_port.h"
#include "calendar/window/run_state.h"
#include "foundation/desktop.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>

class QLabel;

namespace pemika {

// A small window around the media player: every sound and movie of the program plays here, and
// the default picture shows here when there is nothing to play. The caller places it.
class ViewerWindow final : public QWidget, public ViewerPort {
    Q_OBJECT
public:
    // `defaultPicture`: the full path of the settings' viewer picture.
    ViewerWindow(RunState& state, Desktop& desktop, std::unique_ptr<MediaPlayer> player,
                 QString defaultPicture);
    ~ViewerWindow() override;

    // An empty path shows the default picture. A sound plays with the window hidden; anything
    // else shows the window unless a prompt is open. A file that cannot be played ends like a
    // clip that played to its end, with onFinished, after this returns.
    void PlayMedia(const QString& title, const QString& path, MediaKind kind) override;
    void Prepare(const QString& path, MediaKind kind) override;
    void Hide() override;
    bool IsShown() const override;
    bool IsPlaying() const override;
    // Reports nothing: the caller runs the completion step itself.
    void Stop() override;

    // lblButton: 0 "FULL SCREEN", 1 "EXIT".
    void ButtonClick(int index);

    // The check mark of the calendar window's mnuView.
    std::function<void(bool)> setViewChecked;
    // Whether what plays can be put off ("あとで"), and putting it off by the minutes chosen.
    // Asked at each play: an alarm offers it, what the user plays does not.
    std::function<bool()> canSnooze;
    std::function<void(int minutes)> snooze;
    // The choices "あとで" offers, in minutes.
    static constexpr std::array<int, 3> kSnoozeMinutes = {5, 10, 30};

    const QString& mediaPath() const { return m_mediaPath; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void showDefaultPicture();
    void fitPlayer(QSize area);
    void clipSizeKnown(QSize size);
    void playbackOver();

    RunState& m_state;
    Desktop& m_desktop;
    std::unique_ptr<MediaPlayer> m_player;
    QString m_defaultPicture;
    QString m_mediaPath;
    MediaKind m_mediaKind = MediaKind::Other;
    QWidget* m_mdpPlayer = nullptr;
    QLabel* m_picture = nullptr;
    std::array<QLabel*, 2> m_lblButton{};
    // "あとで" and its choices, one row under the buttons while an alarm plays.
    QWidget* m_snoozeRow = nullptr;
    std::array<QLabel*, kSnoozeMinutes.size()> m_snoozeChoice{};
};

} // namespace pemika
