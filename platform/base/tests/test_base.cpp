/*
 * Checks the platform base: GUID text, packed message words, cp936 conversion and comparison,
 * Windows path lookup, and libraries loaded on first use. The path tests share a fixture that
 * builds a small folder tree on disk before each of them and removes it afterwards. Double-byte
 * text is largely spelled as byte escapes, so the exact cp936 or UTF-8 bytes are what gets
 * compared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/base.h"
#include "platform/base/lazy_library.h"
#include "platform/base/path.h"
#include "platform/base/text.h"

namespace fs = std::filesystem;
using namespace platform;

TEST(Guid, ParseFormatRoundTripAndRejects) {
  GUID g{};
  ASSERT_TRUE(ParseGuid("{0a1B2c3D-4e5F-6789-abCD-ef0123456789}", &g));
  EXPECT_EQ(g.Data1, 0x0A1B2C3Du);
  EXPECT_EQ(g.Data2, 0x4E5F);
  EXPECT_EQ(g.Data3, 0x6789);
  EXPECT_EQ(g.Data4[0], 0xAB);
  EXPECT_EQ(g.Data4[7], 0x89);
  EXPECT_EQ(FormatGuid(g), "{0A1B2C3D-4E5F-6789-ABCD-EF0123456789}");
  GUID h{};
  ASSERT_TRUE(ParseGuid("0A1B2C3D-4E5F-6789-ABCD-EF0123456789", &h));
  EXPECT_TRUE(IsEqualGUID(g, h));
  // In order: empty text, a last group one digit short, a digit that is not hexadecimal, a wrong
  // separator, and parentheses in place of braces.
  for (const char* bad : {"", "{0A1B2C3D-4E5F-6789-ABCD-EF012345678}", "{0A1B2C3D-4E5F-6789-ABCD-EF012345678G}",
                          "{0A1B2C3D+4E5F-6789-ABCD-EF0123456789}", "(0A1B2C3D-4E5F-6789-ABCD-EF0123456789)"})
    EXPECT_FALSE(ParseGuid(bad, &h)) << bad;
}

TEST(Words, SignedMouseCoordinates) {
  // -5 is stored as the low word 0xFFFB, so the reader must sign-extend it; read unsigned, it
  // would come back as 65531.
  LPARAM lp = MAKELPARAM(-5, 300);
  EXPECT_EQ(GET_X_LPARAM(lp), -5);
  EXPECT_EQ(GET_Y_LPARAM(lp), 300);
  EXPECT_EQ(LOWORD(MAKEWPARAM(7, 9)), 7);
  EXPECT_EQ(HIWORD(MAKEWPARAM(7, 9)), 9);
}

TEST(Text, Cp936RoundTrips) {
  const char* hei = "黑体";  // cp936 at run time
  EXPECT_EQ(std::string(hei), std::string("\xBA\xDA\xCC\xE5"));
  EXPECT_EQ(Cp936ToUtf8(hei), std::string("\xE9\xBB\x91\xE4\xBD\x93"));
  EXPECT_EQ(Utf8ToCp936("\xE9\xBB\x91\xE4\xBD\x93"), hei);
  EXPECT_EQ(Cp936ToUtf16(hei), u"\u9ED1\u4F53");
  EXPECT_EQ(Utf16ToCp936(u"\u9ED1\u4F53"), hei);
  // A truncated double-byte character is replaced, not dropped silently or overrun.
  EXPECT_EQ(Cp936ToUtf8("a\xBA"), "a?");
  EXPECT_TRUE(EqualsNoCase("Image\\BK.png", "image\\bk.PNG"));
  // Trail byte 0x5A ('Z') must not be folded to 'z' (0x7A is a different character).
  EXPECT_FALSE(EqualsNoCase("\x81\x5A", "\x81\x7A"));
}

class PathTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id in the name keeps test processes running at the same time out of each other's
    // tree.
    root_ = fs::temp_directory_path() / ("torvane_path_" + std::to_string(::getpid()));
    fs::create_directories(root_ / "Image" / "Style1");
    std::ofstream(root_ / "Image" / "Style1" / "BK.png") << "x";
    // "\x95\x5C" is a double-byte character whose trail byte is a backslash.
    utf8Odd_ = Cp936ToUtf8("\x95\x5C");
    // Names on disk are UTF-8 while the paths under test are cp936, so a lookup succeeds only if
    // it converts between them.
    fs::create_directories(root_ / ("a" + utf8Odd_));
    std::ofstream(root_ / ("a" + utf8Odd_) / "f.txt") << "y";
    winRoot_ = ToWindowsPath(root_.string());
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
  std::string utf8Odd_;
  std::string winRoot_;
};

TEST_F(PathTest, SplitsDoubleByteTrailBackslash) {
  bool abs = false;
  // Cutting at each 0x5C byte would end the first part after 0x95. The drive shows up in abs, not
  // as a part.
  auto parts = SplitWindowsPath("C:\\a\x95\x5C\\f.txt", &abs);
  EXPECT_TRUE(abs);
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0], "a\x95\x5C");
  EXPECT_EQ(parts[1], "f.txt");
  EXPECT_TRUE(FileExists(winRoot_ + "\\a\x95\x5C\\f.txt"));
}

TEST_F(PathTest, CaseBlindLookupAndForms) {
  EXPECT_EQ(winRoot_.substr(0, 3), "Z:\\");
  EXPECT_EQ(ToLinuxPath(winRoot_ + "\\image\\STYLE1\\bk.PNG"), (root_ / "Image" / "Style1" / "BK.png").string());
  // Missing components are kept as given, so a new file can be named.
  EXPECT_EQ(ToLinuxPath(winRoot_ + "\\image\\New\\x.txt"), (root_ / "Image" / "New" / "x.txt").string());
  EXPECT_EQ(ToLinuxPath("C:\\x\\image\\bk.png"), "/x/image/bk.png");
  EXPECT_EQ(ToLinuxPath("\\x/y"), "/x/y");
  std::string back = fs::current_path().string();
  // The current folder belongs to the whole process, so it is put back below. The checks in
  // between are EXPECT, not ASSERT, so a failed one still reaches that line.
  fs::current_path(root_);
  EXPECT_EQ(ToLinuxPath("image\\style1\\bk.png"), "Image/Style1/BK.png");
  std::string data;
  EXPECT_TRUE(ReadWholeFile("IMAGE\\style1\\bk.png", &data));
  EXPECT_EQ(data, "x");
  fs::current_path(back);
  EXPECT_FALSE(ReadWholeFile(winRoot_ + "\\nothing.bin", &data));
}

TEST(LazyLibrary, FindsAFunctionAtFirstUseAndEndsTheProgramWhenALibraryOrFunctionIsMissing) {
  // constinit makes the build fail if the object would need initialization at run time.
  constinit static LazyLibrary libm{"libm.so.6"};
  auto* cosine = reinterpret_cast<double (*)(double)>(libm.Symbol("cos"));
  ASSERT_NE(cosine, nullptr);
  EXPECT_DOUBLE_EQ(cosine(0.0), 1.0);
  EXPECT_EQ(libm.Symbol("cos"), reinterpret_cast<void*>(cosine));
  // The death check runs the call in a child process, so this test carries on after the program's
  // end, and matches the message on standard error.
  EXPECT_DEATH(libm.Symbol("torvane_no_such_function"), "torvane_no_such_function is missing from libm.so.6");
  constinit static LazyLibrary absent{"libtorvane-no-such-library.so"};
  EXPECT_DEATH(absent.Symbol("cos"), "cannot load libtorvane-no-such-library.so");
}
