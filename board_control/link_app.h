// The module's application object and its server state: lock and object counts, the class
// object of LinkAgain, and registration.
#pragma once

#include "controls_common/control_server.h"
#include "platform/com/com.h"
#include "platform/win/afx.h"

class CLinkApp : public CWinApp {
 public:
  CLinkApp() : CWinApp("link") {}
  BOOL InitInstance() override;
  int ExitInstance() override;

  HCURSOR m_hCursorPlay = nullptr;  // cursor 110: the board takes clicks
  HCURSOR m_hCursorWait = nullptr;  // cursor 201: it does not
};

// The application object of the module this code is part of, or null.
CLinkApp* GetLinkApp();

// Resource numbers of the module.
constexpr int IDB_LINKAGAIN = 102;
constexpr int IDR_LINKAGAIN = 103;
constexpr int IDD_LINKAGAIN = 104;
constexpr int IDC_CURSOR_PLAY = 110;
constexpr int IDC_CURSOR_WAIT = 201;

// The module's server: objects alive and explicit locks decide whether it may be unloaded.
namespace link_module {
controls_common::ControlServer& Server();
}  // namespace link_module
