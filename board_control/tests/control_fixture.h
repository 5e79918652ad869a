// Shared pieces of the board control's tests: a clean window system, a temporary registry,
// a parent window, and an event recorder that copies what the event records hold while the
// event lasts.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "board_control/link_interface.h"
#include "platform/com/dispatch.h"
#include "platform/com/host.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace control_test {

struct Event {
  DISPID id = 0;
  NodeEntry start{-2, -2};  // copies of the records, read during the event
  NodeEntry end{-2, -2};
  SHORT left = -1;
  SHORT match = -1;
  SHORT px = -1;
  SHORT ly = -1;
};

// Records the events of _ILinkAgainEvents.
inline platform::com::DispEventSink::Handler Recorder(std::vector<Event>* events) {
  using namespace platform::com;
  return [events](DISPID id, const DISPPARAMS* p) -> HRESULT {
    Event e;
    e.id = id;
    if (id == DISPID_LINKEV_Peek_On_Play || id == DISPID_LINKEV_Peek_On_Watch) {
      intptr_t s = 0, t = 0;
      if (FAILED(DispArgIntPtr(p, 0, &s, nullptr)) || FAILED(DispArgIntPtr(p, 1, &t, nullptr)))
        return DISP_E_TYPEMISMATCH;
      e.start = *reinterpret_cast<const NodeEntry*>(s);
      e.end = *reinterpret_cast<const NodeEntry*>(t);
      if (id == DISPID_LINKEV_Peek_On_Play) {
        if (FAILED(DispArgI2(p, 2, &e.left, nullptr)) || FAILED(DispArgI2(p, 3, &e.match, nullptr)))
          return DISP_E_TYPEMISMATCH;
      }
      if (DispArg(p, id == DISPID_LINKEV_Peek_On_Play ? 4 : 2)) return DISP_E_BADPARAMCOUNT;
    } else if (id == DISPID_LINKEV_DClick) {
      DispArgI2(p, 0, &e.px, nullptr);
      DispArgI2(p, 1, &e.ly, nullptr);
    } else if (DispArg(p, 0)) {
      return DISP_E_BADPARAMCOUNT;
    }
    events->push_back(e);
    return S_OK;
  };
}

inline LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// A visible top-level window to hold the controls.
inline HWND MakeParent() {
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ControlTestParent";
    RegisterClassA(&wc);
    registered = true;
  }
  return CreateWindowExA(0, "ControlTestParent", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

// A temporary registry for the test, removed afterwards.
class TempRegistry {
 public:
  TempRegistry() {
    dir_ = std::filesystem::temp_directory_path() /
           ("link_ctl_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    setenv("TORVANE_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
  }
  ~TempRegistry() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

 private:
  std::filesystem::path dir_;
};

inline std::string ReadKey(const std::string& path, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != 0) return "<no key>";
  char buf[1024] = {};
  DWORD size = sizeof buf, type = 0;
  LSTATUS st = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return st == 0 ? std::string(buf) : "<no value>";
}

inline bool KeyExists(const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != 0) return false;
  RegCloseKey(k);
  return true;
}

}  // namespace control_test
