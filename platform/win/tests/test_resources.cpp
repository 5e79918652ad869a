/*
 * Checks resources from the script to their use: compiled into this program, loaded from a library
 * file, and turned into strings, bitmaps, cursors, dialogs and icons. CheckSample runs the same
 * expectations on both module handles, so the two ways of storing resources must agree. Further
 * tests cut a resource table short, feed the script compiler wrong scripts and compare compiled
 * accelerators byte by byte. The library test needs TORVANE_GAME_DIR to name the folder that holds
 * the sample library.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/path.h"
#include "platform/win/gdi.h"
#include "platform/win/module.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"
#include "tools/rc/rc_compiler.h"
#include "platform/win/tests/fixture/sample_ids.h"

namespace fs = std::filesystem;
namespace t = platform::win::testing;

namespace {

// Copies by the resource's size, not up to a zero, so binary data such as sounds compares whole. A
// failed lookup gives "<missing>" instead of an empty string, which could be a real resource.
std::string Resource(HMODULE m, LPCSTR name, LPCSTR type) {
  HRSRC r = FindResourceA(m, name, type);
  if (!r) return "<missing>";
  const char* p = static_cast<const char*>(LockResource(LoadResource(m, r)));
  return std::string(p, SizeofResource(m, r));
}

std::string FileBytes(const std::string& name) {
  std::string out;
  std::string dir = std::string(TORVANE_SOURCE_DIR) + "/platform/win/tests/fixture/";
  EXPECT_TRUE(platform::ReadWholeFile(dir + name, &out)) << name;
  return out;
}

// The same script, compiled into this program and into a resource library, reads the same.
void CheckSample(HMODULE m) {
  char buf[64];
  // The result counts bytes without the zero: three characters of two bytes each.
  EXPECT_EQ(LoadStringA(m, IDS_TITLE, buf, sizeof buf), 6);
  EXPECT_STREQ(buf, "连连看");
  EXPECT_GT(LoadStringA(m, IDS_LONG, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "a \"quoted\" word\tand 组件版本不符");
  // Four bytes leave three for text. The first character takes two, and the third byte would be
  // half of the next, so it is left out.
  EXPECT_EQ(LoadStringA(m, IDS_TITLE, buf, 4), 2);  // never half a character
  EXPECT_STREQ(buf, "连");
  EXPECT_EQ(LoadStringA(m, 7, buf, sizeof buf), 5);
  // An id without a string gives 0.
  EXPECT_EQ(LoadStringA(m, 8, buf, sizeof buf), 0);

  EXPECT_EQ(Resource(m, MAKEINTRESOURCEA(IDR_LINKAGAIN), "REGISTRY"), FileBytes("sample.rgs"));
  EXPECT_EQ(Resource(m, "IDW_ONLINE", "WAVE"), FileBytes("online.wav"));
  // Both the name and the type are matched without regard to case.
  EXPECT_EQ(Resource(m, "idw_fail", "wave"), FileBytes("online.wav"));
  EXPECT_EQ(Resource(m, MAKEINTRESOURCEA(IDC_HAND), RT_CURSOR), FileBytes("hand.cur"));
  // "#201" is the text form of the number 201, so it finds a resource with a numeric id.
  EXPECT_EQ(Resource(m, "#201", RT_CURSOR), "cursor:wait");
  EXPECT_EQ(Resource(m, "IDW_NONE", "WAVE"), "<missing>");

  HBITMAP bmp = LoadBitmapA(m, MAKEINTRESOURCEA(IDB_TOOLBOX));
  BITMAP bm{};
  ASSERT_EQ(GetObjectA(bmp, sizeof bm, &bm), static_cast<int>(sizeof bm));
  EXPECT_EQ(bm.bmWidth, 2);
  EXPECT_EQ(bm.bmHeight, 3);
  DeleteObject(bmp);

  HCURSOR c = LoadCursorA(m, MAKEINTRESOURCEA(IDC_BUSY));
  ASSERT_TRUE(c);
  EXPECT_EQ(t::CursorResourceId(c), IDC_BUSY);
  EXPECT_EQ(t::CursorModule(c), m);
  SetCursor(c);
  EXPECT_EQ(t::CurrentCursor(), c);
  EXPECT_TRUE(DestroyCursor(c));
  EXPECT_EQ(LoadCursorA(m, MAKEINTRESOURCEA(999)), nullptr);
}

TEST(Resources, EmbeddedInTheProgram) {
  HMODULE self = platform::win::ThisModuleInstance();
  EXPECT_EQ(self, GetModuleHandleA(nullptr));
  CheckSample(self);
  char path[512];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(n, 0u);
  // The path is reported in Windows form and has to translate back to the real executable.
  EXPECT_EQ(platform::ToLinuxPath(path), fs::canonical("/proc/self/exe").string());
  char small[5];
  // When the path does not fit, the result is the buffer size, 5, and the text is cut to 4
  // characters plus the zero.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 5u);
  EXPECT_EQ(std::strlen(small), 4u);
}

TEST(Resources, LoadedAsADataLibrary) {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  ASSERT_TRUE(game);
  std::string lib = platform::ToWindowsPath(game) + "\\SAMPLE_RES.DLL";
  HMODULE m = LoadLibraryExA(lib.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_TRUE(m);
  CheckSample(m);
  EXPECT_TRUE(FreeLibrary(m));
  // The old handle is used on purpose: a lookup through it must fail cleanly once the library is
  // freed.
  EXPECT_EQ(FindResourceA(m, "IDW_ONLINE", "WAVE"), nullptr);  // gone with the library
  EXPECT_EQ(LoadLibraryExA((lib + ".missing").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  // A file that is not a resource library is refused.
  std::string junk = (fs::temp_directory_path() / ("torvane_junk_" + std::to_string(::getpid()))).string();
  // The temporary stream closes at the end of the statement, so the text is in the file before the
  // load is tried.
  std::ofstream(junk) << "MZ not ours";
  EXPECT_EQ(LoadLibraryExA(junk.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE), nullptr);
  fs::remove(junk);
}

TEST(Resources, DamagedTablesAreRefused) {
  // Types and names are given as {is a name, number, name}: the first entry uses names for both,
  // the second numbers 6 and 1, so both forms are written and read.
  std::string table = platform::win::WriteResourceTable(
      {{{true, 0, "WAVE"}, {true, 0, "X"}, "abc"}, {{false, 6, ""}, {false, 1, ""}, "s"}});
  std::vector<platform::win::ResourceEntry> out;
  ASSERT_TRUE(platform::win::ReadResourceTable(reinterpret_cast<const unsigned char*>(table.data()), table.size(), &out));
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].type.name, "WAVE");
  EXPECT_EQ(out[0].data, "abc");
  // Tries each shorter length from 0 up to one byte less than the whole; the reader must notice
  // the missing end wherever the cut falls.
  for (size_t cut = 0; cut < table.size(); ++cut)
    EXPECT_FALSE(platform::win::ReadResourceTable(reinterpret_cast<const unsigned char*>(table.data()), cut, &out))
        << cut;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { t::ResetWindowSystem(); }
};

// Keeps the creation parameter in the window's user data, where the test reads it back to show
// that WM_INITDIALOG arrived with it.
INT_PTR CALLBACK BoardDlgProc(HWND h, UINT m, WPARAM, LPARAM l) {
  if (m == WM_INITDIALOG) {
    SetWindowLongPtrA(h, GWLP_USERDATA, l);
    return TRUE;
  }
  return FALSE;
}

TEST_F(Dialogs, ChildDialogFromTemplateAnswersItsFont) {
  HWND host = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                              nullptr);
  HWND dlg = CreateDialogParamA(platform::win::ThisModuleInstance(), MAKEINTRESOURCEA(IDD_BOARD), host, BoardDlgProc,
                                1234);
  ASSERT_TRUE(dlg);
  EXPECT_EQ(GetParent(dlg), host);
  EXPECT_EQ(GetWindowLongPtrA(dlg, GWLP_USERDATA), 1234);  // WM_INITDIALOG carried the parameter
  // The dialog is not shown merely by being created.
  EXPECT_FALSE(GetWindowLongA(dlg, GWL_STYLE) & WS_VISIBLE);
  HFONT f = reinterpret_cast<HFONT>(SendMessageA(dlg, WM_GETFONT, 0, 0));
  platform::win::FontInfo info;
  ASSERT_TRUE(platform::win::GetFontInfo(f, &info));
  EXPECT_EQ(info.face, "黑体");
  // 10 * 96 / 72 is 13.3, rounded to 13; the minus sign means character height, not cell height.
  EXPECT_EQ(info.height, -13);  // 10 points at 96 dots per inch
  // Size from dialog units with the font's base units, measured: the 52 letters of this font
  // are 393 pixels wide (8 pixels a character) and a line is 19 pixels high.
  SIZE bu = platform::win::DialogBaseUnits(10, "黑体");
  EXPECT_EQ(bu.cx, 8);
  EXPECT_EQ(bu.cy, 19);
  RECT r;
  GetClientRect(dlg, &r);
  // Four horizontal units make one base width: 400 * 8 / 4 = 800.
  EXPECT_EQ(r.right, 800);   // 400 dialog units
  // Eight vertical units make one base height: 302 * 19 / 8 = 717.25, which becomes 717.
  EXPECT_EQ(r.bottom, 717);  // 302 dialog units
  HWND ok = GetDlgItem(dlg, IDC_OK_BUTTON);
  ASSERT_TRUE(ok);
  char text[16];
  GetWindowTextA(ok, text, sizeof text);
  EXPECT_STREQ(text, "确定");
  // Controls are given the dialog's own font handle, not a copy.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageA(ok, WM_GETFONT, 0, 0)), f);
  GetWindowRect(ok, &r);
  // 10 * 8 / 4 = 20. GetWindowRect gives screen coordinates, which match the dialog's here because
  // the host stands at 0,0 without a border.
  EXPECT_EQ(r.left, 20);  // 10 dialog units
  RECT du{0, 0, 4, 8};
  MapDialogRect(dlg, &du);
  EXPECT_EQ(du.right, 8);
  EXPECT_EQ(du.bottom, 19);
  // Destroying the host takes the child dialog with it, and the dialog in turn releases the font
  // it made.
  DestroyWindow(host);
  EXPECT_FALSE(platform::win::GetFontInfo(f, &info));  // the dialog's font went with it
  EXPECT_EQ(CreateDialogParamA(platform::win::ThisModuleInstance(), MAKEINTRESOURCEA(999), nullptr, BoardDlgProc, 0),
            nullptr);
}

TEST(ResourceCompiler, ReportsWhereAScriptIsWrong) {
  fs::path dir = fs::temp_directory_path() / ("torvane_rc_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  struct Case {
    const char* script;
    const char* message;
  } cases[] = {
      {"STRINGTABLE\nBEGIN\n 1 \"a\"\n 1 \"b\"\nEND\n", "bad.rc:4: resource defined twice"},
      {"1 WAVE \"nothing.wav\"\n", "bad.rc:1: cannot read nothing.wav"},
      {"STRINGTABLE\nBEGIN\n 1 \"open\n", "bad.rc:3: unterminated string"},
      {"5 DIALOG 0, 0, 10\nBEGIN\nEND\n", "bad.rc:2: expected ','"},
      {"5 DIALOG 0,0,1,1\nBEGIN\n WIDGET \"x\", 1, 0, 0, 1, 1\nEND\n", "bad.rc:3: unknown dialog control 'WIDGET'"},
      {"#include \"missing.h\"\n", "bad.rc:1: cannot find the included file missing.h"},
      {"STRINGTABLE\nBEGIN\n UNKNOWN_ID \"a\"\nEND\n", "bad.rc:3: unknown name UNKNOWN_ID"},
  };
  for (const Case& c : cases) {
    std::ofstream(dir / "bad.rc") << c.script;
    rc::Result r = rc::Compile((dir / "bad.rc").string());
    EXPECT_FALSE(r.ok) << c.script;
    // Searches within the error text, so whatever precedes the file name does not matter.
    EXPECT_NE(r.error.find(c.message), std::string::npos) << r.error;
  }
  fs::remove_all(dir);
}

}  // namespace

namespace {

// Accelerator tables: keys as characters, "^X" control characters and VK_ names, with their
// flags; the last entry carries the end mark.
TEST(ResourceCompiler, AcceleratorTablesCompileToEightByteEntries) {
  const fs::path dir = fs::temp_directory_path() / ("torvane_accel_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  {
    std::ofstream rc(dir / "accel.rc");
    rc << "102 ACCELERATORS\nBEGIN\n"
          "    \"N\", 57600, VIRTKEY, CONTROL\n"
          "    VK_BACK, 57643, VIRTKEY, ALT\n"
          "    \"^C\", 57634\n"
          "    VK_F6, 57681, VIRTKEY, SHIFT, NOINVERT\n"
          "END\n";
  }
  rc::Result r = rc::Compile((dir / "accel.rc").string());
  ASSERT_TRUE(r.ok) << r.error;
  ASSERT_EQ(r.entries.size(), 1u);
  EXPECT_EQ(r.entries[0].type.number, 9);
  // An entry is four little-endian 16-bit fields: flags, key, command and padding. For the first,
  // VIRTKEY 1 + CONTROL 8 = 0x09 and 57600 = 0xE100. The last has 0x80 + VIRTKEY 1 + NOINVERT 2 +
  // SHIFT 4 = 0x87. "^C" becomes 3 with no flags. The explicit length 8 keeps the zeros in each
  // literal.
  const std::string want = std::string("\x09\x00N\x00\x00\xE1\x00\x00", 8) + std::string("\x11\x00\x08\x00\x2B\xE1\x00\x00", 8) +
                           std::string("\x00\x00\x03\x00\x22\xE1\x00\x00", 8) +
                           std::string("\x87\x00\x75\x00\x51\xE1\x00\x00", 8);
  EXPECT_EQ(r.entries[0].data, want);
  fs::remove_all(dir);
}

// An icon's 32-bit pixels are blended over what is there by their alpha, stretched to the
// size asked for; a resource that is no such icon draws nothing.
TEST(Icons, DrawnBlendedByAlphaAndStretched) {
  t::ResetWindowSystem();
  HMODULE self = platform::win::ThisModuleInstance();
  HICON mark = LoadIconA(self, MAKEINTRESOURCEA(IDI_MARK));
  ASSERT_NE(mark, nullptr);
  HDC mem = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(mem, 8, 8);
  SelectObject(mem, bmp);
  const RECT all{0, 0, 8, 8};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(mem, &all, white);

  // Width and height 0 without DI_DEFAULTSIZE mean the icon's own size, here 2 by 2, so it covers
  // pixels 1 and 2 in both directions.
  EXPECT_TRUE(DrawIconEx(mem, 1, 1, mark, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(mem, 1, 1), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 2, 1), RGB(255, 255, 255));  // transparent
  EXPECT_EQ(GetPixel(mem, 1, 2), RGB(127, 127, 255));  // half blue over white
  EXPECT_EQ(GetPixel(mem, 2, 2), RGB(0, 255, 0));
  EXPECT_EQ(GetPixel(mem, 3, 3), RGB(255, 255, 255));  // outside the icon

  FillRect(mem, &all, white);
  EXPECT_TRUE(DrawIconEx(mem, 0, 0, mark, 8, 8, 0, nullptr, DI_NORMAL));
  // Stretched to 8 by 8, each icon pixel fills a 4 by 4 block: 3,3 is the last pixel of the red
  // one and 4,3 the first column of the transparent one.
  EXPECT_EQ(GetPixel(mem, 3, 3), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(mem, 4, 3), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(mem, 7, 7), RGB(0, 255, 0));

  HICON notIcon = LoadIconA(self, MAKEINTRESOURCEA(IDI_NOT_AN_ICON));
  // Loading succeeds even for data that is no icon; the refusal comes when it is drawn.
  ASSERT_NE(notIcon, nullptr);
  FillRect(mem, &all, white);
  EXPECT_FALSE(DrawIconEx(mem, 0, 0, notIcon, 8, 8, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(GetPixel(mem, 0, 0), RGB(255, 255, 255));

  DestroyIcon(notIcon);
  DestroyIcon(mark);
  DeleteObject(white);
  // The bitmap is still selected into this context, so the context goes first; GDI does not delete
  // a bitmap while it is selected.
  DeleteDC(mem);
  DeleteObject(bmp);
}

}  // namespace
