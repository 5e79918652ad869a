// Server entry points of the control module "link" and its application object. These four
// functions are all the module exports.
#include "board_control/link_app.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

CLinkApp theApp;

MODULE_EXPORT HRESULT DllCanUnloadNow() { return link_module::CanUnloadNow(); }

MODULE_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** ppv) {
  if (!clsid || !riid) return E_POINTER;
  return link_module::GetClassObject(*clsid, *riid, ppv);
}

MODULE_EXPORT HRESULT DllRegisterServer() { return link_module::RegisterServer(); }

MODULE_EXPORT HRESULT DllUnregisterServer() { return link_module::UnregisterServer(); }
