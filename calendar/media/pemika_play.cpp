// pemika_play: plays one clip for pemika in a process of its own.
//
// pemika starts it with the clip's path while an alarm is still seconds away; it opens the clip,
// decodes up to its first picture and waits, silent, until pemika writes "play". The
// decoder's start, its stops and its crashes stay out of the calendar's window thread, and what
// the media libraries hold goes back to the system when the clip ends.
//
// usage: pemika_play [--play] [--stall-ms N] [--] FILE
//        pemika_play --probe
//        pemika_play --typefind [--] FILE...
//   --play        start as soon as the clip is open, without waiting for "play"
//   --stall-ms N  a playback that shows no progress for N ms fails (default 30000)
//   --probe       says what the player finds on this machine, for the check of the alarm path:
//                 "audio yes" or "audio no" (whether an audio sink opens), then "element NAME"
//                 for every element the registry offers, one a line; then ends. pemika asks
//                 here so that the media libraries never load into the calendar itself.
//   --typefind    says "typefind N" once GStreamer has started, N the number of files; then of
//                 each FILE, in order, whether it can be played, one line each as soon as it is
//                 known: "INDEX CODE [TYPE] [DETAIL]", INDEX counting from 0, TYPE the media type
//                 found ("audio/x-wav") or "-", CODE one of
//                   ok         its type found and its streams decoded up to their first data
//                   missing    no such file
//                   notfile    not a regular file (a folder, a device, a pipe)
//                   unreadable it cannot be opened; DETAIL says why
//                   empty      0 bytes
//                   notype     no type found: not a sound or a movie, or too little of one
//                   nodecoder  no demuxer or decoder for its type
//                   broken     its type found, but decoding broke off; DETAIL is GStreamer's word
//                   slow       not decoded within the limit of each file
//                 then ends. Never plays: nothing is heard or shown.
//
// Standard input, one command a line: "play". Its end (pemika closed it, or ended) ends this at
// once, whatever the media libraries are blocked in.
// Standard output, messages of a 20-byte header (tag, then width, height, stride and size of what
// follows, each a native 32-bit unsigned) and their data:
//   "ALV "  alive: once GStreamer has started, then every second while the main loop runs; the
//           data is the position played to in milliseconds, -1 before the clip runs, a native
//           64-bit signed number
//   "LEN "  the clip's length in milliseconds, a native 64-bit signed number
//   "RDY "  the clip is open and its first picture sent
//   "PIC "  a picture, BGRx rows of `stride` bytes
//   "END "  played to its end
//   "ERR "  cannot be played; the data is the reason, UTF-8
// After "END " or "ERR " the process ends.
#include "calendar/media/play_protocol.h"

#include <gst/app/gstappsink.h>
#include <gst/gst.h>
#include <gst/video/video.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace {

using pemika::play::Header;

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

std::vector<unsigned char> Message(const char (&tag)[5], const void* data = nullptr, uint32_t size = 0,
                                   uint32_t width = 0, uint32_t height = 0, uint32_t stride = 0) {
    Header header{};
    std::memcpy(header.tag, tag, 4);
    header.width = width;
    header.height = height;
    header.stride = stride;
    header.size = size;
    std::vector<unsigned char> message(sizeof header + size);
    std::memcpy(message.data(), &header, sizeof header);
    if (size > 0)
        std::memcpy(message.data() + sizeof header, data, size);
    return message;
}

// Everything goes out on one thread of its own, so that no other thread ever waits for pemika to
// read: the streaming threads hand over pictures, the main loop its messages. Messages keep their
// order; of the pictures only the newest waits, so a window thread that reads slowly costs
// pictures, never the clip's pace or its sound.
class Output {
public:
    Output() : m_thread([this] { run(); }) {}

    void post(std::vector<unsigned char> message) {
        {
            const std::lock_guard lock(m_lock);
            m_messages.push_back(std::move(message));
        }
        m_wake.notify_one();
    }

    // Copied out of its buffer at once: the decoder draws from a small pool of buffers.
    void offerPicture(GstSample* sample) {
        std::vector<unsigned char> picture = PictureMessage(sample);
        gst_sample_unref(sample);
        if (picture.empty())
            return;
        {
            const std::lock_guard lock(m_lock);
            m_picture = std::move(picture);
        }
        m_wake.notify_one();
        ++pictures;
    }

