// map.txt and style.txt as the play table reads them, and the style sheets handed to the
// boards: the stale cells of the reused map record, maps that do not fit the board, counts
// beyond reason, and the fallback when style 1's sheet is missing.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <random>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/win/testing.h"
#include "table_client/maps_styles.h"
#include "table_client/tests/fake_link_board.h"

namespace t = platform::win::testing;

namespace {

// Runs the list readers and the style loaders against real files in a temporary folder of its own
// for each test. Tests write a map.txt or style.txt, pass its path to LoadMaps or LoadStyles and
// check the records that come back. The style tests hand LoadStyleImages and ChangeStyle fake
// boards that record the calls made on them, so the sheet paths and their order can be compared.
// The simulated window system is reset around each test, which keeps message boxes from leaking
// into the next one.
class MapsStylesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    // The process id and the test name together keep test processes that run at the same time out
    // of each other's folder, which TearDown deletes whole.
    dir_ = std::filesystem::temp_directory_path() /
           ("maps_styles_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_ / "image");
    // The same folder in two forms: dir_ for std::filesystem, link_ as the Windows path that the
    // loaders receive.
    link_ = platform::ToWindowsPath(dir_.string());
  }
  void TearDown() override {
    t::ResetWindowSystem();
    std::filesystem::remove_all(dir_);
  }
  // A file of the link folder with this content (cp936 at run time).
  std::string Write(const std::string& name, const std::string& text) {
    std::string path = link_ + "\\" + name;
    // EXPECT and not ASSERT, because a googletest ASSERT can only be used in a function returning
    // void, and this one returns the path for direct use in a loader call.
    EXPECT_TRUE(platform::WriteWholeFile(path, text));
    return path;
  }
  void WriteSheet(int folder, int file) {
    std::filesystem::path p = dir_ / "image" / ("style" + std::to_string(folder));
    std::filesystem::create_directories(p);
    // The content is just the three letters "png", no real image: these tests need the file to
    // exist, not to decode.
    EXPECT_TRUE(platform::WriteWholeFile(platform::ToWindowsPath((p / ("style" + std::to_string(file) + ".png")).string()),
                                         "png"));
  }
  static std::vector<int16_t> Cells(const MapInfo& m, int n) { return std::vector<int16_t>(m.cells, m.cells + n); }

  std::filesystem::path dir_;
  std::string link_;
};

TEST_F(MapsStylesTest, ACellThatIsNoDigitKeepsThePreviousMapsValue) {
  std::string path = Write("map.txt",
                           "[num]\nnum=2\n"
                           "[0]\nid=7\nrows=2\ncols=2\nname=甲\nmap=0a1f\n"
                           "[1]\nid=8\nrows=2\ncols=2\nmap=1x\n");
  std::vector<MapInfo> maps;
  LoadMaps(path, &maps);
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_EQ(maps[0].id, 7);
  EXPECT_STREQ(maps[0].name, "甲");
  EXPECT_EQ(Cells(maps[0], 4), (std::vector<int16_t>{0, 10, 1, 15}));
  // "x" and the text's terminating zero keep map 0's values; byte 3 is still map 0's "f".
  EXPECT_EQ(Cells(maps[1], 4), (std::vector<int16_t>{1, 10, 1, 15}));
  EXPECT_STREQ(maps[1].name, "1");  // no name: the section's
  EXPECT_EQ(maps[1].rows, 2);
  // Cell 4 lies beyond the 2 x 2 cells of both maps and still reads 0.
  EXPECT_EQ(maps[1].cells[4], 0);
}

