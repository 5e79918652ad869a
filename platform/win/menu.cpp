/*
 * Keeps menus as plain data behind handles and, when one is tracked, draws it into an off-screen
 * bitmap rather than opening a window. The menu functions share one map from handle value to item
 * list and reach it through Find and Item, so an unknown handle gives a failure value.
 * TrackPopupMenu has the owner initialise, measure and draw, records layout and pixels in g_last,
 * then takes the choice from the g_answer callback without waiting for input. LoadMenuA fills the
 * same map from a resource template. Image lists are separate heap objects whose handle is the
 * pointer itself.
 */
#include "platform/win/menu.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>

#include "platform/win/internal.h"

namespace {

struct MenuItem {
  UINT flags = 0;
  // Stays 0 for a popup item, whose third argument is the submenu handle and goes to sub instead.
  UINT id = 0;
  HMENU sub = nullptr;
  std::string text;
  ULONG_PTR data = 0;
};
struct Menu {
  std::vector<MenuItem> items;
};

// The map is allocated once and not freed, so it outlives static destructors. Its nodes do not
// move, so a Menu pointer from Find survives the creation of other menus and dies only with its
// own entry.
std::map<uintptr_t, Menu>& Menus() {
  static auto* m = new std::map<uintptr_t, Menu>;
  return *m;
}
Menu* Find(HMENU h) {
  auto it = Menus().find(reinterpret_cast<uintptr_t>(h));
  return it == Menus().end() ? nullptr : &it->second;
}
HMENU NewMenu() {
  const uintptr_t v = platform::win::detail::NextHandleValue();
  Menus()[v];
  return reinterpret_cast<HMENU>(v);
}
// By position, looks at this menu alone. By command, searches depth first through the submenus and
// answers the first match; popups and separators do not match by id, so they can be reached by
// position only. The owner and position outputs name the menu that holds the item, which may be a
// submenu of h.
MenuItem* Item(HMENU h, UINT item, UINT flags, HMENU* owner = nullptr, int* position = nullptr) {
  Menu* m = Find(h);
  if (!m) return nullptr;
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return nullptr;
    if (owner) *owner = h;
    if (position) *position = static_cast<int>(item);
    return &m->items[item];
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    if (!(it.flags & MF_POPUP) && it.id == item && !(it.flags & MF_SEPARATOR)) {
      if (owner) *owner = h;
      if (position) *position = static_cast<int>(i);
      return &it;
    }
    if (it.flags & MF_POPUP)
      if (MenuItem* found = Item(it.sub, item, flags, owner, position)) return found;
  }
  return nullptr;
}
// MF_BYPOSITION describes the lookup, not the item, and is dropped. For owner-drawn items the data
// pointer is an opaque value and is not read as a string. With keepText, an item turned
// owner-drawn keeps its old text, so GetMenuStringA still finds it.
void SetFrom(MenuItem& it, UINT flags, UINT_PTR item, const char* data, bool keepText) {
  it.flags = flags & ~MF_BYPOSITION;
  it.sub = (flags & MF_POPUP) ? reinterpret_cast<HMENU>(item) : nullptr;
  it.id = (flags & MF_POPUP) ? 0 : static_cast<UINT>(item);
  if (flags & MF_OWNERDRAW) {
    it.data = reinterpret_cast<ULONG_PTR>(data);
  } else if (!(flags & MF_SEPARATOR) && data) {
    it.text = data;
  }
  if (!keepText && (flags & (MF_OWNERDRAW | MF_SEPARATOR))) it.text.clear();
}

platform::win::testing::TrackedMenu g_last;
std::function<UINT(const platform::win::testing::TrackedMenu&)> g_answer;
int g_tracked = 0;

}  // namespace

struct ImageListData {
  int cx = 16, cy = 16;
  std::vector<HICON> icons;
};

HMENU CreatePopupMenu() { return NewMenu(); }
HMENU CreateMenu() { return NewMenu(); }

BOOL DestroyMenu(HMENU h) {
  Menu* m = Find(h);
  if (!m) return FALSE;
  // The submenu handles are copied first, because the erase below destroys the item list that m
  // points to.
  std::vector<HMENU> subs;
  for (const MenuItem& it : m->items)
    if (it.sub) subs.push_back(it.sub);
  Menus().erase(reinterpret_cast<uintptr_t>(h));
  for (HMENU s : subs) DestroyMenu(s);
  return TRUE;
}

