/*
 * Reads and writes sectioned key=value text files behind the platform's private profile functions.
 * Nothing is kept between calls: each one parses the whole file with ReadLines into Line records
 * and walks them with a flag that tells whether the wanted section is open. The readers hand their
 * answer to CopyText for one value or CopyList for a list, which fit it to the caller's buffer.
 * The writer builds a new list of lines from the old one and stores the whole file again. Names
 * are compared without regard to case.
 */
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/win/registry.h"

namespace {

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == ' ' || s[a] == '\t' || s[a] == '\r')) ++a;
  while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t' || s[b - 1] == '\r')) --b;
  return s.substr(a, b - a);
}

struct Line {
  std::string text;     // as in the file, without the line end
  int kind = 0;         // 0 other, 1 section, 2 key
  std::string name;     // section or key name, trimmed
  std::string value;    // key value, trimmed and unquoted
};

// A null name or a file that cannot be read gives an empty list, so readers answer their default
// and the writer starts from nothing.
std::vector<Line> ReadLines(const char* file) {
  std::vector<Line> lines;
  std::string data;
  if (!file || !platform::ReadWholeFile(file, &data)) return lines;
  size_t pos = 0;
  while (pos < data.size()) {
    size_t nl = data.find('\n', pos);
    Line l;
    l.text = data.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (!l.text.empty() && l.text.back() == '\r') l.text.pop_back();
    // A newline at the very end adds no empty last line, because the loop stops once pos reaches
    // the size.
    pos = nl == std::string::npos ? data.size() : nl + 1;
    std::string t = Trim(l.text);
    if (!t.empty() && t[0] == '[') {
      size_t close = t.find(']');
      l.kind = 1;
      // The length counts from behind the bracket: in "[abc]" close is 4, so 3 characters are
      // taken. Without a closing bracket the rest of the line is the name.
      l.name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
    } else if (!t.empty() && t[0] != ';') {
      size_t eq = t.find('=');
      l.kind = 2;
      // Without '=' the find answers npos and the whole line becomes a key with an empty value.
      l.name = Trim(t.substr(0, eq));
      if (eq != std::string::npos) {
        std::string v = Trim(t.substr(eq + 1));
        // One matching pair of quotes is removed after trimming, so blanks inside the quotes
        // survive. The length test keeps a lone quote from counting as both ends.
        if (v.size() >= 2 && (v[0] == '"' || v[0] == '\'') && v.back() == v[0]) v = v.substr(1, v.size() - 2);
        l.value = v;
      }
    }
    lines.push_back(std::move(l));
  }
  return lines;
}

// Copies a list of zero-terminated strings with a final zero; answers as the platform does.
DWORD CopyList(const std::vector<std::string>& items, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  if (size == 1) {
    out[0] = 0;
    return 0;
  }
  DWORD at = 0;
  for (const std::string& s : items) {
    // One byte is held back for the final zero. With size 10 and "abc", "defgh", the first takes 4
    // bytes; the second would reach 10, above 9, so "defg" is copied, two zeros follow and the
    // answer is 8.
    if (at + s.size() + 1 > size - 1) {
      // Truncated: the list ends with two zeros and the answer is size - 2. When the names
      // before already reach size - 1, nothing of this one fits.
      size_t room = at < size - 2 ? size - 2 - at : 0;
      std::memcpy(out + at, s.data(), room);
      out[size - 2] = 0;
      out[size - 1] = 0;
      return size - 2;
    }
    std::memcpy(out + at, s.c_str(), s.size() + 1);
    at += static_cast<DWORD>(s.size() + 1);
  }
  out[at] = 0;
  // Counts the zero behind each string but not the final one; an empty list answers 0.
  return at;
}

