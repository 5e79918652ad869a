// The module's application object and server: counts, class object, registration.
#include "board_control/link_app.h"

#include <utility>

#include "board_control/link_again.h"
#include "board_control/link_interface.h"
#include "controls_common/control_server.h"

namespace {

// Unregistering needs the registry script: without it nothing is removed.
const controls_common::ServerInfo kServer{.clsid = &CLSID_LinkAgain,
                                          .create = &CLinkAgain::CreateInstance,
                                          .registry_resource = IDR_LINKAGAIN,
                                          .libid = &LIBID_LINKLib,
                                          .lib_major = kLinkLibMajor,
                                          .lib_minor = kLinkLibMinor,
                                          .lib_description = "link 1.3 Type Library",
                                          .iid = &IID_ILinkAgain,
                                          .iid_name = "ILinkAgain",
                                          .events_iid = &DIID__ILinkAgainEvents,
                                          .events_name = "_ILinkAgainEvents",
                                          .unregister_needs_script = true};
// Must stay below kServer: objects in one source file are initialised in order of definition, so
// the description is complete when the server is built from it.
controls_common::ControlServer g_server(kServer);

}  // namespace

BOOL CLinkApp::InitInstance() {
  HINSTANCE inst = AfxGetResourceHandle();
  // Both cursors are looked up by number in the module's own resources. A failed load leaves the
  // member null and does not stop the start-up; the result comes from the base class alone.
  m_hCursorPlay = LoadCursorA(inst, MAKEINTRESOURCEA(IDC_CURSOR_PLAY));
  m_hCursorWait = LoadCursorA(inst, MAKEINTRESOURCEA(IDC_CURSOR_WAIT));
  return CWinApp::InitInstance();
}

int CLinkApp::ExitInstance() {
  if (m_hCursorPlay) DestroyCursor(std::exchange(m_hCursorPlay, nullptr));
  if (m_hCursorWait) DestroyCursor(std::exchange(m_hCursorWait, nullptr));
  return CWinApp::ExitInstance();
}

// The cast is unchecked, so it holds only while the current application object is a CLinkApp. A
// null from AfxGetApp stays null, and callers have to test for it.
CLinkApp* GetLinkApp() { return static_cast<CLinkApp*>(AfxGetApp()); }

// Other files reach g_server only through this reference, since its name is local to this file.
controls_common::ControlServer& link_module::Server() { return g_server; }
