// The DirectMusic stand-in: a loader that reads WAVE files as segments, a performance that
// plays them through SDL2 audio when there is a device, and a record of every play that tests
// can read. Objects are created by class id through CreateDirectMusicObject (the in-process
// creation path of the two classes the system uses).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/base/base.h"
#include "platform/com/com.h"
#include "platform/win/handles.h"

using MUSIC_TIME = int32_t;
using REFERENCE_TIME = int64_t;

inline constexpr CLSID CLSID_DirectMusicLoader{0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr CLSID CLSID_DirectMusicPerformance{0xD2AC2881, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr CLSID CLSID_DirectMusicSegment{0xD2AC2882, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
inline constexpr GUID GUID_DirectMusicAllTypes{0xD2AC2893, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};

// Default audio paths of InitAudio.
constexpr DWORD DMUS_APATH_SHARED_STEREOPLUSREVERB = 1;
constexpr DWORD DMUS_APATH_DYNAMIC_3D = 6;
constexpr DWORD DMUS_APATH_DYNAMIC_MONO = 7;
constexpr DWORD DMUS_APATH_DYNAMIC_STEREO = 8;
// Audio features of InitAudio.
constexpr DWORD DMUS_AUDIOF_3D = 0x1;
constexpr DWORD DMUS_AUDIOF_ENVIRON = 0x2;
constexpr DWORD DMUS_AUDIOF_EAX = 0x4;
constexpr DWORD DMUS_AUDIOF_DMOS = 0x8;
constexpr DWORD DMUS_AUDIOF_STREAMING = 0x10;
constexpr DWORD DMUS_AUDIOF_BUFFERS = 0x20;
constexpr DWORD DMUS_AUDIOF_ALL = 0x3F;
// Segment play flags.
constexpr DWORD DMUS_SEGF_REFTIME = 0x40;
constexpr DWORD DMUS_SEGF_SECONDARY = 0x80;
constexpr DWORD DMUS_SEG_REPEAT_INFINITE = 0xFFFFFFFF;

constexpr HRESULT DMUS_E_NOT_INIT = static_cast<HRESULT>(0x88781182u);
constexpr HRESULT DMUS_E_ALREADY_INITED = static_cast<HRESULT>(0x88781183u);
constexpr HRESULT DMUS_E_LOADER_FAILEDOPEN = static_cast<HRESULT>(0x88781170u);
constexpr HRESULT DMUS_E_LOADER_NOFILENAME = static_cast<HRESULT>(0x88781179u);
constexpr HRESULT DMUS_E_UNSUPPORTED_STREAM = static_cast<HRESULT>(0x88781171u);
constexpr HRESULT DMUS_E_NOT_DOWNLOADED_TO_PORT = static_cast<HRESULT>(0x8878106Bu);

struct IDirectMusic;
struct IDirectSound;
struct IDirectMusicSegmentState;
struct IDirectMusicAudioPath;

struct IDirectMusicSegment8 : IUnknown {
  static constexpr IID kIid{0xC6784488, 0x41A3, 0x418F, {0xAA, 0x15, 0xB3, 0x50, 0x93, 0xBA, 0x42, 0xD4}};
  // Times the segment plays again after the first time.
  virtual HRESULT SetRepeats(DWORD repeats) = 0;
  virtual HRESULT GetRepeats(DWORD* repeats) = 0;
  // Makes the segment's wave data ready on a performance (or an audio path of one).
  virtual HRESULT Download(IUnknown* performanceOrPath) = 0;
  virtual HRESULT Unload(IUnknown* performanceOrPath) = 0;

 protected:
  ~IDirectMusicSegment8() = default;
};

struct IDirectMusicLoader8 : IUnknown {
  static constexpr IID kIid{0x19E7C08C, 0x0A44, 0x4E6A, {0xA1, 0x16, 0x59, 0x5A, 0x7C, 0xD5, 0xDE, 0x8C}};
  // The folder relative file names are looked up in, for one object class or all of them.
  virtual HRESULT SetSearchDirectory(REFGUID objectClass, const WCHAR* path, BOOL clear) = 0;
  // Loads a file (a WAVE file for segments) as an object of the class, answering `iid`.
  virtual HRESULT LoadObjectFromFile(REFGUID classId, REFIID iid, const WCHAR* filePath, void** object) = 0;

 protected:
  ~IDirectMusicLoader8() = default;
};

struct IDirectMusicPerformance8 : IUnknown {
  static constexpr IID kIid{0x679C4137, 0xC62E, 0x4147, {0xB2, 0xB4, 0x9D, 0x56, 0x9A, 0xCB, 0x25, 0x4C}};
  virtual HRESULT InitAudio(IDirectMusic** music, IDirectSound** sound, HWND window, DWORD defaultPathType,
                            DWORD channelCount, DWORD flags, void* audioParams) = 0;
  virtual HRESULT PlaySegmentEx(IUnknown* source, const WCHAR* segmentName, IUnknown* transition, DWORD flags,
                                int64_t startTime, IDirectMusicSegmentState** state, IUnknown* from,
                                IUnknown* audioPath) = 0;
  // Stops one segment (or every one when `segment` is none).
  virtual HRESULT Stop(IDirectMusicSegment8* segment, IDirectMusicSegmentState* state, MUSIC_TIME time,
                       DWORD flags) = 0;
  virtual HRESULT CloseDown() = 0;

 protected:
  ~IDirectMusicPerformance8() = default;
};

inline constexpr IID IID_IDirectMusicSegment8 = IDirectMusicSegment8::kIid;
inline constexpr IID IID_IDirectMusicLoader8 = IDirectMusicLoader8::kIid;
inline constexpr IID IID_IDirectMusicPerformance8 = IDirectMusicPerformance8::kIid;

// Creates a loader or a performance as an in-process class would: REGDB_E_CLASSNOTREG for any
// other class, E_NOINTERFACE for an interface the object does not have.
PLATFORM_API HRESULT CreateDirectMusicObject(REFCLSID clsid, IUnknown* outer, REFIID iid, void** object);

namespace platform::sound {

// One play of a segment, in the order they happened.
struct PlayRecord {
  std::string name;        // the file name given to the loader (cp936)
  std::string file;        // the file the segment was loaded from, as the loader resolved it (cp936)
  DWORD repeats = 0;       // repeat count at the time of the play
  DWORD flags = 0;         // play flags
  bool downloaded = false; // whether the segment was downloaded to this performance
  bool audible = false;    // whether it went to an audio device
};

PLATFORM_API std::vector<PlayRecord> PlayedSounds();

// One successful InitAudio of a performance, with its arguments.
struct AudioInitRecord {
  HWND window = nullptr;
  DWORD pathType = 0, channels = 0, flags = 0;
  bool musicGiven = false, soundGiven = false;  // whether DirectMusic / DirectSound objects were passed
};
PLATFORM_API std::vector<AudioInitRecord> AudioInits();

// Forgets the plays and the audio set-ups recorded so far.
PLATFORM_API void ClearPlayedSounds();

// Test hooks: make the creation of the loader or of the performance fail (until reset).
PLATFORM_API void SetCreateFailure(bool loaderFails, bool performanceFails);

// True when plays go to an audio device (decided at the first InitAudio: SDL audio must open
// and TORVANE_NO_AUDIO must be unset).
PLATFORM_API bool AudioDeviceOpen();

}  // namespace platform::sound