DWORD CopyText(const std::string& s, char* out, DWORD size) {
  if (!out || size == 0) return 0;
  // Text that is too long is cut to leave room for the zero, which the answer does not count.
  size_t n = std::min<size_t>(s.size(), size - 1);
  std::memcpy(out, s.data(), n);
  out[n] = 0;
  return static_cast<DWORD>(n);
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out, DWORD size,
                               LPCSTR fileName) {
  std::vector<Line> lines = ReadLines(fileName);
  if (!section) {
    std::vector<std::string> names;
    for (const Line& l : lines)
      if (l.kind == 1) names.push_back(l.name);
    return CopyList(names, out, size);
  }
  bool in = false;
  std::vector<std::string> keys;
  for (const Line& l : lines) {
    if (l.kind == 1) {
      if (in) break;  // the first section of that name is the one read
      in = platform::EqualsNoCase(l.name, section);
      continue;
    }
    if (!in || l.kind != 2) continue;
    if (!key) {
      keys.push_back(l.name);
      continue;
    }
    if (platform::EqualsNoCase(l.name, key)) return CopyText(l.value, out, size);
  }
  // A null key asks for the key names, so the default is not used even when the section is missing
  // or empty.
  if (!key) return CopyList(keys, out, size);
  std::string def = defaultValue ? defaultValue : "";
  while (!def.empty() && def.back() == ' ') def.pop_back();
  return CopyText(def, out, size);
}

UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName) {
  if (!section || !key) return static_cast<UINT>(defaultValue);
  // A marker as default tells a missing key from one with an empty value: the first answers
  // defaultValue, the second 0.
  const char kMissing[] = "\x01missing\x01";
  char buf[256];
  GetPrivateProfileStringA(section, key, kMissing, buf, sizeof buf, fileName);
  if (std::strcmp(buf, kMissing) == 0) return static_cast<UINT>(defaultValue);
  const char* p = buf;
  bool negative = false;
  if (*p == '-') negative = true, ++p;
  else if (*p == '+') ++p;
  unsigned long v = 0;
  // Reading stops at the first character that is no digit: "12px" gives 12, "0x10" gives 16 and
  // "abc" gives 0, not the default.
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) v = std::strtoul(p + 2, nullptr, 16);
  else
    for (; *p >= '0' && *p <= '9'; ++p) v = v * 10 + static_cast<unsigned long>(*p - '0');
  UINT r = static_cast<UINT>(v);
  // A negative number wraps into the unsigned answer, so "-5" gives 4294967291.
  return negative ? static_cast<UINT>(-static_cast<int64_t>(r)) : r;
}

DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR fileName) {
  if (!section) return 0;
  std::vector<Line> lines = ReadLines(fileName);
  bool in = false;
  std::vector<std::string> items;
  for (const Line& l : lines) {
    if (l.kind == 1) {
      if (in) break;
      in = platform::EqualsNoCase(l.name, section);
      continue;
    }
    // The trimmed line is taken as written, so quotes around a value stay here, unlike in
    // GetPrivateProfileStringA.
    if (in && l.kind == 2) items.push_back(Trim(l.text));
  }
  return CopyList(items, out, size);
}

// A null value removes the key and a null key removes every section of that name. Lines that are
// not concerned, comments among them, keep their text and order.
BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName) {
  if (!section || !fileName) return FALSE;
  std::vector<Line> lines = ReadLines(fileName);
  std::vector<std::string> out;
  bool in = false, found = false, done = false;
  auto finishSection = [&]() {
    if (in && !done && key && value) {
      // Appended after the section's last key line.
      size_t at = out.size();
      while (at > 0 && Trim(out[at - 1]).empty()) --at;
      out.insert(out.begin() + static_cast<long>(at), std::string(key) + "=" + value);
      done = true;
    }
  };
  for (const Line& l : lines) {
    if (l.kind == 1) {
      // Must run before the flag changes, since it adds a missing key to the section being left.
      // The call after the loop does the same for the last section.
      finishSection();
      in = platform::EqualsNoCase(l.name, section);
      if (in) found = true;
      if (in && !key) continue;  // the whole section goes
      out.push_back(l.text);
      continue;
    }
    if (in && !key) continue;
    if (in && l.kind == 2 && key && platform::EqualsNoCase(l.name, key) && !done) {
      // The file's own spelling of the key is kept. Once done is set, later lines with the same
      // key pass through unchanged.
      if (value) out.push_back(l.name + "=" + value);
      done = true;
      continue;
    }
    out.push_back(l.text);
  }
  finishSection();
  if (!found && key && value) {
    out.push_back(std::string("[") + section + "]");
    out.push_back(std::string(key) + "=" + value);
  }
  std::string data;
  for (const std::string& s : out) data += s + "\r\n";
  return platform::WriteWholeFile(fileName, data) ? TRUE : FALSE;
}
