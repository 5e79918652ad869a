// The module's server: counts, class object, registration.
#include "avatar_board/pavolet_app.h"

#include "avatar_board/board.h"
#include "controls_common/control_server.h"

namespace {

// Describes the Board class in one constant table, builds the module's single server object from
// it and hands that object out through Server(). The version in the description text is a literal,
// so it does not follow kPavoletLibMajor and kPavoletLibMinor when they change.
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
// Constructed after kServer, since statics in one source file initialise in definition order.
controls_common::ControlServer g_server(kServer);

}  // namespace

// Returns a reference to the same object on every call, so callers share its state and must not
// delete it.
controls_common::ControlServer& pavolet_module::Server() { return g_server; }
