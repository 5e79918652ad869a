// The skin elements: registration of windows, the person-list loader's icon count and prefix,
// and the room icon libraries with their continuous numbering and their refusals.
#include <gtest/gtest.h>

#include "platform/win/testing.h"
#include "table_ui/show_elements.h"
#include "table_ui/tests/skin_library_fixture.h"

namespace {

namespace t = platform::win::testing;
namespace fs = std::filesystem;
using skin_test::LibraryWriter;
using skin_test::SolidBmp;

// Writes two sorts of library into a temporary folder: the picture library, which carries the
// counts, names and room prefix, and the room libraries found by that prefix and a letter. The
// tests load the first into an element, tell it the folder, and check which room libraries and
// icons it then holds.
class ShowElements : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    dir = skin_test::TempFolder("show_elements");
  }
  void TearDown() override {
    fs::remove_all(dir);
    t::ResetWindowSystem();
  }
  // A picture library with n skin icons (1300), prefix (1311) and the caption's pieces.
  HINSTANCE Picture(const std::string& count, const std::string& prefix) {
    LibraryWriter w;
    w.String(1300, count).String(1301, "P0").String(1302, "P1").String(1311, prefix).String(1243, "MENU")
        .String(1281, "17").Icon("P0", SolidBmp(4, 4, 0xFF0000)).Icon("P1", SolidBmp(4, 4, 0x00FF00))
        .Bitmap("MENU", SolidBmp(4, 4, 0x0000FF));
    // The file name is the same on each call, so a test that calls this in a loop frees the
    // library before the next round.
    return w.Load(dir / "imgpack.dll");
  }
  // room\<prefix><letter>.dll with n icons IDI_<first> on.
  void Room(const std::string& prefix, char letter, int n, int first) {
    LibraryWriter w;
    // String 1 tells the loader how many icons this library holds; their names go on from first,
    // not from 0.
    w.String(1, std::to_string(n));
    for (int i = first; i < first + n; ++i) w.Icon("IDI_" + std::to_string(i), SolidBmp(4, 4, 0x101010u * (i + 1)));
    w.WriteTo(dir / "room" / (prefix + letter + ".dll"));
  }
  std::string Folder() const { return platform::ToWindowsPath(dir.string()); }
  fs::path dir;
};

TEST_F(ShowElements, AWindowRegisteredTwiceKeepsOneEntryAndNotifyTellsItsWindow) {
  CMFCShowElement e;
  HWND a = CreateWindowExA(0, "Static", "a", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND n = CreateWindowExA(0, "Static", "n", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(e.AddWindow(a, n), 0);
  // Registering a again with a null notify window leaves the earlier n in place, as the check
  // below shows.
  EXPECT_EQ(e.AddWindow(a, nullptr), 0);
  EXPECT_EQ(e.Windows().size(), 1u);
  EXPECT_EQ(e.NotifyWindows()[0], n);
  e.RemoveWindow(a);
  EXPECT_TRUE(e.Windows().empty());
}

TEST_F(ShowElements, PersonListLoaderReadsItsValuesIconsAndPrefix) {
  HINSTANCE lib = Picture("2", "room");
  CTableShowElements table;
  // One call on the table's elements fills the nested person-list and caption elements from the
  // same library.
  table.LoadSkin(lib);
  CTable_PersonListShowElements* list = table.GetPersonListElements();
  EXPECT_EQ(list->m_nValues[0], 17);
  ASSERT_EQ(list->SkinIcons().size(), 2u);
  EXPECT_NE(list->SkinIcons()[0], nullptr);
  EXPECT_STREQ(list->Prefix(), "room");
  EXPECT_NE(table.GetCaptionElements()->m_bmpMenuBack, nullptr);
  table.FreeResources();
  FreeLibrary(lib);
}

TEST_F(ShowElements, IconCountsAndPrefixesAreBounded) {
  struct Case {
    const char* count;
    // Text that is empty, zero or negative gives no icons, and a huge count is held to kMaxIcons,
    // so a skin's string cannot make the list grow without limit.
    size_t icons;
  } cases[] = {{"0", 0}, {"", 0}, {"-3", 0}, {"99999", CPersonListShowElements::kMaxIcons}};
  for (const Case& c : cases) {
    HINSTANCE lib = Picture(c.count, "abcdefghijklmnopqrstuvwxyz");
    CPersonListShowElements e;
    e.Load(lib);
    EXPECT_EQ(e.SkinIcons().size(), c.icons) << c.count;
    EXPECT_STREQ(e.Prefix(), "abcdefghijklmnopqrs");  // cut to 19
    e.FreeResources();
    FreeLibrary(lib);
  }
}

TEST_F(ShowElements, RoomLibrariesNumberTheirIconsOnAndStopAtTheFirstMissing) {
  Room("rm", 'a', 2, 0);
  // Library a holds IDI_0 and IDI_1, so b must start at IDI_2. If the loader restarted at 0 for
  // each library, it would not find b's icons and the null check below would fail.
  Room("rm", 'b', 3, 2);
  Room("rm", 'd', 1, 5);  // after the gap at 'c': never loaded
  HINSTANCE lib = Picture("0", "rm");
  CTable_PersonListShowElements e;
  e.Load(lib);
  e.SetRoomFolder(Folder());
  e.LoadIconLibraries();
  EXPECT_EQ(e.Libraries().size(), 2u);
  ASSERT_EQ(e.RoomIcons().size(), 5u);
  for (HICON icon : e.RoomIcons()) EXPECT_NE(icon, nullptr);
  EXPECT_EQ(e.GetRoomIcon(5), nullptr);
  EXPECT_EQ(e.GetRoomIcon(-1), nullptr);
  // A second call does nothing once a library is loaded.
  e.LoadIconLibraries();
  // Still 2 + 3 = 5; loading again would have appended the same icons and given 10.
  EXPECT_EQ(e.RoomIcons().size(), 5u);
  e.FreeResources();
  FreeLibrary(lib);
}

TEST_F(ShowElements, NoRoomLibraryWithoutAFolderOrWithAPathInThePrefix) {
  // This library exists and fits the plain prefix, so the first case stays empty only because no
  // folder was set.
  Room("rm", 'a', 2, 0);
  fs::create_directories(dir / "x");
  Room("..\\rm", 'a', 2, 0);
  struct Case {
    const char* prefix;
    // A prefix with a backslash or a slash is refused even when the folder is known, which keeps
    // the library's own text from leading out of the room folder.
    bool folder;
  } cases[] = {{"rm", false}, {"..\\rm", true}, {"x\\..\\rm", true}, {"x/rm", true}};
  for (const Case& c : cases) {
    HINSTANCE lib = Picture("0", c.prefix);
    CTable_PersonListShowElements e;
    e.Load(lib);
    if (c.folder) e.SetRoomFolder(Folder());
    e.LoadIconLibraries();
    EXPECT_TRUE(e.Libraries().empty()) << c.prefix;
    FreeLibrary(lib);
  }
  // Once the folder is known, a later call (the person list's Init) loads them.
  HINSTANCE lib = Picture("0", "rm");
  CTable_PersonListShowElements e;
  e.Load(lib);
  // With no folder yet this call loads nothing, and it must not count as done: the same call after
  // SetRoomFolder has to find the two icons.
  e.LoadIconLibraries();
  e.SetRoomFolder(Folder());
  e.LoadIconLibraries();
  EXPECT_EQ(e.RoomIcons().size(), 2u);
  e.FreeResources();
  FreeLibrary(lib);
}

}  // namespace
