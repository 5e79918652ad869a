// The small profile-file readers of the avatar and magic-action configuration. Each reads one
// key of a Windows profile file (cp936 path, Windows form) into a short buffer.
#pragma once

#include "platform/win/handles.h"

// atoi of the value (at most 9 characters); 0 when the key or the file is missing.
int ReadIniInt(const char* section, const char* key, const char* file);
// "first,second" (at most 11 characters): 1 with both set; 0 without a comma, both unchanged.
int ReadIniPair(const char* section, const char* key, const char* file, int* first, int* second);
// "left,top,right,bottom" (at most 24 characters): each of left, top and right is the number
// before the next comma, 0 once no comma is left; bottom is the number that remains. "1,2"
// gives 1, 0, 0, 2. Always 1.
int ReadIniRect(const char* section, const char* key, const char* file, RECT* rect);
