/*
 * Keeps a process-wide table of modules (the program, dlopened code and resource-only data files)
 * and answers the module and resource calls from it. Resources start as a little-endian byte
 * table, which is parsed into ResourceEntry lists either when a module registers its own or when
 * LoadLibraryExA opens a data file. FindResourceA then hands out the address of an entry and
 * LoadResource the address of its bytes, so both hold only while that module's list stays
 * unchanged. Code modules are keyed by resolved path, so registration by address and loading by
 * name meet in one entry. No lock guards the table here.
 */
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include "platform/base/path.h"
#include "platform/win/internal.h"
#include "platform/win/module.h"

namespace platform::win {
namespace {

// Overwrites two bytes in place, low byte first (0x1234 becomes 34 12); the string must already
// reach past at + 1.
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Add16(std::string& b, uint32_t v) {
  b.append(2, '\0');
  Put16(b, b.size() - 2, v);
}
void Add32(std::string& b, uint32_t v) {
  b.append(4, '\0');
  Put32(b, b.size() - 4, v);
}
// The 16-bit prefix counts bytes, and text beyond 65535 bytes is cut to match it, so that a reader
// stays in step with the next field. No terminator is stored.
void AddStr(std::string& b, const std::string& s) {
  Add16(b, static_cast<uint32_t>(std::min<size_t>(s.size(), 0xFFFF)));
  b.append(s, 0, std::min<size_t>(s.size(), 0xFFFF));
}

// Bounds-checked little-endian reader.
struct Reader {
  const unsigned char* p;
  size_t size;
  size_t at = 0;
  // Failure sticks: after one read past the end, later reads give 0 or an empty string. A caller
  // can therefore read a run of fields and test this once at the end.
  bool ok = true;
  // n must be at most 4, the width of the result. A failed read leaves the position where it was.
  uint32_t U(int n) {
    if (!ok || at + n > size) {
      ok = false;
      return 0;
    }
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(p[at + i]) << (8 * i);
    at += n;
    return v;
  }
  // The cast restores the sign of a coordinate: 0xFFFF reads back as -1.
  int S16() { return static_cast<int16_t>(U(2)); }
  std::string Str() {
    uint32_t n = U(2);
    if (!ok || at + n > size) {
      ok = false;
      return {};
    }
    std::string s(reinterpret_cast<const char*>(p + at), n);
    at += n;
    return s;
  }
};

// Header: 4 bytes of mark, 4 of version, 4 of count. Entry: two flag bytes, two 16-bit numbers, 2
// spare bytes and four 32-bit fields, so 2 + 4 + 2 + 16 = 24.
constexpr size_t kHeader = 12, kEntry = 24;

}  // namespace

// Reserves the header and all entry records as zeros first, then appends names and data behind
// them. An offset is the length of the output just before its block is appended: with two entries
// the first block lands at 12 + 2 * 24 = 60.
std::string WriteResourceTable(const std::vector<ResourceEntry>& entries) {
  std::string out(kHeader + kEntry * entries.size(), '\0');
  std::memcpy(out.data(), "TVRS", 4);
  Put32(out, 4, 1);
  Put32(out, 8, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const ResourceEntry& e = entries[i];
    size_t at = kHeader + kEntry * i;
    out[at] = e.type.isName ? 1 : 0;
    out[at + 1] = e.name.isName ? 1 : 0;
    Put16(out, at + 2, e.type.number);
    Put16(out, at + 4, e.name.number);
    if (e.type.isName) {
      Put32(out, at + 8, static_cast<uint32_t>(out.size()));
      AddStr(out, e.type.name);
    }
    if (e.name.isName) {
      Put32(out, at + 12, static_cast<uint32_t>(out.size()));
      AddStr(out, e.name.name);
    }
    Put32(out, at + 16, static_cast<uint32_t>(out.size()));
    Put32(out, at + 20, static_cast<uint32_t>(e.data.size()));
    out += e.data;
  }
  return out;
}

// Builds the list aside and hands it over only once the whole table has passed, so *out is
// untouched on failure and replaced on success. A null out only checks the table.
bool ReadResourceTable(const unsigned char* data, size_t size, std::vector<ResourceEntry>* out) {
  if (!data || size < kHeader || std::memcmp(data, "TVRS", 4) != 0) return false;
  Reader h{data, size, 4};
  uint32_t version = h.U(4), count = h.U(4);
  // Dividing avoids an overflow of count * kEntry and bounds the allocation below by the input
  // size: 60 bytes admit at most (60 - 12) / 24 = 2 entries.
  if (version != 1 || count > (size - kHeader) / kEntry) return false;
  std::vector<ResourceEntry> entries(count);
  for (uint32_t i = 0; i < count; ++i) {
    Reader r{data, size, kHeader + kEntry * i};
    ResourceEntry& e = entries[i];
    e.type.isName = r.U(1) != 0;
    e.name.isName = r.U(1) != 0;
    e.type.number = static_cast<uint16_t>(r.U(2));
    e.name.number = static_cast<uint16_t>(r.U(2));
    // Steps over the two spare bytes at offset 6, which the writer leaves zero, to reach the
    // offsets at 8.
    r.U(2);
    uint32_t typeOff = r.U(4), nameOff = r.U(4), dataOff = r.U(4), dataSize = r.U(4);
    if (!r.ok) return false;
    if (e.type.isName) {
      Reader s{data, size, typeOff};
      e.type.name = s.Str();
      if (!s.ok) return false;
    }
    if (e.name.isName) {
      Reader s{data, size, nameOff};
      e.name.name = s.Str();
      if (!s.ok) return false;
    }
    // The offset is tested first so that the subtraction cannot wrap. An empty block at the very
    // end passes.
    if (dataOff > size || dataSize > size - dataOff) return false;
    e.data.assign(reinterpret_cast<const char*>(data) + dataOff, dataSize);
  }
  if (out) *out = std::move(entries);
  return true;
}

// The fields carry no tags, so their order and widths must match ReadDialogTemplate exactly; a
// change to one needs the same change in the other.
std::string WriteDialogTemplate(const DialogTemplate& t) {
  std::string b;
  Add32(b, 0);  // total size, set below
  Add32(b, t.style);
  Add32(b, t.exStyle);
  // Keeps the low 16 bits, so -1 is stored as 0xFFFF and S16 turns it back.
  for (int v : {t.x, t.y, t.cx, t.cy}) Add16(b, static_cast<uint16_t>(v));
  Add16(b, static_cast<uint16_t>(t.fontPointSize));
  Add16(b, static_cast<uint16_t>(t.fontWeight));
  b += static_cast<char>(t.fontItalic ? 1 : 0);
  b += static_cast<char>(t.fontCharSet);
  Add16(b, static_cast<uint16_t>(t.items.size()));
  AddStr(b, t.caption);
  AddStr(b, t.menu);
  AddStr(b, t.className);
  AddStr(b, t.fontFace);
  for (const DialogItem& it : t.items) {
    Add32(b, it.style);
    Add32(b, it.exStyle);
    for (int v : {it.x, it.y, it.cx, it.cy}) Add16(b, static_cast<uint16_t>(v));
    Add32(b, static_cast<uint32_t>(it.id));
    AddStr(b, it.className);
    AddStr(b, it.text);
  }
  // The length is known only now; it includes these four bytes themselves.
  Put32(b, 0, static_cast<uint32_t>(b.size()));
  return b;
}

bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate* out) {
  Reader r{static_cast<const unsigned char*>(data), size};
  uint32_t total = r.U(4);
  // The stored total counts its own four bytes, hence the lower limit. It may be smaller than
  // size, and bytes after it are ignored.
  if (!r.ok || total > size || total < 4) return false;
  // Narrows the reader to the template's own length, so a string or item that runs beyond it fails
  // even if the buffer goes on.
  r.size = total;
  DialogTemplate t;
  t.style = r.U(4);
  t.exStyle = r.U(4);
  t.x = r.S16(), t.y = r.S16(), t.cx = r.S16(), t.cy = r.S16();
  t.fontPointSize = static_cast<int>(r.U(2));
  t.fontWeight = static_cast<int>(r.U(2));
  t.fontItalic = r.U(1) != 0;
  t.fontCharSet = static_cast<int>(r.U(1));
  uint32_t n = r.U(2);
  t.caption = r.Str();
  t.menu = r.Str();
  t.className = r.Str();
  t.fontFace = r.Str();
  // Testing ok here ends the loop at the first short read instead of adding empty items up to the
  // stored count.
  for (uint32_t i = 0; i < n && r.ok; ++i) {
    DialogItem it;
    it.style = r.U(4);
    it.exStyle = r.U(4);
    it.x = r.S16(), it.y = r.S16(), it.cx = r.S16(), it.cy = r.S16();
    it.id = static_cast<int32_t>(r.U(4));
    it.className = r.Str();
    it.text = r.Str();
    t.items.push_back(std::move(it));
  }
  if (!r.ok) return false;
  if (out) *out = std::move(t);
  return true;
}

}  // namespace platform::win

