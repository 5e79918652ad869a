// The socket control "PtbSock" as a COM object: IDispatch by dispatch id over the socket
// connection, its status and data events through a connection point, served by the window
// system's message loop (modal loops included).
#pragma once

#include "platform/com/com.h"
#include "platform/controls/ptb_controls.h"

namespace ptb_controls {

HRESULT CreatePtbSock(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace ptb_controls
