// The module's server: counts, class object, registration.
#include "avatar_board/pavolet_app.h"

#include "avatar_board/board.h"
#include "controls_common/control_server.h"

namespace {

const controls_common::ServerInfo kServer{.clsid = &CLSID_Board,
                                          .create = &CBoard::CreateInstance,
                                          .registry_resource = IDR_BOARD,
                                          .libid = &LIBID_PAVOLETLib,
                                          .lib_major = kPavoletLibMajor,
                                          .lib_minor = kPavoletLibMinor,
                                          .lib_description = "Pavolet 1.0 Type Library",
                                          .iid = &IID_IBoard,
                                          .iid_name = "IBoard",
                                          .events_iid = &DIID__IBoardEvents,
                                          .events_name = "_IBoardEvents",
                                          .unregister_needs_script = false};
controls_common::ControlServer g_server(kServer);

}  // namespace

namespace pavolet_module {

void ObjectCreated() { g_server.ObjectCreated(); }
void ObjectDestroyed() { g_server.ObjectDestroyed(); }
void Lock() { g_server.Lock(); }
void Unlock() { g_server.Unlock(); }
long ObjectCount() { return g_server.ObjectCount(); }
long LockCount() { return g_server.LockCount(); }

HRESULT CanUnloadNow() { return g_server.CanUnloadNow(); }
HRESULT GetClassObject(REFCLSID clsid, REFIID riid, void** ppv) { return g_server.GetClassObject(clsid, riid, ppv); }
HRESULT RegisterServer() { return g_server.RegisterServer(); }
HRESULT UnregisterServer() { return g_server.UnregisterServer(); }

}  // namespace pavolet_module
