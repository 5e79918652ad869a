// The board's pictures, each drawn at the size its sheet description gives.
#pragma once

#include "canvas.h"

namespace assetgen {

// One tile of the given type (0 to 39) and sheet row (0 normal, 1 friend-marked, 2 hint-marked,
// 3 selected) of a style, its 40 × 40 frame scaled by s, top-left at (ox, oy).
void drawTile(Canvas& c, int ox, int oy, float s, int type, int row, int style);

Canvas tileSheet(int style);     // 1024 × 512, 40 × 40 frames, 20 per row, 160 frames
Canvas stylePreview(int style);  // 140 × 140 preview of the style chooser
Canvas smallTiles();             // 256 × 32, 16 × 16 frames, 32 types
Canvas background();             // 512 × 512 holding a 480 × 480 picture
Canvas lineSheet();              // 64 × 64, 16 × 16 frames, the ten line pieces on black
Canvas vanishSheet();            // 512 × 128, 64 × 64 frames, 16 frames of the vanish burst
Canvas rankBanners();            // 156 × 54, six 52 × 27 plates
Canvas borderPieces();           // 128 × 16, eight 16 × 16 frame pieces

}  // namespace assetgen
