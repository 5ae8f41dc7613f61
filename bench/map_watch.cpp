// Logs, on the wall clock, every top-level window the X server maps or unmaps.
//
// usage: map_watch LOG-FILE
//
// Selects SubstructureNotify on the root window, as first_paint does, and appends one line per
// event, flushed at once:
//   map MS WINDOW WIDTH HEIGHT NAME      (NAME: _NET_WM_NAME, may be empty or hold spaces)
//   unmap MS WINDOW
// MS is CLOCK_REALTIME in milliseconds, taken as the event is read. "ready" is written first,
// once the selection is in force. Runs until the display goes away or it is killed.
#include <xcb/xcb.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

double RealtimeMs() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
        nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

std::string Name(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t netName, xcb_atom_t utf8) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, netName, utf8, 0, 256), nullptr));
    if (!reply)
        return {};
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: map_watch LOG-FILE\n");
        return 2;
    }
    std::FILE* log = std::fopen(argv[1], "a");
    if (!log) {
        std::perror("map_watch");
        return 1;
    }
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "map_watch: cannot connect to the X display\n");
        return 1;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    Reply<xcb_generic_error_t> error(
        xcb_request_check(connection, xcb_change_window_attributes_checked(connection, screens.data->root,
                                                                           XCB_CW_EVENT_MASK, &mask)));
    if (error) {
        std::fprintf(stderr, "map_watch: cannot follow the root window's children\n");
        return 1;
    }
    const xcb_atom_t netName = Atom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8 = Atom(connection, "UTF8_STRING");
    std::fprintf(log, "ready\n");
    std::fflush(log);

    while (Reply<xcb_generic_event_t> event{xcb_wait_for_event(connection)}) {
        const double at = RealtimeMs();
        const int type = event->response_type & 0x7f;
        if (type == XCB_MAP_NOTIFY) {
            const auto* map = reinterpret_cast<const xcb_map_notify_event_t*>(event.get());
            Reply<xcb_get_geometry_reply_t> geometry(
                xcb_get_geometry_reply(connection, xcb_get_geometry(connection, map->window), nullptr));
            std::fprintf(log, "map %.1f %u %d %d %s\n", at, map->window, geometry ? geometry->width : 0,
                         geometry ? geometry->height : 0,
                         Name(connection, map->window, netName, utf8).c_str());
        } else if (type == XCB_UNMAP_NOTIFY) {
            const auto* unmap = reinterpret_cast<const xcb_unmap_notify_event_t*>(event.get());
            std::fprintf(log, "unmap %.1f %u\n", at, unmap->window);
        } else {
            continue;
        }
        std::fflush(log);
    }
    xcb_disconnect(connection);
    return 0;
}
