// Server entry points of the control module "Pavolet" and its application object. These four
// functions are all the module exports.
#include "avatar_board/pavolet_app.h"
#include "controls_common/module_exports.h"

CPavoletApp theApp;

CONTROL_MODULE_EXPORTS(pavolet_module::Server())
