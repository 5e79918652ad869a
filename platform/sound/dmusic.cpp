/*
 * Loads wave files as segments, plays them on performances through one SDL output, and records
 * each accepted play for later inspection. CreateDirectMusicObject makes a loader or a
 * performance; the loader parses a file into a Segment, which must be downloaded to an initialised
 * performance before PlaySegmentEx makes it audible. The performance then hands a Voice to the
 * process-wide Mixer, whose callback mixes the voices on SDL's audio thread. The mixer's own mutex
 * guards the voices and gRecordLock the records. Without an output device the calls still succeed
 * and are recorded, only silently.
 */
#include "platform/sound/dmusic.h"

#include <SDL2/SDL.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/com/com_object.h"
#include "platform/sound/wave.h"

namespace platform::sound {

namespace {

// Reaches our own segment object behind an IDirectMusicSegment8 handed back to us.
constexpr IID kIidSegmentImpl{0x7A61C0E4, 0x52B1, 0x4B8E, {0x9C, 0x3D, 0x11, 0x6F, 0x0B, 0x2E, 0x84, 0xA7}};
constexpr IID kIidPerformanceImpl{0x7A61C0E5, 0x52B1, 0x4B8E, {0x9C, 0x3D, 0x11, 0x6F, 0x0B, 0x2E, 0x84, 0xA7}};

std::mutex gRecordLock;
std::vector<PlayRecord> gRecords;
std::vector<AudioInitRecord> gInits;
// Atomic because they are read on creation without taking gRecordLock.
std::atomic<bool> gFailLoader{false}, gFailPerformance{false};

// ---- the audio device ------------------------------------------------------------------------

bool Exists(const std::string& path) {
  struct stat st{};
  return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Whether an output can be had at all before SDL is asked: SDL's ALSA backend writes a screen
// of errors to stderr when the machine has no sound card, and a game without one is simply
// silent. A driver named in SDL_AUDIODRIVER, a sound server's socket, an ALSA configuration of
// one's own (which may route elsewhere) or a playback device of the kernel all count.
bool AudioOutputLikely() {
  auto env = [](const char* name) -> std::string {
    const char* v = std::getenv(name);
    return v ? v : "";
  };
  if (!env("SDL_AUDIODRIVER").empty() || !env("PULSE_SERVER").empty()) return true;
  const std::string run = env("XDG_RUNTIME_DIR");
  if (!run.empty() && (Exists(run + "/pulse/native") || Exists(run + "/pipewire-0"))) return true;
  if (Exists("/run/pulse/native") || Exists("/var/run/pulse/native")) return true;
  const std::string home = env("HOME");
  if (Exists("/etc/asound.conf") || (!home.empty() && Exists(home + "/.asoundrc"))) return true;
  if (DIR* d = ::opendir("/dev/snd")) {
    bool playback = false;
    while (dirent* e = ::readdir(d)) {
      // Kernel playback devices end in p and capture devices in c: pcmC0D0p counts as an output,
      // pcmC0D0c does not.
      const size_t n = std::strlen(e->d_name);
      if (std::strncmp(e->d_name, "pcmC", 4) == 0 && e->d_name[n - 1] == 'p') playback = true;
    }
    ::closedir(d);
    if (playback) return true;
  }
  return false;
}

// One sounding play of a segment. The two raw pointers serve only as keys for Stop and for
// replacing a primary voice and are never followed, while the shared wave keeps the samples alive
// if the segment is released during playback.
struct Voice {
  const void* owner;    // the performance
  const void* segment;  // the segment
  std::shared_ptr<const WaveData> wave;
  double pos = 0, step = 1;
  DWORD playsLeft = 0;  // further plays after the current one
  bool primary = true;
};

class Mixer {
 public:
  static Mixer& Get() {
    static Mixer m;
    return m;
  }

  // Opens the device once; later calls answer what the first one found.
  bool Open() {
    std::call_once(opened_, [this] {
      // Setting the variable to any value, even an empty one, turns audio off. Giving up here is
      // final, since call_once counts a normal return as done.
      if (std::getenv("TORVANE_NO_AUDIO") || !AudioOutputLikely()) return;
      if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
      SDL_AudioSpec want{}, have{};
      want.freq = 44100;
      want.format = AUDIO_S16SYS;
      want.channels = 2;
      want.samples = 512;
      want.callback = &Mixer::Callback;
      want.userdata = this;
      device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
      if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
      }
      rate_ = have.freq;
      SDL_PauseAudioDevice(device_, 0);
    });
    return device_ != 0;
  }
  bool IsOpen() const { return device_ != 0; }

  void Start(Voice v, const WaveData& w) {
    if (!device_) return;
    // A 22050 Hz wave on a 44100 Hz device gives 0.5, so each sample frame spans two output
    // frames.
    v.step = double(w.rate) / rate_;
    std::lock_guard g(lock_);
    // A performance has at most one primary voice: a new one cuts off the old, while secondary
    // voices pile up beside it.
    if (v.primary)
      std::erase_if(voices_, [&](const Voice& o) { return o.owner == v.owner && o.primary; });
    voices_.push_back(std::move(v));
  }

  // Stops the voices of a performance, of one segment on it when `segment` is set.
  void Stop(const void* owner, const void* segment) {
    if (!device_) return;
    std::lock_guard g(lock_);
    std::erase_if(voices_, [&](const Voice& o) { return o.owner == owner && (!segment || o.segment == segment); });
  }

  ~Mixer() {
    if (device_) {
      // Closing the device ends the callbacks before the voices and the mutex are destroyed.
      SDL_CloseAudioDevice(device_);
      SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
  }

 private:
  static void Callback(void* self, Uint8* stream, int len) {
    // A frame is two 16-bit samples, 4 bytes, so a 2048-byte buffer holds 512 frames.
    static_cast<Mixer*>(self)->Mix(reinterpret_cast<int16_t*>(stream), size_t(len) / 4);
  }

  void Mix(int16_t* out, size_t frames) {
    // Voices are summed in 32 bits and clamped at the end, so 30000 + 10000 comes out as 32767
    // instead of wrapping round.
    std::vector<int32_t> acc(frames * 2, 0);
    {
      std::lock_guard g(lock_);
      for (Voice& v : voices_) {
        const WaveData& w = *v.wave;
        size_t count = w.samples.size() / w.channels;
        for (size_t f = 0; f < frames && count > 0; ++f) {
          // At the end of the wave a finished voice leaves the rest of the buffer to the others;
          // one with plays left restarts within the same buffer, so repeats follow without a gap.
          // An infinite count is not decremented.
          if (v.pos >= double(count)) {
            if (v.playsLeft == 0) break;
            if (v.playsLeft != DMUS_SEG_REPEAT_INFINITE) --v.playsLeft;
            v.pos = 0;
          }
          size_t i = size_t(v.pos);
          double t = v.pos - double(i);
          // The last frame has no successor and is blended with itself.
          size_t j = std::min(i + 1, count - 1);
          for (int c = 0; c < 2; ++c) {
            int ch = w.channels == 2 ? c : 0;
            double a = w.samples[i * w.channels + ch], b = w.samples[j * w.channels + ch];
            // At pos 1.5, samples of 100 and 200 around it give 100 + 100 * 0.5 = 150.
            acc[f * 2 + c] += int32_t(a + (b - a) * t);
          }
          v.pos += v.step;
        }
      }
      std::erase_if(voices_, [](const Voice& v) {
        return v.playsLeft == 0 && v.pos >= double(v.wave->samples.size() / v.wave->channels);
      });
    }
    for (size_t i = 0; i < frames * 2; ++i) out[i] = int16_t(std::clamp(acc[i], -32768, 32767));
  }

  std::once_flag opened_;
  SDL_AudioDeviceID device_ = 0;
  int rate_ = 44100;
  std::mutex lock_;
  std::vector<Voice> voices_;
};

// ---- objects ---------------------------------------------------------------------------------

using platform::com::ComObject;

// The private ids that reach the object behind an interface of this library: answered with no
// reference, only used here while the caller holds one.
template <class Impl>
HRESULT AnswerImpl(Impl* self, const IID& implIid, REFIID riid, void** ppv) {
  if (riid != implIid) return E_NOINTERFACE;
  *ppv = self;
  return S_OK;
}

class Performance;

// A parsed wave with its repeat count and the performances it has been downloaded to.
// PlaySegmentEx copies the repeat count into the voice, so a later SetRepeats does not affect a
// play already under way.
class Segment final : public ComObject<IDirectMusicSegment8> {
 public:
  Segment(std::string name, std::string file, std::shared_ptr<const WaveData> wave)
      : name_(std::move(name)), file_(std::move(file)), wave_(std::move(wave)) {}

  HRESULT SetRepeats(DWORD repeats) override {
    repeats_ = repeats;
    return S_OK;
  }
  HRESULT GetRepeats(DWORD* repeats) override {
    if (!repeats) return E_POINTER;
    *repeats = repeats_;
    return S_OK;
  }
  HRESULT Download(IUnknown* target) override;
  HRESULT Unload(IUnknown* target) override;

  const std::string& name() const { return name_; }
  const std::string& file() const { return file_; }
  const std::shared_ptr<const WaveData>& wave() const { return wave_; }
  DWORD repeats() const { return repeats_; }
  bool DownloadedTo(const Performance* p) const;

 private:
  HRESULT QueryExtra(REFIID riid, void** ppv) override { return AnswerImpl(this, kIidSegmentImpl, riid, ppv); }
  std::string name_, file_;
  std::shared_ptr<const WaveData> wave_;
  DWORD repeats_ = 0;
  // Ids instead of pointers: a new performance may get the address of a destroyed one, but not its
  // id.
  std::vector<uint64_t> downloads_;  // ids of the performances
};

class Performance final : public ComObject<IDirectMusicPerformance8> {
 public:
  HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND window, DWORD pathType, DWORD channels,
                    DWORD flags, void*) override {
    if (initialised_) return DMUS_E_ALREADY_INITED;
    AudioInitRecord rec{window, pathType, channels, flags, music && *music, sound && *sound};
    {
      std::lock_guard g(gRecordLock);
      gInits.push_back(rec);
    }
    initialised_ = true;
    // Initialisation succeeds without an output too; audible_ only decides whether plays reach the
    // mixer.
    audible_ = Mixer::Get().Open();
    return S_OK;
  }

  HRESULT PlaySegmentEx(IUnknown* source, const WCHAR*, IUnknown*, DWORD flags, int64_t,
                        IDirectMusicSegmentState** state, IUnknown*, IUnknown*) override {
    if (state) *state = nullptr;
    if (!initialised_) return DMUS_E_NOT_INIT;
    Segment* seg = nullptr;
    if (!source || FAILED(source->QueryInterface(kIidSegmentImpl, reinterpret_cast<void**>(&seg))) || !seg)
      return E_POINTER;
    // Recorded before the audible check, so that plays nobody can hear are listed too.
    PlayRecord r{seg->name(), seg->file(), seg->repeats(), flags, seg->DownloadedTo(this), audible_};
    {
      std::lock_guard g(gRecordLock);
      gRecords.push_back(r);
    }
    // A wave that was never downloaded has nothing to play from.
    if (audible_ && r.downloaded)
      Mixer::Get().Start({this, seg, seg->wave(), 0, 1, seg->repeats(), !(flags & DMUS_SEGF_SECONDARY)}, *seg->wave());
    return S_OK;
  }

  HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState*, MUSIC_TIME, DWORD) override {
    if (!initialised_) return DMUS_E_NOT_INIT;
    Segment* seg = nullptr;
    if (segment) segment->QueryInterface(kIidSegmentImpl, reinterpret_cast<void**>(&seg));
    // With no segment given seg stays null, which stops every voice of this performance.
    Mixer::Get().Stop(this, seg);
    return S_OK;
  }

