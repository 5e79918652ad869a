// The runtime's registry operations over the registry stand-in.
#include "platform/com/registry_edge.h"

#include <vector>

#include "platform/base/text.h"
#include "platform/win/registry.h"

namespace platform::com {

namespace {

// Maps root-and-path operations onto the Win32-style registry calls and reduces their status codes
// to a bool. Apart from RegistryDeleteTree, an operation opens its key through the Key class, does
// its work and closes the handle on return, so no handle is kept between calls. Readers open an
// existing key for reading; setters go through the creating form, so writing a value also makes a
// missing key. An empty value name is passed on as a null pointer, which addresses the key's
// default value.
HKEY RootHandle(RootKey root) {
  switch (root) {
    case RootKey::CurrentUser: return HKEY_CURRENT_USER;
    case RootKey::LocalMachine: return HKEY_LOCAL_MACHINE;
    case RootKey::ClassesRoot: break;
  }
  return HKEY_CLASSES_ROOT;
}

// Owns one open handle for the length of a call. A null handle is the sole sign of failure, so
// callers test get() before use. Copying is deleted because two copies would close the same handle
// twice.
class Key {
 public:
  Key(RootKey root, const std::string& path, bool create) {
    // The creating form also opens a key that is already there, with full access; the other form
    // fails on a missing key and grants reading only, so code that writes must pass create as
    // true.
    LSTATUS st = create ? RegCreateKeyExA(RootHandle(root), path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &h_, nullptr)
                        : RegOpenKeyExA(RootHandle(root), path.c_str(), 0, KEY_READ, &h_);
    if (st != static_cast<LSTATUS>(ERROR_SUCCESS)) h_ = nullptr;
  }
  ~Key() {
    if (h_) RegCloseKey(h_);
  }
  Key(const Key&) = delete;
  Key& operator=(const Key&) = delete;
  HKEY get() const { return h_; }

 private:
  HKEY h_ = nullptr;
};

}  // namespace

// Leaves *out untouched when the name matches no root.
bool RootFromName(std::string_view name, RootKey* out) {
  if (EqualsNoCase(name, "HKCR") || EqualsNoCase(name, "HKEY_CLASSES_ROOT")) *out = RootKey::ClassesRoot;
  else if (EqualsNoCase(name, "HKCU") || EqualsNoCase(name, "HKEY_CURRENT_USER")) *out = RootKey::CurrentUser;
  else if (EqualsNoCase(name, "HKLM") || EqualsNoCase(name, "HKEY_LOCAL_MACHINE")) *out = RootKey::LocalMachine;
  else return false;
  return true;
}

// The temporary Key lives to the end of the expression, so its handle is closed again before the
// caller sees the answer. A key that already existed counts as success.
bool RegistryCreateKey(RootKey root, const std::string& path) { return Key(root, path, true).get() != nullptr; }

bool RegistryKeyExists(RootKey root, const std::string& path) { return Key(root, path, false).get() != nullptr; }

bool RegistryHasSubkeys(RootKey root, const std::string& path) {
  Key k(root, path, false);
  if (!k.get()) return false;
  char name[512];
  DWORD size = sizeof name;
  // Asking for index 0 is enough: one sub-key proves the point. An empty key and a failing call
  // both answer false.
  return RegEnumKeyExA(k.get(), 0, name, &size, nullptr, nullptr, nullptr, nullptr) ==
         static_cast<LSTATUS>(ERROR_SUCCESS);
}

bool RegistrySetString(RootKey root, const std::string& path, const std::string& name, const std::string& value) {
  Key k(root, path, true);
  if (!k.get()) return false;
  // The stored size counts the terminating zero, as REG_SZ expects: "abc" is written as 4 bytes.
  return RegSetValueExA(k.get(), name.empty() ? nullptr : name.c_str(), 0, REG_SZ,
                        reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1)) ==
         static_cast<LSTATUS>(ERROR_SUCCESS);
}

