// The registrar writes a script's keys in one replace of the registry file, and nothing at all
// when the registry already holds exactly what the script would leave.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "platform/com/com.h"
#include "platform/com/registrar.h"
#include "platform/win/registry.h"

using namespace platform::com;
namespace fs = std::filesystem;

namespace {

constexpr IID kLib{0x5555aaaa, 0x1234, 0x4321, {8, 7, 6, 5, 4, 3, 2, 1}};

// The script mixes the kinds of entries that matter for comparing: a plain key, a shared parent
// marked NoRemove, a ForceRemove key that is rebuilt from nothing, a named string, a number, and a
// key to delete.
const char* const kScript = R"(HKCR
{
  Test.Server.1 = s 'Server Class'
  {
    CLSID = s '{5555AAAA-1234-4321-0807-060504030201}'
  }
  NoRemove CLSID
  {
    ForceRemove {5555AAAA-1234-4321-0807-060504030201} = s 'Server Class'
    {
      ProgID = s 'Test.Server.1'
      ForceRemove 'Programmable'
      LocalServer32 = s '%MODULE%'
      val AppID = s '{6C79014B-8143-47DB-B41C-BA75D0474C87}'
      val Flags = d '17'
    }
  }
  Delete Test.Old
})";

// Keeps the registry file in a folder of its own and watches that folder, so a test can count how
// often the file was replaced.
class RegistrarWrites : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("com_regw_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    setenv("TORVANE_REGISTRY", (dir_ / "registry.txt").c_str(), 1);
    // Non-blocking, so that Replacements returns when the queue is empty and does not wait for
    // another event.
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    // IN_MOVED_TO reports a file renamed into the folder, which is how a replace shows up. The
    // watch needs an existing folder, so it comes after the folder is made.
    inotify_add_watch(fd_, dir_.c_str(), IN_MOVED_TO);
  }
  void TearDown() override {
    ::close(fd_);
    fs::remove_all(dir_);
  }

  // How many times the registry file was replaced since the last call.
  int Replacements() {
    // The bytes are read as inotify_event records, so the buffer needs their alignment.
    alignas(inotify_event) char buf[8192];
    int count = 0;
    ssize_t n;
    // One read can return several events. Reading until nothing is left empties the queue, so the
    // next call counts only what happens after this one.
    while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
      for (char* p = buf; p < buf + n;) {
        auto* e = reinterpret_cast<inotify_event*>(p);
        if (e->len && std::string(e->name) == "registry.txt") ++count;
        // Records differ in length: a fixed header is followed by len bytes of name, padding
        // included. Stepping by the header alone would land inside the name.
        p += sizeof(inotify_event) + e->len;
      }
    }
    return count;
  }

  // Calling this twice with the same module asks for exactly the same registration, which is the
  // repeat the tests measure.
  static HRESULT Register(const char* module = "Z:\\game\\Server") {
    return RunRegistryScript(kScript, {{"MODULE", module}}, true);
  }

  // Creates the key if it is missing, so it can also plant extra keys. A null name sets the
  // default value. A failed ASSERT leaves only this helper, not the test that called it.
  static void SetString(const char* sub, const char* name, const char* value) {
    HKEY k;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, sub, &k), ERROR_SUCCESS);
    RegSetValueExA(k, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value), std::strlen(value) + 1);
    RegCloseKey(k);
  }
  static void DeleteValue(const char* sub, const char* name) {
    HKEY k;
    // Unlike SetString, this expects the key to be there and does not create it.
    ASSERT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, sub, &k), ERROR_SUCCESS);
    RegDeleteValueA(k, name);
    RegCloseKey(k);
  }
  static bool KeyExists(const char* sub) {
    HKEY k;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, sub, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
  }
  // The two marker texts let a test tell a missing key from a missing value. A null name reads the
  // default value.
  static std::string String(const char* sub, const char* name) {
    char buf[256] = {};
    HKEY k;
    if (RegOpenKeyA(HKEY_CLASSES_ROOT, sub, &k) != ERROR_SUCCESS) return "<no key>";
    DWORD size = sizeof buf, type = 0;
    LONG e = RegQueryValueExA(k, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(k);
    return e == ERROR_SUCCESS ? buf : "<no value>";
  }

  fs::path dir_;
  int fd_ = -1;
};

// A macro and not a constant, because neighbouring string literals join at compile time: CLS
// "\\Programmable" becomes one path.
#define CLS "CLSID\\{5555AAAA-1234-4321-0807-060504030201}"