  HRESULT CloseDown() override {
    Mixer::Get().Stop(this, nullptr);
    initialised_ = false;
    return S_OK;
  }

  bool initialised() const { return initialised_; }
  uint64_t id() const { return id_; }

 private:
  HRESULT QueryExtra(REFIID riid, void** ppv) override { return AnswerImpl(this, kIidPerformanceImpl, riid, ppv); }
  // A voice may outlast its segment but not its performance: it would play on with nobody to stop
  // it, and its owner pointer might match a later performance at the same address.
  ~Performance() override { Mixer::Get().Stop(this, nullptr); }

  static inline std::atomic<uint64_t> next_{1};
  const uint64_t id_ = next_++;
  bool initialised_ = false;
  bool audible_ = false;
};

Performance* PerformanceOf(IUnknown* target) {
  Performance* p = nullptr;
  if (target) target->QueryInterface(kIidPerformanceImpl, reinterpret_cast<void**>(&p));
  return p;
}

bool Segment::DownloadedTo(const Performance* p) const {
  return std::find(downloads_.begin(), downloads_.end(), p->id()) != downloads_.end();
}

HRESULT Segment::Download(IUnknown* target) {
  Performance* p = PerformanceOf(target);
  if (!p) return E_POINTER;
  if (!p->initialised()) return DMUS_E_NOT_INIT;
  // Stored once however often it is downloaded, so a single Unload undoes it.
  if (!DownloadedTo(p)) downloads_.push_back(p->id());
  return S_OK;
}

HRESULT Segment::Unload(IUnknown* target) {
  Performance* p = PerformanceOf(target);
  if (!p) return E_POINTER;
  auto it = std::find(downloads_.begin(), downloads_.end(), p->id());
  if (it == downloads_.end()) return S_FALSE;
  downloads_.erase(it);
  return S_OK;
}

bool IsAbsolute(std::string_view p) {
  // A drive letter with a colon is enough, so C:a.wav counts as absolute and is not joined to the
  // search folder.
  return (!p.empty() && (p[0] == '\\' || p[0] == '/')) || (p.size() >= 2 && p[1] == ':');
}

class Loader final : public ComObject<IDirectMusicLoader8> {
 public:
  HRESULT SetSearchDirectory(REFGUID, const WCHAR* path, BOOL) override {
    if (!path) return E_POINTER;
    folder_ = Utf16ToCp936(path);
    return S_OK;
  }

  HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, const WCHAR* filePath, void** object) override {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!filePath || !*filePath) return DMUS_E_LOADER_NOFILENAME;
    if (classId != CLSID_DirectMusicSegment) return REGDB_E_CLASSNOTREG;
    const std::string given = Utf16ToCp936(filePath);
    std::string name = given;
    if (!IsAbsolute(name) && !folder_.empty()) {
      bool sep = folder_.back() == '\\' || folder_.back() == '/';
      // A folder of music and a name of a.wav are joined with one backslash between them; a folder
      // already ending in either slash gets no second one.
      name = folder_ + (sep ? "" : "\\") + name;
    }
    std::string bytes;
    if (!ReadWholeFile(name, &bytes)) return DMUS_E_LOADER_FAILEDOPEN;
    auto wave = std::make_shared<WaveData>();
    if (!ParseWave(bytes, wave.get())) return DMUS_E_UNSUPPORTED_STREAM;
    // The segment keeps the name as asked for and the joined path apart, and both go into the play
    // record.
    auto* seg = new Segment(given, name, std::move(wave));
    HRESULT hr = seg->QueryInterface(iid, object);
    // A successful QueryInterface took a reference for the caller, so this drops the one from
    // creation; if it failed, the segment is destroyed here.
    seg->Release();
    return hr;
  }

 private:
  std::string folder_;
};

}  // namespace

