// The magic actions' pictures: the two dialogs' backgrounds, the grid background, the page
// buttons and the word dialog's three buttons in the table's image folder, and every action's
// preview picture and animated GIF movie in the game folder's QVMagicAction folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

// Writes image/ and QVMagicAction/ below the game folder.
bool writeActionPictures(const std::string& gameFolder);

}  // namespace assetgen