TEST_F(MapsStylesTest, MapsThatDoNotFitTheBoardAreLeftOutAndTheCountIsBounded) {
  // Sections 0 to 3 must go: 0 x 5 has no cells, 16 x 16 = 256 is too many, -2 x -3 has a
  // harmless-looking product of 6, and 65536 x 65536 = 2^32 wraps to 0 in 32 bits. A check of the
  // product alone would miss the last two. Section 4, with 10 x 25 = 250 cells, fits.
  std::string path = Write("map.txt",
                           "[num]\nnum=6\n"
                           "[0]\nrows=0\ncols=5\nname=空\n"
                           "[1]\nrows=16\ncols=16\nname=太大\n"
                           "[2]\nrows=-2\ncols=-3\nname=负\n"
                           "[3]\nrows=65536\ncols=65536\nname=溢出\n"
                           "[4]\nrows=10\ncols=25\nname=刚好\nmap=fff\n"
                           "[5]\nrows=1\ncols=1\n");
  std::vector<MapInfo> maps;
  LoadMaps(path, &maps);
  ASSERT_EQ(maps.size(), 2u);
  EXPECT_STREQ(maps[0].name, "刚好");
  EXPECT_EQ(Cells(maps[0], 3), (std::vector<int16_t>{15, 15, 15}));
  EXPECT_STREQ(maps[1].name, "5");
  EXPECT_EQ(maps[1].cells[0], 5);  // the map text defaults to the section name too

  // A count past reason reads the bounded number of sections, each defaulting.
  LoadMaps(Write("huge.txt", "[num]\nnum=2000000000\n"), &maps);
  EXPECT_TRUE(maps.empty());  // the sections that are missing give 0 x 0 maps
  std::vector<StyleInfo> styles;
  LoadStyles(Write("styles.txt", "[num]\nnum=99999999\n"), &styles);
  // Styles have no size to be rejected for, so each missing section still gives an entry and the
  // list's length shows the bound itself.
  EXPECT_EQ(styles.size(), static_cast<size_t>(kMaxStyleEntries));
  LoadStyles(Write("negative.txt", "[num]\nnum=-4\n"), &styles);
  // The list came in full from the call before, so this also shows that a negative count empties
  // it.
  EXPECT_TRUE(styles.empty());
}

TEST_F(MapsStylesTest, MissingFilesGiveEmptyListsAndStylesKeepTheFileOrder) {
  // Three entries are there beforehand, so the empty result proves that a missing file clears the
  // list instead of leaving it alone.
  std::vector<MapInfo> maps(3);
  LoadMaps(link_ + "\\none.txt", &maps);
  EXPECT_TRUE(maps.empty());
  std::vector<StyleInfo> styles;
  // The ids 5, 2, 9 are out of order on purpose: sorting by id would put 青瓷 first. Section 2 has
  // no name and gets its section name, "2".
  LoadStyles(Write("style.txt", "[num]\nnum=3\n[0]\nid=5\nname=象牙\n[1]\nid=2\nname=青瓷\n[2]\nid=9\n"), &styles);
  ASSERT_EQ(styles.size(), 3u);
  EXPECT_EQ(styles[0].id, 5);
  EXPECT_STREQ(styles[0].name, "象牙");
  EXPECT_STREQ(styles[1].name, "青瓷");
  EXPECT_STREQ(styles[2].name, "2");
  EXPECT_EQ(styles[2].preview, nullptr);
}

// Damaged files: random lines of sections, keys and values. Whatever they hold, every map
// kept fits the board and has only cell values 0 to 15.
TEST_F(MapsStylesTest, DamagedListFilesGiveOnlyMapsThatFit) {
  // A fixed seed, so that a failing round can be run again.
  std::mt19937 rng(20261219);
  const char* keys[] = {"num", "id", "rows", "cols", "name", "map"};
  for (int round = 0; round < 40; ++round) {
    // The count runs from -2 to 9, so negative and zero counts come up as well as usable ones.
    std::string text = "[num]\nnum=" + std::to_string(static_cast<int>(rng() % 12) - 2) + "\n";
    for (int line = 0; line < 60; ++line) {
      switch (rng() % 4) {
        case 0: text += "[" + std::to_string(rng() % 10) + "]\n"; break;
        // Numbers from -5 to 34: rows and cols can be negative, can fit (5 x 5), or can be far too
        // large (34 x 34 = 1156).
        case 1: text += std::string(keys[rng() % 6]) + "=" + std::to_string(static_cast<int>(rng() % 40) - 5) + "\n"; break;
        case 2: {
          std::string v;
          // Up to 299 printable characters under whichever key comes up, so number keys receive
          // text and names and maps receive long runs.
          for (unsigned n = rng() % 300; n > 0; --n) v.push_back(static_cast<char>(rng() % 94 + 33));
          text += std::string(keys[rng() % 6]) + "=" + v + "\n";
          break;
        }
        // Raw bytes of every value, with zeros, line breaks and halves of double-byte characters
        // among them.
        default: for (unsigned n = rng() % 40; n > 0; --n) text.push_back(static_cast<char>(rng() % 256)); text += "\n";
      }
    }
    std::vector<MapInfo> maps;
    LoadMaps(Write("map.txt", text), &maps);
    for (const MapInfo& m : maps) {
      ASSERT_GE(m.rows, 1);
      ASSERT_GE(m.cols, 1);
      ASSERT_LE(m.rows * m.cols, kMapCells);
      // Goes over the whole cell array and not just rows * cols, because cells outside a map can
      // carry over from an earlier one.
      for (int16_t c : m.cells) ASSERT_TRUE(c >= 0 && c <= 15) << round;
      ASSERT_LT(std::strlen(m.name), sizeof m.name);
    }
    std::vector<StyleInfo> styles;
    // The same damaged file is read again as a style list; here only the names' termination is at
    // stake.
    LoadStyles(link_ + "\\map.txt", &styles);
    for (const StyleInfo& st : styles) ASSERT_LT(std::strlen(st.name), sizeof st.name);
  }
}

