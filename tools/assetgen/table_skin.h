// The table window's look, drawn at build time by skingen:
//   - the skin pieces of the game library qarnis01.dll (BMP files beside its resource script):
//     the outer, play-area and right-column frames, the pane caption bar, the title bar, the
//     separator pattern, the dialog button background, the list and centre bitmaps, the table
//     background and the caption icons;
//   - the pictures of the picture library imgpack11.dll (caption and person-list elements);
//   - the pictures of the table's image folder: the setup strip (2 x 2 buttons), the title
//     buttons (3 x 1, two looks and their hover sources) and the leave dialog's buttons.
// One palette: deep teal frames and title bar, a warm gold rim round the play area, light panes.
#pragma once

#include <functional>
#include <string>

#include "canvas.h"

namespace assetgen {

// Draws cp936 text (a face name and a pixel height) in a colour into the box (x, y, w, h),
// centred; supplied by the program, which owns a font rasteriser.
using LabelPainter = std::function<void(Canvas& c, const std::string& cp936, int x, int y, int w, int h, Color colour,
                                        int pixelHeight, bool bold)>;

// Sizes the table window's layout relies on.
constexpr int kTitleHeight = 28;    // the title bar pieces: skin value 113
constexpr int kPaneBarHeight = 22;  // the pane caption bar pieces: the bar height
constexpr int kSetupWidth = 132, kSetupHeight = 44;  // setup strip: 2 x 2 cells of 66 x 22
constexpr int kTitleButtonWidth = 26, kTitleButtonsHeight = 20;  // 3 cells of 26 x 20

bool writeSkinPieces(const std::string& folder);
bool writePictureLibraryPieces(const std::string& folder);
bool writeTablePictures(const std::string& imageFolder, const LabelPainter& label);

}  // namespace assetgen
