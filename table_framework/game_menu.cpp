/*
 * Turns ordinary Windows menus into owner-drawn ones and paints their items. Every live object
 * sits in one shared list; once MakeOwnerDraw has taken a menu, the static message handler
 * searches that list for the object that should size or paint an item. Painting reads the text
 * back from the menu and uses the object's own brushes and font, so the object has to stay alive
 * while its menu is on screen. The menu handle is only borrowed.
 */
#include "table_framework/game_menu.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {
std::vector<CGameMenu*>& LiveMenus() {
  // Allocated once and not deleted, so a CGameMenu destroyed during program exit still finds a
  // valid list to remove itself from.
  static auto* v = new std::vector<CGameMenu*>;
  return *v;
}
constexpr int kCheckBox = 20;
constexpr int kTextIndent = 10;
}  // namespace

CGameMenu::CGameMenu() {
  m_brBackground = CreateSolidBrush(kGameMenuBackground);
  // A system brush belongs to Windows, which is why the destructor deletes the other two objects
  // but not this one.
  m_brHighlight = GetSysColorBrush(COLOR_HIGHLIGHT);
  m_font = CreateFontA(12, 6, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
  LiveMenus().push_back(this);
}

CGameMenu::~CGameMenu() {
  auto& live = LiveMenus();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  if (m_brBackground) DeleteObject(m_brBackground);
  if (m_font) DeleteObject(m_font);
  Detach();
}

void CGameMenu::SetItemSize(int16_t width, int16_t height) {
  m_nItemWidth = width;
  m_nItemHeight = height;
}

void CGameMenu::SetBackground(HBITMAP bitmap) {
  // The new brush is made before the old one is deleted, so a failed creation leaves a usable
  // background.
  HBRUSH brush = bitmap ? CreatePatternBrush(bitmap) : nullptr;
  if (!brush) return;
  if (m_brBackground) DeleteObject(m_brBackground);
  m_brBackground = brush;
}

HMENU CGameMenu::Detach() {
  HMENU m = m_hMenu;
  m_hMenu = nullptr;
  return m;
}

void CGameMenu::MakeItemsOwnerDraw(HMENU menu) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    // Items are addressed by position because separators have no distinct command id. ModifyMenuA
    // replaces an item in place, so the positions stay valid during the loop.
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    if (state & MF_OWNERDRAW) continue;
    const UINT keep = state & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR);
    if (HMENU sub = GetSubMenu(menu, i)) {
      // With MF_POPUP the id argument must be the sub-menu handle, or the entry would lose its
      // sub-menu. The position goes into the item data, where DrawItem picks it up to fetch the
      // text.
      ModifyMenuA(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_POPUP | MF_OWNERDRAW | keep,
                  reinterpret_cast<UINT_PTR>(sub), reinterpret_cast<const char*>(static_cast<intptr_t>(i)));
      MakeItemsOwnerDraw(sub);
    } else {
      ModifyMenuA(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_OWNERDRAW | keep, GetMenuItemID(menu, i), nullptr);
    }
  }
}

void CGameMenu::MakeOwnerDraw(HMENU menu) {
  Detach();
  m_hMenu = menu;
  if (menu) MakeItemsOwnerDraw(menu);
}

bool CGameMenu::Holds(HMENU menu) const {
  if (!m_hMenu || !menu) return false;
  if (menu == m_hMenu) return true;
  // Walks the sub-menus with an explicit stack instead of recursion. An invalid handle has an item
  // count of -1, so its loop body does not run.
  std::vector<HMENU> todo{m_hMenu};
  while (!todo.empty()) {
    HMENU m = todo.back();
    todo.pop_back();
    if (m == menu) return true;
    for (int i = 0; i < GetMenuItemCount(m); ++i)
      if (HMENU s = GetSubMenu(m, i)) todo.push_back(s);
  }
  return false;
}

bool CGameMenu::HoldsItem(HMENU menu, UINT id) const {
  // A lookup by command also descends into sub-menus; -1 means that no item has this id.
  return menu && GetMenuState(menu, id, MF_BYCOMMAND) != static_cast<UINT>(-1);
}

