// Times a program from its exec to the first paint of its window on the X display.
//
// usage: first_paint WIDTH HEIGHT RESULT-FILE PROGRAM [ARGUMENTS...]
//
// The process that runs this becomes PROGRAM (same pid, so the caller can watch and end it). A
// detached watcher, connected to the display before the exec, follows the root window's children
// (SubstructureNotify) and takes:
//   map   the first MapNotify of a top-level window of WIDTH x HEIGHT;
//   paint the first moment one of 15 pixels spread over that window is no longer black (the
//         root of a server started with -br is black, and an unpainted window shows it through).
// The pixels are read back with GetImage about every millisecond. Both times count from just
// before the exec, on the monotonic clock. The watcher writes "WINDOW-ID MAP-MS PAINT-MS" to
// RESULT-FILE (or "error: ..."), through a temporary file, so the file appears complete.
#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kGiveUpNs = 60'000'000'000;

std::int64_t NowNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

void SleepNs(long ns) {
    const timespec pause{0, ns};
    nanosleep(&pause, nullptr);
}

void WriteResult(const std::string& path, const std::string& line) {
    const std::string temporary = path + ".part";
    if (FILE* file = std::fopen(temporary.c_str(), "w")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
        std::rename(temporary.c_str(), path.c_str());
    }
}

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

// Waits for the next event, or gives up at the deadline (returns null).
Reply<xcb_generic_event_t> NextEvent(xcb_connection_t* connection, std::int64_t deadline) {
    for (;;) {
        if (xcb_generic_event_t* event = xcb_poll_for_event(connection))
            return Reply<xcb_generic_event_t>(event);
        if (xcb_connection_has_error(connection))
            return nullptr;
        const std::int64_t left = deadline - NowNs();
        if (left <= 0)
            return nullptr;
        pollfd fd{xcb_get_file_descriptor(connection), POLLIN, 0};
        poll(&fd, 1, static_cast<int>(left / 1'000'000) + 1);
    }
}

bool HasSize(xcb_connection_t* connection, xcb_window_t window, int width, int height) {
    Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return geometry && geometry->width == width && geometry->height == height;
}

// True once any sampled pixel of the window is not black. Pixels that cannot be read (the
// window moving, unmapped for a moment) count as not painted yet.
bool Painted(xcb_connection_t* connection, xcb_window_t window, int width, int height) {
    std::vector<xcb_get_image_cookie_t> cookies;
    for (int fx : {1, 3, 5, 7, 9}) {
        for (int fy : {2, 5, 8}) {
            const auto x = static_cast<std::int16_t>(width * fx / 10);
            const auto y = static_cast<std::int16_t>(height * fy / 10);
            cookies.push_back(
                xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, x, y, 1, 1, 0x00ffffff));
        }
    }
    bool painted = false;
    for (xcb_get_image_cookie_t cookie : cookies) {
        Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(connection, cookie, nullptr));
        if (!image)
            continue;
        const std::uint8_t* data = xcb_get_image_data(image.get());
        const int length = xcb_get_image_data_length(image.get());
        for (int i = 0; i < length; ++i)
            painted = painted || data[i] != 0;
    }
    return painted;
}

int Watch(int width, int height, const std::string& result, int readyFd, int startFd) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        WriteResult(result, "error: cannot connect to the X display");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_window_t root = screens.data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    Reply<xcb_generic_error_t> error(xcb_request_check(
        connection, xcb_change_window_attributes_checked(connection, root, XCB_CW_EVENT_MASK, &mask)));
    if (error) {
        WriteResult(result, "error: cannot follow the root window's children");
        return 1;
    }

    // The selection is in force before the program exists: no map can be missed.
    const char ready = 1;
    std::int64_t start = 0;
    if (write(readyFd, &ready, 1) != 1 || read(startFd, &start, sizeof start) != sizeof start) {
        WriteResult(result, "error: the program was not started");
        return 1;
    }
    const std::int64_t deadline = start + kGiveUpNs;

    xcb_window_t window = XCB_NONE;
    std::int64_t mapped = 0;
    while (window == XCB_NONE) {
        Reply<xcb_generic_event_t> event = NextEvent(connection, deadline);
        if (!event) {
            WriteResult(result, "error: no window of the expected size was mapped");
            return 1;
        }
        if ((event->response_type & 0x7f) != XCB_MAP_NOTIFY)
            continue;
        const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
        const std::int64_t at = NowNs();
        if (HasSize(connection, map->window, width, height)) {
            window = map->window;
            mapped = at;
        }
    }

    std::int64_t painted = 0;
    while (!painted) {
        if (NowNs() > deadline) {
            WriteResult(result, "error: the window was mapped but never painted");
            return 1;
        }
        if (Painted(connection, window, width, height))
            painted = NowNs();
        else
            SleepNs(1'000'000);
    }
    xcb_disconnect(connection);

    char line[96];
    std::snprintf(line, sizeof line, "%u %.1f %.1f", window, (mapped - start) / 1e6, (painted - start) / 1e6);
    WriteResult(result, line);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: first_paint WIDTH HEIGHT RESULT-FILE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const int width = std::atoi(argv[1]);
    const int height = std::atoi(argv[2]);
    const std::string result = argv[3];

    int ready[2];
    int start[2];
    if (pipe2(ready, O_CLOEXEC) != 0 || pipe2(start, O_CLOEXEC) != 0) {
        std::perror("first_paint: pipe");
        return 125;
    }
    // Two forks: the watcher is nobody's child once the middle process has gone, so the program
    // that this process becomes does not inherit it.
    const pid_t middle = fork();
    if (middle < 0) {
        std::perror("first_paint: fork");
        return 125;
    }
    if (middle == 0) {
        if (fork() == 0) {
            close(ready[0]);
            close(start[1]);
            _exit(Watch(width, height, result, ready[1], start[0]));
        }
        _exit(0);
    }
    waitpid(middle, nullptr, 0);
    close(ready[1]);
    close(start[0]);

    char signal = 0;
    if (read(ready[0], &signal, 1) != 1) {
        std::fprintf(stderr, "first_paint: the watcher could not start\n");
        return 125;
    }
    const std::int64_t startNs = NowNs();
    if (write(start[1], &startNs, sizeof startNs) != sizeof startNs) {
        std::perror("first_paint: write");
        return 125;
    }
    execvp(argv[4], argv + 4);
    std::perror("first_paint: exec");
    return 127;
}
