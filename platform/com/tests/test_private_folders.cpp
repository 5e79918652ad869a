// The folders of the local servers' sockets and of the named mutexes: one another user owns or
// can reach is refused, never used or changed.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/base/private_folder.h"
#include "platform/com/com_object.h"
#include "platform/com/local_server.h"
#include "platform/win/named_mutex.h"
#include "platform/win/registry.h"

namespace {

constexpr CLSID kClsid{0x6D5E4F3A, 0x1212, 0x3434, {5, 6, 7, 8, 1, 2, 3, 4}};

// The tests only register this factory, so it refuses to create anything and clears the out
// pointer as COM requires.
class Factory final : public platform::com::StackComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown*, REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT LockServer(BOOL) override { return S_OK; }
};

// Each test gets a fresh root folder, a registry file inside it, and a registered program for
// kClsid. Without that entry a server lookup could fail for want of a program and not because of
// the folder.
class PrivateFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    // This has to be a writable array, because mkdtemp replaces the X characters in place. The
    // folder it makes has mode 0700.
    char tmpl[] = "/tmp/torvane-pf-XXXXXX";
    root_ = mkdtemp(tmpl);
    setenv("TORVANE_REGISTRY", (root_ + "/registry").c_str(), 1);
    HKEY k = nullptr;
    std::string key = "CLSID\\" + platform::FormatGuid(kClsid) + "\\LocalServer32";
    RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr);
    const char prog[] = "Z:\\nowhere\\server";  // never started: the folder is refused first
    // The size includes the terminating zero, as REG_SZ data should.
    RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(prog), sizeof prog);
    RegCloseKey(k);
  }
  void TearDown() override {
    // The variables are cleared so that later tests in the same process do not look into a folder
    // that is about to be deleted.
    unsetenv("TORVANE_COM_DIR");
    unsetenv("TORVANE_OBJECTS_DIR");
    std::string cmd = "rm -rf '" + root_ + "'";
    if (system(cmd.c_str()) != 0) {
    }
  }
  // Both kinds of objects in `folder`.
  void UseFolder(const std::string& folder) {
    // The last argument overwrites an earlier value, so the loop over the refused folders can call
    // this once for each case.
    setenv("TORVANE_COM_DIR", folder.c_str(), 1);
    setenv("TORVANE_OBJECTS_DIR", folder.c_str(), 1);
  }
  std::string root_;
};

// Neither "new" nor "servers" exists yet, so both levels have to be made by the registration.
TEST_F(PrivateFolders, AFolderOfTheUserAloneIsMadeAndUsed) {
  const std::string folder = root_ + "/new/servers";
  UseFolder(folder);
  Factory f;
  DWORD cookie = 0;
  ASSERT_EQ(CoRegisterClassObject(kClsid, &f, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  struct stat st {};
  ASSERT_EQ(stat(folder.c_str(), &st), 0);
  // The mask drops the file type bits from st_mode and leaves the permissions, which must give the
  // owner everything and others nothing.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  HANDLE m = CreateMutexA(nullptr, TRUE, "Torvane test mutex");
  EXPECT_NE(m, nullptr);
  if (m) CloseHandle(m);
  CoRevokeClassObject(cookie);
}

TEST_F(PrivateFolders, AFolderOthersCanReachIsRefused) {
  struct Case {
    const char* what;
    std::string folder;
    std::string why;  // what the refusal says
  };
  const std::string open = root_ + "/open", group = root_ + "/group", link = root_ + "/link",
                    file = root_ + "/file", theirs = root_ + "/theirs";
  ASSERT_EQ(mkdir(open.c_str(), 0700), 0);
  // The mode given to mkdir is cut down by the umask, for example 0777 to 0755 with umask 022. A
  // separate chmod sets exactly the bits the case needs.
  chmod(open.c_str(), 0777);
  ASSERT_EQ(mkdir(group.c_str(), 0700), 0);
  chmod(group.c_str(), 0750);
  ASSERT_EQ(symlink(root_.c_str(), link.c_str()), 0);  // leads to a private folder, but is a link
  ASSERT_EQ(close(creat(file.c_str(), 0600)), 0);
  // Owned by another user: made so here when the test may hand a folder over, else the root.
  std::string other = "/";
  // Only a privileged user may give a folder away. For anyone else "/" serves as a folder that
  // belongs to another user.
  if (geteuid() == 0) {
    ASSERT_EQ(mkdir(theirs.c_str(), 0700), 0);
    ASSERT_EQ(chown(theirs.c_str(), 65534, 65534), 0);
    other = theirs;
  }
  // Each reason is only the start of the expected message, which is why the mode texts leave their
  // bracket open.
  const Case cases[] = {
      {"writable by all", open, "other users have access to it (mode 0777"},
      {"readable by the group", group, "other users have access to it (mode 0750"},
      {"a symbolic link", link, "it is a symbolic link"},
      {"a file", file, "it is not a folder"},
      {"another user's", other, "it is owned by another user"},
  };
  for (const Case& c : cases) {
    UseFolder(c.folder);
    std::string why;
    EXPECT_FALSE(platform::EnsurePrivateFolder(c.folder, &why)) << c.what;
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // message begins with the reason.
    EXPECT_EQ(why.rfind(c.why, 0), 0u) << c.what << ": " << why;
    Factory f;
    // Starts at a value other than zero, so the check below proves that the refused call cleared
    // it.
    DWORD cookie = 7;
    EXPECT_EQ(CoRegisterClassObject(kClsid, &f, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie), E_ACCESSDENIED)
        << c.what;
    EXPECT_EQ(cookie, 0u);
    IDispatch* d = nullptr;
    EXPECT_EQ(platform::com::CreateLocalServerInstance(kClsid, IID_IDispatch, reinterpret_cast<void**>(&d)),
              E_ACCESSDENIED)
        << c.what;
    // Clears the last error so that a code left by an earlier call cannot satisfy the check.
    SetLastError(0);
    EXPECT_EQ(CreateMutexA(nullptr, TRUE, "Torvane test mutex"), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.what;
    EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "Torvane test mutex"), nullptr) << c.what;
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << c.what;
  }
  // Nothing was put in them, and nothing about them changed.
  struct stat st {};
  ASSERT_EQ(stat(open.c_str(), &st), 0);
  // A refused folder is not repaired: the open permissions must still be there.
  EXPECT_EQ(st.st_mode & 0777, 0777u);
  EXPECT_EQ(rmdir(open.c_str()), 0);  // still empty
  EXPECT_EQ(rmdir(group.c_str()), 0);
  // Only a folder the test made itself is removed, never "/". As rmdir fails on a folder with
  // contents, this also shows that nothing was created in it.
  if (other == theirs) {
    EXPECT_EQ(rmdir(theirs.c_str()), 0);
  }
}

}  // namespace
