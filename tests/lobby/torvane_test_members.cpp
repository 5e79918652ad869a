// The test variant of the table client, TorvaneTest: Torvane with three members more that the
// end-to-end tests call through the lobby stand-in, to read what crossed and to stand in for
// the local player's presses on the invitation and on the leave dialog. Only this variant
// answers them.
#include <string>

#include "platform/base/base.h"
#include "platform/com/dispatch.h"
#include "platform/win/window.h"
#include "table_client/salon_app.h"
#include "table_client/start_game.h"
#include "table_client/table_wnd.h"

namespace {

constexpr UINT_PTR kTestLeaveTimer = 0x7E03;
constexpr int kLeaveForceButton = 160;  // a control the leave dialog alone has

SHORT g_leaveButton = 0;

// Presses the remembered button of the leave dialog once it is shown.
void CALLBACK PressLeaveButton(HWND frame, UINT, UINT_PTR id, DWORD) {
  for (HWND w : platform::win::TopLevelWindowsBottomUp()) {
    HWND force = GetDlgItem(w, kLeaveForceButton);
    if (!force || !IsWindowVisible(w)) continue;
    KillTimer(frame, id);
    platform::Trace("test hook: pressing %d in the leave dialog", static_cast<int>(g_leaveButton));
    PostMessageA(w, WM_COMMAND, MAKEWPARAM(g_leaveButton, BN_CLICKED), 0);
    return;
  }
}

HRESULT TestMembers(DISPID id, DISPPARAMS* p, VARIANT* result) {
  UINT need = 0;
  switch (id) {
    case DISPID_TestDescribeSettings: case DISPID_TestAcceptJoin: need = 0; break;
    case DISPID_TestLeave: need = 1; break;
    default: return DISP_E_MEMBERNOTFOUND;
  }
  if (!p || p->cArgs != need) return DISP_E_BADPARAMCOUNT;
  if (p->cNamedArgs) return DISP_E_NONAMEDARGS;
  switch (id) {
    case DISPID_TestDescribeSettings:
      if (result) {
        VariantInit(result);
        result->vt = VT_BSTR;
        std::string text = theApp.Settings().Describe();
        // The top-level windows that hold a table window (the frame; its pop-ups do not count).
        size_t tables = 0;
        for (HWND w : platform::win::TopLevelWindowsBottomUp()) tables += GetDlgItem(w, kTableWndId) != nullptr;
        text += "table_windows=" + std::to_string(tables) + "\n";
        const CJoinTeamTimerDialog* q = theApp.GetJoinQuestion();
        text += "join_question=" + (q ? std::to_string(q->GetJoinedId()) : std::string("none")) + "\n";
        result->bstrVal = platform::com::BstrFromCp936(text);
      }
      return S_OK;
    case DISPID_TestLeave: {
      SHORT button = 0;
      UINT argErr = 0;
      if (HRESULT hr = platform::com::DispArgI2(p, 0, &button, &argErr); FAILED(hr)) return hr;
      // The close is asked for from the loop, and the button pressed once the dialog is up.
      platform::Trace("test hook: leave with button %d", static_cast<int>(button));
      if (HWND frame = theApp.GetMainFrame()) {
        g_leaveButton = button;
        SetTimer(frame, kTestLeaveTimer, 50, PressLeaveButton);
        PostMessageA(frame, WM_CLOSE, 0, 0);
      }
      return S_OK;
    }
    default:
      // The local player presses the question's first button.
      if (const CJoinTeamTimerDialog* q = theApp.GetJoinQuestion(); q && IsWindowVisible(q->m_hWnd))
        PostMessageA(q->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
      return S_OK;
  }
}

const bool kInstalled = (SetStartGameExtraMembers(&TestMembers), true);

}  // namespace