std::vector<PlayRecord> PlayedSounds() {
  std::lock_guard g(gRecordLock);
  return gRecords;
}

std::vector<AudioInitRecord> AudioInits() {
  std::lock_guard g(gRecordLock);
  return gInits;
}

void ClearPlayedSounds() {
  std::lock_guard g(gRecordLock);
  gRecords.clear();
  gInits.clear();
}

void SetCreateFailure(bool loaderFails, bool performanceFails) {
  gFailLoader = loaderFails;
  gFailPerformance = performanceFails;
}

bool AudioDeviceOpen() { return Mixer::Get().IsOpen(); }

}  // namespace platform::sound

HRESULT CreateDirectMusicObject(REFCLSID clsid, IUnknown* outer, REFIID iid, void** object) {
  using namespace platform::sound;
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  IUnknown* made = nullptr;
  if (clsid == CLSID_DirectMusicLoader) {
    if (gFailLoader) return REGDB_E_CLASSNOTREG;
    made = new Loader;
  } else if (clsid == CLSID_DirectMusicPerformance) {
    if (gFailPerformance) return REGDB_E_CLASSNOTREG;
    made = new Performance;
  } else {
    return REGDB_E_CLASSNOTREG;
  }
  HRESULT hr = made->QueryInterface(iid, object);
  made->Release();
  return hr;
}

namespace {
// The loader and the performance are created through COM by class id, as the operating system
// provides them in process.
const bool gRegistered = [] {
  // Both ids share one factory function, which tells them apart by the clsid it is given.
  platform::com::RegisterBuiltinClass(CLSID_DirectMusicLoader, CreateDirectMusicObject);
  platform::com::RegisterBuiltinClass(CLSID_DirectMusicPerformance, CreateDirectMusicObject);
  return true;
}();
}  // namespace
