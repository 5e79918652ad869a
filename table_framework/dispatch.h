// What the framework's dispatcher knows of the codes it takes.
#pragma once

#include <cstdint>

// True for the person-family codes b + 6, b + 7, b + 10 and b + 11 of the nine groups
// (b = 3100, 3150, ... 3500); `offset` receives the code's offset from its group base.
bool IsPersonFamilyCode(uint16_t code, uint16_t* offset = nullptr);
