#pragma once

namespace pemika {

// Flags the calendar's windows share while the program runs.
struct RunState {
    int PlaybackState = 0; // what the viewer plays; 0 nothing
    int PromptDepth = 0;   // open confirmation boards and delivery questions
    bool ViewerShown = false;
    bool VersionShown = false;
};

} // namespace pemika
