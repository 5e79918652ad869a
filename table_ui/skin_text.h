// Reading a skin resource library's numbered strings, and the program's folder that the skin's
// image folder is joined to.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/module.h"

namespace table_ui {

// String `id` of the library, at most bufferSize - 1 bytes of it (empty when it is missing).
std::string SkinString(HINSTANCE lib, UINT id, int bufferSize);
// The decimal number at the start of string `id` (atoi rules; a missing string gives 0).
int32_t SkinNumber(HINSTANCE lib, UINT id, int bufferSize);
// The folder of the running program in Windows form, cut before its last backslash (a
// double-byte character's trail byte is no separator); empty when there is none.
std::string ProgramFolder();

}  // namespace table_ui
