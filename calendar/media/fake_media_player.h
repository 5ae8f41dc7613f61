/*
 * Stands in for a MediaPlayer in tests. The overridden calls only record what they are asked
 * (plays, stops) and set flags. finish, fail and showPictures let the test deliver the player's
 * reports through the onFinished, onFailed and onVideoSizeChanged callbacks.
 */
#pragma once

#include "calendar/media/media_player.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

namespace pemika {

// Records what it is asked to do; the test delivers the reports the event loop would.
class FakeMediaPlayer final : public MediaPlayer {
public:
    QStringList plays;
    int stops = 0;
    bool playing = false;
    bool fullScreen = false;
    QSize videoSize;

    FakeMediaPlayer() : m_widget(new QWidget) {}
    ~FakeMediaPlayer() override { delete m_widget; }
    FakeMediaPlayer(const FakeMediaPlayer&) = delete;
    FakeMediaPlayer& operator=(const FakeMediaPlayer&) = delete;

    void Play(const QString& path) override {
        plays.append(path);
        playing = true;
        // Each Play forgets the earlier video size until showPictures reports a new one.
        videoSize = QSize();
    }
    void Stop() override {
        ++stops;
        playing = false;
    }
    bool IsPlaying() const override { return playing; }
    void SetFullScreen(bool on) override { fullScreen = on; }
    bool IsFullScreen() const override { return fullScreen; }
    QSize VideoSize() const override { return videoSize; }
    QWidget* VideoWidget() const override { return m_widget; }

    void finish() {
        // playing is cleared before the callback runs, so the callback already sees the player as
        // stopped.
        playing = false;
        if (onFinished)
            onFinished();
    }
    void fail(const QString& description) {
        playing = false;
        if (onFailed)
            onFailed(description);
    }
    void showPictures(QSize size) {
        videoSize = size;
        if (onVideoSizeChanged)
            onVideoSizeChanged(size);
    }

private:
    // If the widget is destroyed elsewhere, the QPointer becomes null and the destructor's delete
    // does nothing.
    QPointer<QWidget> m_widget;
};

} // namespace pemika
