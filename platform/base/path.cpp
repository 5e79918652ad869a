/*
 * Translates paths between the system's cp936 Windows form and Linux UTF-8, and opens files
 * through that translation. Going in, a path is split while still cp936, then each component is
 * converted and matched against the disk, ignoring ASCII case where needed. Going out, a relative
 * path is joined to the current folder and put under "Z:". The file functions all pass through
 * ToLinuxPath.
 */
#include "platform/base/path.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/base/text.h"

namespace platform {
namespace {

// lstat does not follow links, so a link with a missing target still exists.
bool Exists(const std::string& p) {
  struct stat st;
  return ::lstat(p.c_str(), &st) == 0;
}

// Folds only A to Z. Other bytes must match exactly, which keeps UTF-8 sequences intact because
// none of their bytes is ASCII.
bool EqualsNoCaseUtf8(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Finds `name` in folder `dir` without regard to ASCII case; empty when absent.
std::string FindNoCase(const std::string& dir, const std::string& name) {
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return {};
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // When several names differ only in case, the first one the folder lists wins.
    if (EqualsNoCaseUtf8(e->d_name, name)) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::vector<std::string> SplitWindowsPath(std::string_view p, bool* absolute) {
  std::vector<std::string> parts;
  bool abs = false;
  size_t i = 0;
  // The drive letter itself is dropped: "C:\\a\\\\b\\" gives a and b with `absolute` true.
  // Repeated and trailing separators add no empty components.
  if (p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'))) {
    abs = true;
    i = 2;
  }
  if (i < p.size() && (p[i] == '\\' || p[i] == '/')) abs = true;
  std::string cur;
  while (i < p.size()) {
    unsigned char c = static_cast<unsigned char>(p[i]);
    if (IsCp936LeadByte(c) && i + 1 < p.size()) {
      // A double-byte character: its trail byte may be 0x5C and is never a separator.
      cur += p[i];
      cur += p[i + 1];
      i += 2;
      continue;
    }
    if (c == '\\' || c == '/') {
      if (!cur.empty()) parts.push_back(std::move(cur));
      cur.clear();
    } else {
      cur += static_cast<char>(c);
    }
    ++i;
  }
  if (!cur.empty()) parts.push_back(std::move(cur));
  if (absolute) *absolute = abs;
  return parts;
}

std::string ToLinuxPath(std::string_view winPath) {
  bool abs = false;
  std::vector<std::string> parts = SplitWindowsPath(winPath, &abs);
  std::string out = abs ? "/" : "";
  bool lookup = true;  // stops once a component is missing altogether
  for (const std::string& raw : parts) {
    // Converted only after splitting, since the separator scan needs the cp936 bytes.
    std::string comp = Cp936ToUtf8(raw);
    std::string candidate = out + comp;
    // An exact name wins over one differing in case. After a component with no match the lookups
    // stop, as nothing below it can be found.
    if (lookup && comp != "." && comp != ".." && !Exists(candidate)) {
      std::string found = FindNoCase(out, comp);
      if (!found.empty()) candidate = out + found;
      else lookup = false;
    }
    out = candidate + "/";
  }
  // Removes the slash added after the last component but leaves the root "/" alone.
  if (out.size() > 1 && out.back() == '/') out.pop_back();
  if (out.empty()) out = ".";
  return out;
}

std::string ToWindowsPath(std::string_view linuxPath) {
  std::string p(linuxPath);
  // Empty input means the current folder itself.
  if (p.empty() || p[0] != '/') {
    char buf[PATH_MAX];
    std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
    p = p.empty() ? cwd : cwd + "/" + p;
  }
  std::string w = Utf8ToCp936(p);
  std::string out = "Z:";
  // Only ASCII '/' separators exist in the UTF-8 text; in cp936 the trail bytes are skipped.
  for (size_t i = 0; i < w.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(w[i]);
    if (IsCp936LeadByte(c) && i + 1 < w.size()) {
      out += w[i];
      out += w[++i];
      continue;
    }
    out += c == '/' ? '\\' : static_cast<char>(c);
  }
  // The length test keeps the root as "Z:\\", while "/home/" becomes "Z:\\home".
  if (out.size() > 3 && out.back() == '\\') out.pop_back();
  return out;
}

// Also true for folders.
bool FileExists(std::string_view winPath) { return Exists(ToLinuxPath(winPath)); }

std::FILE* OpenFile(std::string_view winPath, const char* mode) {
  return std::fopen(ToLinuxPath(winPath).c_str(), mode);
}

bool ReadWholeFile(std::string_view winPath, std::string* out) {
  std::FILE* f = OpenFile(winPath, "rb");
  if (!f) return false;
  std::string data;
  char buf[65536];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
  // Must be read before fclose ends the stream; it tells a read error from the end of the file.
  bool ok = !std::ferror(f);
  std::fclose(f);
  // `out` is left untouched on failure.
  if (ok && out) *out = std::move(data);
  return ok;
}

bool WriteWholeFile(std::string_view winPath, std::string_view data) {
  std::FILE* f = OpenFile(winPath, "wb");
  if (!f) return false;
  bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
  // fclose writes out buffered data and can fail where fwrite did not. It stands first so that a
  // short write cannot skip closing the file.
  ok = (std::fclose(f) == 0) && ok;
  return ok;
}

std::string GetCurrentDirectoryWin() { return ToWindowsPath(""); }

}  // namespace platform
