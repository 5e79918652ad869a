// The test variant of the table client, TorvaneTest: Torvane with two members more that the
// end-to-end tests call through the lobby stand-in, to read what crossed and to stand in for
// the local player's press on the invitation. Only this variant answers them.
#include <string>

#include "platform/com/dispatch.h"
#include "platform/win/window.h"
#include "table_client/salon_app.h"
#include "table_client/start_game.h"

namespace {

HRESULT TestMembers(DISPID id, DISPPARAMS* p, VARIANT* result) {
  if (id != DISPID_TestDescribeSettings && id != DISPID_TestAcceptJoin) return DISP_E_MEMBERNOTFOUND;
  if (!p || p->cArgs != 0) return DISP_E_BADPARAMCOUNT;
  if (p->cNamedArgs) return DISP_E_NONAMEDARGS;
  if (id == DISPID_TestDescribeSettings) {
    if (result) {
      VariantInit(result);
      result->vt = VT_BSTR;
      std::string text = theApp.Settings().Describe();
      text += "table_windows=" + std::to_string(platform::win::TopLevelWindowsBottomUp().size()) + "\n";
      const CJoinTeamTimerDialog* q = theApp.GetJoinQuestion();
      text += "join_question=" + (q ? std::to_string(q->GetJoinedId()) : std::string("none")) + "\n";
      result->bstrVal = platform::com::BstrFromCp936(text);
    }
    return S_OK;
  }
  // The local player presses the question's first button.
  if (const CJoinTeamTimerDialog* q = theApp.GetJoinQuestion(); q && IsWindowVisible(q->m_hWnd))
    PostMessageA(q->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  return S_OK;
}

const bool kInstalled = (SetStartGameExtraMembers(&TestMembers), true);

}  // namespace