// ---- Modules ------------------------------------------------------------------------------------
namespace {

using platform::win::ResourceEntry;

struct Module {
  HINSTANCE handle = nullptr;
  std::string path;  // Linux path
  bool dataFile = false;
  bool registered = false;  // resources registered by the module's own code
  // The one dlopen reference this entry holds; null for data files and for modules known only by
  // an address inside them.
  void* dl = nullptr;
  // Loads not yet balanced by FreeLibrary. An entry made by CodeModule alone starts at 0.
  int refs = 0;
  // An HRSRC points into this vector, so adding to it or clearing it can invalidate those already
  // handed out.
  std::vector<ResourceEntry> resources;
};

struct Modules {
  // The map owns the modules; the extra pointer keeps a Module at one address while other entries
  // come and go.
  std::map<HINSTANCE, std::unique_ptr<Module>> byHandle;
};
// Allocated once and not freed, so the table still exists when static destructors unregister their
// resources at exit.
Modules& M() {
  static Modules* m = new Modules;
  return *m;
}

// Resolves links so that different spellings of one file compare equal; a path that cannot be
// resolved is returned as given.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return ::realpath(p.c_str(), buf) ? std::string(buf) : p;
}

std::string MainPath() {
  static std::string path = [] {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    // readlink writes no terminator, so the length comes from its answer; a failure gives an empty
    // path.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }();
  return path;
}

// The comparison is exact, so callers pass a resolved path. One file can have two entries, one as
// code and one as data, with separate handles.
Module* ByPath(const std::string& path, bool dataFile) {
  for (auto& [h, m] : M().byHandle)
    if (m->path == path && m->dataFile == dataFile) return m.get();
  return nullptr;
}

// Does not look for an existing entry; callers do that first, or one file would get two handles.
Module* Create(const std::string& path, bool dataFile) {
  auto m = std::make_unique<Module>();
  m->handle = reinterpret_cast<HINSTANCE>(platform::win::detail::NextHandleValue());
  m->path = path;
  m->dataFile = dataFile;
  Module* raw = m.get();
  M().byHandle[raw->handle] = std::move(m);
  return raw;
}

Module* CodeModule(const std::string& path) {
  Module* m = ByPath(path, false);
  return m ? m : Create(path, false);
}

// A null handle means the program itself, whose entry is made on first use, so null comes back
// only for an unknown handle.
Module* Get(HMODULE h) {
  if (!h) return CodeModule(MainPath());
  auto it = M().byHandle.find(h);
  return it == M().byHandle.end() ? nullptr : it->second.get();
}

// May destroy *m, so the caller must not touch it afterwards. The program's own entry stays.
void DropIfUnused(Module* m) {
  if (m->refs <= 0 && !m->registered && m->path != MainPath()) M().byHandle.erase(m->handle);
}

struct FindCtx {
  uintptr_t addr;
  std::string path;
  bool found = false;
  bool isMain = false;
};

int FindObject(dl_phdr_info* info, size_t, void* data) {
  auto* ctx = static_cast<FindCtx*>(data);
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const auto& ph = info->dlpi_phdr[i];
    if (ph.p_type != PT_LOAD) continue;
    // Segment addresses are relative to the load base, and the end is exclusive: base 0x10000 with
    // p_vaddr 0x1000 and p_memsz 0x200 covers 0x11000 to 0x111FF.
    uintptr_t lo = info->dlpi_addr + ph.p_vaddr, hi = lo + ph.p_memsz;
    if (ctx->addr >= lo && ctx->addr < hi) {
      ctx->found = true;
      // The loader reports the main program with an empty name, so its path is taken from MainPath
      // instead.
      ctx->isMain = !info->dlpi_name || !info->dlpi_name[0];
      ctx->path = ctx->isMain ? MainPath() : RealPath(info->dlpi_name);
      return 1;
    }
  }
  return 0;
}

