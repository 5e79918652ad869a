// One frame of the board scene through the software device, from the game folder's sheets: a
// full 480 x 480 board (background, 121 tiles on the game's 42-px cells from a border of 5, so
// every 40-px tile is scaled, some in their hint and selection states, a link line) and a
// 100 x 100 opponent board of small tiles.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "board_control/game.h"
#include "platform/base/path.h"
#include "platform/win/testing.h"

namespace {

namespace fs = std::filesystem;

FileInfo Sheet(const std::string& path, int w, int h, int fw, int fh, int perRow) {
  FileInfo f{};
  f.image_width = static_cast<int16_t>(w);
  f.image_height = static_cast<int16_t>(h);
  f.frame_width = static_cast<int16_t>(fw);
  f.frame_height = static_cast<int16_t>(fh);
  f.frames_per_row = static_cast<int16_t>(perRow);
  std::snprintf(f.path, sizeof f.path, "%s", path.c_str());
  return f;
}

// A scene on its own window with the link folder's sheets, or null without a game folder.
std::unique_ptr<CGame> MakeScene(int size, int16_t nodeClass, benchmark::State& state) {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  const fs::path link = game ? fs::path(game) / "link" : fs::path();
  if (!game || !fs::exists(link / "image" / "style0" / "style0.png")) {
    state.SkipWithError("no game folder with sheets (TORVANE_GAME_DIR)");
    return nullptr;
  }
  platform::win::testing::ResetWindowSystem();
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "BenchBoard";
    RegisterClassA(&wc);
    registered = true;
  }
  HWND hwnd = CreateWindowExA(0, "BenchBoard", "board", WS_POPUP | WS_VISIBLE, 0, 0, size, size, nullptr, nullptr,
                              nullptr, nullptr);
  auto scene = std::make_unique<CGame>();
  scene->InitDevice(hwnd, size, size, nullptr);
  const int border = size >= 480 ? 5 : 1;
  scene->SetBorder(static_cast<int16_t>(border));
  const std::string folder = platform::ToWindowsPath(link.string());
  scene->SetResourceDir(folder.c_str());
  if (nodeClass == LinkBoard::kSmallNodeClass) {
    scene->SetNodeSize(16, 16);
    const FileInfo small = Sheet(folder + "\\image\\map.bmp", 256, 32, 16, 16, 16);
    scene->InitSmallCardImage(&small);
  } else {
    scene->SetNodeSize(40, 40);
    scene->AddLinkImage(Sheet(folder + "\\image\\style0\\style0.png", 1024, 512, 40, 40, 20));
    scene->InitLineImage(Sheet(folder + "\\image\\line.bmp", 64, 64, 16, 16, 4));
  }
  scene->StartOneHand();
  std::vector<NodeEntry> entries;
  for (int16_t i = 0; i < 121; ++i) entries.push_back({i, static_cast<int16_t>(i % 32)});
  scene->InitCommNodes(nodeClass, 11, 11, static_cast<int16_t>(entries.size()), entries.data());
  if (nodeClass != LinkBoard::kSmallNodeClass) {
    // A selected pair and the two kinds of hint, as a game in play shows them.
    scene->m_Board.Node(2, 3)->state = NodeSelected;
    scene->m_Board.Node(7, 1)->state = NodeSelected;
    scene->m_Board.Node(4, 4)->state = NodeFriendHint;
    scene->m_Board.Node(9, 6)->state = NodeFriendHint;
    scene->m_Board.Node(5, 8)->state = NodeSystemHint;
    scene->m_Board.Node(6, 2)->state = NodeSystemHint;
  }
  return scene;
}

void BM_FullBoardFrame(benchmark::State& state) {
  std::unique_ptr<CGame> scene = MakeScene(480, 1, state);
  if (!scene) return;
  // A link line along the top row and down the right column, kept running.
  LinkPath path;
  path.first = scene->m_Board.Node(0, 0);
  path.second = scene->m_Board.Node(10, 10);
  for (int c = 1; c <= 10; ++c) path.cells.push_back(static_cast<int16_t>(c));
  for (int r = 0; r <= 9; ++r) path.cells.push_back(static_cast<int16_t>(10 + r * 11));
  LinkAnimation& line = scene->m_Animations.emplace_back();
  line.Prepare(500, nullptr);
  line.Start(path, scene->m_Board);
  for (auto _ : state) scene->Render();
  scene.reset();
  platform::win::testing::ResetWindowSystem();
}
BENCHMARK(BM_FullBoardFrame)->Unit(benchmark::kMicrosecond);

void BM_OpponentBoardFrame(benchmark::State& state) {
  std::unique_ptr<CGame> scene = MakeScene(100, LinkBoard::kSmallNodeClass, state);
  if (!scene) return;
  for (auto _ : state) scene->Render();
  scene.reset();
  platform::win::testing::ResetWindowSystem();
}
BENCHMARK(BM_OpponentBoardFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
