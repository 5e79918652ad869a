// devhost: registers the board control module of the game folder, creates one board control
// through COM as a child window, gives it the sheets and sounds of the game folder's link
// folder and lays a board out.
//   devhost [--rows N] [--cols N] [--demo] [--selftest] [--snapshot out.png]
// With a display the board is shown in a window and can be played with the mouse and the keys
// (SPACE hint, F1 friend help, F2 re-arrange, F3 next tile style) until the window is closed;
// without one (or with --snapshot) it runs headless and writes the window as a PNG.
// --selftest also plays a few links by clicking cell pairs and prints every Peek_On_Play.
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "board_control/link_host.h"
#include "platform/base/path.h"
#include "platform/com/dispatch.h"
#include "platform/display/display.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace {

constexpr int kTable = 480;
constexpr int kBorder = 5;
constexpr UINT kBoardId = 75009;
constexpr int kStyles = 3;
constexpr int kTileTypes = 40;
constexpr UINT_PTR kStopCheckTimer = 1;

// Set by SIGINT or SIGTERM; the host window looks at it on a timer and closes.
volatile std::sig_atomic_t g_stop = 0;
void OnStopSignal(int) { g_stop = 1; }

std::string GameFolder() {
  char buf[PATH_MAX] = {};
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  std::string exe = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string("./devhost");
  size_t cut = exe.find_last_of('/');
  return cut == std::string::npos ? "." : exe.substr(0, cut);
}

LRESULT HostProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_TIMER && w == kStopCheckTimer) {
    if (g_stop) DestroyWindow(h);
    return 0;
  }
  if (m == WM_DESTROY) PostQuitMessage(0);
  return DefWindowProcA(h, m, w, l);
}

struct Link {
  NodeEntry start, end;
  SHORT left, match;
};

FileInfo Sheet(const std::string& path, int imageW, int imageH, int frameW, int frameH, int perRow, int frames) {
  FileInfo f{};
  f.image_width = static_cast<int16_t>(imageW);
  f.image_height = static_cast<int16_t>(imageH);
  f.frame_width = static_cast<int16_t>(frameW);
  f.frame_height = static_cast<int16_t>(frameH);
  f.frames_per_row = static_cast<int16_t>(perRow);
  f.frame_count = static_cast<int16_t>(frames);
  std::snprintf(f.path, sizeof f.path, "%s", path.c_str());
  return f;
}

// The sheets of the link folder (Windows form), as the table hands them to its boards.
struct Sheets {
  explicit Sheets(const std::string& link) : folder(link) {}
  FileInfo Tiles(int style) const {
    char p[300];
    std::snprintf(p, sizeof p, "%s\\image\\style%d\\style%d.png", folder.c_str(), style, style);
    return Sheet(p, 1024, 512, 40, 40, 20, 160);
  }
  FileInfo Line() const { return Sheet(folder + "\\image\\line.bmp", 64, 64, 16, 16, 4, 10); }
  FileInfo Clear() const { return Sheet(folder + "\\image\\speak1.bmp", 512, 128, 64, 64, 8, 16); }
  FileInfo Score() const { return Sheet(folder + "\\image\\score.bmp", 156, 54, 52, 27, 3, 6); }
  FileInfo Border() const { return Sheet(folder + "\\image\\tableborder.bmp", 128, 16, 16, 16, 8, 8); }
  FileInfo Small() const { return Sheet(folder + "\\image\\map.bmp", 256, 32, 16, 16, 16, 32); }
  std::string folder;
};