    // The last word, then the end: once it is written, or when pemika no longer reads.
    [[noreturn]] void finish(std::vector<unsigned char> message) {
        std::unique_lock lock(m_lock);
        m_picture.clear();
        m_messages.push_back(std::move(message));
        m_wake.notify_one();
        m_drained.wait_for(lock, std::chrono::seconds(5),
                           [this] { return m_messages.empty() && !m_writing; });
        Leave(0);
    }

    std::atomic<unsigned> pictures{0};

private:
    static std::vector<unsigned char> PictureMessage(GstSample* sample) {
        GstVideoInfo info;
        GstBuffer* buffer = sample ? gst_sample_get_buffer(sample) : nullptr;
        if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample)))
            return {};
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return {};
        const auto stride = static_cast<uint32_t>(GST_VIDEO_INFO_PLANE_STRIDE(&info, 0));
        const auto height = static_cast<uint32_t>(GST_VIDEO_INFO_HEIGHT(&info));
        const auto size = static_cast<uint32_t>(std::min<size_t>(map.size, size_t(stride) * height));
        std::vector<unsigned char> message = Message(
            "PIC ", map.data, size, static_cast<uint32_t>(GST_VIDEO_INFO_WIDTH(&info)), height, stride);
        gst_buffer_unmap(buffer, &map);
        return message;
    }

    [[noreturn]] void run() {
        std::vector<unsigned char> next;
        for (;;) {
            {
                std::unique_lock lock(m_lock);
                m_writing = false;
                m_drained.notify_all();
                m_wake.wait(lock, [this] { return !m_messages.empty() || !m_picture.empty(); });
                if (!m_messages.empty()) {
                    next = std::move(m_messages.front());
                    m_messages.pop_front();
                } else {
                    next.swap(m_picture);
                    m_picture.clear();
                }
                m_writing = true;
            }
            WriteAll(next.data(), next.size());
        }
    }

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_drained;
    std::deque<std::vector<unsigned char>> m_messages;
    std::vector<unsigned char> m_picture;
    bool m_writing = false;
    std::thread m_thread;
};

Output* g_output = nullptr;

