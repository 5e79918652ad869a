// The file edge: paths inside the system are cp936 text in Windows form; here they become
// Linux paths (UTF-8). See platform/base/README.md for how drive letters map.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"

namespace platform {

// Splits a Windows-form path into its components at '\\' and '/', aware of cp936 double-byte
// characters whose trail byte is 0x5C. A leading drive ("C:") or root separator is not a
// component; `absolute` tells whether there was one.
PLATFORM_API std::vector<std::string> SplitWindowsPath(std::string_view winPath, bool* absolute = nullptr);

// Turns a Windows-form cp936 path into a Linux UTF-8 path. Each component that does not exist
// with its exact name is looked up in its folder without regard to ASCII case; components that
// do not exist at all are kept as given (so the result can name a file about to be created).
PLATFORM_API std::string ToLinuxPath(std::string_view winPath);

// Turns a Linux UTF-8 path into the Windows form the system expects ("Z:\\dir\\file", cp936).
// Relative paths are made absolute against the current folder first.
PLATFORM_API std::string ToWindowsPath(std::string_view linuxPath);

// Convenience file functions over Windows-form paths.
PLATFORM_API bool FileExists(std::string_view winPath);
PLATFORM_API bool ReadWholeFile(std::string_view winPath, std::string* out);
PLATFORM_API bool WriteWholeFile(std::string_view winPath, std::string_view data);
PLATFORM_API std::FILE* OpenFile(std::string_view winPath, const char* mode);

// The current folder, in Windows form.
PLATFORM_API std::string GetCurrentDirectoryWin();

}  // namespace platform
