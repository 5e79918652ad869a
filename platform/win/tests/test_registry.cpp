#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/win/registry.h"

namespace fs = std::filesystem;

namespace {

class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("torvane_reg_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    file_ = (dir_ / "sub" / "registry.txt").string();
    ::setenv("TORVANE_REGISTRY", file_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  static std::string QueryString(HKEY root, const char* sub, const char* name) {
    HKEY k;
    if (RegOpenKeyExA(root, sub, 0, KEY_READ, &k) != ERROR_SUCCESS) return "<no key>";
    char buf[256];
    DWORD size = sizeof buf, type = 0;
    LONG e = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    if (e != ERROR_SUCCESS) return "<no value>";
    return type == REG_SZ ? std::string(buf) : "<not text>";
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(Registry, RoundTripThroughTheFileWithCaseBlindNames) {
  HKEY k;
  DWORD disp = 0;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CLASSES_ROOT, "CLSID\\{5412C91D-3E03-412B-92F7-AE762D7C4E2B}\\InprocServer32", 0,
                            nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, &disp),
            ERROR_SUCCESS);
  EXPECT_EQ(disp, REG_CREATED_NEW_KEY);
  const char* path = "Z:\\game\\link 连连看.dll";  // spaces, cp936 and a tab-free text
  ASSERT_EQ(RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(path), std::strlen(path)),
            ERROR_SUCCESS);  // without its zero: stored with one
  const char* model = "Apart\nment%";
  RegSetValueExA(k, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), std::strlen(model) + 1);
  DWORD dw = 0x12345678;
  RegSetValueExA(k, "Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
  RegCloseKey(k);
  ASSERT_TRUE(fs::exists(file_));

  // Another process's view: drop the cached copy by pointing away and back.
  ::setenv("TORVANE_REGISTRY", (dir_ / "other.txt").string().c_str(), 1);
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, "clsid\\{5412c91d-3e03-412b-92f7-ae762d7c4e2b}\\INPROCSERVER32", ""),
            "<no key>");
  ::setenv("TORVANE_REGISTRY", file_.c_str(), 1);
  const char* sub = "clsid\\{5412c91d-3e03-412b-92f7-ae762d7c4e2b}\\INPROCSERVER32";
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, sub, nullptr), path);
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, sub, "threadingmodel"), model);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, sub, 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  EXPECT_EQ(RegQueryValueExA(k, "flags", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  DWORD got = 0;
  EXPECT_EQ(RegQueryValueExA(k, "FLAGS", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, dw);
  char small[4];
  size = sizeof small;
  EXPECT_EQ(RegQueryValueExA(k, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(small), &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, std::strlen(path) + 1);
  EXPECT_EQ(RegDeleteValueA(k, "FLAGS"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(k, "flags"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(k);
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);

  // A damaged line in the file is skipped, the rest still reads.
  std::ofstream(file_, std::ios::app) << "V garbage\nK\n";
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, sub, "ThreadingModel"), model);
}

TEST_F(Registry, DeleteRulesAndEnumeration) {
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Torvane\\B", &k), ERROR_SUCCESS);
  RegCloseKey(k);
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Torvane\\a\\deep", &k), ERROR_SUCCESS);
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Torvane\\a\\deep", &k), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Torvane\\A"), ERROR_ACCESS_DENIED);  // has a sub-key

  HKEY t;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\torvane", 0, KEY_READ, &t), ERROR_SUCCESS);
  char name[8];
  DWORD n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(t, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "a");
  EXPECT_EQ(n, 1u);
  n = 1;  // no room for the zero
  EXPECT_EQ(RegEnumKeyExA(t, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(t, 1, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  EXPECT_STREQ(name, "B");
  n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(t, 2, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

  EXPECT_EQ(RegDeleteTreeA(HKEY_CURRENT_USER, "software\\TORVANE\\a"), ERROR_SUCCESS);
  DWORD v = 1;
  EXPECT_EQ(RegSetValueExA(k, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  RegCloseKey(k);
  EXPECT_EQ(RegDeleteKeyA(t, "b"), ERROR_SUCCESS);
  n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(t, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKeyA(t, "b"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(t);
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Torvane", 0, KEY_READ, &t), ERROR_FILE_NOT_FOUND);
}

}  // namespace
