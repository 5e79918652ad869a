// What a host does to place one board control: check that the control's type library is
// registered in version 1.3, then create "Link.LinkAgain" as a child window with its control id.
#pragma once

#include <memory>

#include "board_control/link_interface.h"
#include "platform/com/host.h"

// S_OK with the hosted control, TYPE_E_LIBNOTREGISTERED when version 1.3 of the type library
// is not registered (nothing is created then), or the failure of the creation.
inline HRESULT CreateLinkAgainControl(HWND parent, UINT id, const RECT& rect,
                                      std::unique_ptr<platform::com::AxControl>* out) {
  if (!out) return E_POINTER;
  out->reset();
  HRESULT hr = platform::com::CheckTypeLibVersion(LIBID_LINKLib, kLinkLibMajor, kLinkLibMinor);
  if (FAILED(hr)) return hr;
  return platform::com::AxControl::Create(kLinkAgainProgId, parent, id, rect, out);
}
