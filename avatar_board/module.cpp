// Server entry points of the control module "Pavolet" and its application object. These four
// functions are all the module exports.
#include "avatar_board/pavolet_app.h"

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))

CPavoletApp theApp;

MODULE_EXPORT HRESULT DllCanUnloadNow() { return pavolet_module::CanUnloadNow(); }

MODULE_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** ppv) {
  if (!clsid || !riid) return E_POINTER;
  return pavolet_module::GetClassObject(*clsid, *riid, ppv);
}

MODULE_EXPORT HRESULT DllRegisterServer() { return pavolet_module::RegisterServer(); }

MODULE_EXPORT HRESULT DllUnregisterServer() { return pavolet_module::UnregisterServer(); }
