// An owner-drawn text button of a dialog: its text on a face of its own colour, and in toggle
// mode a check state shown by a check mark before the text and a larger dotted square. The
// sound switch of the settings dialog is one. Attached with SubclassDlgItem to a BS_OWNERDRAW
// button; the dialog hands its WM_DRAWITEM to DrawItem. The check state is the owner's to read
// and set.
#pragma once

#include <string>

#include "platform/win/afxctrls.h"

class CGameButton : public CButton {
 public:
  CGameButton();
  ~CGameButton() override;

  // Keeps both colours; the face is painted with a solid brush of the face colour.
  void SetColors(COLORREF face, COLORREF text);
  // Toggle mode: a press flips the check. Clear on loss of focus: the check goes when the
  // focus moves to another CGameButton.
  void SetToggle(BOOL toggle, BOOL clearOnKillFocus);
  void SetHoverEnabled(BOOL enabled) { m_bHoverEnabled = enabled ? 1 : 0; }
  BOOL IsChecked() const { return m_bChecked; }
  void SetChecked(BOOL checked);
  BOOL IsToggle() const { return m_bToggle; }
  BOOL IsHovering() const { return m_bHovering; }

  // From the first drawing on the button is in toggle mode.
  void DrawItem(LPDRAWITEMSTRUCT dis) override;

 protected:
  void OnLButtonDown(UINT flags, POINT point) override;
  void OnLButtonUp(UINT flags, POINT point) override;
  void OnKillFocus(HWND newFocus) override;
  void OnMouseMove(UINT flags, POINT point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  bool TracksHover() const { return m_bHoverEnabled && m_bFlat && (GetStyle() & BS_FLAT); }

  HBRUSH m_hFaceBrush;
  bool m_bOwnsBrush = false;  // the system's face brush at construction is shared
  COLORREF m_crFace;
  COLORREF m_crText = 0;
  int32_t m_bHovering = 0;
  int32_t m_bFlat = 0;
  int32_t m_bToggle = 0;
  int32_t m_bChecked = 0;
  int32_t m_bClearOnKillFocus = 0;
  int32_t m_bHoverEnabled = 1;
  std::string m_strToolTip;
  std::u16string m_strToolTipW;
  HWND m_hToolTip = nullptr;  // mouse moves are relayed to it; nothing sets it
};
