// ShellExecute of the window stand-in: "open" of a web address only. The address must be an
// http or https URL without blanks or control characters; it is handed as one argument, with
// no shell, to the opener that TORVANE_URL_OPENER names (nothing runs when it is unset). Every
// call is recorded, refused ones too, so tests can read what the program asked for.
#pragma once

#include <string>
#include <vector>

#include "platform/win/window.h"

// The address is `file` when that is a URL, else `parameters` (the platform's way: the browser
// program "IExplore.exe" as the file and the address as its parameter). Answers a value above
// 32 when the address was handed on (or would have been, without an opener), else
// SE_ERR_NOASSOC (31) for a refused operation or address.
constexpr INT_PTR SE_ERR_NOASSOC = 31;
PLATFORM_API HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                     int showCmd);
#define ShellExecute ShellExecuteA

namespace platform::win::testing {

struct ShellExecuteRecord {
  HWND hwnd;
  std::string operation, file, parameters;  // cp936, as given
  int showCmd;
  std::string address;  // what was handed to the opener; empty when refused
};
// Answers and clears the calls recorded so far.
PLATFORM_API std::vector<ShellExecuteRecord> TakeShellExecutes();

}  // namespace platform::win::testing
