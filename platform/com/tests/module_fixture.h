// Shared by the tests that host a control module as the table does: a temporary registry,
// a parent window for the controls, registry readers, and a fixture that registers the module
// in a clean window system and COM runtime.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "platform/com/host.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace module_test {

// The module of that name in the game folder the tests run with.
inline std::string GameModulePath(const char* file) {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return std::string(dir ? dir : ".") + "/" + file;
}

// A temporary registry for the test, removed afterwards.
class TempRegistry {
 public:
  TempRegistry() {
    dir_ = std::filesystem::temp_directory_path() /
           ("module_test_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
    setenv("TORVANE_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
  }
  ~TempRegistry() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  TempRegistry(const TempRegistry&) = delete;
  TempRegistry& operator=(const TempRegistry&) = delete;

 private:
  std::filesystem::path dir_;
};

inline LRESULT ParentProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// A visible top-level window to hold the controls.
inline HWND MakeParent() {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (!GetClassInfoExA(GetModuleHandleA(nullptr), "ModuleTestParent", &existing)) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "ModuleTestParent";
    RegisterClassA(&wc);
  }
  return CreateWindowExA(0, "ModuleTestParent", "host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                         nullptr, GetModuleHandleA(nullptr), nullptr);
}

// The text of a key's value (its default value without a name); "<no key>" or "<no value>".
inline std::string ReadKey(const std::string& path, const char* name = nullptr) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != 0) return "<no key>";
  char buf[1024] = {};
  DWORD size = sizeof buf, type = 0;
  const LSTATUS st = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
  RegCloseKey(k);
  return st == 0 ? std::string(buf) : "<no value>";
}

inline bool KeyExists(const std::string& path) {
  HKEY k = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, path.c_str(), 0, KEY_READ, &k) != 0) return false;
  RegCloseKey(k);
  return true;
}

// The module registered in the test's own registry and a parent window; a subclass releases
// its controls in its TearDown before this one's.
class ModuleHostTest : public ::testing::Test {
 protected:
  explicit ModuleHostTest(std::string modulePath) : modulePath_(std::move(modulePath)) {}

  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    CoInitialize(nullptr);
    ASSERT_EQ(platform::com::RegisterServerModule(modulePath_), S_OK);
    parent_ = MakeParent();
    ASSERT_NE(parent_, nullptr);
  }
  void TearDown() override {
    platform::win::testing::ResetWindowSystem();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }

  TempRegistry registry_;
  std::string modulePath_;
  HWND parent_ = nullptr;
};

}  // namespace module_test
