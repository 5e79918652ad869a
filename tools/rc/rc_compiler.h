// The resource compiler: a subset of the usual resource-script syntax into our resource table.
#pragma once

#include <string>
#include <vector>

#include "platform/win/module.h"

namespace rc {

struct Result {
  bool ok = false;
  std::string error;                       // "file:line: message"
  std::vector<std::string> warnings;
  std::vector<platform::win::ResourceEntry> entries;
  std::vector<std::string> dependencies;   // every file read
};

// Compiles the script at path (UTF-8 text; its strings become cp936). Folders in includeDirs
// are searched for #include files after the including file's own folder.
Result Compile(const std::string& path, const std::vector<std::string>& includeDirs = {});

// C++ source that embeds the table into a module and registers it at load time.
std::string EmbeddingSource(const std::string& table, const std::string& scriptName);

}  // namespace rc
