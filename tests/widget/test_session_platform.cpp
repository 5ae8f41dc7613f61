// Which Qt platform the programs ask for on the session they start in.
#include "foundation/gui/session_platform.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace pemika;

// Each case lists the session's variables and the platform expected. "xcb" comes back only when a
// Wayland session, known by WAYLAND_DISPLAY or by XDG_SESSION_TYPE, also has DISPLAY set and
// QT_QPA_PLATFORM is unset. Every other case expects an empty result.
TEST(SessionPlatform, XWhereAWaylandSessionOffersItUnlessTheUserChose) {
    const struct {
        const char* what;
        QMap<QByteArray, QByteArray> environment;
        QByteArray platform;
    } cases[] = {
        {"Wayland with XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, "xcb"},
        {"Wayland told by the session type", {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb"},
        {"Wayland without XWayland", {{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        {"the user chose a platform",
         {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}, {"QT_QPA_PLATFORM", "wayland"}},
         ""},
        {"an X session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, ""},
        {"no display at all", {}, ""},
    };
    for (const auto& c : cases) {
        // The lambda is the only environment PlatformForSession sees. A name missing from the
        // case's map reads as an empty QByteArray.
        const QByteArray platform =
            PlatformForSession([&c](const char* name) { return c.environment.value(QByteArray(name)); });
        // Both sides are compared as std::string so a failure prints the two values, tagged with
        // the case's description.
        EXPECT_EQ(platform.toStdString(), c.platform.toStdString()) << c.what;
    }
}
