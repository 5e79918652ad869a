// The avatars of the table: pictures of 90 x 160 in the game folder's avatar folder, some of
// them animated GIFs, and the avatar configuration that names the two default pictures.
//   <game>/qvshow/male.gif, female.gif   the default avatars (animated: they blink)
//   <game>/qvshow/cat.gif, robot.gif     animated avatars the server may name
//   <game>/qvshow/panda.png              a still one
//   <game>/config/avatarconfig.ini       [PUBLIC] picture size, core rectangle, the defaults
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

namespace assetgen {

// The frames of one avatar by name (male, female, cat, robot, panda).
std::vector<Canvas> avatarFrames(const std::string& name);
bool writeAvatarPictures(const std::string& gameFolder);

}  // namespace assetgen
