#include "table_framework/protocol_settings.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>

namespace {

std::string Trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

bool EqualNoCase(const std::string& a, const char* b) {
  const size_t n = std::strlen(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

bool ParseU32(const std::string& text, uint32_t& out) {
  if (text.empty() || text[0] == '-' || text[0] == '+') return false;
  errno = 0;
  char* end = nullptr;
  const unsigned long long v = std::strtoull(text.c_str(), &end, 0);
  if (errno != 0 || end == text.c_str() || *end != '\0' || v > UINT32_MAX) return false;
  out = static_cast<uint32_t>(v);
  return true;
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
  std::ifstream file(iniPath, std::ios::binary);
  if (!file) return false;
  bool inSection = false;
  std::string line;
  while (std::getline(file, line)) {
    line = Trim(line);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      inSection = close != std::string::npos && EqualNoCase(Trim(line.substr(1, close - 1)), "Protocol");
      continue;
    }
    if (!inSection) continue;
    const size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = Trim(line.substr(0, eq));
    const std::string value = Trim(line.substr(eq + 1));
    uint32_t number = 0;
    if (EqualNoCase(key, "HeaderConstant")) {
      if (value.size() == 4) std::memcpy(out.headerConstant, value.data(), 4);
    } else if (EqualNoCase(key, "TrailerConstant")) {
      if (ParseU32(value, number)) out.trailerConstant = number;
    } else if (EqualNoCase(key, "FixedConstant1")) {
      if (ParseU32(value, number)) out.fixedConstant1 = number;
    } else if (EqualNoCase(key, "FixedConstant3")) {
      if (ParseU32(value, number)) out.fixedConstant3 = number;
    }
  }
  return true;
}

std::string TableProtocolGameFolder() {
  if (const char* dir = std::getenv("TORVANE_GAME_DIR"); dir != nullptr && *dir != '\0') return dir;
  char exe[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return ".";
  std::string path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

const TableProtocolSettings& GetTableProtocolSettings() {
  std::lock_guard<std::mutex> guard(g_lock);
  if (!g_loaded) {
    LoadTableProtocolSettings(TableProtocolGameFolder() + "/config/protocol.ini", g_settings);
    g_loaded = true;
  }
  return g_settings;
}

void SetTableProtocolSettings(const TableProtocolSettings& settings) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_settings = settings;
  g_loaded = true;
}
