// The chat, person-list, ranking-list and show-board controls and the web browser as
// stand-ins: they create their window, answer their interface and accept every call, so that
// the table's parts can be created and driven. The chat, the person list and the ranking list
// draw what they hold (lines, rows with columns, badges); the browser keeps its address and
// shows a plain advert panel. Their full behaviour comes later.
#pragma once

#include "platform/com/com.h"

namespace ptb_controls {

HRESULT CreateParley(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateCohortPane(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateRosterPane(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateVitrine(IUnknown* outer, REFIID riid, void** ppv);
// The web browser (CLSID {8856F961-340A-11D0-A96B-00C04FD705A2}).
HRESULT CreateWebBrowser(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace ptb_controls
