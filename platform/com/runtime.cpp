// The runtime: apartments, ProgIDs, in-process activation, module registration, type libraries.
#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/base/path.h"
#include "platform/com/com.h"
#include "platform/com/registry_edge.h"
#include "platform/win/afx.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace {

using DllGetClassObjectFn = HRESULT (*)(const GUID*, const GUID*, void**);
using DllVoidFn = HRESULT (*)();

// Creates COM objects from classes built into the process, from modules loaded with dlopen and
// found through the registry, or from a local server. CoCreateInstance tries the built-in table
// first, then CoGetClassObject, which turns a CLSID into a module path, loads the module and asks
// it for a class factory. The module table, the built-in table and the apartment count sit in one
// Runtime behind one lock; self-registration uses the same module table, and CoFreeUnusedLibraries
// removes entries from it. The type library and interface functions work purely on registry keys.
struct Module {
  void* handle = nullptr;
  // The entry points stay null when the module does not export them, so they are tested before a
  // call.
  DllGetClassObjectFn getClassObject = nullptr;
  DllVoidFn canUnloadNow = nullptr;
  DllVoidFn registerServer = nullptr;
  DllVoidFn unregisterServer = nullptr;
};

struct Runtime {
  // Recursive because module code runs while it is held, for example in DllGetClassObject or
  // DllRegisterServer, and may call back into these functions on the same thread. A plain mutex
  // would deadlock there.
  std::recursive_mutex lock;
  // One count for the whole process, not one per thread.
  int apartments = 0;
  std::map<std::string, Module> modules;  // by Linux path
  std::map<std::string, platform::com::BuiltinClassCreator> builtins;  // by formatted CLSID
};

Runtime& R() {
  static Runtime* r = new Runtime;  // lives until the process ends; modules stay loaded
  return *r;
}

// The caller must hold the runtime lock. The pointer handed out refers to a map node, which stays
// put when other modules are added, but it dies once CoFreeUnusedLibraries erases that entry. The
// module is entered in the table before its application starts, so a nested load of the same path
// finds it.
HRESULT LoadModule(const std::string& linuxPath, Module** out) {
  Runtime& r = R();
  auto it = r.modules.find(linuxPath);
  if (it != r.modules.end()) {
    *out = &it->second;
    return S_OK;
  }
  // RTLD_NOW makes an unresolved function fail here instead of at some later call. RTLD_LOCAL
  // keeps a module's symbols out of the lookup for others, which matters as modules export the
  // same entry point names.
  void* h = dlopen(linuxPath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!h) {
    const char* err = dlerror();
    platform::Trace("com: cannot load %s: %s", linuxPath.c_str(), err ? err : "?");
    return CO_E_DLLNOTFOUND;
  }
  Module m;
  m.handle = h;
  m.getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(h, "DllGetClassObject"));
  m.canUnloadNow = reinterpret_cast<DllVoidFn>(dlsym(h, "DllCanUnloadNow"));
  m.registerServer = reinterpret_cast<DllVoidFn>(dlsym(h, "DllRegisterServer"));
  m.unregisterServer = reinterpret_cast<DllVoidFn>(dlsym(h, "DllUnregisterServer"));
  *out = &(r.modules[linuxPath] = m);
  // The module's application object starts once it is loaded.
  if (m.getClassObject)
    platform::win::StartModuleApp(platform::win::ModuleFromAddress(reinterpret_cast<const void*>(m.getClassObject)));
  return S_OK;
}

std::string ClsidKey(REFCLSID clsid) { return "CLSID\\" + platform::FormatGuid(clsid); }

}  // namespace

HRESULT CoInitialize(void* reserved) { return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED); }

// The first call answers S_OK and later ones S_FALSE, which is also a success code and still
// counts: two calls need two CoUninitialize calls to get back to zero.
HRESULT CoInitializeEx(void*, DWORD) {
  std::lock_guard g(R().lock);
  return R().apartments++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  std::lock_guard g(R().lock);
  // A surplus call leaves the count at zero, so the next CoInitializeEx still answers S_OK.
  // Modules are not unloaded here.
  if (R().apartments > 0) --R().apartments;
}

HRESULT CLSIDFromString(const char* text, CLSID* out) {
  if (!text || !out) return E_INVALIDARG;
  // The brace is tested separately, so text that does not start with one is refused whatever
  // ParseGuid makes of it.
  return platform::ParseGuid(text, out) && text[0] == '{' ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* out) {
  using namespace platform::com;
  if (!progId || !out) return E_INVALIDARG;
  *out = GUID_NULL;
  std::string name = progId;
  // Two passes: the name itself, then the one its CurVer points to. If "Foo.Bar" has no CLSID but
  // its CurVer is "Foo.Bar.1", the second pass reads "Foo.Bar.1\CLSID". The limit also ends a
  // CurVer that points back to itself. A CLSID that is present but malformed stops the search at
  // once.
  for (int hop = 0; hop < 2; ++hop) {
    std::string text;
    if (RegistryGetString(RootKey::ClassesRoot, name + "\\CLSID", "", &text))
      return platform::ParseGuid(text, out) ? S_OK : CO_E_CLASSSTRING;
    std::string cur;
    if (!RegistryGetString(RootKey::ClassesRoot, name + "\\CurVer", "", &cur) || cur.empty()) break;
    name = cur;
  }
  return CO_E_CLASSSTRING;
}

