/*
 * Reads single profile values as text into small fixed buffers and parses them with atoi, which
 * stops at the first character that is not part of a number.
 */
#include "table_framework/ini_readers.h"

#include <cstdlib>
#include <cstring>

#include "platform/win/registry.h"

int ReadIniInt(const char* section, const char* key, const char* file) {
  // Nine digits and the terminator: a longer value is cut, so "1234567890" reads as 123456789, and
  // the result fits an int.
  char text[10] = {};
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
  return std::atoi(text);
}

int ReadIniPair(const char* section, const char* key, const char* file, int* first, int* second) {
  char text[12] = {};
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
  const char* comma = std::strchr(text, ',');
  if (!comma) return 0;
  // atoi stops at the comma, so the text need not be split. Either output pointer may be null.
  if (first) *first = std::atoi(text);
  if (second) *second = std::atoi(comma + 1);
  return 1;
}

int ReadIniRect(const char* section, const char* key, const char* file, RECT* rect) {
  char text[25] = {};
  GetPrivateProfileStringA(section, key, "", text, sizeof text, file);
  const char* rest = text;
  LONG values[3] = {};
  for (LONG& v : values) {
    // Without a comma rest stays put for the final number: "5,6,7" gives 5, 6, 0 and bottom 7.
    const char* comma = std::strchr(rest, ',');
    if (!comma) {
      v = 0;
      continue;
    }
    v = std::atoi(rest);
    rest = comma + 1;
  }
  if (rect) *rect = RECT{values[0], values[1], values[2], static_cast<LONG>(std::atoi(rest))};
  return 1;
}
