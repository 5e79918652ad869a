// Surroundings of the table's dialogs in tests: a clean window system, a main window with a
// table window inside, the dialog pictures of the game folder, measured text, and snapshots.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/base/path.h"
#include "platform/display/display.h"
#include "platform/win/afxwin.h"
#include "platform/win/surface.h"
#include "platform/win/testing.h"
#include "platform/win/text.h"

namespace dialog_test {

namespace t = platform::win::testing;

// The game folder's image folder in Windows form, as the play table hands it over.
inline std::string ImageFolder() {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  std::string dir = game ? game : TORVANE_BUILD_DIR "/game";
  return platform::ToWindowsPath(dir + "/image");
}

// Width of one line in a face and pixel height, measured by the font rasteriser.
inline int TextWidth(const char* face, int height, const char* cp936) {
  return platform::gfx::MeasureText(*platform::gfx::OpenFont({face, height}), cp936).cx;
}

inline RECT ChildRect(HWND child) {
  RECT r;
  GetWindowRect(child, &r);
  POINT p{r.left, r.top};
  ScreenToClient(GetParent(child), &p);
  return RECT{p.x, p.y, p.x + r.right - r.left, p.y + r.bottom - r.top};
}

inline RECT WindowRect(HWND w) {
  RECT r;
  GetWindowRect(w, &r);
  return r;
}

// Writes a window as it looks into the build folder's snapshots.
inline void Snapshot(HWND w, const std::string& name) {
  std::filesystem::path dir = std::filesystem::path(TORVANE_BUILD_DIR) / "snapshots";
  std::filesystem::create_directories(dir);
  t::PumpMessages();
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(w, (dir / (name + ".png")).string()));
}

inline int DarkPixels(HWND w, RECT area) {
  platform::win::Surface* s = platform::win::GetWindowSurface(w);
  int n = 0;
  for (int y = std::max<LONG>(0, area.top); y < std::min<LONG>(s->height, area.bottom); ++y)
    for (int x = std::max<LONG>(0, area.left); x < std::min<LONG>(s->width, area.right); ++x) {
      uint32_t p = s->Row(y)[x];
      n += ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) < 300;
    }
  return n;
}

LRESULT CALLBACK RecordingFrameProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam);

// The main window (with a table window as its child) records what it receives.
class DialogFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    static bool registered = false;
    if (!registered) {
      WNDCLASSA wc{};
      wc.lpfnWndProc = RecordingFrameProc;
      wc.lpszClassName = "DialogTestFrame";
      RegisterClassA(&wc);
      registered = true;
    }
    frame = CreateWindowExA(0, "DialogTestFrame", "main", WS_POPUP | WS_VISIBLE, 100, 50, 800, 600, nullptr, nullptr,
                            nullptr, nullptr);
    table = CreateWindowExA(0, "Static", "table", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, nullptr, nullptr,
                            nullptr);
    received().clear();
  }
  void TearDown() override { t::ResetWindowSystem(); }

 public:
  struct Message {
    UINT msg;
    WPARAM wParam;
    LPARAM lParam;
  };
  static std::vector<Message>& received() {
    static std::vector<Message> r;
    return r;
  }
  static int Count(UINT msg) {
    int n = 0;
    for (const auto& m : received()) n += m.msg == msg;
    return n;
  }

  HWND frame = nullptr;
  HWND table = nullptr;
};

inline LRESULT CALLBACK RecordingFrameProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_USER || msg == WM_CLOSE) {
    DialogFixture::received().push_back({msg, wParam, lParam});
    return 0;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

}  // namespace dialog_test
