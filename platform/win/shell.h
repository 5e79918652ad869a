// ShellExecuteA, the shell's way of opening a document or starting a program. This machine has
// no Windows shell and no browser of the platform: every call is recorded (tests read the
// record) and traced, no program is started, and the answer is the platform's success value.
#pragma once

#include <string>
#include <vector>

#include "platform/win/window.h"

PLATFORM_API HINSTANCE ShellExecuteA(HWND hwnd, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                                     INT show);
#define ShellExecute ShellExecuteA

namespace platform::win::testing {

struct ShellExecuteRecord {
  HWND hwnd = nullptr;
  std::string verb, file, parameters, directory;  // cp936; empty for a null argument
  int show = 0;
};
// Answers and clears the calls recorded so far.
PLATFORM_API std::vector<ShellExecuteRecord> TakeShellExecutes();

}  // namespace platform::win::testing
