/*
 * Builds the constants the frame digests use and keeps one copy for the process. Loading writes
 * the built-in defaults first, then replaces each one whose key in the ini file is valid. The
 * shared copy is filled on the first request, from the config folder under the game folder, unless
 * a caller has already set it. A mutex guards the loaded flag and the copy during both steps.
 */
#include "table_framework/protocol_settings.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/base/path.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"

namespace {

// Base 0 lets the prefix choose the base: "0x10" gives 16, "10" gives 10 and "010" gives 8. Signs
// are refused first because strtoull accepts a minus and wraps the value. On failure `out` is
// untouched.
bool ParseU32(const char* text, uint32_t& out) {
  if (text[0] == '\0' || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text, &end, 0);
  if (errno != 0 || end == text || *end != '\0' || v > UINT32_MAX) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

// A value of the [Protocol] section, trimmed; empty when the key is missing.
std::string ProtocolValue(const char* key, const std::string& iniPath) {
  char value[64] = {};
  GetPrivateProfileStringA("Protocol", key, "", value, sizeof value, iniPath.c_str());
  return value;
}

std::mutex g_lock;
bool g_loaded = false;
TableProtocolSettings g_settings;

}  // namespace

TableProtocolSettings TableProtocolSettings::Defaults() {
  TableProtocolSettings s{};
  std::memcpy(s.headerConstant, "TvNe", 4);
  s.trailerConstant = 0x5A17C3E9u;
  s.fixedConstant1 = 0x1F2E3D4Cu;
  s.fixedConstant3 = 0x6B7A8998u;
  return s;
}

bool LoadTableProtocolSettings(const std::string& iniPath, TableProtocolSettings& out) {
  out = TableProtocolSettings::Defaults();
  if (!platform::FileExists(iniPath)) return false;
  const std::string header = ProtocolValue("HeaderConstant", iniPath);
  if (header.size() == 4) std::memcpy(out.headerConstant, header.data(), 4);
  uint32_t number = 0;
  if (ParseU32(ProtocolValue("TrailerConstant", iniPath).c_str(), number)) out.trailerConstant = number;
  if (ParseU32(ProtocolValue("FixedConstant1", iniPath).c_str(), number)) out.fixedConstant1 = number;
  if (ParseU32(ProtocolValue("FixedConstant3", iniPath).c_str(), number)) out.fixedConstant3 = number;
  return true;
}

std::string TableProtocolGameFolder() {
  if (const char* dir = std::getenv("TORVANE_GAME_DIR"); dir != nullptr && *dir != '\0') return dir;
  char program[1024] = {};
  if (GetModuleFileNameA(nullptr, program, sizeof program) == 0) return ".";
  // The last path part is cut off together with its backslash: "C:\Game\table.exe" has 17
  // characters, the name 9, so cut is 8 and the first 7, "C:\Game", remain.
  const std::vector<std::string> parts = platform::SplitWindowsPath(program);
  std::string path(program);
  const size_t cut = path.size() - (parts.empty() ? 0 : parts.back().size());
  return cut > 0 ? path.substr(0, cut - 1) : std::string(".");
}

const TableProtocolSettings& GetTableProtocolSettings() {
  std::lock_guard<std::mutex> guard(g_lock);
  // The flag is set even when no file was found, so the defaults then stay for the whole run.
  if (!g_loaded) {
    LoadTableProtocolSettings(TableProtocolGameFolder() + "\\config\\protocol.ini", g_settings);
    g_loaded = true;
  }
  return g_settings;
}

void SetTableProtocolSettings(const TableProtocolSettings& settings) {
  std::lock_guard<std::mutex> guard(g_lock);
  // Counts as loaded, so a later first use does not overwrite these values from the file.
  g_settings = settings;
  g_loaded = true;
}