BOOL IsMenu(HMENU h) { return Find(h) ? TRUE : FALSE; }

BOOL AppendMenuA(HMENU h, UINT flags, UINT_PTR item, const char* data) {
  Menu* m = Find(h);
  if (!m) return FALSE;
  MenuItem it;
  SetFrom(it, flags, item, data, false);
  m->items.push_back(std::move(it));
  return TRUE;
}

BOOL ModifyMenuA(HMENU h, UINT position, UINT flags, UINT_PTR item, const char* data) {
  MenuItem* it = Item(h, position, flags);
  if (!it) return FALSE;
  SetFrom(*it, flags, item, data, true);
  return TRUE;
}

int GetMenuItemCount(HMENU h) {
  Menu* m = Find(h);
  return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU h, int position) {
  Menu* m = Find(h);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU h, int position) {
  Menu* m = Find(h);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].sub;
}

UINT GetMenuState(HMENU h, UINT item, UINT flags) {
  const MenuItem* it = Item(h, item, flags);
  return it ? (it->flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_POPUP | MF_OWNERDRAW | MF_SEPARATOR))
            : static_cast<UINT>(-1);
}

int GetMenuStringA(HMENU h, UINT item, char* text, int max, UINT flags) {
  const MenuItem* it = Item(h, item, flags);
  if (!it) return 0;
  // Without a buffer the answer is the full length, not counting the terminator.
  if (!text || max <= 0) return static_cast<int>(it->text.size());
  // One byte is kept for the terminator: "Open" with max 3 copies "Op" and answers 2.
  const size_t n = std::min(it->text.size(), static_cast<size_t>(max - 1));
  std::memcpy(text, it->text.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

DWORD CheckMenuItem(HMENU h, UINT item, UINT check) {
  // The same argument carries the lookup mode and the new state, so MF_BYPOSITION in it selects by
  // position.
  MenuItem* it = Item(h, item, check);
  if (!it) return static_cast<DWORD>(-1);
  const DWORD before = it->flags & MF_CHECKED;
  it->flags = (it->flags & ~MF_CHECKED) | (check & MF_CHECKED);
  return before;
}

BOOL EnableMenuItem(HMENU h, UINT item, UINT enable) {
  MenuItem* it = Item(h, item, enable);
  if (!it) return FALSE;
  // Both bits are cleared before the new ones are set, so a value with neither of them enables the
  // item.
  it->flags = (it->flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return TRUE;
}

BOOL TrackPopupMenu(HMENU h, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  Menu* m = Find(h);
  if (!m || !owner) return FALSE;
  ++g_tracked;
  platform::win::testing::TrackedMenu t;
  t.menu = h;
  t.owner = owner;
  t.at = POINT{x, y};
  // Sent before anything is measured, so that changes the owner makes to the items now are part of
  // the layout.
  SendMessageA(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(h), 0);
  // Layout: one column, each item as wide as the widest.
  HDC screen = GetDC(nullptr);
  std::vector<SIZE> sizes;
  for (const MenuItem& it : m->items) {
    SIZE s{0, 0};
    if (it.flags & MF_OWNERDRAW) {
      // Width and height start at 0, so an owner that does not fill them in gets an empty row.
      MEASUREITEMSTRUCT mi{ODT_MENU, 0, it.id, 0, 0, it.data};
      SendMessageA(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mi));
      s = SIZE{static_cast<LONG>(mi.itemWidth), static_cast<LONG>(mi.itemHeight)};
    } else if (it.flags & MF_SEPARATOR) {
      s = SIZE{0, 9};
    } else {
      GetTextExtentPoint32A(screen, it.text.c_str(), static_cast<int>(it.text.size()), &s);
      // The text is drawn 20 pixels in from the left, which leaves 20 on the right. Rows are at
      // least 20 high: text 13 high gives 19, raised to 20, while text 16 high gives 22.
      s.cx += 40;
      s.cy = std::max<LONG>(s.cy + 6, 20);
    }
    sizes.push_back(s);
  }
  ReleaseDC(nullptr, screen);
  int width = 0, height = 0;
  for (const SIZE& s : sizes) {
    width = std::max<int>(width, s.cx);
    height += s.cy;
  }
  t.width = width + 6;  // a 3-pixel frame
  t.height = height + 6;
  // Like the system's, a menu that would leave the screen opens to the left of or above the
  // point instead.
  const int screenW = GetSystemMetrics(SM_CXSCREEN), screenH = GetSystemMetrics(SM_CYSCREEN);
  // On a screen 800 wide, a menu 126 wide asked for at x 700 would end at 826, so it moves to 574.
  // The result is held at 0 when there is no room on that side either.
  if (t.at.x + t.width > screenW) t.at.x = std::max(0, t.at.x - t.width);
  if (t.at.y + t.height > screenH) t.at.y = std::max(0, t.at.y - t.height);
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bmp = CreateCompatibleBitmap(nullptr, t.width, t.height);
  HGDIOBJ oldBmp = SelectObject(dc, bmp);
  RECT all{0, 0, t.width, t.height};
  FillRect(dc, &all, GetSysColorBrush(COLOR_MENU));
  FrameRect(dc, &all, GetSysColorBrush(COLOR_BTNSHADOW));
  int top = 3;
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    // Row rectangles are relative to the menu's own corner, not to the screen. The items, ids and
    // texts vectors grow together, so one index describes the same row in each.
    RECT r{3, top, 3 + width, top + sizes[i].cy};
    top = r.bottom;
    t.items.push_back(r);
    t.ids.push_back(it.id);
    t.texts.push_back(it.text);
    if (it.flags & MF_OWNERDRAW) {
      UINT state = 0;
      if (it.flags & MF_CHECKED) state |= ODS_CHECKED;
      if (it.flags & MF_GRAYED) state |= ODS_GRAYED;
      if (it.flags & MF_DISABLED) state |= ODS_DISABLED;
      // An owner-drawn item with a submenu is identified by the submenu handle, since its id is 0.
      // The window field carries the menu handle.
      DRAWITEMSTRUCT di{ODT_MENU, 0, it.sub ? static_cast<UINT>(reinterpret_cast<uintptr_t>(it.sub)) : it.id,
                        ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(h), dc, r, it.data};
      SendMessageA(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&di));
    } else if (it.flags & MF_SEPARATOR) {
      RECT line{r.left + 2, r.top + 4, r.right - 2, r.top + 5};
      FillRect(dc, &line, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor((it.flags & MF_GRAYED) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
      RECT tr{r.left + 20, r.top, r.right, r.bottom};
      DrawTextA(dc, it.text.c_str(), -1, &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
  }
  // The pixels must be copied out while the bitmap is still selected and alive. Rows are copied
  // one at a time because the stride may exceed the width: with stride 128 and width 126, row 2
  // starts at element 256 and its last two elements are left out.
  platform::win::DcPixels px;
  if (platform::win::GetDcPixels(dc, &px))
    for (int row = 0; row < px.height; ++row)
      t.pixels.insert(t.pixels.end(), px.px + static_cast<size_t>(row) * static_cast<size_t>(px.stride),
                      px.px + static_cast<size_t>(row) * static_cast<size_t>(px.stride) + static_cast<size_t>(px.width));
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, oldBmp);
  DeleteObject(bmp);
  DeleteDC(dc);
  g_last = std::move(t);
  // With no answer callback set, the result is 0, as for a menu closed without a choice.
  const UINT chosen = g_answer ? g_answer(g_last) : 0;
  // With TPM_RETURNCMD the id is the return value and no command is posted. Otherwise WM_COMMAND
  // is queued, so the owner handles it only after this call has returned.
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
  if (chosen != 0) PostMessageA(owner, WM_COMMAND, chosen, 0);
  return TRUE;
}

namespace {
// Reads the items of one level; false on a template that ends early.
bool ReadMenuItems(const uint8_t* p, size_t n, size_t* at, HMENU menu, int depth) {
  // Bounds the recursion, so a deeply nested template cannot exhaust the stack.
  if (depth > 16) return false;
  for (;;) {
    // Each item is a little-endian flags word, an id word unless it is a popup, and
    // zero-terminated text. The bytes 80 00 05 00 41 00 give id 5 and text "A", and end the level.
    // Each read is checked against n first.
    if (*at + 2 > n) return false;
    const uint16_t flags = static_cast<uint16_t>(p[*at] | (p[*at + 1] << 8));
    *at += 2;
    uint16_t id = 0;
    const bool popup = (flags & MF_POPUP) != 0;
    if (!popup) {
      if (*at + 2 > n) return false;
      id = static_cast<uint16_t>(p[*at] | (p[*at + 1] << 8));
      *at += 2;
    }
    const void* zero = std::memchr(p + *at, 0, n - *at);
    if (!zero) return false;
    const std::string text(reinterpret_cast<const char*>(p + *at), static_cast<const uint8_t*>(zero) - (p + *at));
    *at += text.size() + 1;
    const UINT keep = flags & (MF_CHECKED | MF_GRAYED | MF_DISABLED);
    if (popup) {
      // The submenu is attached before it is filled, so if reading fails further down, destroying
      // the top menu frees it too. The nested call moves the shared cursor, and this level goes on
      // right after the last child.
      HMENU sub = CreatePopupMenu();
      AppendMenuA(menu, MF_POPUP | keep, reinterpret_cast<UINT_PTR>(sub), text.c_str());
      if (!ReadMenuItems(p, n, at, sub, depth + 1)) return false;
    } else if (flags & MF_SEPARATOR) {
      AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      AppendMenuA(menu, MF_STRING | keep, id, text.c_str());
    }
    // This bit marks the last item of a level. On a popup it is tested after the children are
    // read, and ends the popup's own level.
    if (flags & 0x80) return true;
  }
}
}  // namespace

HMENU LoadMenuA(HINSTANCE inst, LPCSTR name) {
  HRSRC res = FindResourceA(inst, name, RT_MENU);
  if (!res) return nullptr;
  const auto* p = static_cast<const uint8_t*>(LockResource(LoadResource(inst, res)));
  const size_t n = SizeofResource(inst, res);
  if (!p || n < 4) return nullptr;
  HMENU bar = CreateMenu();
  size_t at = 4;
  // Items start after the first 4 bytes. A template of exactly 4 bytes gives an empty menu; a
  // longer one must parse to the end of its top level or nothing is returned.
  if (n > 4 && !ReadMenuItems(p, n, &at, bar, 0)) {
    DestroyMenu(bar);
    return nullptr;
  }
  return bar;
}

HIMAGELIST ImageList_Create(int cx, int cy, UINT, int initial, int) {
  auto* l = new ImageListData;
  l->cx = cx;
  l->cy = cy;
  // Only reserves room; the list still starts with no icons. A negative count is taken as 0.
  l->icons.reserve(static_cast<size_t>(std::max(initial, 0)));
  return l;
}

BOOL ImageList_Destroy(HIMAGELIST l) {
  if (!l) return FALSE;
  // Frees the list alone; the icons in it are not destroyed.
  delete l;
  return TRUE;
}

int ImageList_AddIcon(HIMAGELIST l, HICON icon) {
  if (!l) return -1;
  l->icons.push_back(icon);
  return static_cast<int>(l->icons.size()) - 1;
}

int ImageList_GetImageCount(HIMAGELIST l) { return l ? static_cast<int>(l->icons.size()) : 0; }

HICON ImageList_GetIcon(HIMAGELIST l, int index, UINT) {
  if (!l || index < 0 || static_cast<size_t>(index) >= l->icons.size()) return nullptr;
  // Answers the stored handle itself, not a copy of the icon.
  return l->icons[static_cast<size_t>(index)];
}

BOOL ImageList_GetIconSize(HIMAGELIST l, int* cx, int* cy) {
  if (!l) return FALSE;
  if (cx) *cx = l->cx;
  if (cy) *cy = l->cy;
  return TRUE;
}

namespace platform::win::testing {
// The reference shows whatever was tracked last, so a caller comparing two menus must copy the
// first.
const TrackedMenu& LastTrackedMenu() { return g_last; }
// The callback stays in force for later menus until it is replaced; an empty function goes back to
// answering 0.
void SetMenuAnswer(std::function<UINT(const TrackedMenu&)> answer) { g_answer = std::move(answer); }
// Reading the count resets it, so each call reports the menus tracked since the previous one.
int TakeTrackedMenuCount() {
  const int n = g_tracked;
  g_tracked = 0;
  return n;
}
}  // namespace platform::win::testing
