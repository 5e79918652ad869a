// The module's application object and its server state: lock and object counts, the class
// object of Board, and registration.
#pragma once

#include "controls_common/control_server.h"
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

// The module's server: objects alive and explicit locks decide whether it may be unloaded.
namespace pavolet_module {
controls_common::ControlServer& Server();
}  // namespace pavolet_module