TEST_F(MapsStylesTest, EveryBoardGetsTheStylesSheetsAndOnlyTheOwnBoardTheAnimations) {
  FakeLinkBoard own, other;
  // The empty middle entry stands for a place without a board, which the loader has to step over
  // to reach the third.
  ILinkAgainPtr boards[3] = {ILinkAgainPtr(&own), ILinkAgainPtr(), ILinkAgainPtr(&other)};
  int16_t current = -1;
  LoadStyleImages(link_, boards, 3, 2, &current);
  EXPECT_EQ(current, 2);
  // The order matters here, since the path checks below pick the calls by index.
  EXPECT_EQ(own.Names(), (std::vector<std::string>{"AddLinkImage", "InitClearImage", "InitLineImage", "InitScoreImage"}));
  EXPECT_EQ(own.calls[0].path, link_ + "\\image\\style2\\style2.png");
  EXPECT_EQ(own.calls[1].path, link_ + "\\image\\speak1.bmp");
  EXPECT_EQ(own.calls[2].path, link_ + "\\image\\line.bmp");
  EXPECT_EQ(own.calls[3].path, link_ + "\\image\\score.bmp");
  EXPECT_EQ(other.Names(), (std::vector<std::string>{"AddLinkImage", "InitScoreImage"}));

  LoadStyleImages(link_, boards, 3, -1, &current);  // no style: nothing
  EXPECT_EQ(current, 2);
  EXPECT_EQ(own.calls.size(), 4u);
}

TEST_F(MapsStylesTest, ChangingStyleReloadsTheOwnBoardAndAMissingStyleOneFallsBackToStyleZero) {
  FakeLinkBoard own;
  ILinkAgainPtr board(&own);
  int16_t current = 0;
  // Style 2 is the only sheet on disk at first. Style 0's is missing too, yet the fallback still
  // hands its path to the board.
  WriteSheet(2, 2);

  struct Step {
    const char* name;
    int16_t style;
    int16_t after;
    const char* sheet;  // loaded, or null for nothing
    bool box;
  } steps[] = {
      {"TheCurrentStyleDoesNothing", 0, 0, nullptr, false},
      {"AnotherStyle", 2, 2, "style2\\style2.png", false},
      {"StyleOneMissing", 1, 0, "style0\\style0.png", true},
      {"NegativeDoesNothing", -1, 0, nullptr, false},
      {"AMissingStyleOtherThanOneGoesToTheBoardAsItIs", 4, 4, "style4\\style4.png", false},
  };
  // The steps share current and depend on their order: it goes 0, 2, 0, 0, 4. StyleOneMissing, for
  // example, shows a real change only because the step before left 2.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    own.calls.clear();
    ChangeStyle(link_, board, s.style, &current, nullptr);
    EXPECT_EQ(current, s.after);
    if (s.sheet) {
      // A change reloads the sheet alone; the clear, line and score images are not loaded again.
      ASSERT_EQ(own.Names(), std::vector<std::string>{"AddLinkImage"});
      EXPECT_EQ(own.calls[0].path, link_ + "\\image\\" + s.sheet);
    } else {
      EXPECT_TRUE(own.calls.empty());
    }
    // Taking the boxes after each step also removes them, so the box from StyleOneMissing is not
    // counted in the next step.
    auto boxes = t::TakeMessageBoxes();
    ASSERT_EQ(boxes.size(), s.box ? 1u : 0u);
    if (s.box) {
      EXPECT_EQ(boxes[0].text, "风格不存在,取缺省风格");
    }
  }

  WriteSheet(1, 1);  // with its sheet, style 1 is itself
  ChangeStyle(link_, board, 1, &current, nullptr);
  EXPECT_EQ(current, 1);
  // The last call is the one to look at, as the list still holds style 4's call from the final
  // step.
  EXPECT_EQ(own.calls.back().path, link_ + "\\image\\style1\\style1.png");
  EXPECT_TRUE(t::TakeMessageBoxes().empty());
}

}  // namespace
