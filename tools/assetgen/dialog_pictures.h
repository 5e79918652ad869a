// The pictures of the table's skinned dialogs, written into the table's image folder:
// dlg_bk.png (the notice background, drawn stretched), ok.png and off.png (the agree and
// refuse buttons, 50 x 20).
#pragma once

#include <string>

#include "canvas.h"

namespace assetgen {

Canvas dialogBackground();  // 300 x 85
Canvas okButton();          // 50 x 20, a check mark
Canvas offButton();         // 50 x 20, a cross
// Writes the three files; false when one cannot be written.
bool writeDialogPictures(const std::string& imageFolder);

}  // namespace assetgen
