// Server entry points of the control module "link" and its application object. These four
// functions are all the module exports.
#include "board_control/link_app.h"
#include "controls_common/module_exports.h"

CLinkApp theApp;

CONTROL_MODULE_EXPORTS(link_module::Server())
