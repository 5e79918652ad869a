// The element kinds the table builds empty: their loaders read the right strings in the right
// order, bound what they copy, and the holder and character-set names of the framework.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/base/path.h"

#include "platform/win/testing.h"
#include "table_ui/show_elements.h"
#include "table_ui/tests/skin_library_fixture.h"

namespace {

namespace t = platform::win::testing;
namespace fs = std::filesystem;
using skin_test::LibraryWriter;
using skin_test::SolidBmp;

// Gives each test a reset window system and a temporary folder for small resource libraries. The
// loader tests write strings and pictures under chosen ids, load the library and compare the
// element's fields with what was written, so a wrong id or order shows up as a wrong value.
class ElementKinds : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    dir = skin_test::TempFolder("element_kinds");
  }
  void TearDown() override {
    fs::remove_all(dir);
    t::ResetWindowSystem();
  }
  fs::path dir;
};

TEST_F(ElementKinds, LoadersReadTheirStringsInOrder) {
  LibraryWriter w;
  // Strings 1130 to 1135 hold 10 to 15, so a value names the string it came from.
  for (int i = 0; i < 6; ++i) w.String(1130 + i, std::to_string(10 + i));
  // String 1138 does not hold a picture but the name of the bitmap resource to load.
  w.String(1136, "7").String(1137, "8").String(1138, "TAB").Bitmap("TAB", SolidBmp(2, 2, 0x00FF00));
  // After three values and a bitmap name, string 1354 gives the number of icons, and the icon
  // names follow from 1355 on.
  w.String(1350, "1").String(1351, "2").String(1352, "3").String(1353, "TREE").String(1354, "2");
  w.String(1355, "T0").String(1356, "T1").Icon("T0", SolidBmp(4, 4, 0xFF)).Icon("T1", SolidBmp(4, 4, 0xFF00));
  w.Bitmap("TREE", SolidBmp(2, 2, 0xFF0000));
  w.String(1330, "SPL").Bitmap("SPL", SolidBmp(2, 2, 0)).String(1332, "4").String(1335, "9");
  w.String(1271, "two").String(1275, "a name longer than nineteen characters");
  HINSTANCE lib = w.Load(dir / "skin.dll");
  ASSERT_NE(lib, nullptr);

  CTabShowElements tab;
  tab.LoadSecond(lib);
  EXPECT_EQ(tab.m_nValues[0], 10);
  EXPECT_EQ(tab.m_nValues[5], 15);
  EXPECT_EQ(tab.m_nShort[1], 7) << "the seventh string is the second short value";
  // The two short values are stored crosswise, 1136 in slot 1 and 1137 in slot 0; reading them in
  // a plain loop would swap them.
  EXPECT_EQ(tab.m_nShort[0], 8);
  EXPECT_NE(tab.m_bitmaps[0], nullptr);
  EXPECT_EQ(tab.m_bitmaps[1], nullptr);

  CTreeShowElements tree;
  tree.Load(lib);
  EXPECT_EQ(tree.m_nValues[2], 3);
  ASSERT_EQ(tree.m_icons.size(), 2u);
  EXPECT_NE(tree.m_icons[1], nullptr);
  EXPECT_NE(tree.m_bmp, nullptr);

  CSplitterShowElements splitter;
  // 20 is the default before loading; string 1335 replaces it with 9 below.
  EXPECT_EQ(splitter.m_nValues[3], 20);
  splitter.Load(lib);
  EXPECT_EQ(splitter.m_nValues[0], 4);
  EXPECT_EQ(splitter.m_nValues[1], 0) << "a missing string gives 0";
  EXPECT_EQ(splitter.m_nValues[3], 9);
  EXPECT_NE(splitter.m_bitmaps[0], nullptr);

  CRoomShowElements room;
  room.LoadNames(lib);
  EXPECT_STREQ(room.m_szNames[0], "two");
  // Exactly 19 characters remain, the last of them the space after "than".
  EXPECT_STREQ(room.m_szNames[4], "a name longer than ");
  EXPECT_EQ(room.m_szNames[1][0], '\0');
  FreeLibrary(lib);
}

