// Sounds played from resources of a library in the game folder: only the bytes the resource
// holds are read, whatever its WAVE header claims.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/path.h"
#include "platform/win/module.h"
#include "platform/win/play_sound.h"

namespace fs = std::filesystem;

namespace {

// A resource library of 98 bytes: one WAVE resource "IDW_ADV" of 47 bytes whose RIFF header
// claims 1000 + 8 bytes.
const unsigned char kLongClaim[98] = {
    'T', 'V', 'R', 'S', 1, 0, 0, 0, 1, 0, 0, 0,  // magic, version, one entry
    1, 1, 0, 0, 0, 0, 0, 0,                      // type and name by name
    36, 0, 0, 0, 42, 0, 0, 0, 51, 0, 0, 0, 47, 0, 0, 0,  // type at 36, name at 42, data at 51 (47 bytes)
    4, 0, 'W', 'A', 'V', 'E',                    // type
    7, 0, 'I', 'D', 'W', '_', 'A', 'D', 'V',     // name
    'R', 'I', 'F', 'F', 0xE8, 0x03, 0, 0, 'W', 'A', 'V', 'E',  // RIFF length 1000
    'f', 'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1F, 0, 0, 0x40, 0x1F, 0, 0, 1, 0, 8, 0,
    'd', 'a', 't', 'a', 0xE8, 0x03, 0, 0, 0x80, 0x80, 0x80};

// Each test writes a resource library into a folder named after the process id, loads it as a data
// file and plays from it by resource name. The list of played sounds outlives a single test, so
// SetUp empties it before anything is checked.
class PlaySoundFromResource : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("torvane_sound_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    platform::win::ClearPlayedSounds();
  }
  void TearDown() override {
    // Stop playback before freeing the libraries: sounds start with SND_ASYNC and SND_MEMORY, so
    // one may still be using bytes that belong to a loaded library.
    PlaySoundA(nullptr, nullptr, 0);
    for (HMODULE m : loaded_) FreeLibrary(m);
    fs::remove_all(dir_);
  }
  HMODULE Load(const std::string& name, const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the loader sees all its bytes.
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
    HMODULE m = LoadLibraryExA(platform::ToWindowsPath((dir_ / name).string()).c_str(), nullptr,
                               LOAD_LIBRARY_AS_DATAFILE);
    if (m) loaded_.push_back(m);
    return m;
  }
  // What PlayResourceSound does with the game library.
  BOOL Play(HMODULE lib, const char* name) {
    HRSRC res = FindResourceA(lib, name, "WAVE");
    if (!res) return FALSE;
    // SND_MEMORY hands over a bare address without a length. The limit checked by these tests
    // therefore cannot come from the caller.
    return PlaySoundA(static_cast<const char*>(LockResource(LoadResource(lib, res))), nullptr,
                      SND_ASYNC | SND_MEMORY);
  }
  // Builds a 12-byte header followed by filler up to `total` bytes. The length goes in
  // little-endian and does not count the first 8 bytes, so Wave(40, 48) claims exactly the 48
  // bytes it has. A total below 12 would cut the header itself.
  static std::string Wave(uint32_t riffLength, size_t total) {
    std::string w = "RIFF" + std::string(4, '\0') + "WAVE";
    for (int i = 0; i < 4; ++i) w[4 + i] = char((riffLength >> (8 * i)) & 0xFF);
    w.resize(total, '\x80');
    return w;
  }
  static std::string Library(const std::vector<std::pair<const char*, std::string>>& waves) {
    std::vector<platform::win::ResourceEntry> entries;
    for (const auto& [name, data] : waves) {
      platform::win::ResourceEntry e;
      e.type.isName = e.name.isName = true;
      e.type.name = "WAVE";
      e.name.name = name;
      e.data = data;
      entries.push_back(e);
    }
    return platform::win::WriteResourceTable(entries);
  }
  fs::path dir_;
  std::vector<HMODULE> loaded_;
};

TEST_F(PlaySoundFromResource, AClaimLongerThanTheResourceIsRefused) {
  HMODULE lib = Load("qarnis01.dll", std::string(reinterpret_cast<const char*>(kLongClaim), sizeof kLongClaim));
  ASSERT_NE(lib, nullptr);
  ASSERT_EQ(SizeofResource(lib, FindResourceA(lib, "IDW_ADV", "WAVE")), 47u);
  EXPECT_FALSE(Play(lib, "IDW_ADV"));
  EXPECT_TRUE(platform::win::PlayedSounds().empty());
  EXPECT_EQ(platform::win::PlayingSoundMemory(), nullptr);
}

TEST_F(PlaySoundFromResource, OnlyTheBytesTheResourceHoldsArePlayed) {
  // The claim is the RIFF length plus 8: EXACT gives 40 + 8 = 48 of 48 bytes, ONEOVER 41 + 8 = 49
  // of 48, and SHORTER 20 + 8 = 28 of 48. SHORT passes its size to the string constructor because
  // the literal contains zeros.
  HMODULE lib = Load("sounds.dll", Library({{"EMPTY", ""},
                                            {"SHORT", std::string("RIFF\x04\0\0\0", 8)},
                                            {"HEADER", Wave(4, 12)},
                                            {"EXACT", Wave(40, 48)},
                                            {"ONEOVER", Wave(41, 48)},
                                            {"SHORTER", Wave(20, 48)}}));
  ASSERT_NE(lib, nullptr);
  struct Case {
    const char* name;
    bool plays;
    size_t bytes;
  } cases[] = {
      {"EMPTY", false, 0},    {"SHORT", false, 0},    // no room for the 12-byte header
      {"HEADER", true, 12},   {"EXACT", true, 48},
      {"ONEOVER", false, 0},  {"SHORTER", true, 28},  // a shorter claim plays what it claims
  };
  for (const Case& c : cases) {
    // Without this, a sound played by an earlier case would still be counted below.
    platform::win::ClearPlayedSounds();
    EXPECT_EQ(Play(lib, c.name), c.plays ? TRUE : FALSE) << c.name;
    auto played = platform::win::PlayedSounds();
    // A fatal check, since played[0] is read next and must exist.
    ASSERT_EQ(played.size(), c.plays ? 1u : 0u) << c.name;
    if (c.plays) {
      EXPECT_EQ(played[0].bytes.size(), c.bytes) << c.name;
    }
  }
}

}  // namespace