std::string PathOfAddress(const void* address) {
  FindCtx ctx{reinterpret_cast<uintptr_t>(address), {}};
  dl_iterate_phdr(FindObject, &ctx);
  return ctx.found ? ctx.path : MainPath();
}

bool SameId(const platform::win::ResourceId& id, LPCSTR want) {
  // This test must come first: a numeric id is packed into the pointer itself, which then cannot
  // be read as text. The text form "#42" below matches number 42 too.
  if (IS_INTRESOURCE(want)) return !id.isName && id.number == reinterpret_cast<uintptr_t>(want);
  if (want[0] == '#') return !id.isName && id.number == std::strtoul(want + 1, nullptr, 10);
  return id.isName && platform::EqualsNoCase(id.name, want);
}

std::string Basename(const std::string& p) {
  size_t s = p.find_last_of('/');
  return s == std::string::npos ? p : p.substr(s + 1);
}

}  // namespace

namespace platform::win {

HINSTANCE ModuleFromAddress(const void* address) { return CodeModule(PathOfAddress(address))->handle; }

void RegisterModuleResources(const void* anchor, const unsigned char* data, size_t size) {
  // The anchor is an address inside the module. The entry is made if needed, since registration
  // can run from a constructor before LoadLibraryExA has its handle from dlopen.
  Module* m = CodeModule(PathOfAddress(anchor));
  std::vector<ResourceEntry> entries;
  if (!ReadResourceTable(data, size, &entries)) {
    platform::Trace("module %s: its resource table is damaged", m->path.c_str());
    return;
  }
  // A module may be built from several scripts: each adds its table.
  m->resources.insert(m->resources.end(), std::make_move_iterator(entries.begin()),
                      std::make_move_iterator(entries.end()));
  m->registered = true;
}

namespace detail {
// Accepts a pointer into the middle of a resource: 30 bytes into a 100-byte one leaves 70. The end
// itself is accepted with 0 left, and *left is written only on success.
bool ResourceBytesFrom(const void* p, size_t* left) {
  const auto at = reinterpret_cast<uintptr_t>(p);
  for (auto& [h, m] : M().byHandle)
    for (const ResourceEntry& e : m->resources) {
      const auto begin = reinterpret_cast<uintptr_t>(e.data.data());
      if (at >= begin && at <= begin + e.data.size()) {
        *left = begin + e.data.size() - at;
        return true;
      }
    }
  return false;
}
}  // namespace detail

void UnregisterModuleResources(const void* anchor) {
  // Looks up without creating, so an unknown module does not gain an entry just to have it
  // emptied.
  Module* m = ByPath(PathOfAddress(anchor), false);
  if (!m) return;
  m->resources.clear();
  m->registered = false;
  DropIfUnused(m);
}

}  // namespace platform::win

