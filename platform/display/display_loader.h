// The display for a program that loads it only when it first shows a window: the display
// library (and SDL2 with the dozens of libraries it brings) is opened from the program's own
// folder at the first call, not when the program starts.
#pragma once

#include "platform/display/display.h"

namespace platform::display {

// The display library's entry points, opened once; null when it cannot be loaded (the reason
// goes to standard error, and the program runs headless).
const DisplayEntryPoints* LoadDisplay();

}  // namespace platform::display