// A board whose inner cells hold shuffled pairs and whose outer ring is empty, so that every
// tile can be reached.
std::vector<NodeEntry> PairedLayout(int rows, int cols, unsigned seed) {
  std::vector<int16_t> inner;
  for (int r = 1; r + 1 < rows; ++r)
    for (int c = 1; c + 1 < cols; ++c) inner.push_back(static_cast<int16_t>(c + r * cols));
  if (inner.size() % 2) inner.pop_back();
  std::vector<int16_t> types;
  for (size_t i = 0; i < inner.size(); i += 2) {
    const auto t = static_cast<int16_t>((i / 2) % kTileTypes);
    types.push_back(t);
    types.push_back(t);
  }
  std::mt19937 rng(seed);
  std::shuffle(types.begin(), types.end(), rng);
  std::vector<NodeEntry> entries;
  for (size_t i = 0; i < inner.size(); ++i) entries.push_back({inner[i], types[i]});
  return entries;
}

int Run(int rows, int cols, bool demo, bool selftest, const std::string& snapshot) {
  const std::string game = GameFolder();
  std::string module = game + "/link.so";
  HRESULT hr = platform::com::RegisterServerModule(module);
  if (FAILED(hr)) {
    std::fprintf(stderr, "devhost: cannot register %s (0x%08X)\n", module.c_str(), static_cast<unsigned>(hr));
    return 1;
  }
  const bool shown = !selftest && snapshot.empty() && platform::display::StartDisplay();
  if (shown) platform::win::SetRealTimeClock(true);

  WNDCLASSA wc{};
  wc.lpfnWndProc = HostProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "DevHost";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "DevHost", "devhost", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, kTable, kTable,
                               nullptr, nullptr, wc.hInstance, nullptr);
  RECT client{};
  GetClientRect(frame, &client);
  if (client.right != kTable || client.bottom != kTable)
    MoveWindow(frame, 0, 0, 2 * kTable - client.right, 2 * kTable - client.bottom, TRUE);
  SetForegroundWindow(frame);
  std::unique_ptr<platform::com::AxControl> board;
  hr = CreateLinkAgainControl(frame, kBoardId, RECT{0, 0, kTable, kTable}, &board);
  if (FAILED(hr)) {
    std::fprintf(stderr, "devhost: cannot create Link.LinkAgain (0x%08X)\n", static_cast<unsigned>(hr));
    return 1;
  }

  const Sheets sheets(platform::ToWindowsPath(game + "/link"));
  ILinkAgainPtr ctl;
  int style = 0;
  unsigned deal = 1;
  std::vector<Link> links;
  board->Advise(DIID__ILinkAgainEvents, [&](DISPID id, const DISPPARAMS* p) -> HRESULT {
    switch (id) {
      case DISPID_LINKEV_Peek_On_Play: {
        intptr_t s = 0, e = 0;
        Link l{};
        platform::com::DispArgIntPtr(p, 0, &s, nullptr);
        platform::com::DispArgIntPtr(p, 1, &e, nullptr);
        platform::com::DispArgI2(p, 2, &l.left, nullptr);
        platform::com::DispArgI2(p, 3, &l.match, nullptr);
        if (s) l.start = *reinterpret_cast<const NodeEntry*>(s);
        if (e) l.end = *reinterpret_cast<const NodeEntry*>(e);
        links.push_back(l);
        if (!selftest) std::printf("linked %d and %d: %d tiles left, %d matches\n", l.start.index, l.end.index, l.left, l.match);
        if (shown && l.left == 0) ctl.ShowScore(1, 0, 208, 108);
        break;
      }
      case DISPID_LINKEV_SystemHelpOut:
        std::printf("the system hints are used up\n");
        break;
      case DISPID_LINKEV_GetFriendHelp:
        std::printf("F1: a friend's help was asked for\n");
        break;
      case DISPID_LINKEV_Arrange: {
        // A new deal of the same board, as the server would send after a re-arrangement.
        std::printf("F2: new arrangement\n");
        const std::vector<NodeEntry> layout = PairedLayout(rows, cols, ++deal);
        ctl.StartOneHand();
        ctl.InitCommNodes(0, static_cast<SHORT>(rows), static_cast<SHORT>(cols), static_cast<SHORT>(layout.size()),
                          layout.data());
        ctl.Update();
        break;
      }
      case DISPID_LINKEV_ChangeStyle: {
        style = (style + 1) % kStyles;
        std::printf("F3: tile style %d\n", style);
        const FileInfo tiles = sheets.Tiles(style);
        ctl.AddLinkImage(&tiles);
        ctl.Update();
        break;
      }
      default:
        break;
    }
    return S_OK;
  });

  try {
    ctl = ILinkAgainPtr::From(board->Unknown());
    ctl.InitTable(reinterpret_cast<intptr_t>(frame), 0, kTable, kTable, static_cast<SHORT>(rows),
                  static_cast<SHORT>(cols), 40, 40, kBorder);
    // The self-test clicks thousands of pairs: it plays on a board without pictures.
    if (!selftest) {
      ctl.SetResourceDir(sheets.folder.c_str());
      const FileInfo tiles = sheets.Tiles(style), line = sheets.Line(), clear = sheets.Clear(),
                     score = sheets.Score(), border = sheets.Border(), small = sheets.Small();
      ctl.AddLinkImage(&tiles);
      ctl.InitSmallCardImage(&small);
      ctl.InitClearImage(&clear);
      ctl.InitLineImage(&line);
      ctl.InitBorderImage(&border);
      ctl.InitScoreImage(&score);
    }
    ctl.SetPlayStyle(1);
    ctl.StartOneHand();
    if (demo || selftest) {
      ctl.InitNodes_OnDemo(0, static_cast<SHORT>(rows), static_cast<SHORT>(cols), 0, nullptr);
    } else {
      const std::vector<NodeEntry> layout = PairedLayout(rows, cols, deal);
      ctl.InitCommNodes(0, static_cast<SHORT>(rows), static_cast<SHORT>(cols), static_cast<SHORT>(layout.size()),
                        layout.data());
    }
    ctl.InitMouse(reinterpret_cast<intptr_t>(frame));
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
    } else if (shown) {
      std::printf("mouse: select and link tiles; SPACE hint, F1 friend help, F2 new deal, F3 next style\n");
      std::signal(SIGINT, OnStopSignal);
      std::signal(SIGTERM, OnStopSignal);
      SetTimer(frame, kStopCheckTimer, 200, nullptr);
      platform::win::RunMessageLoop();
      frame = nullptr;  // destroyed by closing the window
    } else {
      const std::string out = snapshot.empty() ? "devhost.png" : snapshot;
      platform::win::testing::PumpMessages();
      if (!platform::display::SnapshotWindowToPNG(frame, out)) {
        std::fprintf(stderr, "devhost: cannot write %s\n", out.c_str());
        return 1;
      }
      std::printf("no display: the board was written to %s\n", out.c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "devhost: %s\n", e.what());
    return 1;
  }
  ctl = ILinkAgainPtr();
  board.reset();
  if (frame && IsWindow(frame)) DestroyWindow(frame);
  if (shown) platform::display::StopDisplay();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rows = 12, cols = 12;
  bool demo = false, selftest = false;
  std::string snapshot;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--selftest")) {
      selftest = true;
    } else if (!std::strcmp(argv[i], "--demo")) {
      demo = true;
    } else if (!std::strcmp(argv[i], "--rows") && i + 1 < argc) {
      rows = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--cols") && i + 1 < argc) {
      cols = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--snapshot") && i + 1 < argc) {
      snapshot = argv[++i];
    } else {
      std::fprintf(stderr, "usage: devhost [--rows N] [--cols N] [--demo] [--selftest] [--snapshot out.png]\n");
      return 2;
    }
  }
  if (rows < 1 || cols < 1 || rows * cols > 250) {
    std::fprintf(stderr, "devhost: the board must have 1 to 250 cells\n");
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  CoInitialize(nullptr);
  int rc = Run(rows, cols, demo, selftest, snapshot);
  CoFreeUnusedLibraries();
  CoUninitialize();
  return rc;
}
