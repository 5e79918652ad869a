// Modules, resources and dialogs from templates.
//
// A module's own resources are compiled into it (torvane_embed_resources in CMake); a resource
// library is a file of our resource format (torvane_resource_library), loaded as data with
// LoadLibraryEx(..., LOAD_LIBRARY_AS_DATAFILE). The format is described in platform/win/README.md.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/win/handles.h"

// Resource types (numbered); others go by name ("WAVE", "REGISTRY", ...).
inline const char* const RT_CURSOR = MAKEINTRESOURCEA(1);
inline const char* const RT_BITMAP = MAKEINTRESOURCEA(2);
inline const char* const RT_ICON = MAKEINTRESOURCEA(3);
inline const char* const RT_MENU = MAKEINTRESOURCEA(4);
inline const char* const RT_DIALOG = MAKEINTRESOURCEA(5);
inline const char* const RT_STRING = MAKEINTRESOURCEA(6);
inline const char* const RT_ACCELERATOR = MAKEINTRESOURCEA(9);
inline const char* const RT_RCDATA = MAKEINTRESOURCEA(10);
inline const char* const RT_GROUP_CURSOR = MAKEINTRESOURCEA(12);
inline const char* const RT_GROUP_ICON = MAKEINTRESOURCEA(14);
inline const char* const RT_VERSION = MAKEINTRESOURCEA(16);

constexpr DWORD DONT_RESOLVE_DLL_REFERENCES = 0x1, LOAD_LIBRARY_AS_DATAFILE = 0x2,
                LOAD_WITH_ALTERED_SEARCH_PATH = 0x8, LOAD_LIBRARY_AS_IMAGE_RESOURCE = 0x20,
                LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE = 0x40;

// null: the program. Otherwise the file name (case-blind, with or without folder) of a loaded module.
PLATFORM_API HMODULE GetModuleHandleA(LPCSTR name);
// The Windows-form path of the module's file ("Z:\\...", cp936). Truncates to size - 1
// characters and answers size (error ERROR_INSUFFICIENT_BUFFER) when the buffer is short.
PLATFORM_API DWORD GetModuleFileNameA(HMODULE module, LPSTR buf, DWORD size);
// Code modules (shared objects) through dlopen; resource libraries with LOAD_LIBRARY_AS_DATAFILE.
PLATFORM_API HMODULE LoadLibraryA(LPCSTR path);
PLATFORM_API HMODULE LoadLibraryExA(LPCSTR path, HANDLE reserved, DWORD flags);
PLATFORM_API BOOL FreeLibrary(HMODULE module);
using FARPROC = void (*)();
PLATFORM_API FARPROC GetProcAddress(HMODULE module, LPCSTR name);

PLATFORM_API HRSRC FindResourceA(HMODULE module, LPCSTR name, LPCSTR type);
PLATFORM_API HGLOBAL LoadResource(HMODULE module, HRSRC res);
PLATFORM_API LPVOID LockResource(HGLOBAL data);
PLATFORM_API DWORD SizeofResource(HMODULE module, HRSRC res);
PLATFORM_API BOOL FreeResource(HGLOBAL data);
// Copies at most size - 1 bytes and a zero; answers the bytes copied (0 when missing).
PLATFORM_API int LoadStringA(HINSTANCE inst, UINT id, LPSTR buf, int size);

// ---- Dialogs ---------------------------------------------------------------------------------
constexpr DWORD DS_ABSALIGN = 0x01, DS_SYSMODAL = 0x02, DS_3DLOOK = 0x04, DS_FIXEDSYS = 0x08, DS_NOFAILCREATE = 0x10,
                DS_LOCALEDIT = 0x20, DS_SETFONT = 0x40, DS_MODALFRAME = 0x80, DS_NOIDLEMSG = 0x100,
                DS_SETFOREGROUND = 0x200, DS_CONTROL = 0x400, DS_CENTER = 0x800, DS_CENTERMOUSE = 0x1000,
                DS_CONTEXTHELP = 0x2000, DS_SHELLFONT = DS_SETFONT | DS_FIXEDSYS;
constexpr int DWLP_MSGRESULT = 0, DWLP_DLGPROC = 8, DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 48;
using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

