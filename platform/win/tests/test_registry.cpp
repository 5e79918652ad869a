/*
 * Exercises the registry calls against a text file whose path comes from an environment variable,
 * with a fresh folder for each test. Changes go in through the Reg* calls and are checked three
 * ways: by reading them back, by looking at the file itself and by counting how often the file is
 * replaced. Pointing the variable at another file and back forces a new read, which stands for a
 * second process. Tests that count replacements or probe the lock must write something first,
 * because the folder and the lock file come into being with the first write.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/win/registry.h"

namespace fs = std::filesystem;

namespace {

// The test name is part of the folder name, so tests in one process do not see each other's keys.
class Registry : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("torvane_reg_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    // SetUp does not create "sub"; the first write to the registry has to make it.
    file_ = (dir_ / "sub" / "registry.txt").string();
    ::setenv("TORVANE_REGISTRY", file_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Reads a text value, or returns a marker that tells the failures apart: no such key, no
  // readable value, or a value of another type. Tests use "<not text>" as proof that a number
  // exists. A text that does not fit the 256 bytes also comes back as "<no value>".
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

  static void SetDword(HKEY root, const char* sub, const char* name, DWORD v) {
    HKEY k;
    // A failed ASSERT leaves this helper but not the calling test, which goes on with the test
    // marked as failed.
    ASSERT_EQ(RegCreateKeyA(root, sub, &k), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExA(k, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), sizeof v), ERROR_SUCCESS);
    RegCloseKey(k);
  }

  // Counts the times the registry file is replaced, from the folder's rename events.
  class Replacements {
   public:
    explicit Replacements(const std::string& file) : name_(fs::path(file).filename().string()) {
      fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      // The watch is on the folder, not the file: a rename puts a new file under the old name, and
      // a watch on the old file would not follow it. The folder must already exist.
      inotify_add_watch(fd_, fs::path(file).parent_path().c_str(), IN_MOVED_TO | IN_CLOSE_WRITE);
    }
    ~Replacements() { ::close(fd_); }
    // Returns the running total since construction, not the number since the last call. The
    // descriptor is non-blocking, so the loop ends when no events are queued.
    int Count() {
      alignas(inotify_event) char buf[8192];
      ssize_t n;
      while ((n = ::read(fd_, buf, sizeof buf)) > 0) {
        for (char* p = buf; p < buf + n;) {
          auto* e = reinterpret_cast<inotify_event*>(p);
          // Other files in the folder raise events too, so the target name of the rename has to
          // match. Writes in place are watched but not counted.
          if ((e->mask & IN_MOVED_TO) && e->len && name_ == e->name) ++count_;
          // Records vary in length: `len` bytes of name follow the fixed part.
          p += sizeof(inotify_event) + e->len;
        }
      }
      return count_;
    }

   private:
    std::string name_;
    int fd_ = -1;
    int count_ = 0;
  };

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
  // A line break and a percent sign would upset a line-based file if they were stored as they are;
  // both must survive the round trip.
  const char* model = "Apart\nment%";
  RegSetValueExA(k, "ThreadingModel", 0, REG_SZ, reinterpret_cast<const BYTE*>(model), std::strlen(model) + 1);
  DWORD dw = 0x12345678;
  RegSetValueExA(k, "Flags", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dw), sizeof dw);
  RegCloseKey(k);
  ASSERT_TRUE(fs::exists(file_));

  // Another process's view: drop the cached copy by pointing away and back.
  ::setenv("TORVANE_REGISTRY", (dir_ / "other.txt").string().c_str(), 1);
  // This lookup happens while the variable names a file without the key, so finding nothing shows
  // that the cached copy is no longer in use.
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, "clsid\\{5412c91d-3e03-412b-92f7-ae762d7c4e2b}\\INPROCSERVER32", ""),
            "<no key>");
  ::setenv("TORVANE_REGISTRY", file_.c_str(), 1);
  const char* sub = "clsid\\{5412c91d-3e03-412b-92f7-ae762d7c4e2b}\\INPROCSERVER32";
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, sub, nullptr), path);
  EXPECT_EQ(QueryString(HKEY_CLASSES_ROOT, sub, "threadingmodel"), model);
  ASSERT_EQ(RegOpenKeyExA(HKEY_CLASSES_ROOT, sub, 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD type = 0, size = 0;
  // With no buffer the call succeeds and reports the type and the size needed. That size, 4, then
  // serves as the buffer size for the next read.
  EXPECT_EQ(RegQueryValueExA(k, "flags", nullptr, &type, nullptr, &size), ERROR_SUCCESS);
  EXPECT_EQ(type, REG_DWORD);
  EXPECT_EQ(size, 4u);
  DWORD got = 0;
  EXPECT_EQ(RegQueryValueExA(k, "FLAGS", nullptr, nullptr, reinterpret_cast<BYTE*>(&got), &size), ERROR_SUCCESS);
  EXPECT_EQ(got, dw);
  char small[4];
  size = sizeof small;
  // Too small a buffer fails but still reports the full size, including the zero that was added
  // when the text was stored.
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
  // Plain deletion refuses a key that has sub-keys; RegDeleteTreeA below removes the same key
  // together with "deep".
  EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Torvane\\A"), ERROR_ACCESS_DENIED);  // has a sub-key

  HKEY t;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\torvane", 0, KEY_READ, &t), ERROR_SUCCESS);
  char name[8];
  DWORD n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(t, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_SUCCESS);
  // "a" comes before "B" although it was created later and 'B' has the lower byte value: the order
  // ignores case.
  EXPECT_STREQ(name, "a");
  // On input the count is the room including the zero, on output the length without it. A
  // one-letter name thus needs 2 on input and gives back 1, and the count must be set again before
  // each call.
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
  // `k` is still open on "deep", which went with the tree. Writing through it must fail and not
  // bring the key back.
  EXPECT_EQ(RegSetValueExA(k, "x", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_KEY_DELETED);
  RegCloseKey(k);
  EXPECT_EQ(RegDeleteKeyA(t, "b"), ERROR_SUCCESS);
  n = sizeof name;
  EXPECT_EQ(RegEnumKeyExA(t, 0, name, &n, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);
  EXPECT_EQ(RegDeleteKeyA(t, "b"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(t);
  // The same path under another root is a different key.
  EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Torvane", 0, KEY_READ, &t), ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, AnUpdateWritesItsChangesOnceAndHoldsTheLockMeanwhile) {
  // Creates the folder and the lock file, which the watch and the open() without O_CREAT below
  // depend on.
  SetDword(HKEY_CURRENT_USER, "Software\\Torvane", "Before", 1);
  Replacements replaced(file_);
  {
    platform::win::RegistryUpdate update;
    // flock locks belong to the opened file, not to the process, so this second descriptor
    // competes with the registry's own just as another process would.
    int other = ::open((file_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Software\\Torvane", "Before"), "<not text>");
    SetDword(HKEY_CURRENT_USER, "Software\\Torvane", "Before", 1);  // changes nothing: no lock yet
    // Succeeds because nothing has changed yet. The probe has to let go again at once, or the next
    // change could not get the lock.
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
    ::flock(other, LOCK_UN);
    SetDword(HKEY_CURRENT_USER, "Software\\Torvane\\K0", "v", 0);
    // From the first real change on, another writer (any process) waits: the lock file is taken.
    EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
    for (int i = 1; i < 5; ++i) SetDword(HKEY_CURRENT_USER, ("Software\\Torvane\\K" + std::to_string(i)).c_str(), "v", i);
    {
      platform::win::RegistryUpdate inner;  // joins the outer one
      SetDword(HKEY_CURRENT_USER, "Software\\Torvane", "Inner", 7);
      // Reports success without writing: the count below is still 0, and the outer update writes
      // the changes of both.
      EXPECT_TRUE(inner.Commit());
    }
    EXPECT_EQ(replaced.Count(), 0);
    std::ifstream in(file_);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("K4"), std::string::npos);  // nothing on disk yet
    // "<no value>" and not "<no key>": the key is found, it merely has no default value.
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Software\\Torvane\\K4", ""), "<no value>");  // but this thread sees it
    EXPECT_TRUE(update.Commit());
    EXPECT_EQ(replaced.Count(), 1);
    EXPECT_TRUE(update.Commit());  // nothing new: nothing written
    ::close(other);
  }
  // Leaving the scope after a commit does not write a second time.
  EXPECT_EQ(replaced.Count(), 1);
  int other = ::open((file_ + ".lock").c_str(), O_RDWR | O_CLOEXEC);
  EXPECT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);  // released
  ::close(other);

  // Another process's view: everything, once.
  ::setenv("TORVANE_REGISTRY", (dir_ / "other.txt").string().c_str(), 1);
  EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Software\\Torvane", "Before"), "<no key>");
  ::setenv("TORVANE_REGISTRY", file_.c_str(), 1);
  HKEY k;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Torvane", 0, KEY_READ, &k), ERROR_SUCCESS);
  DWORD v = 0, size = sizeof v;
  EXPECT_EQ(RegQueryValueExA(k, "Inner", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  EXPECT_EQ(v, 7u);
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Torvane\\K4", 0, KEY_READ, &k), ERROR_SUCCESS);
  RegCloseKey(k);
}

// Each case makes one change and states how many file replacements it must cause. The cases run in
// order and build on one another: "other number" leaves Count at 4, so "name in other case" writes
// an equal value and differs in the spelling of the name alone, which still counts as a change.
TEST_F(Registry, AChangeThatChangesNothingWritesNothing) {
  SetDword(HKEY_CURRENT_USER, "Software\\Torvane", "Count", 3);
  HKEY k;
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Torvane", &k), ERROR_SUCCESS);
  const char* text = "same";
  ASSERT_EQ(RegSetValueExA(k, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 5), ERROR_SUCCESS);
  // Made after the setup writes so that they are not counted.
  Replacements replaced(file_);
  struct Case {
    const char* what;
    std::function<LONG()> change;
    int writes;
  } cases[] = {
      {"existing key", [&] { HKEY h; LONG e = RegCreateKeyA(HKEY_CURRENT_USER, "software\\TORVANE", &h); RegCloseKey(h); return e; }, 0},
      {"same text, zero added", [&] { return RegSetValueExA(k, "Name", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 4); }, 0},
      {"same number", [&] { DWORD v = 3; return RegSetValueExA(k, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4); }, 0},
      {"same bytes, other type", [&] { return RegSetValueExA(k, "Name", 0, REG_EXPAND_SZ, reinterpret_cast<const BYTE*>(text), 5); }, 1},
      {"other number", [&] { DWORD v = 4; return RegSetValueExA(k, "Count", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4); }, 1},
      {"name in other case", [&] { DWORD v = 4; return RegSetValueExA(k, "COUNT", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4); }, 1},
      {"new key", [&] { HKEY h; LONG e = RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Torvane\\New", &h); RegCloseKey(h); return e; }, 1},
  };
  // Summed over the cases because Count() never starts again: it stays 0 for the first three, then
  // goes 1, 2, 3, 4.
  int expected = 0;
  for (const Case& c : cases) {
    EXPECT_EQ(c.change(), ERROR_SUCCESS) << c.what;
    expected += c.writes;
    EXPECT_EQ(replaced.Count(), expected) << c.what;
  }
  RegCloseKey(k);
}

TEST_F(Registry, AChangeThatCannotBeWrittenIsNotKept) {
  SetDword(HKEY_CURRENT_USER, "Software\\Torvane", "Kept", 1);
  // The temporary file cannot be made: a folder stands where it would go.
  fs::create_directories(file_ + ".tmp." + std::to_string(::getpid()));
  HKEY k;
  // Works although the file cannot be written, because opening an existing key changes nothing.
  ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Torvane", &k), ERROR_SUCCESS);
  DWORD v = 2;
  // Outside an update the write happens inside the call, so the failure shows here and the value
  // is taken back from memory too.
  EXPECT_EQ(RegSetValueExA(k, "Lost", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_CANTWRITE);
  DWORD size = sizeof v;
  EXPECT_EQ(RegQueryValueExA(k, "Lost", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_FILE_NOT_FOUND);
  {
    platform::win::RegistryUpdate update;
    v = 3;
    // Inside an update the call changes memory alone and succeeds; the failure first appears at
    // Commit, which must then drop the change.
    EXPECT_EQ(RegSetValueExA(k, "AlsoLost", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4), ERROR_SUCCESS);
    EXPECT_FALSE(update.Commit());
  }
  EXPECT_EQ(RegQueryValueExA(k, "AlsoLost", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(RegQueryValueExA(k, "Kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&v), &size), ERROR_SUCCESS);
  RegCloseKey(k);
}

}  // namespace
