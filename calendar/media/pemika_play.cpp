// pemika_play: plays one clip for pemika in a process of its own.
//
// pemika starts it with the clip's path while an alarm is still seconds away; it opens the clip,
// decodes up to its first picture and waits, silent, until pemika writes "play". The
// decoder's start, its stops and its crashes stay out of the calendar's window thread, and what
// the media libraries hold goes back to the system when the clip ends.
//
// usage: pemika_play [--play] [--stall-ms N] [--] FILE
//   --play        start as soon as the clip is open, without waiting for "play"
//   --stall-ms N  a playback that shows no progress for N ms fails (default 30000)
//
// Standard input, one command a line: "play". Its end (pemika closed it, or ended) ends this.
// Standard output, messages of a 20-byte header (tag, then width, height, stride and size of what
// follows, each a native 32-bit unsigned) and their data:
//   "RDY "  the clip is open and its first picture sent
//   "PIC "  a picture, BGRx rows of `stride` bytes
//   "END "  played to its end
//   "ERR "  cannot be played; the data is the reason, UTF-8
// After "END " or "ERR " the process ends.
#include "calendar/media/play_protocol.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace {

using pemika::play::Header;

std::mutex g_outputLock;

// Ends the process without the exit handlers: the media libraries' own clean-up can hang on a
// sound server that went away, and there is nothing of ours left to save.
[[noreturn]] void Leave(int code) {
    std::_Exit(code);
}

void WriteAll(const void* data, size_t size) {
    const char* at = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, at, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            // pemika has gone: nobody is left to watch or listen.
            Leave(0);
        }
        at += written;
        size -= static_cast<size_t>(written);
    }
}

void Send(const char (&tag)[5], const void* data = nullptr, uint32_t size = 0, uint32_t width = 0,
          uint32_t height = 0, uint32_t stride = 0) {
    Header header{};
    std::memcpy(header.tag, tag, 4);
    header.width = width;
    header.height = height;
    header.stride = stride;
    header.size = size;
    const std::lock_guard lock(g_outputLock);
    WriteAll(&header, sizeof header);
    if (size > 0)
        WriteAll(data, size);
}

[[noreturn]] void Fail(const std::string& reason) {
    Send("ERR ", reason.data(), static_cast<uint32_t>(reason.size()));
    Leave(0);
}

// A state change that failed at once has said why on the bus.
[[noreturn]] void FailChange(GstElement* pipeline, const char* otherwise) {
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* message = gst_bus_pop_filtered(bus, GST_MESSAGE_ERROR);
    std::string reason = otherwise;
    if (message) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        if (error)
            reason = error->message;
        g_clear_error(&error);
    }
    Fail(reason);
}

// Pictures go out on a thread of their own, newest first: a window thread that reads slowly
// costs pictures, never the clip's pace or its sound.
class PictureWriter {
public:
    PictureWriter() : m_thread([this] { run(); }) {}

    void offer(GstSample* sample) {
        {
            const std::lock_guard lock(m_lock);
            if (m_sample)
                gst_sample_unref(m_sample);
            m_sample = sample;
        }
        m_wake.notify_one();
    }

private:
    [[noreturn]] void run() {
        for (;;) {
            GstSample* sample = nullptr;
            {
                std::unique_lock lock(m_lock);
                m_wake.wait(lock, [this] { return m_sample != nullptr; });
                sample = m_sample;
                m_sample = nullptr;
            }
            write(sample);
            gst_sample_unref(sample);
        }
    }

    static void write(GstSample* sample) {
        GstVideoInfo info;
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
            return;
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto stride = static_cast<uint32_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
        const auto height = static_cast<uint32_t>(GST_VIDEO_INFO_HEIGHT(&info));
        const uint32_t size = std::min<uint32_t>(static_cast<uint32_t>(map.size), stride * height);
        Send("PIC ", map.data, size, static_cast<uint32_t>(GST_VIDEO_INFO_WIDTH(&info)), height, stride);
        gst_buffer_unmap(buffer, &map);
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    GstSample* m_sample = nullptr;
    std::thread m_thread;
};

struct Player {
    GstElement* pipeline = nullptr;
    PictureWriter* pictures = nullptr;
    bool ready = false;
    bool playing = false;
    gint64 lastPosition = -1;
    gint64 sinceProgressMs = 0;
    gint64 stallLimitMs = 30000;
    std::string line;
};

GstFlowReturn OnPreroll(GstAppSink* sink, gpointer data) {
    static_cast<Player*>(data)->pictures->offer(gst_app_sink_pull_preroll(sink));
    return GST_FLOW_OK;
}

GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
    static_cast<Player*>(data)->pictures->offer(gst_app_sink_pull_sample(sink));
    return GST_FLOW_OK;
}

