// The module's application object and its server state: lock and object counts, the class
// object of Board, and registration.
#pragma once

#include "platform/com/com.h"
#include "platform/win/afx.h"

class CPavoletApp : public CWinApp {
 public:
  CPavoletApp() : CWinApp("Pavolet") {}
};

// Resource numbers of the module.
constexpr int IDS_PROJNAME = 100;
constexpr int IDB_BOARD = 102;
constexpr int IDR_BOARD = 103;
constexpr int IDD_BOARD = 104;

namespace pavolet_module {
void ObjectCreated();
void ObjectDestroyed();
void Lock();
void Unlock();
long ObjectCount();
long LockCount();

HRESULT CanUnloadNow();
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv);
HRESULT RegisterServer();
HRESULT UnregisterServer();
}  // namespace pavolet_module
