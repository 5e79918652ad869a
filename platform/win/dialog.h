// The dialog manager: modal dialogs with their nested loop, the default button, Enter and Esc,
// and the standard push buttons (owner-drawn too) and static controls that dialogs hold.
// Modeless dialogs from templates are in module.h.
#pragma once

#include "platform/win/handles.h"
#include "platform/win/module.h"
#include "platform/win/window.h"

// ---- Dialog messages --------------------------------------------------------------------------
constexpr UINT DM_GETDEFID = WM_USER + 0, DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// WM_GETDLGCODE answers.
constexpr LRESULT DLGC_WANTARROWS = 0x0001, DLGC_WANTTAB = 0x0002, DLGC_WANTALLKEYS = 0x0004,
                  DLGC_WANTMESSAGE = 0x0004, DLGC_HASSETSEL = 0x0008, DLGC_DEFPUSHBUTTON = 0x0010,
                  DLGC_UNDEFPUSHBUTTON = 0x0020, DLGC_RADIOBUTTON = 0x0040, DLGC_WANTCHARS = 0x0080,
                  DLGC_STATIC = 0x0100, DLGC_BUTTON = 0x2000;

// ---- Buttons --------------------------------------------------------------------------------------
constexpr DWORD BS_PUSHBUTTON = 0x0, BS_DEFPUSHBUTTON = 0x1, BS_CHECKBOX = 0x2, BS_AUTOCHECKBOX = 0x3,
                BS_RADIOBUTTON = 0x4, BS_3STATE = 0x5, BS_AUTO3STATE = 0x6, BS_GROUPBOX = 0x7,
                BS_AUTORADIOBUTTON = 0x9, BS_OWNERDRAW = 0xB, BS_TYPEMASK = 0xF, BS_LEFTTEXT = 0x20,
                BS_BITMAP = 0x80, BS_MULTILINE = 0x2000, BS_NOTIFY = 0x4000, BS_FLAT = 0x8000;
constexpr UINT BM_GETCHECK = 0x00F0, BM_SETCHECK = 0x00F1, BM_GETSTATE = 0x00F2, BM_SETSTATE = 0x00F3,
               BM_SETSTYLE = 0x00F4, BM_CLICK = 0x00F5;
constexpr LRESULT BST_UNCHECKED = 0, BST_CHECKED = 1, BST_PUSHED = 0x4, BST_FOCUS = 0x8;

// ---- Static controls --------------------------------------------------------------------------------
constexpr DWORD SS_LEFT = 0x0, SS_CENTER = 0x1, SS_RIGHT = 0x2, SS_ICON = 0x3, SS_BLACKRECT = 0x4,
                SS_WHITERECT = 0x6, SS_SIMPLE = 0xB, SS_OWNERDRAW = 0xD, SS_BITMAP = 0xE, SS_TYPEMASK = 0x1F,
                SS_REALSIZECONTROL = 0x40, SS_NOTIFY = 0x100, SS_CENTERIMAGE = 0x200;
constexpr UINT STM_SETIMAGE = 0x0172, STM_GETIMAGE = 0x0173;
constexpr WPARAM IMAGE_BITMAP = 0, IMAGE_ICON = 1;

// ---- Owner drawing ------------------------------------------------------------------------------------
constexpr UINT ODT_MENU = 1, ODT_LISTBOX = 2, ODT_COMBOBOX = 3, ODT_BUTTON = 4, ODT_STATIC = 5;
constexpr UINT ODA_DRAWENTIRE = 0x1, ODA_SELECT = 0x2, ODA_FOCUS = 0x4;
constexpr UINT ODS_SELECTED = 0x1, ODS_GRAYED = 0x2, ODS_DISABLED = 0x4, ODS_CHECKED = 0x8, ODS_FOCUS = 0x10,
               ODS_DEFAULT = 0x20;
struct DRAWITEMSTRUCT {
  UINT CtlType;
  UINT CtlID;
  UINT itemID;
  UINT itemAction;
  UINT itemState;
  HWND hwndItem;
  HDC hDC;
  RECT rcItem;
  ULONG_PTR itemData;
};
using LPDRAWITEMSTRUCT = DRAWITEMSTRUCT*;

// ---- Modal dialogs --------------------------------------------------------------------------------------
// Creates the dialog from the module's template with `owner` as its owner, disables the owner,
// shows the dialog and serves messages (timers and sockets included) until EndDialog is called
// for it; then enables the owner again, destroys the dialog and answers EndDialog's result
// (-1 when the dialog could not be created; IDCANCEL when it was destroyed without EndDialog or
// the loop met WM_QUIT, which stays queued for the outer loop).
PLATFORM_API INT_PTR DialogBoxParamA(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC dlgProc,
                                     LPARAM initParam);
inline INT_PTR DialogBoxA(HINSTANCE inst, LPCSTR templateName, HWND owner, DLGPROC dlgProc) {
  return DialogBoxParamA(inst, templateName, owner, dlgProc, 0);
}
// Keyboard handling of a dialog for a message a program pumps itself: Enter presses the focused
// push button or the default button (IDOK when there is none), Esc presses IDCANCEL. Answers
// TRUE when the message was taken. Keys fed through the window stand-in get the same handling
// without this call.
PLATFORM_API BOOL IsDialogMessageA(HWND dlg, MSG* msg);

namespace platform::win {
// True once EndDialog has been called for a dialog that still exists (a shown modeless dialog
// starts over); its result in *result.
PLATFORM_API bool DialogEnded(HWND dlg, INT_PTR* result = nullptr);
}  // namespace platform::win

#define DialogBoxParam DialogBoxParamA
#define DialogBox DialogBoxA
#define IsDialogMessage IsDialogMessageA
