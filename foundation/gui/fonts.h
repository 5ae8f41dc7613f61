#pragma once

namespace pemika {

// The windows ask for their Japanese font by its Windows family names, which fontconfig does not
// know: they are mapped to IPAGothic. Call once after the application object exists.
void RegisterJapaneseFonts();

} // namespace pemika
