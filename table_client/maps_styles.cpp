/*
 * Turns the numbered sections of two profile files into lists, and hands picture files to the
 * boards. Both readers take their loop limit from ReadCount, so a damaged count cannot make them
 * run on. MakeStylePictures joins the path helpers with fixed sheet sizes; LoadStyleImages gives
 * the result to all boards, while ChangeStyle later swaps only the own board's tiles. The two
 * share *current: ChangeStyle compares against the value that was stored last, so both need the
 * same variable.
 */
#include "table_client/maps_styles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/base/path.h"

namespace {

// The count of section "num", kept within 0..limit.
int ReadCount(const std::string& path, int limit) {
  // A missing file or key gives the default 0. The cast turns a negative count back into a
  // negative int, which the clamp lifts to 0: "-3" reads no entries.
  int n = static_cast<int>(GetPrivateProfileIntA("num", "num", 0, path.c_str()));
  if (n > limit) platform::Trace("%s: %d entries, only the first %d are read", path.c_str(), n, limit);
  return std::clamp(n, 0, limit);
}

// 'c' gives 12. Capital letters and the closing zero of a text give -1, which LoadMaps takes as
// "leave this cell alone".
int CellValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

FileInfo Picture(int16_t w, int16_t h, int16_t fw, int16_t fh, int16_t perRow, int16_t frames, const std::string& path) {
  FileInfo f{w, h, fw, fh, perRow, 0, 0, frames, {}};
  SetPicturePath(&f, path);
  return f;
}

}  // namespace

// Zeroing the raw bytes is valid only while the struct holds nothing but integers and arrays; a
// std::string member would be destroyed by it.
MapInfo::MapInfo() { std::memset(this, 0, sizeof *this); }

StyleInfo::~StyleInfo() {
  if (preview) DeleteObject(preview);
}

// The source is left with a null handle, so exactly one object deletes the bitmap when the list
// moves its entries to grow.
StyleInfo::StyleInfo(StyleInfo&& other) noexcept : id(other.id), preview(std::exchange(other.preview, nullptr)) {
  std::memcpy(name, other.name, sizeof name);
}

StyleInfo& StyleInfo::operator=(StyleInfo&& other) noexcept {
  // Without this test a self-assignment would delete the bitmap and then keep its dead handle.
  if (this != &other) {
    if (preview) DeleteObject(preview);
    id = other.id;
    std::memcpy(name, other.name, sizeof name);
    preview = std::exchange(other.preview, nullptr);
  }
  return *this;
}

void LoadMaps(const std::string& path, std::vector<MapInfo>* list) {
  list->clear();
  MapInfo record;
  const char* file = path.c_str();
  int count = ReadCount(path, kMaxMapEntries);
  for (int i = 0; i < count; ++i) {
    std::string section = std::to_string(i);
    const char* s = section.c_str();
    record.id = static_cast<int32_t>(GetPrivateProfileIntA(s, "id", 0, file));
    record.rows = static_cast<int32_t>(GetPrivateProfileIntA(s, "rows", 0, file));
    record.cols = static_cast<int32_t>(GetPrivateProfileIntA(s, "cols", 0, file));
    GetPrivateProfileStringA(s, "name", s, record.name, sizeof record.name, file);
    GetPrivateProfileStringA(s, "map", s, record.map, sizeof record.map, file);
    // Multiplied in 64 bits: 50000 x 50000 is 2,500,000,000, more than an int32_t holds.
    int64_t cells = static_cast<int64_t>(record.rows) * record.cols;
    // Each side is tested as well as the product, because -5 x -5 would pass as 25 cells. 10 x 25
    // = 250 is accepted, 10 x 26 = 260 is not. This bound keeps j inside both arrays below.
    if (record.rows <= 0 || record.cols <= 0 || cells > kMapCells) {
      platform::Trace("%s: map %d has %d x %d cells, left out", file, i, record.rows, record.cols);
      continue;
    }
    for (int j = 0; j < cells; ++j) {
      int v = CellValue(record.map[j]);
      if (v >= 0) record.cells[j] = static_cast<int16_t>(v);
    }
    // The list gets a copy, so reusing the record does not change maps already stored.
    list->push_back(record);
  }
}

