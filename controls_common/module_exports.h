// The four server entry points of a control module, all it exports. A module's module.cpp
// writes CONTROL_MODULE_EXPORTS(<its ControlServer>) once.
#pragma once

#include "controls_common/control_server.h"

// Gives a module's entry points unmangled names and default visibility, so a host can find them by
// name even when the module is built with hidden visibility.
#define CONTROL_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

// Null ids are rejected here because GetClassObject takes them as references; `ppv` stays a
// pointer and is checked there.
#define CONTROL_MODULE_EXPORTS(server)                                                            \
  CONTROL_MODULE_EXPORT HRESULT DllCanUnloadNow() { return (server).CanUnloadNow(); }             \
  CONTROL_MODULE_EXPORT HRESULT DllGetClassObject(const CLSID* clsid, const IID* riid, void** ppv) { \
    if (!clsid || !riid) return E_POINTER;                                                        \
    return (server).GetClassObject(*clsid, *riid, ppv);                                           \
  }                                                                                               \
  CONTROL_MODULE_EXPORT HRESULT DllRegisterServer() { return (server).RegisterServer(); }         \
  CONTROL_MODULE_EXPORT HRESULT DllUnregisterServer() { return (server).UnregisterServer(); }
