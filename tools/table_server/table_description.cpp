/*
 * Reads two kinds of INI file into plain structs: a table's seats, desk and persons, and the list
 * of maps. Each value is fetched by its own profile call through IniText, with IniInt turning it
 * into a number. Both readers test access first, since an unreadable file would otherwise look
 * like one full of defaults. The table reader then reports an error, while the map reader returns
 * an empty list.
 */
#include "tools/table_server/table_description.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "platform/base/text.h"
#include "platform/win/registry.h"

namespace {

// The buffer takes 1023 characters and the terminator, well above the 250 cells a map text may
// need.
std::string IniText(const std::string& file, const char* section, const char* key, const char* def = "") {
  std::vector<char> buf(1024);
  GetPrivateProfileStringA(section, key, def, buf.data(), static_cast<DWORD>(buf.size()), file.c_str());
  return buf.data();
}

// The default stands in for a missing or empty value only. Text that is no number gives 0, "12x"
// gives 12, and "0x8000" is read as hex.
int IniInt(const std::string& file, const char* section, const char* key, int def) {
  const std::string v = IniText(file, section, key, "");
  if (v.empty()) return def;
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 0));
}

}  // namespace

bool ReadTableDescription(const std::string& path, TableDescription& out, std::string* error) {
  if (access(path.c_str(), R_OK) != 0) {
    if (error) *error = "cannot read " + path;
    return false;
  }
  // Filled aside and moved to `out` at the end, so a failure leaves the caller's description
  // untouched.
  TableDescription d;
  d.seats = IniInt(path, "table", "seats", 6);
  if (d.seats < 1 || d.seats > 6) {
    if (error) *error = "seats must be 1 to 6 in " + path;
    return false;
  }
  d.desk = static_cast<int16_t>(IniInt(path, "table", "desk", 0));
  for (int i = 1; i <= 64; ++i) {
    const std::string sec = "person" + std::to_string(i);
    // The odd default marks a missing id. Reading stops at the first such section, so the numbers
    // must run without a gap: with person1 and person3, only person1 is read.
    if (IniText(path, sec.c_str(), "id", "\x01") == "\x01") break;
    const char* s = sec.c_str();
    ServerPerson p;
    p.id = static_cast<uint32_t>(IniInt(path, s, "id", 0));
    p.username = platform::Utf8ToCp936(IniText(path, s, "username"));
    p.nickname = platform::Utf8ToCp936(IniText(path, s, "nickname"));
    p.sex = static_cast<int16_t>(IniInt(path, s, "sex", 1));
    p.headpicid = static_cast<int16_t>(IniInt(path, s, "headpicid", 0));
    p.forbidtype = static_cast<uint16_t>(IniInt(path, s, "forbidtype", 0));
    p.gamescore = IniInt(path, s, "gamescore", 0);
    p.winnum = IniInt(path, s, "winnum", 0);
    p.losenum = IniInt(path, s, "losenum", 0);
    p.equalnum = IniInt(path, s, "equalnum", 0);
    p.status = static_cast<int16_t>(IniInt(path, s, "status", 4));
    // Falls back to the table's own desk, which therefore has to be read before the persons.
    p.desk = static_cast<int16_t>(IniInt(path, s, "deskno", d.desk));
    p.seat = static_cast<int16_t>(IniInt(path, s, "seatno", -1));
    p.watchno = static_cast<int16_t>(IniInt(path, s, "watchno", -1));
    p.picture = IniText(path, s, "avatar");
    p.computer = IniInt(path, s, "computer", 0) != 0;
    d.persons.push_back(p);
  }
  out = std::move(d);
  return true;
}

std::vector<ServerMap> ReadMaps(const std::string& path) {
  std::vector<ServerMap> maps;
  if (access(path.c_str(), R_OK) != 0) return maps;
  const int n = IniInt(path, "num", "num", 0);
  for (int i = 0; i < n && i < 256; ++i) {
    const std::string sec = std::to_string(i);
    ServerMap m;
    m.rows = IniInt(path, sec.c_str(), "rows", 0);
    m.cols = IniInt(path, sec.c_str(), "cols", 0);
    m.name = IniText(path, sec.c_str(), "name", sec.c_str());
    // Rows and columns are each limited before they are multiplied, so the product stays at 62500
    // or less and cannot overflow.
    if (m.rows < 1 || m.cols < 1 || m.rows > 250 || m.cols > 250 || m.rows * m.cols > 250) {
      // The map dialog's list skips these too, so the indexes stay the same.
      continue;
    }
    const std::string text = IniText(path, sec.c_str(), "map", sec.c_str());
    // All cells start empty: a text shorter than the rectangle leaves the rest without tiles, and
    // surplus characters are ignored.
    m.cells.assign(static_cast<size_t>(m.rows * m.cols), 0);
    for (size_t j = 0; j < m.cells.size() && j < text.size(); ++j) {
      const char c = text[j];
      // One character per cell, '0' to '9' and 'a' to 'f' for 0 to 15. Any other character leaves
      // its cell at 0 but still uses up the position.
      if (c >= '0' && c <= '9') m.cells[j] = static_cast<uint8_t>(c - '0');
      else if (c >= 'a' && c <= 'f') m.cells[j] = static_cast<uint8_t>(c - 'a' + 10);
    }
    // A map without two tile cells is played on its whole rectangle.
    if (std::count_if(m.cells.begin(), m.cells.end(), [](uint8_t v) { return v > 0; }) < 2)
      std::fill(m.cells.begin(), m.cells.end(), uint8_t{1});
    maps.push_back(m);
  }
  return maps;
}

ServerMap DefaultMap() {
  ServerMap m;
  m.name = "default";
  m.rows = 8;
  m.cols = 12;
  m.cells.assign(96, 1);
  return m;
}
