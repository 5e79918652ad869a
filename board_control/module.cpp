// Server entry points of the control module. The control class is registered later; until
// then the module answers that it has no class to give.
#include <cstdint>

#define MODULE_EXPORT extern "C" __attribute__((visibility("default")))
using HRESULT_ = std::int32_t;

MODULE_EXPORT HRESULT_ DllCanUnloadNow() { return 0; }
MODULE_EXPORT HRESULT_ DllGetClassObject(const void*, const void*, void** out) {
  if (out) *out = nullptr;
  return static_cast<HRESULT_>(0x80040111u);  // CLASS_E_CLASSNOTAVAILABLE
}
MODULE_EXPORT HRESULT_ DllRegisterServer() { return 0; }
MODULE_EXPORT HRESULT_ DllUnregisterServer() { return 0; }
