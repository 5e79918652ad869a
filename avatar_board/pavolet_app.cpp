// The module's server: counts, class object, registration.
#include "avatar_board/pavolet_app.h"

#include <atomic>
#include <string>

#include "avatar_board/board.h"
#include "platform/com/registrar.h"
#include "platform/win/module.h"

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The class object of Board: one static object; a reference locks the module.
class CBoardFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IClassFactory) {
      *ppv = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    pavolet_module::Lock();
    return 2;
  }
  ULONG Release() override {
    pavolet_module::Unlock();
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return CBoard::CreateInstance(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      pavolet_module::Lock();
    else
      pavolet_module::Unlock();
    return S_OK;
  }
};

CBoardFactory g_factory;

std::string ModuleFileName() {
  char buf[1024] = {};
  GetModuleFileNameA(AfxGetInstanceHandle(), buf, sizeof buf);
  return buf;
}

bool RegistryScript(std::string* out) {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC res = FindResourceA(inst, MAKEINTRESOURCEA(IDR_BOARD), "REGISTRY");
  if (!res) return false;
  const char* text = static_cast<const char*>(LockResource(LoadResource(inst, res)));
  if (!text) return false;
  out->assign(text, SizeofResource(inst, res));
  return true;
}

}  // namespace

namespace pavolet_module {

void ObjectCreated() { ++g_objects; }
void ObjectDestroyed() { --g_objects; }
void Lock() { ++g_locks; }
void Unlock() { --g_locks; }
long ObjectCount() { return g_objects; }
long LockCount() { return g_locks; }

HRESULT CanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != CLSID_Board) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

HRESULT RegisterServer() {
  std::string script;
  if (!RegistryScript(&script)) return SELFREG_E_CLASS;
  const std::string module = ModuleFileName();
  if (FAILED(platform::com::RunRegistryScript(script, {{"MODULE", module}}, true))) return SELFREG_E_CLASS;
  HRESULT hr =
      RegisterTypeLibrary(LIBID_PAVOLETLib, kPavoletLibMajor, kPavoletLibMinor, "Pavolet 1.0 Type Library", module.c_str());
  if (SUCCEEDED(hr))
    hr = platform::com::RegisterInterface(IID_IBoard, "IBoard", LIBID_PAVOLETLib, kPavoletLibMajor, kPavoletLibMinor);
  if (SUCCEEDED(hr))
    hr = platform::com::RegisterInterface(DIID__IBoardEvents, "_IBoardEvents", LIBID_PAVOLETLib, kPavoletLibMajor,
                                          kPavoletLibMinor);
  return FAILED(hr) ? SELFREG_E_TYPELIB : S_OK;
}

HRESULT UnregisterServer() {
  std::string script;
  RegistryScript(&script);
  platform::com::UnregisterInterface(IID_IBoard);
  platform::com::UnregisterInterface(DIID__IBoardEvents);
  UnRegisterTypeLib(LIBID_PAVOLETLib, kPavoletLibMajor, kPavoletLibMinor, 0, 0);
  return platform::com::RunRegistryScript(script, {{"MODULE", ModuleFileName()}}, false);
}

}  // namespace pavolet_module
