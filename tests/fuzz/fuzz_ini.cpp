// The INI reader, as the table reads its configuration files: the input is the file. Every
// section and key it lists is read back at several buffer sizes, each buffer followed by
// guard bytes that must stay as they were.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/win/registry.h"
#include "tests/fuzz/check.h"

namespace {

// Each read parses the whole file again: a few sizes, a few sections and keys.
const DWORD kSizes[] = {1, 2, 10, 4096};
constexpr size_t kMaxNames = 4;
constexpr size_t kGuard = 16;

std::string IniPath() {
  static const std::string path = "/tmp/torvane_fuzz_ini_" + std::to_string(::getpid()) + ".ini";
  return path;
}

// One read into a buffer of `size` bytes; the answer stays inside it and ends with a zero.
std::string Read(const char* section, const char* key, DWORD size, const std::string& file) {
  std::vector<char> buf(size + kGuard, '\x7F');
  const DWORD n = GetPrivateProfileStringA(section, key, "def", buf.data(), size, file.c_str());
  for (size_t i = size; i < buf.size(); ++i) READER_CHECK(buf[i] == '\x7F');
  READER_CHECK(n < size);
  READER_CHECK(buf[n] == '\0');
  // A list ends with two zeros: its last name's and one more (a cut list: at size - 2, size - 1).
  if (!key) READER_CHECK(n == 0 || buf[n - 1] == '\0' || (n + 1 < size && buf[n + 1] == '\0'));
  return std::string(buf.data(), n + 1);
}

// The names of a zero-separated list.
std::vector<std::string> Names(const std::string& list) {
  std::vector<std::string> out;
  for (size_t at = 0; at < list.size();) {
    const size_t end = list.find('\0', at);
    if (end == at || end == std::string::npos) break;
    out.push_back(list.substr(at, end - at));
    at = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(IniPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  const std::string file = platform::ToWindowsPath(IniPath());
  std::string sections;
  for (DWORD s : kSizes) sections = Read(nullptr, nullptr, s, file);
  const std::vector<std::string> names = Names(Read(nullptr, nullptr, 1 << 15, file));
  for (size_t i = 0; i < names.size() && i < kMaxNames; ++i) {
    const char* section = names[i].c_str();
    std::string keys;
    for (DWORD s : kSizes) keys = Read(section, nullptr, s, file);
    const std::vector<std::string> keyNames = Names(Read(section, nullptr, 1 << 15, file));
    for (size_t k = 0; k < keyNames.size() && k < kMaxNames; ++k) {
      for (DWORD s : kSizes) Read(section, keyNames[k].c_str(), s, file);
      GetPrivateProfileIntA(section, keyNames[k].c_str(), 7, file.c_str());
    }
  }
  ::unlink(IniPath().c_str());
  return 0;
}
