#pragma once

#include <QString>

#include <thread>

namespace pemika {

// The windows were drawn for Windows' "ＭＳ ゴシック" and "Arial". Asked for a family it does not
// have, Qt searches every installed font for a stand-in at the first text drawn, which held back
// the calendar's first frame by several milliseconds; so the windows ask for the family that
// stands in for each here: IPAGothic and Liberation Sans (Arial's metrics) outside Windows.
QString GothicFamily();
QString ArialFamily();

// Maps the Windows family names to the stand-ins too, for text that still asks for them by name.
// Call once after the application object exists.
void RegisterWindowsFontNames();

// Loads fontconfig's configuration and font list on a second thread while the application object
// is being built, which needs no fonts; the first text drawn then finds them ready. finish() waits
// for it; call it once the application object exists, before any text is measured or drawn.
// Does nothing where fontconfig is not used.
class FontConfigPreload {
public:
    FontConfigPreload();
    ~FontConfigPreload();
    FontConfigPreload(const FontConfigPreload&) = delete;
    FontConfigPreload& operator=(const FontConfigPreload&) = delete;

    void finish();

private:
    std::thread m_thread;
};

} // namespace pemika