HRESULT CoGetClassObject(REFCLSID clsid, DWORD ctx, void*, REFIID riid, void** ppv) {
  using namespace platform::com;
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (!(ctx & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string winPath;
  // A missing key and an empty path both mean "not registered", the one result that lets
  // CoCreateInstance go on to a local server. A module that fails to load gives a different code
  // and ends the activation.
  if (!RegistryGetString(RootKey::ClassesRoot, ClsidKey(clsid) + "\\InprocServer32", "", &winPath) ||
      winPath.empty())
    return REGDB_E_CLASSNOTREG;
  // Held through the load and the call into the module, so that another thread's
  // CoFreeUnusedLibraries cannot unload it in between.
  std::lock_guard g(R().lock);
  Module* m = nullptr;
  HRESULT hr = LoadModule(platform::ToLinuxPath(winPath), &m);
  if (FAILED(hr)) return hr;
  if (!m->getClassObject) return CO_E_ERRORINDLL;
  return m->getClassObject(&clsid, &riid, ppv);
}

// Local-server activation lives in its own file of this library; it is reached only when that
// file is built in.
namespace platform::com {
// Being weak, the function has a null address when nothing defines it; CoCreateInstance tests for
// that before calling.
__attribute__((weak)) HRESULT CreateLocalServerInstance(REFCLSID clsid, REFIID riid, void** ppv);
}

void platform::com::RegisterBuiltinClass(REFCLSID clsid, BuiltinClassCreator create) {
  std::lock_guard g(R().lock);
  // Registering the same CLSID again replaces the earlier creator.
  R().builtins[platform::FormatGuid(clsid)] = create;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD ctx, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (ctx & CLSCTX_INPROC_SERVER) {
    platform::com::BuiltinClassCreator create = nullptr;
    {
      // The lock covers just the lookup. The creator is copied out and called after the lock is
      // dropped, so it does not run under the lock taken here.
      std::lock_guard g(R().lock);
      auto it = R().builtins.find(platform::FormatGuid(clsid));
      if (it != R().builtins.end()) create = it->second;
    }
    // A built-in class has the last word: even its failure is returned without trying the
    // registry.
    if (create) return create(clsid, outer, riid, ppv);
  }
  IClassFactory* cf = nullptr;
  // Without the in-process flag the result starts as "not registered", which leads straight to the
  // local-server test below.
  HRESULT hr = (ctx & CLSCTX_INPROC_SERVER)
                   ? CoGetClassObject(clsid, ctx, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&cf))
                   : REGDB_E_CLASSNOTREG;
  if (hr == REGDB_E_CLASSNOTREG && (ctx & CLSCTX_LOCAL_SERVER) && platform::com::CreateLocalServerInstance) {
    // The local-server call has no parameter for an outer object, so aggregation is refused first.
    if (outer) return CLASS_E_NOAGGREGATION;
    return platform::com::CreateLocalServerInstance(clsid, riid, ppv);
  }
  if (FAILED(hr)) return hr;
  hr = cf->CreateInstance(outer, riid, ppv);
  // The factory was needed for this one creation; the new object carries its own reference.
  cf->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  std::lock_guard g(R().lock);
  auto& mods = R().modules;
  for (auto it = mods.begin(); it != mods.end();) {
    // A module without DllCanUnloadNow cannot say that it is idle and therefore stays loaded.
    if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
      // Mirrors the start in LoadModule, under the same condition. It must come before dlclose,
      // after which the module's code may no longer be mapped.
      if (it->second.getClassObject)
        platform::win::StopModuleApp(
            platform::win::ModuleFromAddress(reinterpret_cast<const void*>(it->second.getClassObject)));
      dlclose(it->second.handle);
      it = mods.erase(it);
    } else {
      ++it;
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Type libraries.

namespace {

std::string TypeLibVersionKey(REFGUID libid, WORD major, WORD minor) {
  char ver[16];
  // Both numbers are hexadecimal: version 1.10 becomes "1.a". The longest result, "ffff.ffff",
  // fits the buffer.
  std::snprintf(ver, sizeof ver, "%x.%x", major, minor);
  return "TypeLib\\" + platform::FormatGuid(libid) + "\\" + ver;
}

// Gives "C:\Games" for "C:\Games\x.dll", and an empty string for a path without a backslash.
std::string FolderOf(const std::string& winPath) {
  size_t cut = winPath.find_last_of('\\');
  return cut == std::string::npos ? std::string() : winPath.substr(0, cut);
}

}  // namespace

HRESULT RegisterTypeLibrary(REFGUID libid, WORD major, WORD minor, const char* name, const char* modulePath) {
  using namespace platform::com;
  std::string key = TypeLibVersionKey(libid, major, minor);
  std::string path = modulePath ? modulePath : "";
  platform::win::RegistryUpdate update;  // the four keys in one write
  // The chain stops at the first write that fails, so Commit is reached after all four have
  // succeeded; its own failure is reported the same way.
  bool ok = RegistrySetString(RootKey::ClassesRoot, key, "", name ? name : "") &&
            RegistrySetString(RootKey::ClassesRoot, key + "\\0\\linux64", "", path) &&
            RegistrySetString(RootKey::ClassesRoot, key + "\\FLAGS", "", "0") &&
            RegistrySetString(RootKey::ClassesRoot, key + "\\HELPDIR", "", FolderOf(path)) && update.Commit();
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnRegisterTypeLib(REFGUID libid, WORD major, WORD minor, LCID, int) {
  using namespace platform::com;
  std::string key = TypeLibVersionKey(libid, major, minor);
  if (!RegistryKeyExists(RootKey::ClassesRoot, key)) return TYPE_E_LIBNOTREGISTERED;
  RegistryDeleteTree(RootKey::ClassesRoot, key);
  std::string lib = "TypeLib\\" + platform::FormatGuid(libid);
  // The library's key goes once its last version has gone. With 1.0 and 1.1 registered, removing
  // 1.0 keeps it and removing 1.1 then deletes it.
  if (!RegistryHasSubkeys(RootKey::ClassesRoot, lib)) RegistryDeleteTree(RootKey::ClassesRoot, lib);
  return S_OK;
}

// Looks for the version's key alone; whether the module it names still exists is not checked.
HRESULT QueryRegTypeLib(REFGUID libid, WORD major, WORD minor) {
  using namespace platform::com;
  return RegistryKeyExists(RootKey::ClassesRoot, TypeLibVersionKey(libid, major, minor)) ? S_OK
                                                                                         : TYPE_E_LIBNOTREGISTERED;
}

namespace platform::com {

HRESULT RegisterInterface(REFIID iid, const char* name, REFGUID libid, WORD major, WORD minor) {
  std::string key = "Interface\\" + FormatGuid(iid);
  char ver[16];
  // Must keep the format of TypeLibVersionKey, since this text is what leads from the interface to
  // the library's version key.
  std::snprintf(ver, sizeof ver, "%x.%x", major, minor);
  bool ok = RegistrySetString(RootKey::ClassesRoot, key, "", name ? name : "") &&
            RegistrySetString(RootKey::ClassesRoot, key + "\\TypeLib", "", FormatGuid(libid)) &&
            RegistrySetString(RootKey::ClassesRoot, key + "\\TypeLib", "Version", ver);
  return ok ? S_OK : SELFREG_E_TYPELIB;
}

HRESULT UnregisterInterface(REFIID iid) {
  // The delete reports nothing, so an interface that was not registered also gives S_OK.
  RegistryDeleteTree(RootKey::ClassesRoot, "Interface\\" + FormatGuid(iid));
  return S_OK;
}

namespace {

// Runs the module's own registration entry with the lock held. The module stays in the table
// afterwards, ready for activation, until CoFreeUnusedLibraries drops it.
HRESULT CallRegistration(const std::string& linuxPath, bool doRegister) {
  std::lock_guard g(R().lock);
  Module* m = nullptr;
  HRESULT hr = LoadModule(linuxPath, &m);
  if (FAILED(hr)) return hr;
  DllVoidFn fn = doRegister ? m->registerServer : m->unregisterServer;
  return fn ? fn() : CO_E_ERRORINDLL;
}

}  // namespace

HRESULT RegisterServerModule(const std::string& linuxPath) { return CallRegistration(linuxPath, true); }
HRESULT UnregisterServerModule(const std::string& linuxPath) { return CallRegistration(linuxPath, false); }

std::string ModulePathOf(const void* address) {
  Dl_info info{};
  // dladdr answers zero for an address that lies in no loaded object; the caller then gets an
  // empty string.
  if (!dladdr(address, &info) || !info.dli_fname) return {};
  char resolved[4096];
  // Makes the path absolute and resolves symbolic links. If that fails, the name the loader
  // recorded is returned as it is.
  if (realpath(info.dli_fname, resolved)) return resolved;
  return info.dli_fname;
}

}  // namespace platform::com
