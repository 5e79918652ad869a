// MFC-shaped wrappers of the standard controls a dialog holds: CButton (check state, style),
// CListBox (strings and the selection), CComboBox (strings, item data, the selection) and
// CEdit (the typing limit). They are CWnd objects, attached to a dialog's
// control with SubclassDlgItem or to any window with SubclassWindow; every call is a message
// to the control.
#pragma once

#include <string>

#include "platform/win/afxwin.h"
#include "platform/win/combo_box.h"
#include "platform/win/edit_control.h"
#include "platform/win/list_box.h"

namespace platform::win::detail {
// The text of a row of a list or combo box by its length and text messages; empty for a row
// outside the list.
inline std::string ControlRowText(HWND h, UINT lengthMsg, UINT textMsg, int row) {
  LRESULT n = ::SendMessageA(h, lengthMsg, static_cast<WPARAM>(row), 0);
  if (n < 0) return {};
  std::string s(static_cast<size_t>(n) + 1, '\0');
  ::SendMessageA(h, textMsg, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(s.data()));
  s.resize(static_cast<size_t>(n));
  return s;
}
}  // namespace platform::win::detail

class CButton : public CWnd {
 public:
  int GetCheck() const { return static_cast<int>(::SendMessageA(m_hWnd, BM_GETCHECK, 0, 0)); }
  void SetCheck(int check) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(check), 0); }
  UINT GetState() const { return static_cast<UINT>(::SendMessageA(m_hWnd, BM_GETSTATE, 0, 0)); }
  UINT GetButtonStyle() const { return GetStyle() & 0xFFu; }

  // The owner-drawn look; called for WM_DRAWITEM that the parent reflects to the button.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
};

class CListBox : public CWnd {
 public:
  int AddString(const char* text) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCOUNT, 0, 0)); }
  int GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, LB_GETCURSEL, 0, 0)); }
  int SetCurSel(int row) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(row), 0)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT, 0, 0); }
  std::string GetText(int row) const {
    return platform::win::detail::ControlRowText(m_hWnd, LB_GETTEXTLEN, LB_GETTEXT, row);
  }
};

class CComboBox : public CWnd {
 public:
  int AddString(const char* text) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int GetCount() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCOUNT, 0, 0)); }
  int GetCurSel() const { return static_cast<int>(::SendMessageA(m_hWnd, CB_GETCURSEL, 0, 0)); }
  int SetCurSel(int row) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(row), 0)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT, 0, 0); }
  DWORD_PTR GetItemData(int row) const {
    return static_cast<DWORD_PTR>(::SendMessageA(m_hWnd, CB_GETITEMDATA, static_cast<WPARAM>(row), 0));
  }
  int SetItemData(int row, DWORD_PTR data) {
    return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(row), static_cast<LPARAM>(data)));
  }
  std::string GetLBText(int row) const {
    return platform::win::detail::ControlRowText(m_hWnd, CB_GETLBTEXTLEN, CB_GETLBTEXT, row);
  }
  BOOL GetDroppedState() const { return ::SendMessageA(m_hWnd, CB_GETDROPPEDSTATE, 0, 0) != 0; }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, static_cast<WPARAM>(show), 0); }
};

class CEdit : public CWnd {
 public:
  void LimitText(int bytes = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(bytes), 0); }
  UINT GetLimitText() const { return static_cast<UINT>(::SendMessageA(m_hWnd, EM_GETLIMITTEXT, 0, 0)); }
};
