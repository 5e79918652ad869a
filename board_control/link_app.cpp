// The module's application object and server: counts, class object, registration.
#include "board_control/link_app.h"

#include <atomic>
#include <map>
#include <string>

#include "board_control/link_again.h"
#include "board_control/link_interface.h"
#include "platform/com/registrar.h"
#include "platform/win/module.h"

namespace {

std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

// The class object of LinkAgain: one static object; a reference locks the module instead of
// counting on the object.
class CLinkAgainFactory final : public IClassFactory {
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
    link_module::Lock();
    return 2;
  }
  ULONG Release() override {
    link_module::Unlock();
    return 1;
  }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    return CLinkAgain::CreateInstance(outer, riid, ppv);
  }
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      link_module::Lock();
    else
      link_module::Unlock();
    return S_OK;
  }
};

CLinkAgainFactory g_factory;

// The module's own file, in Windows form.
std::string ModuleFileName() {
  char buf[1024] = {};
  GetModuleFileNameA(AfxGetInstanceHandle(), buf, sizeof buf);
  return buf;
}

}  // namespace

BOOL CLinkApp::InitInstance() {
  HINSTANCE inst = AfxGetResourceHandle();
  m_hCursorPlay = LoadCursorA(inst, MAKEINTRESOURCEA(IDC_CURSOR_PLAY));
  m_hCursorWait = LoadCursorA(inst, MAKEINTRESOURCEA(IDC_CURSOR_WAIT));
  return CWinApp::InitInstance();
}

int CLinkApp::ExitInstance() {
  if (m_hCursorPlay) DestroyCursor(std::exchange(m_hCursorPlay, nullptr));
  if (m_hCursorWait) DestroyCursor(std::exchange(m_hCursorWait, nullptr));
  return CWinApp::ExitInstance();
}

CLinkApp* GetLinkApp() { return static_cast<CLinkApp*>(AfxGetApp()); }

namespace link_module {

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
  if (clsid != CLSID_LinkAgain) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(riid, ppv);
}

HRESULT RegisterServer() {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC res = FindResourceA(inst, MAKEINTRESOURCEA(IDR_LINKAGAIN), "REGISTRY");
  if (!res) return SELFREG_E_CLASS;
  const char* text = static_cast<const char*>(LockResource(LoadResource(inst, res)));
  if (!text) return SELFREG_E_CLASS;
  std::string script(text, SizeofResource(inst, res));
  std::string module = ModuleFileName();
  HRESULT hr = platform::com::RunRegistryScript(script, {{"MODULE", module}}, true);
  if (FAILED(hr)) return SELFREG_E_CLASS;
  hr = RegisterTypeLibrary(LIBID_LINKLib, kLinkLibMajor, kLinkLibMinor, "link 1.3 Type Library", module.c_str());
  if (SUCCEEDED(hr)) hr = platform::com::RegisterInterface(IID_ILinkAgain, "ILinkAgain", LIBID_LINKLib, kLinkLibMajor, kLinkLibMinor);
  if (SUCCEEDED(hr))
    hr = platform::com::RegisterInterface(DIID__ILinkAgainEvents, "_ILinkAgainEvents", LIBID_LINKLib, kLinkLibMajor,
                                          kLinkLibMinor);
  return FAILED(hr) ? SELFREG_E_TYPELIB : S_OK;
}

HRESULT UnregisterServer() {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC res = FindResourceA(inst, MAKEINTRESOURCEA(IDR_LINKAGAIN), "REGISTRY");
  if (!res) return SELFREG_E_CLASS;
  const char* text = static_cast<const char*>(LockResource(LoadResource(inst, res)));
  std::string script(text ? text : "", text ? SizeofResource(inst, res) : 0);
  platform::com::UnregisterInterface(IID_ILinkAgain);
  platform::com::UnregisterInterface(DIID__ILinkAgainEvents);
  UnRegisterTypeLib(LIBID_LINKLib, kLinkLibMajor, kLinkLibMinor, 0, 0);
  return platform::com::RunRegistryScript(script, {{"MODULE", ModuleFileName()}}, false);
}

}  // namespace link_module
