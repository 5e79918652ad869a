// Small resource libraries written by the tests: numbered strings and solid-colour bitmaps and
// icons by name, in the resource format of the window stand-in.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/win/module.h"

namespace skin_test {

// A 24-bit BMP of one colour (0xRRGGBB); a column x of colour `mark` when mark is given.
inline std::string SolidBmp(int w, int h, uint32_t rgb, int markColumn = -1, uint32_t mark = 0) {
  // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16.
  const int stride = (w * 3 + 3) / 4 * 4;
  std::string b(54 + static_cast<size_t>(stride) * static_cast<size_t>(h), '\0');
  // Writes the low n bytes of v, lowest first, as BMP headers need: put(10, 54, 4) stores 54, 0,
  // 0, 0.
  auto put = [&](size_t at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + static_cast<size_t>(i)] = static_cast<char>(v >> (8 * i) & 0xFF);
  };
  // The pixels start at 54, after a 14 byte file header and a 40 byte info header. Fields not set
  // stay zero, which for compression means plain RGB.
  b[0] = 'B', b[1] = 'M';
  put(2, static_cast<uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<uint32_t>(w), 4);
  put(22, static_cast<uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const uint32_t c = x == markColumn ? mark : rgb;
      const size_t at = 54 + static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x) * 3;
      // BMP stores blue first, so 0xFF8000 becomes the bytes 00 80 FF.
      b[at] = static_cast<char>(c & 0xFF);
      b[at + 1] = static_cast<char>(c >> 8 & 0xFF);
      b[at + 2] = static_cast<char>(c >> 16 & 0xFF);
    }
  return b;
}

// Entries only gather in memory, in call order, until WriteTo or Load; each adding call returns
// the writer for chaining.
class LibraryWriter {
 public:
  LibraryWriter& String(uint16_t id, const std::string& cp936) {
    // Each string is an entry of its own under its id, not part of a block of sixteen as in
    // Windows string tables.
    platform::win::ResourceEntry e;
    e.type.number = 6;
    e.name.number = id;
    e.data = cp936;
    entries_.push_back(e);
    return *this;
  }
  LibraryWriter& Named(uint16_t type, const std::string& name, const std::string& data) {
    platform::win::ResourceEntry e;
    e.type.number = type;
    e.name.isName = true;
    e.name.name = name;
    e.data = data;
    entries_.push_back(e);
    return *this;
  }
  LibraryWriter& Bitmap(const std::string& name, const std::string& bmp) { return Named(2, name, bmp); }
  LibraryWriter& Icon(const std::string& name, const std::string& bmp) { return Named(3, name, bmp); }
  // Writes the file (Linux path) and answers its Windows form.
  std::string WriteTo(const std::filesystem::path& file) const {
    std::filesystem::create_directories(file.parent_path());
    const std::string table = platform::win::WriteResourceTable(entries_);
    FILE* f = std::fopen(file.c_str(), "wb");
    // A failed open is not reported; the path is returned all the same.
    if (f) {
      std::fwrite(table.data(), 1, table.size(), f);
      std::fclose(f);
    }
    return platform::ToWindowsPath(file.string());
  }
  // Writes the file on each call. The caller owns the returned module and has to free it.
  HINSTANCE Load(const std::filesystem::path& file) const {
    return LoadLibraryExA(WriteTo(file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }

 private:
  std::vector<platform::win::ResourceEntry> entries_;
};

// The process id keeps test programs running at the same time apart. The folder is not removed
// here.
inline std::filesystem::path TempFolder(const std::string& what) {
  auto dir = std::filesystem::temp_directory_path() / ("torvane_" + what + "_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

}  // namespace skin_test
