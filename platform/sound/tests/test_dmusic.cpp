/*
 * Exercises the loader, the performance and the WAVE reader without a real audio device. The
 * fixture writes a tiny WAVE file to a temporary folder and creates a loader and a performance;
 * its tests load segments from that folder, play them and compare the recorded plays. The play
 * record and the forced creation failures are shared by the whole process, so the fixture clears
 * both before each of its tests, and the creation tests turn the failures off again when they
 * finish. A play needs a successful InitAudio first and is refused again after CloseDown.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/sound/dmusic.h"
#include "platform/sound/wave.h"

namespace fs = std::filesystem;
using namespace platform::sound;

namespace {

// Tests never reach a real audio device.
const bool kSilent = (setenv("TORVANE_NO_AUDIO", "1", 1), true);

// Takes the lowest `n` bytes of `v`, least significant first, as RIFF fields are stored:
// Le(0x1234, 2) gives the bytes 34 12.
std::string Le(uint32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(char((v >> (8 * i)) & 0xFF));
  return s;
}

// Builds a whole WAVE file around `data` without checking the format, so tests can also produce
// files the reader must refuse. The header takes 44 bytes: 4 data bytes make a 48-byte file whose
// RIFF length says 40.
std::string Wave(uint16_t format, uint16_t channels, uint16_t bits, const std::string& data,
                 uint32_t rate = 22050) {
  // The derived fields follow from the arguments: 22050 Hz, mono, 16 bits gives 44100 bytes per
  // second and 2 bytes per frame.
  std::string fmt = Le(format, 2) + Le(channels, 2) + Le(rate, 4) + Le(rate * channels * bits / 8, 4) +
                    Le(channels * bits / 8, 2) + Le(bits, 2);
  std::string body = "WAVE" + std::string("fmt ") + Le(16, 4) + fmt + "data" + Le(uint32_t(data.size()), 4) + data;
  return "RIFF" + Le(uint32_t(body.size()), 4) + body;
}

std::u16string W(const std::string& cp936) { return platform::Cp936ToUtf16(cp936); }

class DirectMusic : public ::testing::Test {
 protected:
  // The process id in the folder name keeps test processes running at the same time apart.
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("dmusic_test_" + std::to_string(getpid()));
    // A folder name with a double-byte character, as the game folder may have.
    wavDir_ = dir_ / platform::Cp936ToUtf8("声音");
    fs::create_directories(wavDir_);
    Write("SOUND53.WAV", Wave(1, 1, 16, Le(0x1234, 2) + Le(0xFFFF, 2)));
    // Done before the objects are created, because a failure switch left on would make the
    // creations below answer REGDB_E_CLASSNOTREG.
    ClearPlayedSounds();
    SetCreateFailure(false, false);
    ASSERT_EQ(CreateDirectMusicObject(CLSID_DirectMusicLoader, nullptr, IID_IDirectMusicLoader8,
                                      reinterpret_cast<void**>(&loader_)), S_OK);
    ASSERT_EQ(CreateDirectMusicObject(CLSID_DirectMusicPerformance, nullptr, IID_IDirectMusicPerformance8,
                                      reinterpret_cast<void**>(&perf_)), S_OK);
  }
  void TearDown() override {
    // googletest runs TearDown even when an ASSERT stopped SetUp, so either pointer may still be
    // null here.
    if (perf_) perf_->CloseDown(), perf_->Release();
    if (loader_) loader_->Release();
    // With an error code, a failed removal does not throw out of TearDown.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(wavDir_ / name, std::ios::binary) << bytes;
  }
  std::string WinFolder() { return platform::ToWindowsPath(wavDir_.string()); }
  // Sets the search folder before each load, so callers pass a bare file name. On success the
  // caller owns the segment and must release it.
  HRESULT Load(const std::string& name, IDirectMusicSegment8** seg) {
    loader_->SetSearchDirectory(GUID_DirectMusicAllTypes, W(WinFolder()).c_str(), FALSE);
    return loader_->LoadObjectFromFile(CLSID_DirectMusicSegment, IID_IDirectMusicSegment8, W(name).c_str(),
                                       reinterpret_cast<void**>(seg));
  }

  fs::path dir_, wavDir_;
  IDirectMusicLoader8* loader_ = nullptr;
  IDirectMusicPerformance8* perf_ = nullptr;
};

TEST_F(DirectMusic, PlaysALoadedWaveAndRecordsIt) {
  // An arbitrary number, not a real window; the test only checks that the same value comes back in
  // the record.
  HWND window = reinterpret_cast<HWND>(uintptr_t(0x1234));
  ASSERT_EQ(perf_->InitAudio(nullptr, nullptr, window, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, DMUS_AUDIOF_ALL,
                             nullptr), S_OK);
  auto inits = AudioInits();
  ASSERT_EQ(inits.size(), 1u);
  EXPECT_EQ(inits[0].window, window);
  EXPECT_EQ(inits[0].pathType, 1u);
  EXPECT_EQ(inits[0].channels, 64u);
  // DMUS_AUDIOF_ALL is 0x3F, which is 63.
  EXPECT_EQ(inits[0].flags, 63u);
  EXPECT_FALSE(inits[0].musicGiven || inits[0].soundGiven);
  IDirectMusicSegment8* seg = nullptr;
  // The file name differs in case from the file: found all the same.
  ASSERT_EQ(Load("sound53.wav", &seg), S_OK);
  ASSERT_NE(seg, nullptr);
  EXPECT_EQ(seg->SetRepeats(1), S_OK);
  EXPECT_EQ(seg->Download(perf_), S_OK);
  EXPECT_EQ(perf_->PlaySegmentEx(seg, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), S_OK);
  // Unloading between the two plays is what separates the records: the second play still succeeds
  // but is marked as not downloaded.
  seg->Unload(perf_);
  EXPECT_EQ(perf_->PlaySegmentEx(seg, nullptr, nullptr, DMUS_SEGF_SECONDARY, 0, nullptr, nullptr, nullptr), S_OK);

  auto played = PlayedSounds();
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[0].name, "sound53.wav");
  // The recorded path keeps the spelling that was asked for, not the upper-case name on disk.
  EXPECT_EQ(played[0].file, WinFolder() + "\\sound53.wav");
  EXPECT_EQ(played[0].repeats, 1u);
  EXPECT_EQ(played[0].flags, 0u);
  EXPECT_TRUE(played[0].downloaded);
  EXPECT_FALSE(played[0].audible);
  EXPECT_FALSE(played[1].downloaded);
  EXPECT_EQ(played[1].flags, DMUS_SEGF_SECONDARY);
  EXPECT_FALSE(AudioDeviceOpen());
  seg->Release();
}

TEST_F(DirectMusic, RefusesWhatItCannotLoadOrPlay) {
  // The full file would be 46 bytes. Cut to 30, it still announces a 16-byte format chunk but has
  // only 10 bytes of it left.
  Write("short.wav", Wave(1, 1, 16, "ab").substr(0, 30));       // cut inside the format chunk
  Write("float.wav", Wave(3, 1, 32, std::string(8, '\0')));     // not PCM
  Write("deep.wav", Wave(1, 2, 24, std::string(12, '\0')));     // 24-bit
  Write("text.wav", "RIFF, but not really a wave file at all");
  struct Case { const char* file; HRESULT hr; };
  for (Case c : {Case{"missing.wav", DMUS_E_LOADER_FAILEDOPEN}, Case{"short.wav", DMUS_E_UNSUPPORTED_STREAM},
                 Case{"float.wav", DMUS_E_UNSUPPORTED_STREAM}, Case{"deep.wav", DMUS_E_UNSUPPORTED_STREAM},
                 Case{"text.wav", DMUS_E_UNSUPPORTED_STREAM}, Case{"", DMUS_E_LOADER_NOFILENAME}}) {
    // Starts as a non-null pointer that is never used as a segment, so finding null afterwards
    // proves that the failed load cleared it.
    IDirectMusicSegment8* seg = reinterpret_cast<IDirectMusicSegment8*>(this);
    EXPECT_EQ(Load(c.file, &seg), c.hr) << c.file;
    EXPECT_EQ(seg, nullptr) << c.file;
  }

  IDirectMusicSegment8* seg = nullptr;
  ASSERT_EQ(Load("SOUND53.WAV", &seg), S_OK);
  // Nothing plays or downloads before the audio is set up, nor after it is closed down.
  EXPECT_EQ(seg->Download(perf_), DMUS_E_NOT_INIT);
  EXPECT_EQ(perf_->PlaySegmentEx(seg, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), DMUS_E_NOT_INIT);
  ASSERT_EQ(perf_->InitAudio(nullptr, nullptr, nullptr, 1, 64, 63, nullptr), S_OK);
  EXPECT_EQ(perf_->InitAudio(nullptr, nullptr, nullptr, 1, 64, 63, nullptr), DMUS_E_ALREADY_INITED);
  // The audio is set up at this point, so the null source is the reason for the refusal.
  EXPECT_EQ(perf_->PlaySegmentEx(nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), E_POINTER);
  EXPECT_EQ(perf_->CloseDown(), S_OK);
  EXPECT_EQ(perf_->PlaySegmentEx(seg, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr), DMUS_E_NOT_INIT);
  // Refused plays leave no record, whether the audio was not set up or the source was null.
  EXPECT_TRUE(PlayedSounds().empty());
  seg->Release();
}

TEST(DirectMusicCreation, AnswersForTheTwoClassesAndFailsOnRequest) {
  void* obj = nullptr;
  // A segment cannot be created directly by class id; the tests obtain segments through the
  // loader.
  EXPECT_EQ(CreateDirectMusicObject(CLSID_DirectMusicSegment, nullptr, IID_IUnknown, &obj), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(CreateDirectMusicObject(CLSID_DirectMusicLoader, nullptr, IID_IDirectMusicPerformance8, &obj),
            E_NOINTERFACE);
  EXPECT_EQ(obj, nullptr);

  // Each switch must affect its own class alone, so the other class is created successfully under
  // the same setting.
  SetCreateFailure(true, false);
  EXPECT_EQ(CreateDirectMusicObject(CLSID_DirectMusicLoader, nullptr, IID_IDirectMusicLoader8, &obj), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(CreateDirectMusicObject(CLSID_DirectMusicPerformance, nullptr, IID_IDirectMusicPerformance8, &obj), S_OK);
  static_cast<IUnknown*>(obj)->Release();
  SetCreateFailure(false, true);
  EXPECT_EQ(CreateDirectMusicObject(CLSID_DirectMusicPerformance, nullptr, IID_IDirectMusicPerformance8, &obj),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(CreateDirectMusicObject(CLSID_DirectMusicLoader, nullptr, IID_IDirectMusicLoader8, &obj), S_OK);
  static_cast<IUnknown*>(obj)->Release();
  SetCreateFailure(false, false);
}

// COM creation must reach the same two classes and obey the same failure switch as
// CreateDirectMusicObject.
TEST(DirectMusicCreation, ReachableThroughCoCreateInstance) {
  void* obj = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectMusicLoader, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectMusicLoader8, &obj),
            S_OK);
  static_cast<IUnknown*>(obj)->Release();
  SetCreateFailure(false, true);
  EXPECT_EQ(CoCreateInstance(CLSID_DirectMusicPerformance, nullptr, CLSCTX_INPROC_SERVER,
                             IID_IDirectMusicPerformance8, &obj),
            REGDB_E_CLASSNOTREG);
  SetCreateFailure(false, false);
}

TEST(WaveFile, DecodesEightBitStereoAndSkipsUnknownChunks) {
  // The explicit length 4 keeps the zero byte in the data; without it the string would end after
  // two bytes.
  std::string w = Wave(1, 2, 8, std::string("\x80\xFF\x00\x80", 4), 11025);
  // An odd-sized chunk before "fmt " is padded to an even length.
  w.insert(12, "LIST" + Le(3, 4) + "abc" + std::string(1, '\0'));
  WaveData d;
  // The inserted chunk takes 8 + 3 + 1 = 12 bytes and moves "fmt " from offset 12 to 24. The RIFF
  // length is left as it was, since ParseWave does not read it.
  ASSERT_TRUE(ParseWave(w, &d));
  EXPECT_EQ(d.rate, 11025u);
  EXPECT_EQ(d.channels, 2);
  ASSERT_EQ(d.samples.size(), 4u);
  // Unsigned 8-bit samples are centred on 128 and scaled by 256: 0x80 becomes 0, 0xFF becomes 127
  // * 256 = 32512 and 0x00 becomes -32768.
  EXPECT_EQ(d.samples[0], 0);
  EXPECT_EQ(d.samples[1], 127 << 8);
  EXPECT_EQ(d.samples[2], -32768);
}

}  // namespace
