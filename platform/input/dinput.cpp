/*
 * Implements a keyboard device that is polled for its state, plus hooks that make creation and
 * acquisition fail on demand. DirectInput8Create makes the root object, whose CreateDevice makes a
 * Keyboard; that device needs a data format before Acquire, and GetDeviceState works only while it
 * is acquired. The mutex gLock guards the hook globals, the list of live keyboards and the state
 * inside each one, so constructing or destroying a Keyboard while holding it would deadlock.
 */
#include "platform/input/dinput.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/win/window.h"

const DIDATAFORMAT c_dfDIKeyboard{sizeof(DIDATAFORMAT), 24, 0x2, 256, 256, nullptr};

namespace platform::input {

namespace {

class Keyboard;

std::mutex gLock;
std::vector<Keyboard*> gKeyboards;  // live devices, for LoseKeyboard
int gAcquireFailures = 0;
int gAcquireCalls = 0;
bool gFailObject = false, gFailDevice = false;

class Keyboard final : public platform::com::ComObject<IDirectInputDevice8> {
 public:
  Keyboard() {
    std::lock_guard g(gLock);
    gKeyboards.push_back(this);
  }

  HRESULT SetDataFormat(const DIDATAFORMAT* format) override {
    if (!format || format->dwDataSize != 256) return DIERR_INVALIDPARAM;
    std::lock_guard g(gLock);
    if (acquired_) return DIERR_ACQUIRED;
    formatSet_ = true;
    return DI_OK;
  }

  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override {
    bool exclusive = flags & DISCL_EXCLUSIVE, nonExclusive = flags & DISCL_NONEXCLUSIVE;
    bool foreground = flags & DISCL_FOREGROUND, background = flags & DISCL_BACKGROUND;
    // Exactly one flag of each pair must be set: 0x2 | 0x4 passes, while 0x2 alone leaves
    // foreground and background both false, hence equal, and is refused.
    if (exclusive == nonExclusive || foreground == background) return DIERR_INVALIDPARAM;
    // Foreground mode follows a top-level window.
    if (window && !IsWindow(window)) return E_HANDLE;
    if (foreground && (!window || GetAncestor(window, GA_ROOT) != window)) return E_HANDLE;
    std::lock_guard g(gLock);
    if (acquired_) return DIERR_ACQUIRED;
    window_ = window;
    foreground_ = foreground;
    return DI_OK;
  }

  HRESULT Acquire() override {
    std::lock_guard g(gLock);
    ++gAcquireCalls;
    if (!formatSet_) return DIERR_INVALIDPARAM;
    // Tested before the failure hook, so a redundant call does not use up one of the pending
    // failures.
    if (acquired_) return DI_NOEFFECT;
    if (gAcquireFailures > 0) {
      --gAcquireFailures;
      return DIERR_INPUTLOST;
    }
    if (foreground_ && !platform::win::IsInForeground(window_)) return DIERR_OTHERAPPHASPRIO;
    acquired_ = true;
    lost_ = false;
    // Taking the current counts as the baseline keeps presses made before acquisition out of the
    // first read.
    platform::win::ScanCodePresses(seen_);
    return DI_OK;
  }

  HRESULT Unacquire() override {
    std::lock_guard g(gLock);
    // Cleared even when the device is not acquired, so that after a loss the next read answers
    // DIERR_NOTACQUIRED instead of DIERR_INPUTLOST.
    lost_ = false;
    if (!acquired_) return DI_NOEFFECT;
    acquired_ = false;
    return DI_OK;
  }

  HRESULT GetDeviceState(DWORD size, void* data) override {
    if (!data || size != 256) return DIERR_INVALIDPARAM;
    std::lock_guard g(gLock);
    // Leaving the foreground takes the keyboard away from a foreground-mode device.
    if (acquired_ && foreground_ && !platform::win::IsInForeground(window_)) Lose();
    // Lose clears acquired_ as well, so this test has to come first or a loss would be reported as
    // DIERR_NOTACQUIRED.
    if (lost_) return DIERR_INPUTLOST;
    if (!acquired_) return DIERR_NOTACQUIRED;
    auto* state = static_cast<uint8_t*>(data);
    platform::win::ScanCodeState(state);
    // A key pressed and released again since the last read reads as down this once, so that
    // a quick tap between two polls still counts.
    uint32_t presses[256];
    // Say seen_ holds 3 for a key and one tap makes the count 4: the key reads as down although
    // its state is up, and once 4 is stored the next read shows it up.
    platform::win::ScanCodePresses(presses);
    for (int i = 0; i < 256; ++i)
      if (presses[i] != seen_[i]) state[i] |= 0x80;
    std::memcpy(seen_, presses, sizeof seen_);
    return DI_OK;
  }

  // Callers must hold gLock, which is not recursive. A device that is not acquired stays as it is.
  void Lose() {
    if (acquired_) acquired_ = false, lost_ = true;
  }

 private:
  ~Keyboard() override {
    std::lock_guard g(gLock);
    std::erase(gKeyboards, this);
  }

  bool formatSet_ = false;
  HWND window_ = nullptr;
  bool foreground_ = false;
  bool acquired_ = false;
  bool lost_ = false;
  uint32_t seen_[256] = {};  // the press counts at the last read (or acquisition)
};

class DirectInput final : public platform::com::ComObject<IDirectInput8> {
 public:
  HRESULT CreateDevice(REFGUID device, IDirectInputDevice8** out, IUnknown* outer) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    if (device != GUID_SysKeyboard) return DIERR_DEVICENOTREG;
    {
      // The block releases gLock before the Keyboard constructor takes it again.
      std::lock_guard g(gLock);
      if (gFailDevice) return DIERR_DEVICENOTREG;
    }
    *out = new Keyboard;
    return DI_OK;
  }
};

}  // namespace

void LoseKeyboard(int acquireFailures) {
  std::lock_guard g(gLock);
  for (Keyboard* k : gKeyboards) k->Lose();
  // Replaces any failures still pending; a negative argument counts as zero.
  gAcquireFailures = std::max(acquireFailures, 0);
}

void SetCreateFailure(bool objectFails, bool deviceFails) {
  std::lock_guard g(gLock);
  gFailObject = objectFails;
  gFailDevice = deviceFails;
}

int AcquireCalls() {
  std::lock_guard g(gLock);
  return gAcquireCalls;
}

void ResetInputHooks() {
  std::lock_guard g(gLock);
  gAcquireFailures = 0;
  gAcquireCalls = 0;
  gFailObject = gFailDevice = false;
}

}  // namespace platform::input

HRESULT DirectInput8Create(HINSTANCE, DWORD version, REFIID iid, void** out, IUnknown* outer) {
  using namespace platform::input;
  if (!out) return E_POINTER;
  *out = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (version < DIRECTINPUT_VERSION) return DIERR_OLDDIRECTINPUTVERSION;
  if (version > DIRECTINPUT_VERSION) return DIERR_BETADIRECTINPUTVERSION;
  if (iid != IID_IDirectInput8 && iid != IID_IUnknown) return E_NOINTERFACE;
  {
    std::lock_guard g(gLock);
    if (gFailObject) return E_FAIL;
  }
  *out = static_cast<IDirectInput8*>(new DirectInput);
  return DI_OK;
}
