/*
 * Writes small ini files and checks how the loader turns them into protocol settings. The loader
 * begins from the defaults and replaces a field only when its value is valid, so a bad entry
 * leaves the other fields alone; it returns false for a missing file. The last test covers the
 * process-wide settings, found through an environment variable.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "table_framework/protocol_settings.h"

namespace {

class SettingsFile : public ::testing::Test {
 protected:
  void Write(const std::string& text) {
    // The temporary stream closes at the end of the statement, so the text is in the file before a
    // test loads it.
    std::ofstream(path_, std::ios::binary) << text;
  }
  void TearDown() override { std::remove(path_.c_str()); }
  std::string path_ = "/tmp/protocol_settings_" + std::to_string(getpid()) + ".ini";
};

TEST_F(SettingsFile, MissingFileGivesDefaults) {
  TableProtocolSettings s{};
  EXPECT_FALSE(LoadTableProtocolSettings(path_ + ".none", s));
  const TableProtocolSettings d = TableProtocolSettings::Defaults();
  EXPECT_EQ(0, std::memcmp(&d, &s, sizeof s));
}

TEST_F(SettingsFile, ValidKeysOverrideAndBadValuesKeepDefaults) {
  Write("; comment\n[Other]\nTrailerConstant=5\n"
        "[protocol]\r\n"
        "HeaderConstant = WXYZ\r\n"
        "TrailerConstant=0x10203040\n"
        "FixedConstant1=4294967295\n"
        "FixedConstant3=4294967296\n");  // out of range: default kept
  TableProtocolSettings s{};
  ASSERT_TRUE(LoadTableProtocolSettings(path_, s));
  const TableProtocolSettings d = TableProtocolSettings::Defaults();
  EXPECT_EQ(0, std::memcmp(s.headerConstant, "WXYZ", 4));
  EXPECT_EQ(0x10203040u, s.trailerConstant);
  EXPECT_EQ(0xFFFFFFFFu, s.fixedConstant1);
  EXPECT_EQ(d.fixedConstant3, s.fixedConstant3);

  // s still holds the values of the first load, so equality with the defaults shows that a load
  // starts afresh.
  Write("[Protocol]\nHeaderConstant=TOOLONG\nTrailerConstant=-1\nFixedConstant1=12abc\n");
  ASSERT_TRUE(LoadTableProtocolSettings(path_, s));
  EXPECT_EQ(0, std::memcmp(&d, &s, sizeof s));
}

TEST_F(SettingsFile, ProcessSettingsComeFromTheGameFolder) {
  char dir[] = "/tmp/game_XXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  const std::string config = std::string(dir) + "/config";
  ASSERT_EQ(0, mkdir(config.c_str(), 0700));
  std::ofstream(config + "/protocol.ini") << "[Protocol]\nFixedConstant3=77\n";
  // Has to precede the first GetTableProtocolSettings call, which finds the file through this
  // folder.
  setenv("TORVANE_GAME_DIR", dir, 1);
  EXPECT_EQ(dir, TableProtocolGameFolder());
  EXPECT_EQ(77u, GetTableProtocolSettings().fixedConstant3);  // first use in this process
  std::remove((config + "/protocol.ini").c_str());
  rmdir(config.c_str());
  rmdir(dir);
}

}  // namespace
