/*
 * Decides from environment variables whether a Wayland session that also offers an X display
 * should run this process on Qt's xcb platform, and writes that choice into the environment.
 */
#include "session_platform.h"

#include <QtGlobal>

namespace pemika {

QByteArray PlatformForSession(const std::function<QByteArray(const char*)>& variable) {
    // A platform the user already set always wins.
    if (!variable("QT_QPA_PLATFORM").isEmpty())
        return {};
    // Either variable marks the session as Wayland; without DISPLAY there is no X server to move
    // to.
    const bool wayland = !variable("WAYLAND_DISPLAY").isEmpty() || variable("XDG_SESSION_TYPE") == "wayland";
    if (!wayland || variable("DISPLAY").isEmpty())
        return {};
    return QByteArrayLiteral("xcb");
}

void ChoosePlatformForSession() {
    const QByteArray platform = PlatformForSession([](const char* name) { return qgetenv(name); });
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace pemika
