#include <cstring>

#include "platform/win/internal.h"
#include "platform/win/module.h"

namespace platform::win {

SIZE DialogBaseUnits(int pointSize, const std::string&) {
  if (pointSize <= 0) return SIZE{6, 13};
  int h = MulDiv(pointSize, 96, 72);
  return SIZE{(h + 1) / 2, h};
}

}  // namespace platform::win

namespace platform::win::detail {
void ResetDialogs() {}
}  // namespace platform::win::detail

using namespace platform::win::detail;

namespace {

bool ReturnsDirectly(UINT msg) {
  return msg == WM_INITDIALOG || (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) || msg == 0x0039 ||
         msg == 0x002E || msg == 0x002F || msg == 0x0037;
}

HWND CreateFromTemplate(HINSTANCE inst, const platform::win::DialogTemplate& t, HWND parent, DLGPROC dlgProc,
                        LPARAM initParam) {
  HFONT font = nullptr;
  if (t.fontPointSize > 0) {
    LOGFONTA lf{};
    lf.lfHeight = -MulDiv(t.fontPointSize, 96, 72);
    lf.lfWeight = t.fontWeight ? t.fontWeight : FW_NORMAL;
    lf.lfItalic = t.fontItalic ? 1 : 0;
    lf.lfCharSet = static_cast<BYTE>(t.fontCharSet);
    std::strncpy(lf.lfFaceName, t.fontFace.c_str(), LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
  }
  SIZE bu = platform::win::DialogBaseUnits(t.fontPointSize, t.fontFace);
  int x = MulDiv(t.x, bu.cx, 4), y = MulDiv(t.y, bu.cy, 8);
  int cx = MulDiv(t.cx, bu.cx, 4), cy = MulDiv(t.cy, bu.cy, 8);
  bool child = (t.style & WS_CHILD) != 0;
  if (!child && (t.style & DS_CENTER)) {
    x = (GetSystemMetrics(SM_CXSCREEN) - cx) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - cy) / 2;
  }
  const char* cls = t.className.empty() ? MAKEINTRESOURCEA(32770) : t.className.c_str();
  HWND h = CreateWindowExA(t.exStyle, cls, t.caption.c_str(), t.style & ~WS_VISIBLE, x, y, cx, cy, parent, nullptr,
                           inst, nullptr);
  if (!h) {
    if (font) DeleteObject(font);
    return nullptr;
  }
  auto w = Find(h);
  w->isDialog = true;
  w->baseUnits = bu;
  w->ownedFont = font;
  if (w->extra.size() < static_cast<size_t>(DLGWINDOWEXTRA)) w->extra.resize(DLGWINDOWEXTRA, 0);
  SetWindowLongPtrA(h, DWLP_DLGPROC, reinterpret_cast<LONG_PTR>(dlgProc));
  if (font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  HWND firstTab = nullptr;
  for (const auto& it : t.items) {
    if (!IsWindow(h)) return nullptr;
    int ix = MulDiv(it.x, bu.cx, 4), iy = MulDiv(it.y, bu.cy, 8);
    int icx = MulDiv(it.cx, bu.cx, 4), icy = MulDiv(it.cy, bu.cy, 8);
    HWND c = CreateWindowExA(it.exStyle, it.className.c_str(), it.text.c_str(), it.style | WS_CHILD, ix, iy, icx, icy,
                             h, reinterpret_cast<HMENU>(static_cast<intptr_t>(it.id)), inst, nullptr);
    if (!c) {
      platform::Trace("dialog: control %d of class %s could not be created", it.id, it.className.c_str());
      continue;
    }
    if (font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    if (!firstTab && (it.style & WS_TABSTOP)) firstTab = c;
  }
  if (!IsWindow(h)) return nullptr;
  LRESULT focus = SendMessageA(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(firstTab), initParam);
  if (!IsWindow(h)) return nullptr;
  if (t.style & WS_VISIBLE) ShowWindow(h, child ? SW_SHOWNA : SW_SHOWNORMAL);
  if (focus && firstTab && !child && IsWindowVisible(h)) SetFocus(firstTab);
  return h;
}

}  // namespace

HWND CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC dlgProc, LPARAM initParam) {
  if (!tmpl) return nullptr;
  uint32_t total;
  std::memcpy(&total, tmpl, 4);  // the template starts with its own size
  platform::win::DialogTemplate t;
  if (!platform::win::ReadDialogTemplate(tmpl, total, &t)) {
    platform::Trace("dialog: damaged template");
    return nullptr;
  }
  return CreateFromTemplate(inst, t, parent, dlgProc, initParam);
}

HWND CreateDialogParamA(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC dlgProc, LPARAM initParam) {
  HRSRC r = FindResourceA(inst, templateName, RT_DIALOG);
  if (!r) return nullptr;
  const void* data = LockResource(LoadResource(inst, r));
  platform::win::DialogTemplate t;
  if (!platform::win::ReadDialogTemplate(data, SizeofResource(inst, r), &t)) {
    platform::Trace("dialog: damaged template");
    return nullptr;
  }
  return CreateFromTemplate(inst, t, parent, dlgProc, initParam);
}

LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto w = Find(dlg);
  if (!w) return 0;
  auto proc = w->isDialog ? reinterpret_cast<WNDPROC>(GetWindowLongPtrA(dlg, DWLP_DLGPROC)) : nullptr;
  if (proc) {
    SetWindowLongPtrA(dlg, DWLP_MSGRESULT, 0);
    LRESULT r = CallProcGuarded(proc, dlg, msg, wParam, lParam);
    if (r) {
      if (ReturnsDirectly(msg)) return r;
      return IsWindow(dlg) ? GetWindowLongPtrA(dlg, DWLP_MSGRESULT) : 0;
    }
    if (!IsWindow(dlg)) return 0;
  }
  switch (msg) {
    case WM_INITDIALOG:
      return TRUE;
    case WM_CLOSE:
      SendMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    default:
      return DefWindowProcA(dlg, msg, wParam, lParam);
  }
}

BOOL MapDialogRect(HWND dlg, RECT* rect) {
  auto w = Find(dlg);
  if (!w || !rect) return FALSE;
  SIZE bu = w->baseUnits;
  *rect = RECT{MulDiv(rect->left, bu.cx, 4), MulDiv(rect->top, bu.cy, 8), MulDiv(rect->right, bu.cx, 4),
               MulDiv(rect->bottom, bu.cy, 8)};
  return TRUE;
}

LONG GetDialogBaseUnits() { return MAKELONG(6, 13); }

BOOL EndDialog(HWND dlg, INT_PTR) {
  if (!IsWindow(dlg)) return FALSE;
  ShowWindow(dlg, SW_HIDE);
  return TRUE;
}
