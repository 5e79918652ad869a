/*
 * Serves one COM control class from a module and registers it. GetClassObject hands out the
 * factory embedded in the server, whose references and LockServer calls all change the same lock
 * count, and CreateInstance passes on to the creator in the ServerInfo. Registration runs the
 * module's registry script first, then records the type library and both interfaces.
 */
#include "controls_common/control_server.h"

#include "platform/com/registrar.h"
#include "platform/win/afx.h"
#include "platform/win/module.h"

namespace controls_common {

// Keeps a reference, not a copy, so `info` must outlive the server.
ControlServer::ControlServer(const ServerInfo& info) : info_(info) {}

HRESULT ControlServer::Factory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

// The factory lives inside the server and is never deleted by a reference count. Each reference is
// a module lock instead, so the returned 2 is a constant, not a count.
ULONG ControlServer::Factory::AddRef() {
  server_->Lock();
  return 2;
}

ULONG ControlServer::Factory::Release() {
  server_->Unlock();
  return 1;
}

HRESULT ControlServer::Factory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  return server_->info_.create(outer, riid, ppv);
}

HRESULT ControlServer::Factory::LockServer(BOOL lock) {
  if (lock)
    server_->Lock();
  else
    server_->Unlock();
  return S_OK;
}

HRESULT ControlServer::GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != *info_.clsid) return CLASS_E_CLASSNOTAVAILABLE;
  return factory_.QueryInterface(riid, ppv);
}

bool ControlServer::RegistryScript(std::string* out) const {
  HINSTANCE inst = AfxGetResourceHandle();
  HRSRC res = FindResourceA(inst, MAKEINTRESOURCEA(info_.registry_resource), "REGISTRY");
  if (!res) return false;
  const char* text = static_cast<const char*>(LockResource(LoadResource(inst, res)));
  if (!text) return false;
  // The resource size gives the length, so the text needs no terminating null.
  out->assign(text, SizeofResource(inst, res));
  return true;
}

HRESULT ControlServer::RegisterServer() const {
  std::string script;
  if (!RegistryScript(&script)) return SELFREG_E_CLASS;
  const std::string module = ModuleFileName();
  // A failure up to here reports SELFREG_E_CLASS; a later one reports SELFREG_E_TYPELIB.
  if (FAILED(platform::com::RunRegistryScript(script, {{"MODULE", module}}, true))) return SELFREG_E_CLASS;
  HRESULT hr = RegisterTypeLibrary(*info_.libid, info_.lib_major, info_.lib_minor, info_.lib_description, module.c_str());
  if (SUCCEEDED(hr))
    hr = platform::com::RegisterInterface(*info_.iid, info_.iid_name, *info_.libid, info_.lib_major, info_.lib_minor);
  if (SUCCEEDED(hr))
    hr = platform::com::RegisterInterface(*info_.events_iid, info_.events_name, *info_.libid, info_.lib_major,
                                          info_.lib_minor);
  return FAILED(hr) ? SELFREG_E_TYPELIB : S_OK;
}

HRESULT ControlServer::UnregisterServer() const {
  std::string script;
  if (!RegistryScript(&script) && info_.unregister_needs_script) return SELFREG_E_CLASS;
  // Results of these removals are ignored; the script's result alone is returned.
  platform::com::UnregisterInterface(*info_.iid);
  platform::com::UnregisterInterface(*info_.events_iid);
  UnRegisterTypeLib(*info_.libid, info_.lib_major, info_.lib_minor, 0, 0);
  return platform::com::RunRegistryScript(script, {{"MODULE", ModuleFileName()}}, false);
}

std::string ModuleFileName() {
  char buf[1024] = {};
  GetModuleFileNameA(AfxGetInstanceHandle(), buf, sizeof buf);
  return buf;
}

}  // namespace controls_common