// A name with a folder is compared as a resolved path; a bare one matches the file name with or
// without its last extension, ignoring case, so "foo" finds foo.so. Data files are skipped and the
// reference count is not raised.
HMODULE GetModuleHandleA(LPCSTR name) {
  if (!name) return Get(nullptr)->handle;
  std::string want = platform::Cp936ToUtf8(name);
  bool hasFolder = want.find_first_of("\\/") != std::string::npos;
  std::string wantPath = hasFolder ? platform::ToLinuxPath(name) : std::string();
  for (auto& [h, m] : M().byHandle) {
    if (m->dataFile) continue;
    if (hasFolder ? m->path == RealPath(wantPath) : platform::EqualsNoCase(Basename(m->path), want)) return h;
    std::string base = Basename(m->path);
    size_t dot = base.find_last_of('.');
    if (!hasFolder && dot != std::string::npos && platform::EqualsNoCase(base.substr(0, dot), want)) return h;
  }
  if (HMODULE sys = platform::win::detail::SystemModuleHandle(name)) return sys;  // always loaded
  SetLastError(126);  // the module is not found
  return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size) {
  Module* m = Get(module);
  if (!m || !buf || size == 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::string win = platform::ToWindowsPath(m->path);
  // The terminator needs room too: a 10-character path fits in 11 bytes, while a size of 10 gets 9
  // characters, a zero and the answer 10.
  if (win.size() < size) {
    std::memcpy(buf, win.c_str(), win.size() + 1);
    return static_cast<DWORD>(win.size());
  }
  std::memcpy(buf, win.data(), size - 1);
  buf[size - 1] = 0;
  SetLastError(ERROR_INSUFFICIENT_BUFFER);
  return size;
}

HMODULE LoadLibraryExA(LPCSTR path, HANDLE, DWORD flags) {
  if (!path || !*path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::string lpath = platform::ToLinuxPath(path);
  if (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE)) {
    std::string real = RealPath(lpath);
    // Loading the same data file again shares the entry and its handle; the file is not read a
    // second time.
    if (Module* m = ByPath(real, true)) {
      ++m->refs;
      return m->handle;
    }
    std::string bytes;
    if (!platform::ReadWholeFile(path, &bytes)) {
      SetLastError(ERROR_FILE_NOT_FOUND);
      return nullptr;
    }
    std::vector<ResourceEntry> entries;
    if (!platform::win::ReadResourceTable(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                          &entries)) {
      SetLastError(11);  // not a resource library
      return nullptr;
    }
    // The entry is made only after the table has parsed, so a failed load leaves nothing behind.
    Module* m = Create(real, true);
    m->resources = std::move(entries);
    m->refs = 1;
    return m->handle;
  }
  // A code module: a bare name is looked for beside the program first.
  bool hasFolder = std::string(path).find_first_of("\\/") != std::string::npos;
  if (!hasFolder) {
    std::string main = MainPath();
    std::string beside = main.substr(0, main.find_last_of('/') + 1) + platform::Cp936ToUtf8(path);
    // If neither this place nor the converted path has the file, the bare name goes to dlopen,
    // which then searches the system's library folders.
    if (::access(beside.c_str(), F_OK) == 0) lpath = beside;
    else if (::access(lpath.c_str(), F_OK) != 0) lpath = platform::Cp936ToUtf8(path);
  }
  void* dl = ::dlopen(lpath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!dl) {
    platform::Trace("LoadLibrary %s: %s", path, ::dlerror());
    SetLastError(126);
    return nullptr;
  }
  link_map* lm = nullptr;
  std::string real = RealPath(lpath);
  // The loader's own record tells where a bare name was really found. It also gives the same key
  // as PathOfAddress, so resources registered during dlopen belong to the entry used here.
  if (::dlinfo(dl, RTLD_DI_LINKMAP, &lm) == 0 && lm && lm->l_name && lm->l_name[0]) real = RealPath(lm->l_name);
  Module* m = CodeModule(real);
  if (m->dl) ::dlclose(m->dl);  // one dlopen reference per module entry is enough
  m->dl = dl;
  ++m->refs;
  return m->handle;
}

HMODULE LoadLibraryA(LPCSTR path) { return LoadLibraryExA(path, nullptr, 0); }

BOOL FreeLibrary(HMODULE module) {
  auto it = M().byHandle.find(module);
  if (it == M().byHandle.end()) return FALSE;
  Module* m = it->second.get();
  if (m->refs > 0) --m->refs;
  if (m->refs == 0 && m->dl) {
    void* dl = m->dl;
    // Cleared before dlclose, because the entry may be gone when that returns; for the same reason
    // it is looked up again by handle afterwards.
    m->dl = nullptr;
    ::dlclose(dl);  // static destructors may unregister (and drop) the entry
    auto again = M().byHandle.find(module);
    if (again == M().byHandle.end()) return TRUE;
    m = again->second.get();
  }
  DropIfUnused(m);
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  if (FARPROC sys = platform::win::detail::SystemProc(module, name)) return sys;
  Module* m = Get(module);
  if (!m || !name || IS_INTRESOURCE(name) || m->dataFile) return nullptr;
  // An entry without its own dlopen handle, such as the program's, is served by the global symbol
  // search.
  void* sym = ::dlsym(m->dl ? m->dl : RTLD_DEFAULT, name);
  return reinterpret_cast<FARPROC>(sym);
}

// ---- Resources -------------------------------------------------------------------------------------
HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type) {
  Module* m = Get(module);
  if (!m || !name || !type) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  // The first match wins, so among duplicates the table registered earlier is used.
  for (ResourceEntry& e : m->resources)
    if (SameId(e.type, type) && SameId(e.name, name)) return reinterpret_cast<HRSRC>(&e);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return nullptr;
}

