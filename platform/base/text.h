// cp936 text at the edges: the system keeps cp936 bytes inside; UTF-8 and UTF-16 only outside.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/base.h"

namespace platform {

// Invalid or unmappable input never fails: each bad sequence becomes '?' (U+003F).
PLATFORM_API std::string Cp936ToUtf8(std::string_view cp936);
PLATFORM_API std::string Utf8ToCp936(std::string_view utf8);
PLATFORM_API std::u16string Cp936ToUtf16(std::string_view cp936);
PLATFORM_API std::string Utf16ToCp936(std::u16string_view utf16);
PLATFORM_API std::u16string Utf8ToUtf16(std::string_view utf8);
PLATFORM_API std::string Utf16ToUtf8(std::u16string_view utf16);

// True when b can start a two-byte cp936 character.
constexpr bool IsCp936LeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// ASCII-only case-blind comparison of cp936 text; the bytes of double-byte characters are
// compared exactly (their trail bytes may look like ASCII letters).
PLATFORM_API int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) == 0; }
// Upper-cases ASCII letters only, leaving double-byte characters intact.
PLATFORM_API std::string UpperAscii(std::string_view s);

}  // namespace platform