void Start(Player& player) {
    if (player.playing)
        return;
    player.playing = true;
    player.sinceProgressMs = g_get_monotonic_time() / 1000;
    if (gst_element_set_state(player.pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        FailChange(player.pipeline, "the clip cannot be started");
}

gboolean OnBus(GstBus*, GstMessage* message, gpointer data) {
    auto& player = *static_cast<Player*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        Send("END ");
        Leave(0);
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const std::string reason = error ? error->message : "the player broke off";
        g_clear_error(&error);
        Fail(reason);
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (!player.ready) {
            player.ready = true;
            Send("RDY ");
            // Opened, decoded and its first picture sent: everything the minute would wait for is
            // loaded. Back to ready until then, for a sound server keeps a paused stream's clock
            // running, and a sound paused for five seconds would start five seconds late.
            if (!player.playing)
                gst_element_set_state(player.pipeline, GST_STATE_READY);
        }
        break;
    default:
        break;
    }
    return TRUE;
}

gboolean OnCommand(GIOChannel* channel, GIOCondition condition, gpointer data) {
    auto& player = *static_cast<Player*>(data);
    char buffer[256];
    const ssize_t got = ::read(g_io_channel_unix_get_fd(channel), buffer, sizeof buffer);
    if (got <= 0 || (condition & (G_IO_HUP | G_IO_ERR)) != 0) {
        if (got < 0 && errno == EINTR)
            return TRUE;
        // pemika stopped the clip, or has ended.
        Leave(0);
    }
    player.line.append(buffer, static_cast<size_t>(got));
    for (size_t end; (end = player.line.find('\n')) != std::string::npos;) {
        const std::string command = player.line.substr(0, end);
        player.line.erase(0, end + 1);
        if (command == "play")
            Start(player);
    }
    return TRUE;
}

// A clip that stops moving (a source that no longer delivers, a sound server that no longer
// plays) still ends, as a failure.
gboolean OnWatch(gpointer data) {
    auto& player = *static_cast<Player*>(data);
    if (!player.playing)
        return TRUE;
    const gint64 now = g_get_monotonic_time() / 1000;
    gint64 position = -1;
    if (gst_element_query_position(player.pipeline, GST_FORMAT_TIME, &position) &&
        position != player.lastPosition) {
        player.lastPosition = position;
        player.sinceProgressMs = now;
    } else if (now - player.sinceProgressMs >= player.stallLimitMs) {
        Fail("no progress for " + std::to_string(player.stallLimitMs) + " ms");
    }
    return TRUE;
}

} // namespace

int main(int argc, char** argv) {
    // A reader that has gone shows as a failed write, not as a signal that ends us mid-message.
    std::signal(SIGPIPE, SIG_IGN);
    gst_init(&argc, &argv);

    Player player;
    bool playAtOnce = false;
    const char* file = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--" && i + 1 < argc)
            file = argv[++i];
        else if (arg == "--play")
            playAtOnce = true;
        else if (arg == "--stall-ms" && i + 1 < argc)
            player.stallLimitMs = std::max(100L, std::strtol(argv[++i], nullptr, 10));
        else
            file = argv[i];
    }
    if (!file) {
        std::fprintf(stderr, "usage: pemika_play [--play] [--stall-ms N] FILE\n");
        return 2;
    }

    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(file, &error);
    if (!uri)
        Fail(error ? error->message : "not a file name");
    player.pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!player.pipeline || !sink)
        Fail("the media plugins are missing (playbin, appsink)");
    PictureWriter pictures;
    player.pictures = &pictures;

    GstCaps* caps = gst_caps_from_string("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1");
    g_object_set(sink, "caps", caps, "max-buffers", 1u, "drop", TRUE, nullptr);
    gst_caps_unref(caps);
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = OnPreroll;
    callbacks.new_sample = OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &player, nullptr);
    g_object_set(player.pipeline, "uri", uri, "video-sink", sink, nullptr);
    g_free(uri);

    GstBus* bus = gst_element_get_bus(player.pipeline);
    gst_bus_add_watch(bus, OnBus, &player);
    gst_object_unref(bus);
    GIOChannel* commands = g_io_channel_unix_new(STDIN_FILENO);
    g_io_add_watch(commands, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR), OnCommand, &player);
    g_timeout_add(250, OnWatch, &player);

    if (gst_element_set_state(player.pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        FailChange(player.pipeline, "not a playable file");
    if (playAtOnce)
        Start(player);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