void LoadStyles(const std::string& path, std::vector<StyleInfo>* list) {
  list->clear();
  const char* file = path.c_str();
  int count = ReadCount(path, kMaxStyleEntries);
  for (int i = 0; i < count; ++i) {
    std::string section = std::to_string(i);
    // A fresh object for each entry: unlike the map record, nothing carries over from the previous
    // style.
    StyleInfo style;
    style.id = static_cast<int32_t>(GetPrivateProfileIntA(section.c_str(), "id", 0, file));
    GetPrivateProfileStringA(section.c_str(), "name", section.c_str(), style.name, sizeof style.name, file);
    list->push_back(std::move(style));
  }
}

std::string LinkFolder(const std::string& programFolder) { return programFolder + "\\link"; }

// Numbers 3 and 3 give "\image\style3\style3.png" behind the folder. Even two 11-character
// integers need only 45 bytes with the zero.
std::string StyleSheetPath(const std::string& linkFolder, int folderNumber, int fileNumber) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "\\image\\style%d\\style%d.png", folderNumber, fileNumber);
  return linkFolder + buf;
}

std::string StylePreviewPath(const std::string& linkFolder, int position) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "\\image\\style%d\\show.bmp", position);
  return linkFolder + buf;
}

// The whole field is wiped before the copy, so ChangeStyle can replace a long path by a shorter
// one without leaving its tail.
void SetPicturePath(FileInfo* info, const std::string& path) {
  // The board takes at most kFileInfoPathMax characters; a longer path is cut, never overrun.
  std::memset(info->path, 0, sizeof info->path);
  std::memcpy(info->path, path.data(), std::min(path.size(), kFileInfoPathMax));
}

// Only the tile sheet depends on the style. The frame counts follow from the layout: 160 tiles are
// 8 rows of 20, and score.bmp holds 156 / 52 = 3 by 54 / 27 = 2, so 6 frames.
StylePictures MakeStylePictures(const std::string& linkFolder, int16_t style) {
  std::string image = linkFolder + "\\image\\";
  return StylePictures{Picture(1024, 512, 40, 40, 20, 160, StyleSheetPath(linkFolder, style, style)),
                       Picture(512, 128, 64, 64, 8, 16, image + "speak1.bmp"),
                       Picture(64, 64, 16, 16, 4, 16, image + "line.bmp"),
                       Picture(156, 54, 52, 27, 3, 6, image + "score.bmp")};
}

void LoadStyleImages(const std::string& linkFolder, ILinkAgainPtr* boards, int count, int16_t style,
                     int16_t* current) {
  if (style < 0) return;
  StylePictures p = MakeStylePictures(linkFolder, style);
  for (int i = 0; i < count; ++i) {
    ILinkAgainPtr& board = boards[i];
    if (!board) continue;
    board.AddLinkImage(&p.tiles);
    if (i == 0) {
      board.InitClearImage(&p.vanish);
      board.InitLineImage(&p.line);
    }
    board.InitScoreImage(&p.rankBanner);
  }
  *current = style;
}

void ChangeStyle(const std::string& linkFolder, ILinkAgainPtr& ownBoard, int16_t style, int16_t* current,
                 HWND messageOwner) {
  if (style < 0 || style == *current) return;
  StylePictures p = MakeStylePictures(linkFolder, style);
  if (style == 1 && !platform::FileExists(p.tiles.path)) {
    MessageBoxA(messageOwner, "风格不存在,取缺省风格", nullptr, MB_OK);
    // The default style's own sheet.
    style = 0;
    // Only the path is replaced; the sheet sizes are the same for every style.
    SetPicturePath(&p.tiles, StyleSheetPath(linkFolder, 0, 0));
  }
  // Without a board the choice is still recorded in *current.
  if (ownBoard) ownBoard.AddLinkImage(&p.tiles);
  *current = style;
}
