// Torvane: the table client and the COM server the lobby starts. The table is shown on a
// display when there is one; without one, the whole table window is written as a PNG every
// five seconds while it is open (TORVANE_SNAPSHOT names the file; by default
// snapshots/table.png beside the program). TORVANE_SCREEN=<width>x<height> sets the screen
// the table is laid out for (1024x768 by default). TORVANE_VIRTUAL_CLOCK=1 keeps the window
// system's virtual clock (end-to-end tests: timers fall due as soon as the table is idle).
// The display library (and SDL2 with everything it brings) is loaded when the table is first
// shown, so that a start by the lobby answers quickly.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/base.h"
#include "platform/base/path.h"
#include "platform/display/display_loader.h"
#include "platform/win/afx.h"
#include "platform/win/testing.h"
#include "table_client/salon_app.h"

namespace {

const platform::display::DisplayEntryPoints* Display() { return platform::display::LoadDisplay(); }

constexpr UINT_PTR kSnapshotTimer = 0x7A11;
constexpr UINT kSnapshotMs = 5000;

std::string SnapshotPath() {
  if (const char* p = std::getenv("TORVANE_SNAPSHOT"); p && *p) return p;
  return platform::ToLinuxPath(CSalonApp::ProgramFolder()) + "/snapshots/table.png";
}

void CALLBACK WriteSnapshot(HWND frame, UINT, UINT_PTR, DWORD) {
  const std::string path = SnapshotPath();
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
  if (Display() && Display()->snapshotWindowToPNG(frame, path)) platform::Trace("table snapshot written to %s", path.c_str());
}

// The first showing starts the display when there is one; without one, snapshots.
void OnTableShown(HWND frame) {
  if (Display() && (Display()->displayRunning() || Display()->startDisplay())) return;
  WriteSnapshot(frame, 0, 0, 0);
  SetTimer(frame, kSnapshotTimer, kSnapshotMs, WriteSnapshot);
}

void ApplyScreenSetting() {
  const char* s = std::getenv("TORVANE_SCREEN");
  int w = 0, h = 0;
  if (!s || std::sscanf(s, "%dx%d", &w, &h) != 2 || w < 640 || h < 480 || w > 8192 || h > 8192) return;
  platform::win::testing::SetSystemMetric(SM_CXSCREEN, w);
  platform::win::testing::SetSystemMetric(SM_CYSCREEN, h);
}

}  // namespace

int main(int argc, char** argv) {
  // The one application object lives in the table client library: keep it linked in.
  static CWinApp* volatile app = &theApp;
  (void)app;
  const char* virtualClock = std::getenv("TORVANE_VIRTUAL_CLOCK");
  platform::win::SetRealTimeClock(!(virtualClock && std::string(virtualClock) == "1"));
  ApplyScreenSetting();
  SetTableShownHook(OnTableShown);
  return platform::win::AfxWinMain(argc, argv);
}