HGLOBAL LoadResource(HMODULE, HRSRC res) {
  if (!res) return nullptr;
  // Points at the entry's own bytes without a copy; the caller must not free them.
  return reinterpret_cast<ResourceEntry*>(res)->data.data();
}

LPVOID LockResource(HGLOBAL data) { return data; }

DWORD SizeofResource(HMODULE, HRSRC res) {
  return res ? static_cast<DWORD>(reinterpret_cast<ResourceEntry*>(res)->data.size()) : 0;
}

// Nothing was allocated by LoadResource, so there is nothing to release; FALSE is this call's
// answer for success.
BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringA(HINSTANCE inst, UINT id, LPSTR buf, int size) {
  if (!buf || size <= 0) return 0;
  // Cleared before the lookup, so a missing string leaves empty text in the buffer.
  buf[0] = 0;
  HRSRC r = FindResourceA(inst, MAKEINTRESOURCEA(id), RT_STRING);
  if (!r) return 0;
  const std::string& s = reinterpret_cast<ResourceEntry*>(r)->data;
  size_t n = std::min<size_t>(s.size(), static_cast<size_t>(size - 1));
  if (n < s.size()) {
    // Never cut a double-byte character in half.
    size_t i = 0;
    while (i < n) i += (platform::IsCp936LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size()) ? 2 : 1;
    // i stepped by whole characters and overshoots n when the cut falls inside one. Two
    // double-byte characters with size 4 give n = 3 and i = 4, so n drops to 2 and one whole
    // character is kept.
    if (i > n) n -= 1;
  }
  std::memcpy(buf, s.data(), n);
  buf[n] = 0;
  return static_cast<int>(n);
}
