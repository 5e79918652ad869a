/*
 * Answers save-file requests from a replaceable function and manages the process's current folder.
 * GetSaveFileNameA counts the request, asks the function stored by SetSaveFileAnswer, copies the
 * path out and, unless the flags forbid it, moves to the chosen folder through
 * SetCurrentDirectoryA.
 */
#include "platform/win/common_dialogs.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/base/path.h"

namespace {
platform::win::testing::SaveFileAnswer g_answer;
int g_dialogs = 0;
}  // namespace

namespace platform::win::testing {
void SetSaveFileAnswer(SaveFileAnswer answer) { g_answer = std::move(answer); }
int TakeSaveFileDialogCount() {
  const int n = g_dialogs;
  g_dialogs = 0;
  return n;
}
}  // namespace platform::win::testing

BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) {
  if (!ofn) return FALSE;
  ++g_dialogs;
  const std::string chosen = g_answer ? g_answer(*ofn) : std::string();
  // The limit includes the terminating zero: a 9-character path needs an nMaxFile of at least 10.
  if (chosen.empty() || !ofn->lpstrFile || chosen.size() + 1 > ofn->nMaxFile) return FALSE;
  std::memcpy(ofn->lpstrFile, chosen.c_str(), chosen.size() + 1);
  const size_t slash = chosen.find_last_of('\\');
  // For C:\a\b.txt the last backslash is at 4, so the offset is 5, where b.txt starts.
  ofn->nFileOffset = static_cast<WORD>(slash == std::string::npos ? 0 : slash + 1);
  if (!(ofn->Flags & OFN_NOCHANGEDIR) && slash != std::string::npos)
    SetCurrentDirectoryA(chosen.substr(0, slash).c_str());
  return TRUE;
}

DWORD GetCurrentDirectoryA(DWORD size, char* buffer) {
  const std::string dir = platform::GetCurrentDirectoryWin();
  if (!buffer || size < dir.size() + 1) return static_cast<DWORD>(dir.size() + 1);
  std::memcpy(buffer, dir.c_str(), dir.size() + 1);
  return static_cast<DWORD>(dir.size());
}

BOOL SetCurrentDirectoryA(const char* path) {
  if (!path || !*path) return FALSE;
  const std::string native = platform::ToLinuxPath(path);
  return ::chdir(native.c_str()) == 0 ? TRUE : FALSE;
}
