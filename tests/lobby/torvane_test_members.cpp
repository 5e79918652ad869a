// The test variant of the table client, TorvaneTest: Torvane with five members more that the
// end-to-end tests call through the lobby stand-in, to read what crossed (the settings, the
// chat's lines and the person list's rows) and to stand in for the local player's presses on
// the invitation and on the leave dialog and for the keys typed into the chat's input line.
// Only this variant answers them.
#include <string>

#include "platform/base/base.h"
#include "platform/com/dispatch.h"
#include "platform/win/window.h"
#include "table_client/salon_app.h"
#include "table_client/start_game.h"
#include "table_client/table_wnd.h"
#include "table_framework/chat_part.h"
#include "table_framework/person_list_part.h"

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

// The first window with the control id under the main frame (parents come before their
// children, so a control's own window before anything it holds).
HWND FindControlWindow(int controlId) {
  struct Search {
    int id;
    HWND found;
  } search{controlId, nullptr};
  HWND frame = theApp.GetMainFrame();
  if (!frame) return nullptr;
  EnumChildWindows(
      frame,
      [](HWND w, LPARAM l) -> BOOL {
        auto* s = reinterpret_cast<Search*>(l);
        if (GetDlgCtrlID(w) != s->id) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A control's content as its window text (cp936).
std::string ControlText(int controlId) {
  HWND w = FindControlWindow(controlId);
  if (!w) return {};
  const int length = GetWindowTextLengthA(w);
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const int n = GetWindowTextA(w, text.data(), static_cast<int>(text.size()));
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return text;
}

// Every line of `text` under a prefix: "<prefix> <line>\n".
std::string Prefixed(const std::string& prefix, const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    out += prefix + " " + text.substr(start, nl - start) + "\n";
    start = nl + 1;
  }
  return out;
}

// The chat line typed key by key, as the player types it: the bytes of the cp936 text as
// WM_CHAR (a double-byte character as its two bytes), then Enter.
HRESULT TypeChat(DISPPARAMS* p) {
  const VARIANT* arg = platform::com::DispArg(p, 0);
  if (!arg || arg->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
  HWND chat = FindControlWindow(kChatControlId);
  if (!chat) return E_FAIL;
  const std::string text = platform::com::Cp936FromBstr(arg->bstrVal);
  platform::Trace("test hook: typing %zu bytes into the chat", text.size());
  for (unsigned char c : text) PostMessageA(chat, WM_CHAR, c, 1);
  PostMessageA(chat, WM_KEYDOWN, VK_RETURN, 1);
  return S_OK;
}

HRESULT TestMembers(DISPID id, DISPPARAMS* p, VARIANT* result) {
  UINT need = 0;
  switch (id) {
    case DISPID_TestDescribeSettings: case DISPID_TestAcceptJoin: need = 0; break;
    case DISPID_TestLeave: case DISPID_TestTypeChat: need = 1; break;
    case DISPID_TestPanes: need = 0; break;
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
    case DISPID_TestTypeChat:
      return TypeChat(p);
    case DISPID_TestPanes:
      // "chat <line>" for every line of the chat, oldest first, then "person <cells>" for every
      // row of the person list in list order (cells tab-separated in column order).
      if (result) {
        VariantInit(result);
        result->vt = VT_BSTR;
        const std::string text = Prefixed("chat", ControlText(kChatControlId)) +
                                 Prefixed("person", ControlText(kPersonListControlId));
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