// A dialog template in our resource format (opaque bytes; see DialogTemplate to read one).
struct DLGTEMPLATE;
using LPCDLGTEMPLATEA = const DLGTEMPLATE*;

// Creates a modeless dialog (a child when the template has WS_CHILD) from a template resource
// of the module: the template's font is created and set (WM_SETFONT, answered by WM_GETFONT),
// the controls are created, WM_INITDIALOG goes to dlgProc with initParam. dlgProc may be null
// when the template's class supplies the window procedure.
PLATFORM_API HWND CreateDialogParamA(HINSTANCE inst, LPCSTR templateName, HWND parent, DLGPROC dlgProc,
                                     LPARAM initParam);
PLATFORM_API HWND CreateDialogIndirectParamA(HINSTANCE inst, LPCDLGTEMPLATEA tmpl, HWND parent, DLGPROC dlgProc,
                                             LPARAM initParam);
inline HWND CreateDialogA(HINSTANCE inst, LPCSTR name, HWND parent, DLGPROC proc) {
  return CreateDialogParamA(inst, name, parent, proc, 0);
}
PLATFORM_API LRESULT DefDlgProcA(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam);
// Dialog units to pixels with the dialog's base units.
PLATFORM_API BOOL MapDialogRect(HWND dlg, RECT* rect);
PLATFORM_API LONG GetDialogBaseUnits();
PLATFORM_API BOOL EndDialog(HWND dlg, INT_PTR result);

namespace platform::win {

// The module that contains the given address (a function or object of that module).
PLATFORM_API HINSTANCE ModuleFromAddress(const void* address);
// The calling module's own handle: inline and hidden, so it names the module it is compiled into.
__attribute__((visibility("hidden"))) inline HINSTANCE ThisModuleInstance() {
  static const char anchor = 0;
  return ModuleFromAddress(&anchor);
}

// Called by the code generated from a module's resource script (at load and at unload).
PLATFORM_API void RegisterModuleResources(const void* anchor, const unsigned char* data, size_t size);
PLATFORM_API void UnregisterModuleResources(const void* anchor);

// One parsed resource table (tools and tests).
struct ResourceId {
  bool isName = false;
  uint16_t number = 0;
  std::string name;  // cp936, compared without regard to ASCII case
};
struct ResourceEntry {
  ResourceId type;
  ResourceId name;
  std::string data;
};
// Builds and reads our resource format.
PLATFORM_API std::string WriteResourceTable(const std::vector<ResourceEntry>& entries);
PLATFORM_API bool ReadResourceTable(const unsigned char* data, size_t size, std::vector<ResourceEntry>* out);

// A dialog template as stored in a DIALOG resource.
struct DialogItem {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  int id = 0;
  std::string className;  // "Button", "Static", ... or a registered class
  std::string text;
};
struct DialogTemplate {
  DWORD style = 0;
  DWORD exStyle = 0;
  int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
  std::string caption;
  std::string menu;
  std::string className;  // empty: the dialog class
  int fontPointSize = 0;  // 0: no FONT statement
  int fontWeight = 0;
  bool fontItalic = false;
  int fontCharSet = 1;
  std::string fontFace;
  std::vector<DialogItem> items;
};
PLATFORM_API std::string WriteDialogTemplate(const DialogTemplate& t);
PLATFORM_API bool ReadDialogTemplate(const void* data, size_t size, DialogTemplate* out);

// Base units of a template font, measured as the platform does: the average width of the 52
// letters A-Z and a-z, rounded, and the font's line height (pixels at 96 dots per inch);
// without a font, 6 x 13.
PLATFORM_API SIZE DialogBaseUnits(int pointSize, const std::string& face);

}  // namespace platform::win

#include "platform/win/dialog.h"

#define GetModuleHandle GetModuleHandleA
#define GetModuleFileName GetModuleFileNameA
#define LoadLibrary LoadLibraryA
#define LoadLibraryEx LoadLibraryExA
#define FindResource FindResourceA
#define LoadString LoadStringA
#define CreateDialogParam CreateDialogParamA
#define CreateDialogIndirectParam CreateDialogIndirectParamA
#define CreateDialog CreateDialogA
#define DefDlgProc DefDlgProcA
