// The save-file dialog and the process's current folder. There is no dialog on screen: a
// test (or a tool) answers it through platform::win::testing::SetSaveFileAnswer; without an
// answer the dialog is cancelled.
#pragma once

#include <functional>
#include <string>

#include "platform/win/window.h"

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;

struct OPENFILENAMEA {
  DWORD lStructSize = 0;
  HWND hwndOwner = nullptr;
  HINSTANCE hInstance = nullptr;
  const char* lpstrFilter = nullptr;
  char* lpstrCustomFilter = nullptr;
  DWORD nMaxCustFilter = 0;
  DWORD nFilterIndex = 0;
  char* lpstrFile = nullptr;  // in: the proposed name, out: the chosen path (Windows form)
  DWORD nMaxFile = 0;
  char* lpstrFileTitle = nullptr;
  DWORD nMaxFileTitle = 0;
  const char* lpstrInitialDir = nullptr;
  const char* lpstrTitle = nullptr;
  DWORD Flags = 0;
  WORD nFileOffset = 0;
  WORD nFileExtension = 0;
  const char* lpstrDefExt = nullptr;
};

// TRUE with the chosen path in lpstrFile; FALSE when cancelled or when the path does not fit.
// Like the system's dialog it may change the current folder (to the chosen file's folder)
// unless OFN_NOCHANGEDIR is given.
PLATFORM_API BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);

// The current folder in Windows form: the length written (without the zero), or the size
// needed (with the zero) when the buffer is too small.
PLATFORM_API DWORD GetCurrentDirectoryA(DWORD size, char* buffer);
PLATFORM_API BOOL SetCurrentDirectoryA(const char* path);

namespace platform::win::testing {
// The answer of the next save dialogs: the path chosen (Windows form), or an empty text for
// Cancel. The function sees the dialog's request (flags, title, proposed name).
using SaveFileAnswer = std::function<std::string(const OPENFILENAMEA&)>;
PLATFORM_API void SetSaveFileAnswer(SaveFileAnswer answer);
// How many save dialogs were shown since the last call.
PLATFORM_API int TakeSaveFileDialogCount();
}  // namespace platform::win::testing
