// The play table's pictures: the command strip (six buttons, grey and in colour), the seat tile
// behind another player's board, the clock plate, the avatar board's background, and the
// ranking list's pictures (background, rows, grid lines).
//   <game>/image/button_gray.png, button_color.png   384 x 40, six 64 x 40 cells
//   <game>/image/picboard.png                        200 x 200
//   <game>/image/clock.png                           64 x 24
//   <game>/image/avatar.png                          600 x 400
//   <game>/link/image/bk0.bmp 32 x 32, list.bmp 256 x 64 (two rows), hor.bmp 18 x 2, ver.bmp 2 x 18
#pragma once

#include <string>

#include "canvas.h"

namespace assetgen {

Canvas commandStrip(bool colour);
Canvas seatTile();
Canvas clockPlate();
Canvas avatarBackground();
Canvas listBackground();
Canvas listRows();
Canvas gridLine(bool horizontal);
// Writes every file under the game folder; false when one cannot be written.
bool writeTablePictures(const std::string& gameFolder);

}  // namespace assetgen
