/*
 * Wraps a MediaPlayer created by a shared library's pemika_create_media_player function, loaded at
 * the first Play(). The loaded player's widget is placed inside m_container, and its finished,
 * failed and size reports are forwarded to this object's own handlers. When loading fails, Play()
 * queues the failure on m_context. m_generation then discards a queued failure once Stop() or a
 * later Play() has come.
 */
#include "calendar/media/module_player.h"

#include <QDir>
#include <QLibrary>
#include <QVBoxLayout>

namespace pemika {

ModulePlayer::ModulePlayer(QString modulePath)
    : m_modulePath(std::move(modulePath)), m_container(new QWidget) {
    auto* layout = new QVBoxLayout(m_container);
    layout->setContentsMargins(0, 0, 0, 0);
}

ModulePlayer::~ModulePlayer() {
    // The module's player takes its widget with it before the container goes.
    m_player.reset();
    delete m_container;
}

bool ModulePlayer::load() {
    // A failed load is never retried: its error is kept, and every later play fails with it.
    if (m_player)
        return true;
    if (!m_loadError.isEmpty())
        return false;
    QLibrary module(m_modulePath);
    // Its code runs until the end: unloading it under a live player would pull it away.
    module.setLoadHints(QLibrary::PreventUnloadHint);
    using Create = MediaPlayer* (*)();
    const auto create = reinterpret_cast<Create>(module.resolve("pemika_create_media_player"));
    if (!create) {
        m_loadError = QStringLiteral("the player module \"%1\" cannot be loaded: %2")
                          .arg(QDir::toNativeSeparators(m_modulePath), module.errorString());
        return false;
    }
    m_player.reset(create());
    // Adding it to the layout makes the module's widget a child of the container.
    m_container->layout()->addWidget(m_player->VideoWidget());
    // The forwarders read this object's handlers at call time, so handlers set after loading still
    // receive reports.
    m_player->onFinished = [this] {
        if (onFinished)
            onFinished();
    };
    m_player->onFailed = [this](const QString& description) {
        if (onFailed)
            onFailed(description);
    };
    m_player->onVideoSizeChanged = [this](QSize size) {
        if (onVideoSizeChanged)
            onVideoSizeChanged(size);
    };
    return true;
}

void ModulePlayer::Play(const QString& path) {
    // Each Play and Stop bumps the generation. For example, Play(a) failing at generation 1 and
    // then Stop() raising it to 2 makes a's queued report return silently.
    ++m_generation;
    if (load()) {
        m_player->Play(path);
        return;
    }
    // IsPlaying() stays true until the queued report, as it would for a failure reported by a
    // loaded player.
    m_failing = true;
    const QString description =
        QStringLiteral("cannot play \"%1\": %2").arg(QDir::toNativeSeparators(path), m_loadError);
    QMetaObject::invokeMethod(
        &m_context,
        [this, generation = m_generation, description] {
            if (generation != m_generation)
                return;
            m_failing = false;
            if (onFailed)
                onFailed(description);
        },
        Qt::QueuedConnection);
}

void ModulePlayer::Stop() {
    ++m_generation;
    m_failing = false;
    if (m_player)
        m_player->Stop();
}

bool ModulePlayer::IsPlaying() const {
    return m_failing || (m_player && m_player->IsPlaying());
}

void ModulePlayer::SetFullScreen(bool on) {
    // Before the module loads there is nothing to show, and IsFullScreen() stays false.
    if (m_player)
        m_fullScreen.Set(*m_container, on);
}

bool ModulePlayer::IsFullScreen() const {
    return m_player && m_container->isFullScreen();
}

QSize ModulePlayer::VideoSize() const {
    return m_player ? m_player->VideoSize() : QSize();
}

QWidget* ModulePlayer::VideoWidget() const {
    return m_container.data();
}

} // namespace pemika
