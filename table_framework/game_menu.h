// CGameMenu: an owner-drawn pop-up menu in the table's look (a background brush, the
// highlight brush, 宋体 12 x 6). The window that owns the tracked menu hands its
// WM_MEASUREITEM and WM_DRAWITEM for menus to CGameMenu::OnOwnerDrawMessage.
#pragma once

#include <cstdint>

#include "platform/win/menu.h"

class CGameMenu {
 public:
  CGameMenu();
  ~CGameMenu();
  CGameMenu(const CGameMenu&) = delete;
  CGameMenu& operator=(const CGameMenu&) = delete;

  void SetItemSize(int16_t width, int16_t height);
  // The background becomes a pattern brush of the bitmap (the old brush is deleted); a
  // missing bitmap keeps the current background.
  void SetBackground(HBITMAP bitmap);
  // Takes the menu (letting go of an earlier one) and makes every item owner-drawn, keeping
  // ids and texts; a sub-menu entry gets its position as item data; sub-menus likewise.
  void MakeOwnerDraw(HMENU menu);
  // Lets go of the menu without destroying it (its owner destroys it).
  HMENU Detach();
  HMENU GetSafeHmenu() const { return m_hMenu; }

  void MeasureItem(MEASUREITEMSTRUCT* mi) const;
  void DrawItem(const DRAWITEMSTRUCT* di) const;

  // The owner window's WM_MEASUREITEM / WM_DRAWITEM of a menu: handled by the CGameMenu that
  // holds the item (TRUE), else FALSE.
  static BOOL OnOwnerDrawMessage(UINT msg, LPARAM lParam);

  HBRUSH m_brBackground = nullptr;
  HBRUSH m_brHighlight = nullptr;
  HFONT m_font = nullptr;
  int16_t m_nItemWidth = 50;
  int16_t m_nItemHeight = 30;

 private:
  static void MakeItemsOwnerDraw(HMENU menu);
  bool Holds(HMENU menu) const;
  bool HoldsItem(HMENU menu, UINT id) const;
  HMENU m_hMenu = nullptr;
};

constexpr uint32_t kGameMenuBackground = 0x008000;
constexpr uint32_t kGameMenuSeparatorDark = 0x800040;
