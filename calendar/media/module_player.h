#pragma once

#include "calendar/media/full_screen.h"
#include "calendar/media/media_player.h"

#include <QObject>
#include <QPointer>

#include <memory>

namespace pemika {

// The player in the program folder's player module, loaded at the first play. Qt Multimedia and
// the twenty-odd libraries under it cost a noticeable part of every start when linked in; a
// calendar that plays nothing for hours should not pay that before its window appears.
// If the module cannot be loaded, each play fails (from the event loop, as any failure) with a
// description that names the clip and the module.
class ModulePlayer final : public MediaPlayer {
public:
    // `modulePath` without its suffix (".so", ".dll"): QLibrary adds the platform's.
    explicit ModulePlayer(QString modulePath);
    ~ModulePlayer() override;

    ModulePlayer(const ModulePlayer&) = delete;
    ModulePlayer& operator=(const ModulePlayer&) = delete;

    void Play(const QString& path) override;
    void Stop() override;
    bool IsPlaying() const override;
    void SetFullScreen(bool on) override;
    bool IsFullScreen() const override;
    QSize VideoSize() const override;
    QWidget* VideoWidget() const override;

private:
    bool load();

    QString m_modulePath;
    QString m_loadError;
    // The viewer embeds this one; the module's own widget fills it once loaded. Full screen is
    // done here, so the viewer's watch on this widget sees the way back.
    QPointer<QWidget> m_container;
    FullScreenSwitch m_fullScreen;
    std::unique_ptr<MediaPlayer> m_player;
    // Receives the queued failures of plays that found no module.
    QObject m_context;
    quint64 m_generation = 0;
    bool m_failing = false;
};

} // namespace pemika
