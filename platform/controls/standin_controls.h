// The chat, person-list, ranking-list and show-board controls as stand-ins: they create
// their window, answer their interface and accept every call, so that the table's parts can
// be created and driven; their own behaviour comes later.
#pragma once

#include "platform/com/com.h"

namespace ptb_controls {

HRESULT CreateParley(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateCohortPane(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateRosterPane(IUnknown* outer, REFIID riid, void** ppv);
HRESULT CreateVitrine(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace ptb_controls
