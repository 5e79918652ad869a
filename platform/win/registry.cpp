/*
 * Keeps the Windows registry calls working on a text file, held in memory as four trees of keys.
 * Handles map to a root and a path, which each call resolves again, since a reload frees the
 * tree's nodes. Readers go through Refresh, which parses the file anew if its identity on disk
 * changed. Writers hold a WriteLock, which reloads under a lock file, then edit the tree and end
 * in Changed, which saves at once or, inside a RegistryUpdate, leaves the saving to the outermost
 * Commit.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win/internal.h"
#include "platform/win/registry.h"

namespace {

using platform::win::detail::NoCaseLess;

// The name is kept here besides being the map key, because assigning to an existing entry leaves
// the map key's old spelling in place; Write takes the spelling from here.
struct Value {
  std::string name;
  DWORD type = REG_NONE;
  std::string data;
};

// Owns its subtree, so erasing a key from its parent's map frees everything beneath it. Pointers
// to a Key last only until it is deleted or Parse runs again.
struct Key {
  std::string name;
  std::map<std::string, std::unique_ptr<Key>, NoCaseLess> subkeys;
  std::map<std::string, Value, NoCaseLess> values;
};

// The order matters: the index is the place in Registry::roots and the offset of the predefined
// handle that RootIndex computes.
const char* const kRootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS"};

// Stores the path and not a Key pointer, so a handle survives reloads. It also outlives deletion
// of its key: calls then find nothing at the path, until a key is created there again.
struct OpenKey {
  int root;
  std::vector<std::string> path;
};

// The file name, mtime, size and inode identify the copy last read or written. An empty file name
// matches no path, so it forces the next read; a size of -1 records that the file did not exist.
struct Registry {
  std::string file;
  struct timespec mtime {};
  off_t size = -1;
  ino_t inode = 0;
  Key roots[4];
  std::map<HKEY, OpenKey> handles;
};

// This thread's RegistryUpdate: how deep it is inside them, the lock file once the update's first
// change took it (until then the update has written nothing and holds nothing), and whether
// changes wait to be written. While it holds the lock the thread owns the file: it neither
// re-reads it nor takes the lock again; other writers wait on the lock file.
thread_local int tUpdateDepth = 0;
thread_local bool tOwnsFile = false;
thread_local bool tRead = false;  // the update has looked at the file once: reads use that copy
thread_local int tUpdateLock = -1;  // -1 too when the lock file could not be opened
thread_local bool tPending = false;

// Allocated once and never freed, so it stays usable by code that runs during static destruction.
Registry& R() {
  static Registry* r = new Registry;
  return *r;
}

std::string FilePath() {
  if (const char* p = std::getenv("TORVANE_REGISTRY"); p && *p) return p;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/torvane/registry.txt";
}

// Cuts a path at backslashes and drops empty parts, so "\Software\\App\" gives "Software" and
// "App". Null or empty text gives no parts, which callers take as the key itself.
std::vector<std::string> SplitKey(const char* sub) {
  std::vector<std::string> parts;
  if (!sub) return parts;
  std::string cur;
  for (size_t i = 0; sub[i]; ++i) {
    unsigned char c = static_cast<unsigned char>(sub[i]);
    // In code page 936 the second byte of a character may be 0x5C, the same as a backslash.
    // Copying both bytes together, as for 0x81 0x5C, keeps such a character from being cut in two.
    if (platform::IsCp936LeadByte(c) && sub[i + 1]) {
      cur += sub[i];
      cur += sub[++i];
      continue;
    }
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// Control bytes would break the line and tab layout of the file, and a bare percent sign would
// read as an escape, so they become % and two hex digits: a tab turns into %09. Backslashes stay,
// as they separate the parts of key paths.
std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 0x20 || c == '%' || c == 0x7F) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A percent sign not followed by two characters that parse as hex is kept literally.
    if (s[i] == '%' && i + 2 < s.size()) {
      char hex[3] = {s[i + 1], s[i + 2], 0};
      char* end = nullptr;
      long v = std::strtol(hex, &end, 16);
      if (end == hex + 2) {
        out += static_cast<char>(v);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Finds a direct subkey or, with create, adds it. An existing key keeps the spelling it was
// created with. The created flag is only ever set, never cleared, so one flag can serve a walk
// over several levels.
Key* Child(Key* k, const std::string& name, bool create, bool* created = nullptr) {
  auto it = k->subkeys.find(name);
  if (it != k->subkeys.end()) return it->second.get();
  if (!create) return nullptr;
  auto n = std::make_unique<Key>();
  n->name = name;
  Key* raw = n.get();
  k->subkeys[name] = std::move(n);
  if (created) *created = true;
  return raw;
}

// Rebuilds all four trees from text. A K line selects a key, making the missing levels above it,
// and the V lines after it belong to that key. Lines without a space as second character, such as
// the heading, are skipped.
void Parse(const std::string& text) {
  Registry& r = R();
  for (Key& k : r.roots) {
    k.subkeys.clear();
    k.values.clear();
  }
  Key* cur = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    pos = nl == std::string::npos ? text.size() : nl + 1;
    if (line.size() < 2 || line[1] != ' ') continue;
    if (line[0] == 'K') {
      std::vector<std::string> parts = SplitKey(Unescape(line.substr(2)).c_str());
      // Cleared first, so that values under an unknown root are dropped instead of landing in the
      // key before it.
      cur = nullptr;
      if (parts.empty()) continue;
      for (int i = 0; i < 4; ++i)
        if (platform::EqualsNoCase(parts[0], kRootNames[i])) cur = &r.roots[i];
      for (size_t i = 1; cur && i < parts.size(); ++i) cur = Child(cur, parts[i], true);
    } else if (line[0] == 'V' && cur) {
      // Names are escaped when written, so the first two tabs on the line are the separators
      // between name, type and data.
      size_t t1 = line.find('\t', 2);
      if (t1 == std::string::npos) continue;
      size_t t2 = line.find('\t', t1 + 1);
      if (t2 == std::string::npos) continue;
      Value v;
      v.name = Unescape(line.substr(2, t1 - 2));
      v.type = static_cast<DWORD>(std::strtoul(line.substr(t1 + 1, t2 - t1 - 1).c_str(), nullptr, 10));
      v.data = Unescape(line.substr(t2 + 1));
      cur->values[v.name] = std::move(v);
    }
  }
}

// Writes a key before its subkeys, with the full path on each K line. Keys without values get a
// line too, so empty keys survive a reload.
void Write(std::string& out, const Key& k, const std::string& path) {
  out += "K " + Escape(path) + "\n";
  for (const auto& [n, v] : k.values) out += "V " + Escape(v.name) + "\t" + std::to_string(v.type) + "\t" + Escape(v.data) + "\n";
  for (const auto& [n, c] : k.subkeys) Write(out, *c, path + "\\" + c->name);
}

// Reads the file again when it changed on disk (or the environment names another file).
void Refresh() {
  if (tOwnsFile || tRead) return;
  if (tUpdateDepth > 0) tRead = true;
  Registry& r = R();
  std::string file = FilePath();
  struct stat st;
  bool exists = ::stat(file.c_str(), &st) == 0;
  // Save puts a new file in place by renaming, so the inode can reveal a change that size and time
  // alone would miss.
  if (file == r.file && exists && st.st_size == r.size && st.st_ino == r.inode &&
      st.st_mtim.tv_sec == r.mtime.tv_sec && st.st_mtim.tv_nsec == r.mtime.tv_nsec)
    return;
  if (file == r.file && !exists && r.size == -1) return;
  r.file = file;
  std::string text;
  if (exists) {
    if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
      char buf[65536];
      size_t n;
      while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text.append(buf, n);
      std::fclose(f);
    }
    // This state was taken before the file was read. If another process replaces the file in
    // between, the next comparison differs and the file is read again.
    r.size = st.st_size;
    r.inode = st.st_ino;
    r.mtime = st.st_mtim;
  } else {
    r.size = -1;
  }
  Parse(text);
}

void MakeParentDirs(const std::string& file) {
  for (size_t i = 1; i < file.size(); ++i)
    if (file[i] == '/') ::mkdir(file.substr(0, i).c_str(), 0755);
}

// Writes the whole registry to a temporary file beside the real one and renames it over, so
// readers see either the old file or the new one complete. Callers reach this with the lock step
// done, otherwise another process's changes could be overwritten.
bool Save() {
  Registry& r = R();
  std::string out = "TORVANE REGISTRY 1\n";
  for (int i = 0; i < 4; ++i) Write(out, r.roots[i], kRootNames[i]);
  MakeParentDirs(r.file);
  std::string tmp = r.file + ".tmp." + std::to_string(::getpid());
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  bool ok = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Buffered data may reach the disk only on closing, so a failing fclose counts as a failed
  // write. The file is closed even when fwrite already fell short.
  ok = f && std::fclose(f) == 0 && ok;
  if (!ok || std::rename(tmp.c_str(), r.file.c_str()) != 0) {
    if (f) std::remove(tmp.c_str());
    r.file.clear();  // the change is not on disk: read the file again rather than trust memory
    return false;
  }
  struct stat st;
  // Remembers the new file's state, so the next Refresh does not parse what this process just
  // wrote.
  if (::stat(r.file.c_str(), &st) == 0) {
    r.size = st.st_size;
    r.inode = st.st_ino;
    r.mtime = st.st_mtim;
  }
  return true;
}

// Locks a separate file because Save replaces the data file: a lock on that would stay with the
// old inode. Waits until other holders let go; O_CLOEXEC keeps programs started meanwhile from
// inheriting the descriptor and with it the lock.
int LockFile() {
  std::string lock = FilePath() + ".lock";
  int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0 && errno == ENOENT) {
    MakeParentDirs(lock);
    fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  }
  if (fd >= 0) ::flock(fd, LOCK_EX);
  return fd;
}

void UnlockFile(int fd) {
  if (fd < 0) return;
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

// Serialises changes between processes: reload, change, write, all under one file lock. Inside a
// RegistryUpdate the update already holds the lock and the fresh copy.
class WriteLock {
 public:
  // The order counts. The lock comes first, so the copy read is the latest; tRead is cleared, or
  // Refresh would keep the update's earlier copy; tOwnsFile is set last, since Refresh returns at
  // once when it is set.
  WriteLock() {
    if (tOwnsFile) return;
    int fd = LockFile();
    R().file.clear();  // forces a fresh read under the lock
    tRead = false;
    Refresh();
    if (tUpdateDepth > 0) {
      tOwnsFile = true;  // until the update ends
      tUpdateLock = fd;
    } else {
      fd_ = fd;
    }
  }
  // Runs after the caller's return value is computed, so a Save made through Changed in the return
  // statement still happens under the lock. Inside an update fd_ stays -1 and nothing is released
  // here.
  ~WriteLock() { UnlockFile(fd_); }
  WriteLock(const WriteLock&) = delete;
  WriteLock& operator=(const WriteLock&) = delete;

 private:
  int fd_ = -1;
};

// Writes a change at once, or inside a RegistryUpdate when the update commits.
bool Changed() {
  if (tUpdateDepth > 0) {
    tPending = true;
    return true;
  }
  return Save();
}

// Maps the predefined handles 0x80000000 to 0x80000003 to 0 to 3, so 0x80000002 gives 2,
// HKEY_LOCAL_MACHINE. Other handles give -1.
int RootIndex(HKEY key) {
  uintptr_t v = reinterpret_cast<uintptr_t>(key);
  if (v >= 0x80000000u && v <= 0x80000003u) return static_cast<int>(v - 0x80000000u);
  return -1;
}

// The open key behind a handle (predefined or opened).
bool Base(HKEY key, OpenKey* out) {
  int root = RootIndex(key);
  if (root >= 0) {
    *out = OpenKey{root, {}};
    return true;
  }
  auto it = R().handles.find(key);
  if (it == R().handles.end()) return false;
  *out = it->second;
  return true;
}

// Walks from the root to the key. With create it makes each missing level, otherwise a missing
// level gives null.
Key* Resolve(const OpenKey& k, bool create = false, bool* created = nullptr) {
  Key* cur = &R().roots[k.root];
  for (const std::string& p : k.path) {
    cur = Child(cur, p, create, created);
    if (!cur) return nullptr;
  }
  return cur;
}

// The pointer handed out is good only until the next reload, so callers run Refresh or take the
// WriteLock before calling this, not after.
LONG KeyOf(HKEY key, Key** out) {
  OpenKey ok;
  if (!Base(key, &ok)) return ERROR_INVALID_HANDLE;
  Key* k = Resolve(ok);
  if (!k) return ERROR_KEY_DELETED;
  *out = k;
  return ERROR_SUCCESS;
}

HKEY NewHandle(const OpenKey& k) {
  HKEY h = reinterpret_cast<HKEY>(platform::win::detail::NextHandleValue());
  R().handles[h] = k;
  return h;
}

LONG CopyOut(const std::string& s, char* buf, DWORD* size) {
  // Sizes in characters; on entry with room for the zero, on exit without it.
  if (!size) return ERROR_INVALID_PARAMETER;
  // The size must exceed the length to leave room for the zero: "abc" needs 4, and success then
  // reports 3.
  if (!buf || *size <= s.size()) {
    *size = static_cast<DWORD>(s.size());
    return ERROR_MORE_DATA;
  }
  std::memcpy(buf, s.c_str(), s.size() + 1);
  *size = static_cast<DWORD>(s.size());
  return ERROR_SUCCESS;
}

}  // namespace

LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM, void*, HKEY* result, DWORD* disposition) {
  if (!result) return ERROR_INVALID_PARAMETER;
  OpenKey base;
  if (!Base(key, &base)) return ERROR_INVALID_HANDLE;
  const std::vector<std::string> parts = SplitKey(subKey);
  {
    // A key that is already there is opened without taking the lock (nothing to write).
    Refresh();
    OpenKey full = base;
    full.path.insert(full.path.end(), parts.begin(), parts.end());
    if (Resolve(full)) {
      if (disposition) *disposition = REG_OPENED_EXISTING_KEY;
      *result = NewHandle(full);
      return ERROR_SUCCESS;
    }
  }
  WriteLock lock;
  // Taking the lock reloaded the trees, so the base is looked up again.
  if (!Base(key, &base)) return ERROR_INVALID_HANDLE;
  // Checked before creating, because the creating walk would otherwise bring a deleted base key
  // back.
  if (!Resolve(base)) return ERROR_KEY_DELETED;
  base.path.insert(base.path.end(), parts.begin(), parts.end());
  bool created = false;
  if (!Resolve(base, true, &created)) return ERROR_BADKEY;
  // Nothing is saved when another process created the key between the first look and the lock.
  if (created && !Changed()) return ERROR_CANTWRITE;
  if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
  *result = NewHandle(base);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result) {
  return RegCreateKeyExA(key, subKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, result, nullptr);
}

LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  Refresh();
  OpenKey base;
  if (!Base(key, &base)) return ERROR_INVALID_HANDLE;
  // An empty path leaves the base as it is, so the call yields a second handle to the same key.
  for (auto& p : SplitKey(subKey)) base.path.push_back(p);
  if (!Resolve(base)) return ERROR_FILE_NOT_FOUND;
  *result = NewHandle(base);
  return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result) { return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result); }

LSTATUS RegCloseKey(HKEY key) {
  if (RootIndex(key) >= 0) return ERROR_SUCCESS;
  return R().handles.erase(key) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  if (!data && size) return ERROR_INVALID_PARAMETER;
  Value v;
  v.name = name ? name : "";
  v.type = type;
  v.data.assign(reinterpret_cast<const char*>(data ? data : reinterpret_cast<const BYTE*>("")), size);
  // Strings are stored with their final zero even if the caller left it out: "abc" with size 3 is
  // kept as 4 bytes.
  if ((type == REG_SZ || type == REG_EXPAND_SZ) && (v.data.empty() || v.data.back() != '\0')) v.data += '\0';
  Key* k;
  {
    // Setting a value to what it already holds writes nothing and takes no lock.
    Refresh();
    if (LONG e = KeyOf(key, &k)) return e;
    auto it = k->values.find(v.name);
    // The name is compared exactly too, so setting a value under a different spelling counts as a
    // change and is written.
    if (it != k->values.end() && it->second.name == v.name && it->second.type == v.type &&
        it->second.data == v.data)
      return ERROR_SUCCESS;
  }
  WriteLock lock;
  // The reload under the lock freed the key found above, so it must be resolved again.
  if (LONG e = KeyOf(key, &k)) return e;
  k->values[v.name] = std::move(v);
  return Changed() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Sizes are in bytes and include a string's final zero. Without a buffer only the size needed is
// reported; a buffer too small gets no data but learns the size, so 3 bytes for a stored "abc"
// fails with 4.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
  Refresh();
  Key* k;
  if (LONG e = KeyOf(key, &k)) return e;
  auto it = k->values.find(name ? name : "");
  if (it == k->values.end()) return ERROR_FILE_NOT_FOUND;
  const Value& v = it->second;
  if (type) *type = v.type;
  if (data && !size) return ERROR_INVALID_PARAMETER;
  if (!size) return ERROR_SUCCESS;
  DWORD need = static_cast<DWORD>(v.data.size());
  if (!data) {
    *size = need;
    return ERROR_SUCCESS;
  }
  if (*size < need) {
    *size = need;
    return ERROR_MORE_DATA;
  }
  std::memcpy(data, v.data.data(), need);
  *size = need;
  return ERROR_SUCCESS;
}

// Sets the unnamed value of the subkey, creating the key if needed. The caller's size is ignored
// in favour of the text's own length plus its zero.
LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD) {
  if (type != REG_SZ || !data) return ERROR_INVALID_PARAMETER;
  HKEY k;
  if (LONG e = RegCreateKeyA(key, subKey, &k)) return e;
  LONG e = RegSetValueExA(k, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), static_cast<DWORD>(std::strlen(data) + 1));
  RegCloseKey(k);
  return e;
}

LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LONG* size) {
  HKEY k;
  if (LONG e = RegOpenKeyA(key, subKey, &k)) return e;
  DWORD type = 0, n = size ? static_cast<DWORD>(*size) : 0;
  LONG e = RegQueryValueExA(k, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(data), size ? &n : nullptr);
  RegCloseKey(k);
  // Only a missing value gets here, as a missing key already returned from the open above. The
  // size of 1 counts the zero of the empty text.
  if (e == ERROR_FILE_NOT_FOUND) {  // no default value: empty text
    if (data && size && *size > 0) data[0] = 0;
    if (size) *size = 1;
    return ERROR_SUCCESS;
  }
  if (size) *size = static_cast<LONG>(n);
  return e;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  WriteLock lock;
  Key* k;
  if (LONG e = KeyOf(key, &k)) return e;
  if (!k->values.erase(name ? name : "")) return ERROR_FILE_NOT_FOUND;
  return Changed() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

// Without tree, a key that has subkeys is refused, and so is an empty path. With tree, an empty
// path clears the key's contents but leaves the key itself.
static LSTATUS DeleteKey(HKEY key, LPCSTR subKey, bool tree) {
  WriteLock lock;
  OpenKey base;
  if (!Base(key, &base)) return ERROR_INVALID_HANDLE;
  std::vector<std::string> parts = SplitKey(subKey);
  if (parts.empty()) {
    if (!tree) return ERROR_ACCESS_DENIED;
    Key* k = Resolve(base);
    if (!k) return ERROR_KEY_DELETED;
    k->subkeys.clear();
    k->values.clear();
    return Changed() ? ERROR_SUCCESS : ERROR_CANTWRITE;
  }
  std::string last = parts.back();
  parts.pop_back();
  for (auto& p : parts) base.path.push_back(p);
  Key* parent = Resolve(base);
  if (!parent) return ERROR_FILE_NOT_FOUND;
  auto it = parent->subkeys.find(last);
  if (it == parent->subkeys.end()) return ERROR_FILE_NOT_FOUND;
  if (!tree && !it->second->subkeys.empty()) return ERROR_ACCESS_DENIED;
  parent->subkeys.erase(it);
  return Changed() ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, false); }
LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey) { return DeleteKey(key, subKey, true); }

LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, LPSTR cls, DWORD* clsSize,
                      FILETIME* lastWrite) {
  Refresh();
  Key* k;
  if (LONG e = KeyOf(key, &k)) return e;
  if (index >= k->subkeys.size()) return ERROR_NO_MORE_ITEMS;
  // The index counts in map order, so adding or deleting keys between calls shifts the positions;
  // a caller deleting while it enumerates should not advance past the gap.
  auto it = k->subkeys.begin();
  std::advance(it, index);
  if (cls && clsSize && *clsSize) cls[0] = 0;
  if (clsSize) *clsSize = 0;
  if (lastWrite) *lastWrite = FILETIME{0, 0};
  return CopyOut(it->second->name, name, nameSize);
}

LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize) {
  return RegEnumKeyExA(key, index, name, &nameSize, nullptr, nullptr, nullptr, nullptr);
}

LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD*, DWORD* type, BYTE* data,
                      DWORD* dataSize) {
  Refresh();
  Key* k;
  if (LONG e = KeyOf(key, &k)) return e;
  if (index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
  auto it = k->values.begin();
  std::advance(it, index);
  const Value& v = it->second;
  // The name is copied before the data is checked, so a data buffer that is too small still leaves
  // the name and type filled in.
  if (LONG e = CopyOut(v.name, name, nameSize)) return e;
  if (type) *type = v.type;
  if (dataSize) {
    DWORD need = static_cast<DWORD>(v.data.size());
    if (data && *dataSize < need) {
      *dataSize = need;
      return ERROR_MORE_DATA;
    }
    if (data) std::memcpy(data, v.data.data(), need);
    *dataSize = need;
  }
  return ERROR_SUCCESS;
}

namespace platform::win {

RegistryUpdate::RegistryUpdate() { ++tUpdateDepth; }

// Commits while this level is still counted and releases the lock only after the outermost level
// has saved. The result of that save is lost here; call Commit first to learn of a failure.
RegistryUpdate::~RegistryUpdate() {
  Commit();
  if (--tUpdateDepth == 0) {
    UnlockFile(tUpdateLock);
    tUpdateLock = -1;
    tOwnsFile = false;
    tRead = false;
  }
}

// An inner update reports success without writing, since only the outermost one saves. The lock,
// once taken, is kept after a commit until the update ends.
bool RegistryUpdate::Commit() {
  if (tUpdateDepth > 1 || !tPending) return true;
  tPending = false;
  return Save();
}

}  // namespace platform::win
