// Records that cross the board control's interface by address.
//
// NodeEntry: one board cell as the host sees it (index = col + row * cols, -1 = no cell).
//   Arrays of them go into InitCommNodes / ArrangeNodes; single records into ClearNodes /
//   HelpByFriend and out of Peek_On_Play / Peek_On_Watch.
// FileInfo: one sprite-sheet description in the caller's memory; the control copies what it
//   needs during the call and keeps no pointer. At most 249 characters of the path are taken.
//
// Both layouts are read in place across deliverables, so their sizes and offsets are fixed.
#pragma once

#include <cstddef>
#include <cstdint>

struct NodeEntry {
    int16_t index;  // col + row * cols; -1 = no cell
    int16_t type;   // tile type
};

static_assert(sizeof(NodeEntry) == 4);
static_assert(offsetof(NodeEntry, index) == 0);
static_assert(offsetof(NodeEntry, type) == 2);

struct FileInfo {
    int16_t image_width;     // width to which the picture file is loaded
    int16_t image_height;
    int16_t frame_width;
    int16_t frame_height;
    int16_t frames_per_row;
    int16_t origin_x;        // added to every frame's source rectangle
    int16_t origin_y;
    int16_t frame_count;     // kept, not used by the control
    char path[250];          // zero-terminated picture path
};

static_assert(sizeof(FileInfo) == 266);
static_assert(offsetof(FileInfo, image_width) == 0);
static_assert(offsetof(FileInfo, image_height) == 2);
static_assert(offsetof(FileInfo, frame_width) == 4);
static_assert(offsetof(FileInfo, frame_height) == 6);
static_assert(offsetof(FileInfo, frames_per_row) == 8);
static_assert(offsetof(FileInfo, origin_x) == 10);
static_assert(offsetof(FileInfo, origin_y) == 12);
static_assert(offsetof(FileInfo, frame_count) == 14);
static_assert(offsetof(FileInfo, path) == 16);

// Longest path taken from a FileInfo (the last byte of the field is always the terminator).
constexpr std::size_t kFileInfoPathMax = 249;
