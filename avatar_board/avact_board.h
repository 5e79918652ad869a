// CAvact_Board: the child window that shows one avatar or advert item in a fixed box (a
// picture, an animated picture or, in the avatar board control, a movie) and opens the item's
// link on a double click. The item is read in place and never changed; its owner keeps it
// alive while the window exists.
//
// The class is compiled into two modules. The avatar board control's copy (built with
// AVACT_BOARD_HOSTS_MOVIES) steps its frames on timer 230 and hosts the movie player for items
// that are not pictures, in a box of 90 x 160; the table client's copy steps on timer 250,
// draws no movies, and its box size is set by the play table for all its windows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/win/afxwin.h"
#include "table_framework/avatar_item.h"
#include "table_ui/animation_image.h"

namespace platform::com {
class AxControl;
}

#ifdef AVACT_BOARD_HOSTS_MOVIES
constexpr UINT kAvactFrameTimer = 230;
#else
constexpr UINT kAvactFrameTimer = 250;
#endif
constexpr UINT kAvactFirstWindowId = 5000;
inline constexpr const char* kAvactWindowClass = "avactwnd";

class CAvact_Board : public CWnd {
 public:
  // Alignments of the box in the window.
  enum : int16_t { kAlignCentre = 0, kAlignRight = 1, kAlignLeft = 2 };

  CAvact_Board();
  ~CAvact_Board() override;

  // Takes the next window id (5000, 5010, ...: every call takes one) and, when the window
  // does not exist yet, creates it as a visible child of parent with an empty rectangle.
  BOOL Create(HWND parent);
  // Another item than the one shown drops the picture made for that one: the next paint loads
  // the new item's (a seat whose player changed shows the new player's avatar).
  void SetItem(const CAvact_Adv_Item* item);
  void SetAlign(int16_t align) { m_nAlign = align; }
  // A visible window is moved and sized to the rectangle (Z order unchanged), then redrawn.
  void Move(const RECT& rect);
  // The picture or the movie's place on a device context of the window (item and visible
  // window only).
  void Redraw();
  void Paint(HDC dc);
  // The box of every window of this module (the table client's; the avatar board keeps
  // 90 x 160).
  static void SetBoxSize(int width, int height);
  static SIZE GetBoxSize();
  // The box for a client rectangle and an alignment.
  static RECT ComputeBox(const RECT& client, int16_t align, SIZE box);

  UINT GetWindowId() const { return m_nWindowId; }
  HFONT GetTextFont() const { return m_hFont; }
  const CAvact_Adv_Item* GetItem() const { return m_pItem; }
  CAnimationImage* GetAnimation() const { return m_pAnimation.get(); }
  platform::com::AxControl* GetMovie() const { return m_pMovie.get(); }

  // The address a double click may open: http or https only, with nothing in it that could
  // split it into further arguments of the browser.
  static bool IsOpenableUrl(const std::string& url);

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnEraseBkgnd(HDC dc) override;

 private:
  void Draw(HDC dc);
  void DrawImage(HDC dc);
  void DrawFlash(HDC dc);
  void OpenLink();

  const CAvact_Adv_Item* m_pItem = nullptr;
  int16_t m_nAlign = kAlignCentre;
  std::unique_ptr<CAnimationImage> m_pAnimation;
  std::unique_ptr<platform::com::AxControl> m_pMovie;  // the movie player (avatar board only)
  bool m_bMovieTried = false;
  UINT m_nWindowId = 0;
  HFONT m_hFont = nullptr;
};
