/*
 * Checks reading and writing of INI files through the Windows profile calls, against a real file
 * in a temporary directory named after the process. Each test starts from a newly written sample
 * and its directory is removed afterwards, so edits don't leak between tests. Reads go through a
 * helper that also checks the terminator, and the write test reads its changes back the same way.
 * The last test runs the name list through a range of buffer sizes to pin down how it is cut
 * short.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/path.h"
#include "platform/win/registry.h"

namespace fs = std::filesystem;

namespace {

class Ini : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("torvane_ini_" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "Config");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before anything reads it. The second [public] section is there to show that the first one
    // wins.
    std::ofstream(dir_ / "Config" / "ActionConfig.ini")
        << "; comment\r\n"
           "[PUBLIC]\r\n"
           "typecount = 3 \r\n"
           "AvactOrigionSize=120,90\r\n"
           "quoted=\"  spaced  \"\r\n"
           "hex=0x1F\r\n"
           "neg=-4\r\n"
           "word=abc\r\n"
           "[TYPE0]\r\n"
           "item0price=十金币\r\n"
           "[public]\r\n"
           "typecount=99\r\n";
    // Looked up without regard to case, through the Windows-form path.
    file_ = platform::ToWindowsPath(dir_.string()) + "\\config\\actionconfig.INI";
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The buffer is filled with X so that a zero at buf[n] can only come from the call. The size
  // must not exceed the 256 bytes of buf.
  std::string Get(const char* section, const char* key, const char* def, DWORD size = 255) {
    char buf[256];
    std::memset(buf, 'X', sizeof buf);
    DWORD n = GetPrivateProfileStringA(section, key, def, buf, size, file_.c_str());
    EXPECT_EQ(buf[n], '\0');
    return std::string(buf, n);
  }
  fs::path dir_;
  std::string file_;
};

TEST_F(Ini, ReadsWithTheUsualRules) {
  // A size of 4 leaves room for three characters and the terminator, so 120,90 comes back as 120.
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    DWORD size;
    const char* want;
  } cases[] = {
      {"public", "TYPECOUNT", "", 255, "3"},            // case-blind, trimmed, first section wins
      {"PUBLIC", "AvactOrigionSize", "", 255, "120,90"},
      {"PUBLIC", "quoted", "", 255, "  spaced  "},     // quotes removed, inside kept
      {"TYPE0", "item0price", "", 255, "十金币"},
      {"PUBLIC", "missing", "dflt  ", 255, "dflt"},    // default, trailing blanks dropped
      {"PUBLIC", "missing", nullptr, 255, ""},
      {"NOSECTION", "typecount", "d", 255, "d"},
      {"PUBLIC", "AvactOrigionSize", "", 4, "120"},    // truncated to size - 1
  };
  for (const Case& c : cases) EXPECT_EQ(Get(c.section, c.key, c.def, c.size), c.want) << c.key << " " << c.size;

  EXPECT_EQ(GetPrivateProfileIntA("PUBLIC", "typecount", 7, file_.c_str()), 3u);
  EXPECT_EQ(GetPrivateProfileIntA("PUBLIC", "hex", 7, file_.c_str()), 31u);
  EXPECT_EQ(static_cast<int>(GetPrivateProfileIntA("PUBLIC", "neg", 7, file_.c_str())), -4);
  // A key that exists but holds no number gives 0. The default of 7 is returned only when the key
  // or the file is missing, as below.
  EXPECT_EQ(GetPrivateProfileIntA("PUBLIC", "word", 7, file_.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("PUBLIC", "none", 7, file_.c_str()), 7u);
  EXPECT_EQ(GetPrivateProfileIntA("PUBLIC", "none", 7, "Z:\\no\\such\\file.ini"), 7u);

  char list[64];
  // A null section lists the section names, each with its own terminator: 6 + 1 for PUBLIC and 5 +
  // 1 for TYPE0 make the 13 bytes compared.
  DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "", list, sizeof list, file_.c_str());
  EXPECT_EQ(std::string(list, 13), std::string("PUBLIC\0TYPE0\0", 13));
  EXPECT_EQ(list[n], '\0');
  EXPECT_EQ(list[n - 1], '\0');
  // A null key lists the section's keys. A list cut short ends in two zeros, so 6 bytes hold four
  // characters of item0price and the result is size - 2.
  n = GetPrivateProfileStringA("TYPE0", nullptr, "", list, 6, file_.c_str());  // truncated list
  EXPECT_EQ(n, 4u);
  EXPECT_EQ(std::string(list, 6), std::string("item\0\0", 6));
}

TEST_F(Ini, WritesKeepTheRestOfTheFile) {
  // In turn: replace a value found without regard to case, add a key to an existing section,
  // create a section, and delete a key by passing a null value.
  EXPECT_TRUE(WritePrivateProfileStringA("type0", "ITEM0PRICE", "5", file_.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("TYPE0", "item1price", "6", file_.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("NEW", "k", "v", file_.c_str()));
  EXPECT_TRUE(WritePrivateProfileStringA("PUBLIC", "word", nullptr, file_.c_str()));
  EXPECT_EQ(Get("TYPE0", "item0price", ""), "5");
  EXPECT_EQ(Get("TYPE0", "item1price", ""), "6");
  EXPECT_EQ(Get("NEW", "k", ""), "v");
  // The default coming back is the proof that the key was removed, not just emptied.
  EXPECT_EQ(Get("PUBLIC", "word", "gone"), "gone");
  EXPECT_EQ(Get("PUBLIC", "typecount", ""), "3");
  // A null key removes the whole section, while the sections around it must stay.
  EXPECT_TRUE(WritePrivateProfileStringA("TYPE0", nullptr, nullptr, file_.c_str()));
  EXPECT_EQ(Get("TYPE0", "item1price", "gone"), "gone");
  EXPECT_EQ(Get("NEW", "k", ""), "v");
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(file_, &text));
  EXPECT_NE(text.find("; comment"), std::string::npos);
}

TEST_F(Ini, ListsKeepTheTruncationRuleAtEverySize) {
  // The first name fills a 10-byte buffer to size - 1; the second cannot fit at all.
  const std::string path = (dir_ / "names.ini").string();
  std::ofstream(path) << "[abcdefgh]\r\n[x]\r\n";
  const std::string file = platform::ToWindowsPath(path);
  // The length is given because the text holds zeros: 8 + 1 for the first name, 1 + 1 for the
  // second and one closing zero make 12.
  const std::string full("abcdefgh\0x\0\0", 12);
  // From 12 bytes up the whole list fits and the result is 11, without the closing zero. From 2 to
  // 11 the result is size - 2: at 10 the first name exactly fits, and at 11 its terminator is
  // counted but x is still dropped. At 1 there is room for a single zero.
  for (DWORD size = 1; size <= 14; ++size) {
    char buf[32];
    std::memset(buf, 'X', sizeof buf);
    const DWORD n = GetPrivateProfileStringA(nullptr, nullptr, "def", buf, size, file.c_str());
    SCOPED_TRACE(size);
    for (size_t i = size; i < sizeof buf; ++i) ASSERT_EQ(buf[i], 'X') << "written past the buffer at " << i;
    if (size >= full.size()) {
      EXPECT_EQ(n, full.size() - 1);
      EXPECT_EQ(std::string(buf, full.size()), full);
    } else if (size >= 2) {
      EXPECT_EQ(n, size - 2);
      EXPECT_EQ(buf[size - 1], '\0');
      EXPECT_EQ(buf[size - 2], '\0');
      EXPECT_EQ(std::string(buf, size - 2), full.substr(0, size - 2));
    } else {
      EXPECT_EQ(n, 0u);
      EXPECT_EQ(buf[0], '\0');
    }
  }
}

}  // namespace
