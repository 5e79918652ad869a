// devhost: registers the board control module of the game folder, creates one board control
// through COM as a child window, lays it out with the demo layout and prints its counts.
//   devhost [--rows N] [--cols N] [--selftest]
// --selftest also plays a few links by clicking cell pairs and prints every Peek_On_Play.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "board_control/link_host.h"
#include "platform/com/dispatch.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace {

constexpr int kTable = 480;
constexpr int kBorder = 5;
constexpr UINT kBoardId = 75009;

std::string GameFolder() {
  char buf[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("./devhost");
  size_t cut = exe.find_last_of('/');
  return cut == std::string::npos ? "." : exe.substr(0, cut);
}

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

struct Link {
  NodeEntry start, end;
  SHORT left, match;
};

int Run(int rows, int cols, bool selftest) {
  std::string module = GameFolder() + "/link.so";
  HRESULT hr = platform::com::RegisterServerModule(module);
  if (FAILED(hr)) {
    std::fprintf(stderr, "devhost: cannot register %s (0x%08X)\n", module.c_str(), static_cast<unsigned>(hr));
    return 1;
  }
  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DevHost";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "DevHost", "devhost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kTable, kTable,
                               nullptr, nullptr, wc.hInstance, nullptr);
  std::unique_ptr<platform::com::AxControl> board;
  hr = CreateLinkAgainControl(frame, kBoardId, RECT{0, 0, kTable, kTable}, &board);
  if (FAILED(hr)) {
    std::fprintf(stderr, "devhost: cannot create Link.LinkAgain (0x%08X)\n", static_cast<unsigned>(hr));
    return 1;
  }
  std::vector<Link> links;
  board->Advise(DIID__ILinkAgainEvents, [&](DISPID id, const DISPPARAMS* p) -> HRESULT {
    if (id != DISPID_LINKEV_Peek_On_Play) return S_OK;
    intptr_t s = 0, e = 0;
    Link l{};
    platform::com::DispArgIntPtr(p, 0, &s, nullptr);
    platform::com::DispArgIntPtr(p, 1, &e, nullptr);
    platform::com::DispArgI2(p, 2, &l.left, nullptr);
    platform::com::DispArgI2(p, 3, &l.match, nullptr);
    if (s) l.start = *reinterpret_cast<const NodeEntry*>(s);
    if (e) l.end = *reinterpret_cast<const NodeEntry*>(e);
    links.push_back(l);
    return S_OK;
  });

  try {
    ILinkAgainPtr ctl = ILinkAgainPtr::From(board->Unknown());
    ctl.InitTable(reinterpret_cast<intptr_t>(frame), 0, kTable, kTable, static_cast<SHORT>(rows),
                  static_cast<SHORT>(cols), 40, 40, kBorder);
    ctl.SetPlayStyle(1);
    ctl.StartOneHand();
    ctl.InitNodes_OnDemo(0, static_cast<SHORT>(rows), static_cast<SHORT>(cols), 0, nullptr);
    ctl.Update();
    std::printf("board %d x %d: %d tiles left, %d matches\n", rows, cols, ctl.GetLeftNum(), ctl.GetMatchNum());

    if (selftest) {
      // Every cell of the demo layout holds a tile; linked tiles stay out of reach. A refused
      // pair leaves its second tile selected, and a click on it deselects it again.
      const int cells = rows * cols;
      const int cw = (kTable - 2 * kBorder) / cols, ch = (kTable - 2 * kBorder) / rows;
      auto click = [&](int i) {
        platform::win::testing::Click(board->Window(), kBorder + (i % cols) * cw + cw / 2,
                                      kBorder + (i / cols) * ch + ch / 2);
      };
      std::set<int> gone;
      for (int i = 0; i < cells && links.size() < 3; ++i) {
        for (int j = i + 1; j < cells && links.size() < 3 && !gone.count(i); ++j) {
          if (gone.count(j)) continue;
          size_t before = links.size();
          click(i);
          click(j);
          if (links.size() > before) {
            gone.insert(i);
            gone.insert(j);
          } else {
            click(j);
          }
        }
      }
      for (const Link& l : links)
        std::printf("link (%d, type %d) - (%d, type %d): %d left, %d matches\n", l.start.index, l.start.type,
                    l.end.index, l.end.type, l.left, l.match);
      if (links.empty()) {
        std::printf("selftest: no pair could be linked\n");
        return 2;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devhost: %s\n", e.what());
    return 1;
  }
  board.reset();
  DestroyWindow(frame);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 10, cols = 10;
  bool selftest = false;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--selftest")) {
      selftest = true;
    } else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
      rows = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--cols") && i + 1 < argc) {
      cols = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: devhost [--rows N] [--cols N] [--selftest]\n");
      return 2;
    }
  }
  if (rows < 1 || cols < 1 || rows * cols > 250) {
    std::fprintf(stderr, "devhost: the board must have 1 to 250 cells\n");
    return 2;
  }
  CoInitialize(nullptr);
  int rc = Run(rows, cols, selftest);
  CoFreeUnusedLibraries();
  CoUninitialize();
  return rc;
}
