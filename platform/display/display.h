// Showing windows: composition of a window with its visible children from their surfaces, PNG
// snapshots (headless), and the SDL2 presenter that puts top-level windows on a real display
// and feeds mouse and keys back as window messages.
#pragma once

#include <string>

#include "platform/win/raster.h"
#include "platform/win/handles.h"

namespace platform::display {

// The window's client area with every visible descendant drawn over it in z-order, each clipped
// to its parent's client area. False for an invalid window.
PLATFORM_API bool ComposeWindow(HWND hwnd, gfx::ImageBuffer* out);
// Writes the composition as an opaque PNG (a Linux path).
PLATFORM_API bool SnapshotWindowToPNG(HWND hwnd, const std::string& linuxPath);

// Opens the presenter when a display can be had (false when headless). While it runs, the
// message loop shows every visible top-level window in an SDL window of its own, redrawn when a
// surface changes, the mouse and keys of those windows come back as window messages, and the
// display's keyboard focus activates and deactivates them.
PLATFORM_API bool StartDisplay();
PLATFORM_API bool DisplayRunning();
// One round of the presenter: events in, changed windows out (the loop does this by itself).
PLATFORM_API void PumpDisplay();
PLATFORM_API void StopDisplay();

// The entry points a program reaches through dlopen when it loads this library only once it
// first shows a window (SDL2 and the libraries it brings are loaded with it, not at start-up).
struct DisplayEntryPoints {
  bool (*startDisplay)();
  bool (*displayRunning)();
  bool (*snapshotWindowToPNG)(HWND hwnd, const std::string& linuxPath);
};

}  // namespace platform::display

// The library's one C-named symbol: the table of its entry points.
extern "C" PLATFORM_API const platform::display::DisplayEntryPoints* TorvaneDisplayEntryPoints();