[[noreturn]] void Fail(const std::string& reason) {
    g_output->finish(Message("ERR ", reason.data(), static_cast<uint32_t>(reason.size())));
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

struct Player {
    GstElement* pipeline = nullptr;
    unsigned lastPictures = 0;
    bool ready = false;
    bool playing = false; // asked to play
    bool running = false; // and reached it: from here on the position must move
    gint64 lastPosition = -1;
    gint64 sinceProgressMs = 0;
    gint64 stallLimitMs = 30000;
    gint64 lastAliveMs = 0;
    gint64 lengthMs = -1;
};

GstFlowReturn OnPreroll(GstAppSink* sink, gpointer data) {
    (void)data;
    g_output->offerPicture(gst_app_sink_pull_preroll(sink));
    return GST_FLOW_OK;
}

GstFlowReturn OnSample(GstAppSink* sink, gpointer data) {
    (void)data;
    g_output->offerPicture(gst_app_sink_pull_sample(sink));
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

// Told once it is known, and again if it changes: pemika gives the clip that long, and a little more.
void TellLength(Player& player) {
    gint64 length = -1;
    if (!gst_element_query_duration(player.pipeline, GST_FORMAT_TIME, &length) || length <= 0)
        return;
    const gint64 ms = length / GST_MSECOND;
    if (ms == player.lengthMs)
        return;
    player.lengthMs = ms;
    g_output->post(Message("LEN ", &ms, sizeof ms));
}

gboolean OnBus(GstBus*, GstMessage* message, gpointer data) {
    auto& player = *static_cast<Player*>(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_EOS:
        g_output->finish(Message("END "));
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const std::string reason = error ? error->message : "the player broke off";
        g_clear_error(&error);
        Fail(reason);
    }
    case GST_MESSAGE_STATE_CHANGED:
        if (GST_MESSAGE_SRC(message) == GST_OBJECT(player.pipeline)) {
            GstState state = GST_STATE_NULL;
            gst_message_parse_state_changed(message, nullptr, &state, nullptr);
            if (state == GST_STATE_PLAYING && player.playing && !player.running) {
                player.running = true;
                player.sinceProgressMs = g_get_monotonic_time() / 1000;
            }
        }
        break;
    case GST_MESSAGE_DURATION_CHANGED:
        TellLength(player);
        break;
    case GST_MESSAGE_ASYNC_DONE:
        if (!player.ready) {
            player.ready = true;
            TellLength(player);
            g_output->post(Message("RDY "));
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

gboolean StartFromCommand(gpointer data) {
    Start(*static_cast<Player*>(data));
    return G_SOURCE_REMOVE;
}

// Reads pemika's commands on a thread of its own: the main loop can be blocked inside the media
// libraries (a file that blocks at open, a pipeline that does not stop), and a player whose
// calendar has gone must end all the same instead of staying behind.
void ReadCommands(Player* player) {
    std::string line;
    char buffer[256];
    for (;;) {
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            // pemika stopped the clip, or has ended.
            Leave(0);
        line.append(buffer, static_cast<size_t>(got));
        for (size_t end; (end = line.find('\n')) != std::string::npos;) {
            if (line.compare(0, end, "play") == 0)
                g_idle_add_full(G_PRIORITY_HIGH, StartFromCommand, player, nullptr);
            line.erase(0, end + 1);
        }
    }
}

// A clip that stops moving (a source that no longer delivers, a sound server that no longer
// plays) still ends, as a failure. Only a clip that runs is held to the limit from its last step:
// opening one on a slow machine, before its first picture, takes seconds of its own.
constexpr gint64 kOpeningGraceMs = 5000;

void CheckProgress(Player& player, gint64 now) {
    gint64 position = -1;
    // Either counts: a clip's sound, or its pictures.
    const unsigned pictures = g_output->pictures.load();
    const bool moved = gst_element_query_position(player.pipeline, GST_FORMAT_TIME, &position) &&
                       position != player.lastPosition;
    if (player.running && (moved || pictures != player.lastPictures)) {
        if (moved)
            player.lastPosition = position;
        player.lastPictures = pictures;
        player.sinceProgressMs = now;
        return;
    }
    const gint64 limit = player.stallLimitMs + (player.running ? 0 : kOpeningGraceMs);
    if (now - player.sinceProgressMs >= limit)
        Fail("no progress for " + std::to_string(now - player.sinceProgressMs) + " ms");
}

// pemika's deadline for a player that no longer speaks (stopped, or blocked in the media
// libraries) counts from the last of these; the position they carry moves the clip's end.
constexpr gint64 kAliveEveryMs = 1000;

void SayAlive(Player& player, gint64 now) {
    player.lastAliveMs = now;
    const gint64 at = player.running && player.lastPosition >= 0 ? player.lastPosition / GST_MSECOND : -1;
    g_output->post(Message("ALV ", &at, sizeof at));
}

gboolean OnWatch(gpointer data) {
    auto& player = *static_cast<Player*>(data);
    const gint64 now = g_get_monotonic_time() / 1000;
    if (player.playing)
        CheckProgress(player, now);
    if (now - player.lastAliveMs >= kAliveEveryMs)
        SayAlive(player, now);
    return TRUE;
}

// One of the audio sinks opens, tried as autoaudiosink would, best rank first: a sound server
// answers or a sound device can be opened. READY opens it and no further: nothing is heard.
bool AudioOutputOpens() {
    GList* sinks = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_SINK | GST_ELEMENT_FACTORY_TYPE_MEDIA_AUDIO, GST_RANK_MARGINAL);
    sinks = g_list_sort(sinks, gst_plugin_feature_rank_compare_func);
    bool opens = false;
    for (GList* item = sinks; item && !opens; item = item->next) {
        GstElement* sink = gst_element_factory_create(static_cast<GstElementFactory*>(item->data), nullptr);
        if (!sink)
            continue;
        opens = gst_element_set_state(sink, GST_STATE_READY) == GST_STATE_CHANGE_SUCCESS;
        gst_element_set_state(sink, GST_STATE_NULL);
        gst_object_unref(sink);
    }
    gst_plugin_feature_list_free(sinks);
    return opens;
}

[[noreturn]] void Probe() {
    std::string out = AudioOutputOpens() ? "audio yes\n" : "audio no\n";
    GList* features = gst_registry_get_feature_list(gst_registry_get(), GST_TYPE_ELEMENT_FACTORY);
    for (GList* item = features; item; item = item->next)
        out += std::string("element ") + gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(item->data)) + '\n';
    gst_plugin_feature_list_free(features);
    WriteAll(out.data(), out.size());
    Leave(0);
}

// How long one file may take to open and decode up to its first data. A sound or a movie that
// can be played gets there in milliseconds; a file on a disk still spinning up gets the rest.
constexpr gint64 kTypefindLimitMs = 3000;

struct Verdict {
    std::string code;
    std::string type;
    std::string detail;
};

// One line each, and the words of GStreamer or of the system on it.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

struct Typefind {
    GstElement* pipeline = nullptr;
    std::mutex lock;
    GstCaps* caps = nullptr;
};

void OnHaveType(GstElement*, guint, GstCaps* caps, gpointer data) {
    auto& find = *static_cast<Typefind*>(data);
    const std::lock_guard guard(find.lock);
    gst_caps_replace(&find.caps, caps);
}

// Every stream the decoding bin offers ends in a sink that only takes it, as playbin's sinks
// would: the pipeline is ready once each has its first data.
void OnDecodedPad(GstElement*, GstPad* pad, gpointer data) {
    auto& find = *static_cast<Typefind*>(data);
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    if (!sink)
        return;
    g_object_set(sink, "sync", FALSE, nullptr);
    gst_bin_add(GST_BIN(find.pipeline), sink);
    GstPad* sinkPad = gst_element_get_static_pad(sink, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
    gst_element_sync_state_with_parent(sink);
}

// Whether the registry has an element that takes this type in: a demuxer, a parser or a decoder.
bool HasDecoderFor(GstCaps* caps) {
    GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODABLE, GST_RANK_MARGINAL);
    GList* taking = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
    const bool has = taking != nullptr;
    gst_plugin_feature_list_free(taking);
    gst_plugin_feature_list_free(all);
    return has;
}

// A sink also prerolls on the end of its stream: a header that promises samples and is followed
// by none gets as far as a good file, and plays nothing.
bool AnySinkHasData(GstElement* pipeline) {
    bool has = false;
    GstIterator* sinks = gst_bin_iterate_sinks(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (!has && gst_iterator_next(sinks, &item) == GST_ITERATOR_OK) {
        GstSample* sample = nullptr;
        g_object_get(g_value_get_object(&item), "last-sample", &sample, nullptr);
        has = sample != nullptr;
        if (sample)
            gst_sample_unref(sample);
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(sinks);
    return has;
}

constexpr gint64 kStreamLookMs = 100;

// Whether a demuxer of the pipeline has stopped its loop without opening a stream: at an error,
// or at the end of what it read. A demuxer that has opened streams stops at their end too, and
// the sinks then preroll on that end.
bool DemuxerStoppedEmpty(GstElement* pipeline) {
    bool stopped = false;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(pipeline));
    GValue item = G_VALUE_INIT;
    while (!stopped && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        GstElement* element = GST_ELEMENT(g_value_get_object(&item));
        GST_OBJECT_LOCK(element);
        const bool opened = element->numsrcpads > 0;
        GST_OBJECT_UNLOCK(element);
        if (!opened && !GST_IS_BIN(element)) {
            GstIterator* pads = gst_element_iterate_sink_pads(element);
            GValue pad = G_VALUE_INIT;
            while (!stopped && gst_iterator_next(pads, &pad) == GST_ITERATOR_OK) {
                stopped = gst_pad_get_task_state(GST_PAD(g_value_get_object(&pad))) == GST_TASK_PAUSED;
                g_value_reset(&pad);
            }
            g_value_unset(&pad);
            gst_iterator_free(pads);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return stopped;
}

// Opens the file as the player's decoding bin would and decodes each stream up to its first data,
// within the limit: the type alone would let through a clip cut off after its first header.
Verdict Decode(const char* path) {
    Typefind find;
    find.pipeline = gst_pipeline_new(nullptr);
    GstElement* source = gst_element_factory_make("filesrc", nullptr);
    GstElement* decode = gst_element_factory_make("decodebin", nullptr);
    if (!source || !decode) {
        gst_object_unref(find.pipeline);
        return {"nodecoder", "", "filesrc, decodebin"};
    }
    g_object_set(source, "location", path, nullptr);
    gst_bin_add_many(GST_BIN(find.pipeline), source, decode, nullptr);
    gst_element_link(source, decode);
    if (GstElement* typefind = gst_bin_get_by_name(GST_BIN(decode), "typefind")) {
        g_signal_connect(typefind, "have-type", G_CALLBACK(OnHaveType), &find);
        gst_object_unref(typefind);
    }
    g_signal_connect(decode, "pad-added", G_CALLBACK(OnDecodedPad), &find);

    Verdict verdict;
    GstBus* bus = gst_element_get_bus(find.pipeline);
    if (gst_element_set_state(find.pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_SUCCESS)
        verdict.code = "ok";
    const gint64 until = g_get_monotonic_time() + kTypefindLimitMs * G_TIME_SPAN_MILLISECOND;
    int stoppedLooks = 0;
    while (verdict.code.empty()) {
        const gint64 left = until - g_get_monotonic_time();
        if (left <= 0) {
            verdict.code = "slow";
            verdict.detail = std::to_string(kTypefindLimitMs);
            break;
        }
        GstMessage* message = gst_bus_timed_pop_filtered(
            bus,
            static_cast<GstClockTime>(std::min(left, kStreamLookMs * G_TIME_SPAN_MILLISECOND)) * GST_USECOND,
            static_cast<GstMessageType>(GST_MESSAGE_ERROR | GST_MESSAGE_EOS | GST_MESSAGE_ASYNC_DONE));
        if (!message) {
            // The decoding bin swallows a demuxer's error raised while it is still setting the
            // demuxer up, and then waits for ever: a demuxer stopped with nothing opened, for two
            // looks in a row and with no word on the bus, has broken off.
            stoppedLooks = DemuxerStoppedEmpty(find.pipeline) ? stoppedLooks + 1 : 0;
            if (stoppedLooks >= 2) {
                verdict.code = "broken";
                verdict.detail = "streaming stopped before its first data";
            }
            continue;
        }
        switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_ASYNC_DONE:
            if (GST_MESSAGE_SRC(message) == GST_OBJECT(find.pipeline))
                verdict.code = "ok";
            break;
        case GST_MESSAGE_EOS:
            verdict.code = "ok";
            break;
        case GST_MESSAGE_ERROR: {
            GError* error = nullptr;
            gst_message_parse_error(message, &error, nullptr);
            if (error && error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_TYPE_NOT_FOUND)
                verdict.code = "notype";
            else if (error &&
                     ((error->domain == GST_CORE_ERROR && error->code == GST_CORE_ERROR_MISSING_PLUGIN) ||
                      (error->domain == GST_STREAM_ERROR && error->code == GST_STREAM_ERROR_CODEC_NOT_FOUND)))
                verdict.code = "nodecoder";
            else
                verdict.code = "broken";
            verdict.detail = OneLine(error ? error->message : "the decoder broke off");
            g_clear_error(&error);
            break;
        }
        default:
            break;
        }
        gst_message_unref(message);
    }
    gst_object_unref(bus);
    if (verdict.code == "ok" && !AnySinkHasData(find.pipeline)) {
        verdict.code = "broken";
        verdict.detail = "no data after its header";
    }
    gst_element_set_state(find.pipeline, GST_STATE_NULL);
    GstCaps* caps = nullptr;
    {
        const std::lock_guard guard(find.lock);
        std::swap(caps, find.caps);
    }
    gst_object_unref(find.pipeline);
    if (caps) {
        if (const GstStructure* structure = gst_caps_get_structure(caps, 0))
            verdict.type = gst_structure_get_name(structure);
        // A type with no element to take it is said as such, whatever words the bin found for it.
        if (verdict.code != "ok" && verdict.code != "notype" && !HasDecoderFor(caps)) {
            verdict.code = "nodecoder";
            verdict.detail.clear();
        }
        gst_caps_unref(caps);
    }
    return verdict;
}

Verdict CheckFile(const char* path) {
    struct stat info {};
    if (::stat(path, &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return {"missing", "", ""};
        return {"unreadable", "", std::strerror(errno)};
    }
    // A pipe or a device would block the first read for ever.
    if (!S_ISREG(info.st_mode))
        return {"notfile", "", ""};
    if (info.st_size == 0)
        return {"empty", "", ""};
    if (::access(path, R_OK) != 0)
        return {"unreadable", "", std::strerror(errno)};
    return Decode(path);
}

[[noreturn]] void TypefindFiles(const std::vector<const char*>& files) {
    // GStreamer has started: a player that ends from here on ended on a file.
    const std::string started = "typefind " + std::to_string(files.size()) + '\n';
    WriteAll(started.data(), started.size());
    for (size_t i = 0; i < files.size(); ++i) {
        const Verdict verdict = CheckFile(files[i]);
        std::string line = std::to_string(i) + ' ' + verdict.code;
        if (!verdict.type.empty() || !verdict.detail.empty())
            line += ' ' + (verdict.type.empty() ? std::string("-") : verdict.type);
        if (!verdict.detail.empty())
            line += ' ' + verdict.detail;
        line += '\n';
        // At once: a player that hangs on the next file has still said this one.
        WriteAll(line.data(), line.size());
    }
    Leave(0);
}

} // namespace

int main(int argc, char** argv) {
    // A reader that has gone shows as a failed write, not as a signal that ends us mid-message.
    std::signal(SIGPIPE, SIG_IGN);
#ifdef __linux__
    // A calendar killed outright takes its player with it, even one still loading the media
    // libraries. Sent when the thread that started this one ends: pemika starts its players on
    // its window thread, which lives as long as pemika. Not for the probe, which the check of the
    // alarm path starts from a worker thread. The check's typefind is started from that thread
    // too, but the thread waits for its answer: a calendar killed meanwhile takes it along.
    if (!(argc == 2 && std::string(argv[1]) == "--probe"))
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
#endif
    GError* initError = nullptr;
    if (!gst_init_check(&argc, &argv, &initError)) {
        std::fprintf(stderr, "pemika_play: GStreamer cannot start: %s\n",
                     initError ? initError->message : "no reason given");
        return 3;
    }
    if (argc == 2 && std::string(argv[1]) == "--probe")
        Probe();
    if (argc >= 2 && std::string(argv[1]) == "--typefind") {
        std::vector<const char*> files;
        for (int i = 2; i < argc; ++i)
            if (i > 2 || std::string(argv[i]) != "--")
                files.push_back(argv[i]);
        TypefindFiles(files);
    }
    Output output;
    g_output = &output;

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
        std::fprintf(stderr,
                     "usage: pemika_play [--play] [--stall-ms N] FILE | --probe | --typefind FILE...\n");
        return 2;
    }
    std::thread(ReadCommands, &player).detach();
    // The media libraries have loaded: from here on pemika hears from this every second.
    SayAlive(player, g_get_monotonic_time() / 1000);

    GError* error = nullptr;
    gchar* uri = gst_filename_to_uri(file, &error);
    if (!uri)
        Fail(error ? error->message : "not a file name");
    player.pipeline = gst_element_factory_make("playbin", nullptr);
    GstElement* sink = gst_element_factory_make("appsink", nullptr);
    if (!player.pipeline || !sink)
        Fail("the media plugins are missing (playbin, appsink)");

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
    g_timeout_add(250, OnWatch, &player);

    if (gst_element_set_state(player.pipeline, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE)
        FailChange(player.pipeline, "not a playable file");
    if (playAtOnce)
        Start(player);
    g_main_loop_run(g_main_loop_new(nullptr, FALSE));
    return 0;
}
