#pragma once

#include <QByteArray>

#include <functional>

namespace pemika {

// The windows place themselves, stay on top and use the X tray protocol; on a Wayland session
// none of that is allowed to a native client. So where the session also offers X (XWayland,
// announced by DISPLAY) and the user has not chosen a Qt platform, both programs run on X.
// Returns the platform to ask for, or empty to leave Qt's own choice; `variable` reads the
// environment.
QByteArray PlatformForSession(const std::function<QByteArray(const char*)>& variable);

// Applies the choice above to this process. Call before the application object is made.
void ChoosePlatformForSession();

} // namespace pemika