bool RegistrySetDword(RootKey root, const std::string& path, const std::string& name, DWORD value) {
  Key k(root, path, true);
  if (!k.get()) return false;
  return RegSetValueExA(k.get(), name.empty() ? nullptr : name.c_str(), 0, REG_DWORD,
                        reinterpret_cast<const BYTE*>(&value), sizeof value) == static_cast<LSTATUS>(ERROR_SUCCESS);
}

bool RegistryGetString(RootKey root, const std::string& path, const std::string& name, std::string* value) {
  Key k(root, path, false);
  if (!k.get()) return false;
  DWORD type = 0, size = 0;
  const char* n = name.empty() ? nullptr : name.c_str();
  // Called without a buffer, the query reports just type and size, so the type can be refused and
  // the buffer sized before any data is read.
  if (RegQueryValueExA(k.get(), n, nullptr, &type, nullptr, &size) != static_cast<LSTATUS>(ERROR_SUCCESS))
    return false;
  if (type != REG_SZ && type != REG_EXPAND_SZ) return false;
  // The spare zero byte ends the text even if the stored data has no terminator. The assign below
  // stops at the first zero, so a stored "abc" of 4 bytes uses a 5-byte buffer and comes back as 3
  // characters.
  std::vector<BYTE> buf(size + 1, 0);
  DWORD got = size;
  if (RegQueryValueExA(k.get(), n, nullptr, &type, buf.data(), &got) != static_cast<LSTATUS>(ERROR_SUCCESS))
    return false;
  value->assign(reinterpret_cast<const char*>(buf.data()));
  return true;
}

// Unlike RegistryGetString this accepts any type and keeps the bytes as stored, terminator and
// embedded zeros included.
bool RegistryGetValue(RootKey root, const std::string& path, const std::string& name, DWORD* type,
                      std::string* data) {
  Key k(root, path, false);
  if (!k.get()) return false;
  const char* n = name.empty() ? nullptr : name.c_str();
  DWORD size = 0;
  if (RegQueryValueExA(k.get(), n, nullptr, type, nullptr, &size) != static_cast<LSTATUS>(ERROR_SUCCESS))
    return false;
  data->assign(size, '\0');
  DWORD got = size;
  if (RegQueryValueExA(k.get(), n, nullptr, type, reinterpret_cast<BYTE*>(data->data()), &got) !=
      static_cast<LSTATUS>(ERROR_SUCCESS))
    return false;
  // Trims to the byte count the second query reported, which may be below the first.
  data->resize(got);
  return true;
}

// Names are appended, so lists that already hold entries keep them. A failure midway returns false
// with the names gathered so far still in the lists.
bool RegistryListKey(RootKey root, const std::string& path, std::vector<std::string>* subkeys,
                     std::vector<std::string>* values) {
  Key k(root, path, false);
  if (!k.get()) return false;
  char name[1024];
  for (DWORD i = 0;; ++i) {
    // Must be reset on each pass: the call takes the buffer's capacity in size and overwrites it
    // with the length of the name found, without the terminator.
    DWORD size = sizeof name;
    LSTATUS st = RegEnumKeyExA(k.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (st == static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS)) break;
    if (st != static_cast<LSTATUS>(ERROR_SUCCESS)) return false;
    subkeys->emplace_back(name, size);
  }
  for (DWORD i = 0;; ++i) {
    DWORD size = sizeof name;
    LSTATUS st = RegEnumValueA(k.get(), i, name, &size, nullptr, nullptr, nullptr, nullptr);
    if (st == static_cast<LSTATUS>(ERROR_NO_MORE_ITEMS)) break;
    if (st != static_cast<LSTATUS>(ERROR_SUCCESS)) return false;
    values->emplace_back(name, size);
  }
  return true;
}

void RegistryDeleteTree(RootKey root, const std::string& path) {
  // An empty path would aim the recursive delete at the root itself.
  if (path.empty()) return;
  RegDeleteTreeA(RootHandle(root), path.c_str());
}

}  // namespace platform::com