void CGameMenu::MeasureItem(MEASUREITEMSTRUCT* mi) const {
  mi->itemWidth = static_cast<UINT>(m_nItemWidth);
  mi->itemHeight = mi->itemID == 0 ? 10u : static_cast<UINT>(m_nItemHeight);
}

void CGameMenu::DrawItem(const DRAWITEMSTRUCT* di) const {
  HDC dc = di->hDC;
  RECT r = di->rcItem;
  HMENU menu = m_hMenu;
  // A sub-menu entry carries its menu handle as itemID, not a command, so the lookup fails and the
  // text is fetched by the stored position instead.
  const bool subEntry = GetMenuState(menu, di->itemID, MF_BYCOMMAND) == static_cast<UINT>(-1);
  char text[256] = {};
  if (subEntry)
    GetMenuStringA(menu, static_cast<UINT>(di->itemData), text, sizeof text, MF_BYPOSITION);
  else
    GetMenuStringA(menu, di->itemID, text, sizeof text, MF_BYCOMMAND);

  if (di->itemID == 0 && !subEntry) {  // a separator
    FillRect(dc, &r, m_brBackground);
    // Two one-pixel rows form an engraved line: for an item from top 0 to bottom 10, mid is 4, the
    // dark row is 4 to 5 and the light row 5 to 6.
    const int mid = (r.top + r.bottom) / 2 - 1;
    RECT dark{r.left + 2, mid, r.right - 2, mid + 1};
    RECT light{r.left + 2, mid + 1, r.right - 2, mid + 2};
    HBRUSH d = CreateSolidBrush(kGameMenuSeparatorDark);
    HBRUSH l = CreateSolidBrush(0xFFFFFF);
    FillRect(dc, &dark, d);
    FillRect(dc, &light, l);
    DeleteObject(d);
    DeleteObject(l);
    return;
  }

  COLORREF colour = GetSysColor(COLOR_WINDOWTEXT);
  const bool selected = (di->itemState & ODS_SELECTED) != 0;
  // A grayed item gets the plain background even when selected, so it does not show the highlight.
  if (di->itemState & ODS_GRAYED) {
    FillRect(dc, &r, m_brBackground);
    colour = GetSysColor(COLOR_GRAYTEXT);
  } else {
    if (di->itemAction & ODA_DRAWENTIRE) FillRect(dc, &r, m_brBackground);
    if (selected && (di->itemAction & (ODA_SELECT | ODA_DRAWENTIRE))) {
      FillRect(dc, &r, m_brHighlight);
      colour = GetSysColor(COLOR_HIGHLIGHTTEXT);
    } else if (!selected && (di->itemAction & ODA_SELECT)) {
      // Losing the selection arrives as ODA_SELECT without ODS_SELECTED; the background has to
      // cover the old highlight.
      FillRect(dc, &r, m_brBackground);
    }
  }
  HGDIOBJ oldFont = SelectObject(dc, m_font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, colour);
  RECT tr = r;
  if (di->itemState & ODS_CHECKED) {
    RECT box{r.left, r.top, r.left + kCheckBox, r.bottom};
    DrawTextA(dc, "√", -1, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    tr.left += kCheckBox;
  } else {
    tr.left += kTextIndent;
  }
  DrawTextA(dc, text, -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
  // The device context is handed back as it came; m_font must also be deselected before the
  // destructor can delete it.
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
  SelectObject(dc, oldFont);
}

BOOL CGameMenu::OnOwnerDrawMessage(UINT msg, LPARAM lParam) {
  if (msg == WM_MEASUREITEM) {
    auto* mi = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    if (!mi || mi->CtlType != ODT_MENU) return FALSE;
    // WM_MEASUREITEM names no menu, so the object is found by item id. Id 0 is taken by the first
    // object that has a menu.
    for (CGameMenu* m : LiveMenus())
      if (m->m_hMenu && (m->HoldsItem(m->m_hMenu, mi->itemID) || mi->itemID == 0)) {
        m->MeasureItem(mi);
        return TRUE;
      }
    return FALSE;
  }
  if (msg == WM_DRAWITEM) {
    auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!di || di->CtlType != ODT_MENU) return FALSE;
    for (CGameMenu* m : LiveMenus())
      if (m->Holds(reinterpret_cast<HMENU>(di->hwndItem))) {
        m->DrawItem(di);
        return TRUE;
      }
  }
  return FALSE;
}
