// The common controls' tooltip of the window stand-in (class "tooltips_class32"): tools are
// rectangles of a window with an id; the owner relays its mouse messages (TTM_RELAYEVENT);
// when the pointer enters another tool its text is taken (a callback text is asked for with
// WM_NOTIFY / TTN_GETDISPINFOA to the tool's window) and shown in a small pop-up below the
// pointer until it leaves the tool or a button is pressed. No delays: the tip changes at once.
#pragma once

#include <string>

#include "platform/win/afxwin.h"

inline const char* const TOOLTIPS_CLASSA = "tooltips_class32";
#define TOOLTIPS_CLASS TOOLTIPS_CLASSA
constexpr DWORD TTS_ALWAYSTIP = 0x01, TTS_NOPREFIX = 0x02;
constexpr UINT TTF_IDISHWND = 0x0001, TTF_SUBCLASS = 0x0010;
constexpr UINT TTM_ACTIVATE = WM_USER + 1, TTM_ADDTOOLA = WM_USER + 4, TTM_DELTOOLA = WM_USER + 5,
               TTM_GETTOOLCOUNT = WM_USER + 13;
constexpr UINT TTN_NEEDTEXTA = TTN_GETDISPINFOA;
inline char* const LPSTR_TEXTCALLBACKA = reinterpret_cast<char*>(static_cast<intptr_t>(-1));
struct TOOLINFOA {
  UINT cbSize;
  UINT uFlags;
  HWND hwnd;
  UINT_PTR uId;
  RECT rect;
  HINSTANCE hinst;
  LPSTR lpszText;
  LPARAM lParam;
};
#define TTM_ADDTOOL TTM_ADDTOOLA
#define TTM_DELTOOL TTM_DELTOOLA
#define LPSTR_TEXTCALLBACK LPSTR_TEXTCALLBACKA
using TOOLINFO = TOOLINFOA;

// The class library's wrapper: Create (parent, style) makes the pop-up owned by the parent's
// top-level window; AddTool by rectangle and id; RelayEvent hands a mouse message on.
class PLATFORM_API CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate, 0); }
  BOOL AddTool(CWnd* wnd, LPCSTR text, const RECT* rect, UINT_PTR id);
  void RelayEvent(MSG* msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  int GetToolCount() const { return static_cast<int>(::SendMessageA(m_hWnd, TTM_GETTOOLCOUNT, 0, 0)); }
};

namespace platform::win::testing {

// The text the tooltip shows now (empty when no tip is up).
PLATFORM_API std::string ToolTipText(HWND tooltip);

}  // namespace platform::win::testing
