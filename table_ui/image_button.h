// A push button of a dialog that looks like a picture: attached to the dialog's own button
// control (which keeps its focus, keys and click notification), it only paints: the normal
// picture, the disabled one while the button is disabled, and for flat buttons with hover
// enabled a hover picture while the mouse is over it. Without a picture it shows its caption
// on grey.
#pragma once

#include <memory>
#include <string>

#include "platform/gfx/gdiplus.h"
#include "platform/win/afxwin.h"

class CImageButton : public CWnd {
 public:
  CImageButton();
  ~CImageButton() override;

  // Both pictures again from their files (cp936 paths); the hover picture stays.
  void SetImages(const char* normalPath, const char* disabledPath);
  void SetImages3(const char* normalPath, const char* disabledPath, const char* hoverPath);
  void SetHoverEnabled(BOOL enabled) { m_bHoverEnabled = enabled ? 1 : 0; }
  void SetBkColor(COLORREF colour);

  BOOL IsHovering() const { return m_bHovering != 0; }

 protected:
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnMouseMove(UINT flags, POINT point) override;
  LRESULT OnMouseLeave(WPARAM wParam, LPARAM lParam) override;
  void OnKillFocus(HWND newFocus) override;
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  bool IsFlatHover() const;

  std::unique_ptr<Gdiplus::Image> m_pNormal;
  std::unique_ptr<Gdiplus::Image> m_pDisabled;
  std::unique_ptr<Gdiplus::Image> m_pHover;
  HWND m_hToolTip = nullptr;  // mouse moves are relayed to it; nothing sets it
  std::string m_strToolTip;
  std::u16string m_strToolTipW;
  int32_t m_bHovering = 0;
  int32_t m_bHoverEnabled = 0;
  HBRUSH m_hBkBrush = nullptr;
  HFONT m_hFont = nullptr;
};

// A picture file (cp936 path, Windows form) as a GDI+ image; the image exists, empty, when the
// file cannot be read.
std::unique_ptr<Gdiplus::Image> LoadPicture(const std::string& path);