TEST_F(ElementKinds, RoomLibrariesBySizeAndSharedCopies) {
  CRoomShowElements room;
  // A null handle is enough here, because HasLibraries goes by the presence of an entry. The slot
  // is the size less 2, so sizes below 2 would index before the array if they were not refused
  // first.
  room.m_libraries[1].push_back(nullptr);  // one entry for size 3
  for (int size : {-1, 0, 1, 2, 3, 6, 7}) EXPECT_EQ(room.HasLibraries(size), size == 3) << size;
  room.m_libraries[1].clear();

  // A copy takes the other's registrations, names and handles, dropping its own entries.
  CRoomShowElements source, copy;
  HWND a = CreateWindowExA(0, "Static", "a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND b = CreateWindowExA(0, "Static", "b", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  source.AddWindow(a, nullptr);
  copy.AddWindow(b, nullptr);
  std::strcpy(source.m_szNames[2], "four");
  HBRUSH brush = CreateSolidBrush(0x123456);
  source.m_handles[0].push_back(brush);
  copy.CopyFrom(source);
  // The copy had registered b; only a is left, so CopyFrom replaces the list and does not merge.
  EXPECT_EQ(copy.Windows(), std::vector<HWND>{a});
  EXPECT_STREQ(copy.m_szNames[2], "four");
  ASSERT_EQ(copy.m_handles[0].size(), 1u);
  // The copy's release leaves the shared brush to its owner.
  copy.FreeResources();
  // GetObjectType gives 0 for a deleted handle, so a non-zero type proves that the brush outlived
  // the copy's release.
  EXPECT_NE(GetObjectType(brush), 0u);
}

TEST_F(ElementKinds, CharsetNamesAreExactAndCaseSensitive) {
  // An unknown, wrongly cased, empty or null name gives 0, which is also the value of
  // ANSI_CHARSET, so a caller cannot tell the two apart.
  struct Case {
    const char* name;
    int value;
  } cases[] = {
      {"GB2312_CHARSET", 134}, {"CHINESEBIG5_CHARSET", 136}, {"DEFAULT_CHARSET", 1}, {"THAI_CHARSET", 222},
      {"OEM_CHARSET", 255},    {"gb2312_charset", 0},         {"GB2312", 0},          {"", 0},
      {nullptr, 0},
  };
  // The conditional keeps a null pointer out of the stream, where printing it would be undefined.
  for (const Case& c : cases) EXPECT_EQ(GetCharsetFromName(c.name), c.value) << (c.name ? c.name : "null");
}

TEST_F(ElementKinds, ResourceLibraryReadsIntoAZeroedBuffer) {
  struct Holder : CResourceLibrary {
    void Init() override {}
  } holder;
  LibraryWriter w;
  w.String(5, "hello");
  w.WriteTo(dir / "res.dll");
  EXPECT_FALSE(holder.SetPath(platform::ToWindowsPath((dir / "missing.dll").string())));
  ASSERT_TRUE(holder.SetPath(platform::ToWindowsPath((dir / "res.dll").string())));
  char buf[4];
  // Filling with x first means the terminator must come from LoadString: four bytes hold "hel" and
  // the null.
  std::memset(buf, 'x', sizeof buf);
  holder.LoadString(5, buf, sizeof buf);
  EXPECT_STREQ(buf, "hel");
  holder.LoadString(6, buf, sizeof buf);
  // The absent string 6 must clear the "hel" left by the call before.
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(holder.LoadString(5), "hello");
  EXPECT_EQ(holder.GetCharsetFromName("HEBREW_CHARSET"), 177);
}

// The game folder's picture library names the prefix; its room libraries a, b and c hold
// 4, 3 and 2 icons, numbered on from one library to the next.
TEST_F(ElementKinds, GameFoldersRoomLibrariesNumberTheirIconsAcrossLibraries) {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  const std::string folder = platform::ToWindowsPath(game ? game : TORVANE_BUILD_DIR "/game");
  // Loading as a data file maps the library for its resources and runs none of its code.
  HINSTANCE lib = LoadLibraryExA((folder + "\\imgpack11.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(lib, nullptr);
  CTable_PersonListShowElements e;
  e.Load(lib);
  EXPECT_STREQ(e.Prefix(), "room");
  e.SetRoomFolder(folder);
  EXPECT_TRUE(e.LoadIconLibraries());
  EXPECT_EQ(e.Libraries().size(), 3u);
  // 4 + 3 + 2 = 9, so valid indexes run from 0 to 8 and 9 gives null.
  ASSERT_EQ(e.RoomIcons().size(), 9u);
  for (int i = 0; i < 9; ++i) EXPECT_NE(e.GetRoomIcon(i), nullptr) << i;
  EXPECT_EQ(e.GetRoomIcon(9), nullptr);
  e.FreeResources();
  FreeLibrary(lib);
}

}  // namespace
