// The magic actions' pictures: the two dialogs' backgrounds, the grid background, the page
// buttons and the word dialog's three buttons in the table's image folder, and every action's
// preview picture and animated GIF movie in the game folder's QVMagicAction folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

// An animated GIF: frames of the same size, 1/100 s per frame; pixels with less than half
// alpha are transparent, the others mapped to a 6 x 7 x 6 colour cube. Loops for ever.
bool writeGif(const std::string& path, const std::vector<Canvas>& frames, int delayCs);

// Writes image/ and QVMagicAction/ below the game folder.
bool writeActionPictures(const std::string& gameFolder);

}  // namespace assetgen
