// The maps and tile styles of the game's link folder: map.txt and style.txt read into lists
// (profile files: section "num" key "num", then one section per entry named by its index),
// and the picture sheets of a style handed to the table's boards.
//
//   map.txt, section i: id, rows, cols, name (default: the section name), map (default: the
//   section name) - one character per cell, "0"-"9" and "a"-"f" giving the cell values 0-15.
//   style.txt, section i: id, name (default: the section name).
//
// A style is named by its position in the style list, never by its id; its tile sheet is
// "<link>\image\style<n>\style<n>.png". The play table owns the lists, the style in use and
// the boards, and calls these with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board_control/link_interface.h"
#include "platform/win/win.h"

// Cells of one map: the preview board's cell count.
constexpr int kMapCells = 250;
// Entries read from one list file at most, whatever its count says.
constexpr int kMaxMapEntries = 1000;
constexpr int kMaxStyleEntries = 1000;

struct MapInfo {
  MapInfo();  // every field 0

  int32_t id;
  char name[50];
  int32_t rows;
  int32_t cols;
  char map[250];            // the text as read
  int16_t cells[kMapCells];  // the cell values, as the preview board's InitNodes reads them
};
static_assert(sizeof(MapInfo::cells) == 2 * kMapCells);

// One style; owns its preview bitmap (loaded by the style dialog on first use).
struct StyleInfo {
  StyleInfo() = default;
  ~StyleInfo();
  StyleInfo(StyleInfo&& other) noexcept;
  StyleInfo& operator=(StyleInfo&& other) noexcept;
  StyleInfo(const StyleInfo&) = delete;
  StyleInfo& operator=(const StyleInfo&) = delete;

  int32_t id = 0;
  char name[50] = {};
  HBITMAP preview = nullptr;
};

// Reads map.txt into the list (emptied first). One record is reused from map to map without
// being cleared: a cell whose character is no cell digit keeps the previous map's value, and a
// text shorter than rows x cols lends the rest of the previous map's text. A map whose
// rows x cols lies outside 1..250 is left out of the list. No file: an empty list.
void LoadMaps(const std::string& path, std::vector<MapInfo>* list);
// Reads style.txt into the list (emptied first), without previews. No file: an empty list.
void LoadStyles(const std::string& path, std::vector<StyleInfo>* list);

// "<program>\link", and the files the lists come from.
std::string LinkFolder(const std::string& programFolder);
inline std::string MapListPath(const std::string& linkFolder) { return linkFolder + "\\map.txt"; }
inline std::string StyleListPath(const std::string& linkFolder) { return linkFolder + "\\style.txt"; }
// "<link>\image\style<folder>\style<file>.png".
std::string StyleSheetPath(const std::string& linkFolder, int folderNumber, int fileNumber);
// "<link>\image\style<n>\show.bmp", the preview of the style at list position n.
std::string StylePreviewPath(const std::string& linkFolder, int position);

// The four picture descriptions of the table's boards, the tiles from the style's sheet.
struct StylePictures {
  FileInfo tiles;
  FileInfo vanish;
  FileInfo line;
  FileInfo rankBanner;
};
StylePictures MakeStylePictures(const std::string& linkFolder, int16_t style);
void SetPicturePath(FileInfo* info, const std::string& path);

// Every board gets the style's sheets: the own board (location 0) the tiles, the vanish and
// line animations and the rank banner; the others the tiles and the rank banner. `boards`
// holds `count` boards by display location; an empty one is a location without a board.
// *current := style. A negative style does nothing.
void LoadStyleImages(const std::string& linkFolder, ILinkAgainPtr* boards, int count, int16_t style,
                     int16_t* current);
// The own board's tile sheet changes to the style; nothing when it is the current one. When
// style 1's sheet is missing, the message box "风格不存在,取缺省风格" is shown (owner:
// messageOwner) and style 0 is used instead. *current := the style used. A negative style
// does nothing.
void ChangeStyle(const std::string& linkFolder, ILinkAgainPtr& ownBoard, int16_t style, int16_t* current,
                 HWND messageOwner);