// Replacements is read after every step, so each count covers one step only: 1 for the first
// registration, 0 for the repeat, 1 for the removal.
TEST_F(RegistrarWrites, AScriptIsOneWriteAndARepeatIsNone) {
  ASSERT_EQ(Register(), S_OK);
  EXPECT_EQ(Replacements(), 1);
  EXPECT_EQ(String(CLS "\\LocalServer32", nullptr), "Z:\\game\\Server");
  EXPECT_TRUE(KeyExists(CLS "\\Programmable"));
  ASSERT_EQ(Register(), S_OK);
  EXPECT_EQ(Replacements(), 0);
  ASSERT_EQ(RunRegistryScript(kScript, {}, false), S_OK);  // unregistration: one write as well
  EXPECT_EQ(Replacements(), 1);
  EXPECT_FALSE(KeyExists(CLS));
  EXPECT_TRUE(KeyExists("CLSID"));  // NoRemove
}

// After a first registration the registry is changed by hand; registering again writes (once)
// exactly when the registration would leave the registry other than it is.
TEST_F(RegistrarWrites, ARepeatWritesOnlyWhenTheRegistryDiffers) {
  // A case changes the registry, registers again with its module, and gives the expected number of
  // writes and the state afterwards. A number stored as the text "17" counts as a difference,
  // since the value type matters too. A stray value in the ForceRemove class key must go, while an
  // extra key below Test.Server.1 stays and causes no write.
  struct Case {
    const char* what;
    std::function<void()> change;
    const char* module;
    int writes;
    std::function<bool()> after;
  } cases[] = {
      {"nothing changed", [] {}, "Z:\\game\\Server", 0, [] { return true; }},
      {"program moved", [] {}, "Z:\\other\\Server", 1,
       [] { return String(CLS "\\LocalServer32", nullptr) == "Z:\\other\\Server"; }},
      {"text changed", [] { SetString("Test.Server.1", nullptr, "Other"); }, "Z:\\game\\Server", 1,
       [] { return String("Test.Server.1", nullptr) == "Server Class"; }},
      {"number changed to text", [] { SetString(CLS, "Flags", "17"); }, "Z:\\game\\Server", 1, [] { return true; }},
      {"value missing", [] { DeleteValue(CLS, "AppID"); }, "Z:\\game\\Server", 1,
       [] { return String(CLS, "AppID") == "{6C79014B-8143-47DB-B41C-BA75D0474C87}"; }},
      {"extra value in a rebuilt key", [] { SetString(CLS, "Stray", "x"); }, "Z:\\game\\Server", 1,
       [] { return String(CLS, "Stray") == "<no value>"; }},
      {"extra key below a rebuilt key", [] { SetString(CLS "\\Programmable\\Deep", nullptr, "x"); }, "Z:\\game\\Server",
       1, [] { return !KeyExists(CLS "\\Programmable\\Deep"); }},
      {"extra key where nothing is rebuilt", [] { SetString("Test.Server.1\\Extra", nullptr, "x"); },
       "Z:\\game\\Server", 0, [] { return KeyExists("Test.Server.1\\Extra"); }},
      {"extra class beside", [] { SetString("CLSID\\{00000000-0000-0000-0000-000000000001}", nullptr, "x"); },
       "Z:\\game\\Server", 0, [] { return KeyExists("CLSID\\{00000000-0000-0000-0000-000000000001}"); }},
      {"key to delete present", [] { SetString("Test.Old", nullptr, "x"); }, "Z:\\game\\Server", 1,
       [] { return !KeyExists("Test.Old"); }},
  };
  for (const Case& c : cases) {
    // A null subkey clears everything below the root, so no case sees what the previous one left.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, nullptr);
    ASSERT_EQ(Register(), S_OK) << c.what;
    c.change();
    // Drops the events of the first registration and of the change, so that the next count covers
    // the repeat alone.
    Replacements();
    ASSERT_EQ(Register(c.module), S_OK) << c.what;
    EXPECT_EQ(Replacements(), c.writes) << c.what;
    EXPECT_TRUE(c.after()) << c.what;
    ASSERT_EQ(Register(c.module), S_OK) << c.what;
    // Whatever the repeat wrote must now compare equal, or every later registration would write
    // again.
    EXPECT_EQ(Replacements(), 0) << c.what << ": the second repeat";
  }
}

// Type library registration follows the same rule as scripts: one replace the first time, none
// when the same data is registered again.
TEST_F(RegistrarWrites, TypeLibraryRegistrationIsOneWriteAndARepeatIsNone) {
  ASSERT_EQ(RegisterTypeLibrary(kLib, 1, 4, "Test 1.4 Type Library", "Z:\\game\\Server"), S_OK);
  EXPECT_EQ(Replacements(), 1);
  EXPECT_EQ(QueryRegTypeLib(kLib, 1, 4), S_OK);
  ASSERT_EQ(RegisterTypeLibrary(kLib, 1, 4, "Test 1.4 Type Library", "Z:\\game\\Server"), S_OK);
  EXPECT_EQ(Replacements(), 0);
}

}  // namespace
