/*
 * Reads numbered strings from a module as text or as integers, and finds the running executable's
 * folder; failure shows up as an empty string or 0.
 */
#include "table_ui/skin_text.h"

#include <cstdlib>
#include <vector>

#include "platform/base/text.h"

namespace table_ui {

std::string SkinString(HINSTANCE lib, UINT id, int bufferSize) {
  if (!lib || bufferSize <= 1) return {};
  std::vector<char> buf(static_cast<size_t>(bufferSize), '\0');
  const int n = LoadStringA(lib, id, buf.data(), bufferSize);
  return n > 0 ? std::string(buf.data(), static_cast<size_t>(n)) : std::string();
}

int32_t SkinNumber(HINSTANCE lib, UINT id, int bufferSize) {
  return static_cast<int32_t>(std::atoi(SkinString(lib, id, bufferSize).c_str()));
}

std::string ProgramFolder() {
  std::vector<char> buf(512);
  std::string path;
  for (;;) {
    const DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // On truncation GetModuleFileNameA returns the buffer size, so 511 or 512 from a 512-byte
    // buffer leads to a retry with 1024.
    if (n < buf.size() - 1) {
      path.assign(buf.data(), n);
      break;
    }
    buf.resize(buf.size() * 2);  // no fixed limit on the program's path
  }
  size_t cut = std::string::npos;
  for (size_t i = 0; i < path.size(); ++i) {
    // A trail byte may be 0x5C, the code of a backslash, so both bytes are skipped.
    if (platform::IsCp936LeadByte(static_cast<unsigned char>(path[i])) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (path[i] == '\\') cut = i;
  }
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace table_ui
