// Pop-up menus and image lists.
//
// A pop-up menu holds string, owner-drawn, separator and sub-menu items. TrackPopupMenu lays
// the menu out (owner-drawn items are measured by the owner with WM_MEASUREITEM, others by
// their text in the system font), draws it into a picture (owner-drawn items by the owner with
// WM_DRAWITEM) and lets the user choose: no menu window appears, the choice comes from
// platform::win::testing::SetMenuAnswer (none: the menu is dismissed). The chosen command goes
// to the owner as WM_COMMAND, or is answered with TPM_RETURNCMD.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/win/dialog.h"
#include "platform/win/gdi.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

constexpr UINT MF_STRING = 0x0000, MF_BYCOMMAND = 0x0000, MF_ENABLED = 0x0000, MF_UNCHECKED = 0x0000,
               MF_GRAYED = 0x0001, MF_DISABLED = 0x0002, MF_BITMAP = 0x0004, MF_CHECKED = 0x0008,
               MF_POPUP = 0x0010, MF_OWNERDRAW = 0x0100, MF_BYPOSITION = 0x0400, MF_SEPARATOR = 0x0800;
constexpr UINT TPM_LEFTBUTTON = 0x0000, TPM_LEFTALIGN = 0x0000, TPM_RIGHTBUTTON = 0x0002,
               TPM_RETURNCMD = 0x0100;

struct MEASUREITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemWidth;
  UINT itemHeight;
  ULONG_PTR itemData;
};
using LPMEASUREITEMSTRUCT = MEASUREITEMSTRUCT*;

PLATFORM_API HMENU CreatePopupMenu();
PLATFORM_API HMENU CreateMenu();
// Destroys the menu and its sub-menus.
PLATFORM_API BOOL DestroyMenu(HMENU menu);
PLATFORM_API BOOL IsMenu(HMENU menu);
// `item` is the command id, or the sub-menu for MF_POPUP; `data` is the text for MF_STRING and
// the item data for MF_OWNERDRAW.
PLATFORM_API BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR item, const char* data);
// Replaces the item found by position (MF_BYPOSITION) or command, keeping its text when the
// new one is owner-drawn (the owner reads it with GetMenuStringA).
PLATFORM_API BOOL ModifyMenuA(HMENU menu, UINT position, UINT flags, UINT_PTR item, const char* data);
PLATFORM_API int GetMenuItemCount(HMENU menu);
// The command id at the position; -1 for a sub-menu entry or a position outside the menu.
PLATFORM_API UINT GetMenuItemID(HMENU menu, int position);
PLATFORM_API HMENU GetSubMenu(HMENU menu, int position);
// The item's flags (MF_CHECKED, MF_GRAYED, MF_POPUP, MF_OWNERDRAW, MF_SEPARATOR), -1 when missing.
PLATFORM_API UINT GetMenuState(HMENU menu, UINT item, UINT flags);
PLATFORM_API int GetMenuStringA(HMENU menu, UINT item, char* text, int max, UINT flags);
// The previous state (MF_CHECKED or MF_UNCHECKED), -1 when missing.
PLATFORM_API DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
PLATFORM_API BOOL EnableMenuItem(HMENU menu, UINT item, UINT enable);
// A MENU resource (the resource compiler's template): a menu bar holding its pop-ups.
PLATFORM_API HMENU LoadMenuA(HINSTANCE inst, LPCSTR name);
PLATFORM_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// ---- Image lists --------------------------------------------------------------------------
struct ImageListData;
using HIMAGELIST = ImageListData*;
constexpr UINT ILC_COLOR32 = 0x0020, ILC_MASK = 0x0001;
PLATFORM_API HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
PLATFORM_API BOOL ImageList_Destroy(HIMAGELIST list);
// Appends the icon (index answered; -1 for a missing list). A null icon takes its place too,
// so that indexes stay those of the icon list.
PLATFORM_API int ImageList_AddIcon(HIMAGELIST list, HICON icon);
PLATFORM_API int ImageList_GetImageCount(HIMAGELIST list);
PLATFORM_API HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
PLATFORM_API BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);

namespace platform::win::testing {
// What the last TrackPopupMenu showed: its picture (owner-drawn items as the owner drew them),
// each item's rectangle in it, and the texts.
struct TrackedMenu {
  HMENU menu = nullptr;
  HWND owner = nullptr;
  POINT at{};
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;  // 0xAARRGGBB, row by row
  std::vector<RECT> items;
  std::vector<UINT> ids;
  std::vector<std::string> texts;
};
PLATFORM_API const TrackedMenu& LastTrackedMenu();
// The command chosen in the next tracked menus (0: dismissed).
PLATFORM_API void SetMenuAnswer(std::function<UINT(const TrackedMenu&)> answer);
PLATFORM_API int TakeTrackedMenuCount();
}  // namespace platform::win::testing
