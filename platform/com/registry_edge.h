// Internal: the few registry operations the runtime and the registrar need, over the
// registry stand-in. Paths are relative to a root, components separated by '\\'.
#pragma once

#include <string>
#include <string_view>

#include "platform/base/base.h"

namespace platform::com {

enum class RootKey { ClassesRoot, CurrentUser, LocalMachine };

// "HKCR", "HKEY_CLASSES_ROOT", "HKCU", ... (case-blind).
bool RootFromName(std::string_view name, RootKey* out);
bool RegistryCreateKey(RootKey root, const std::string& path);
bool RegistryKeyExists(RootKey root, const std::string& path);
bool RegistryHasSubkeys(RootKey root, const std::string& path);
// name "" is the key's default value.
bool RegistrySetString(RootKey root, const std::string& path, const std::string& name, const std::string& value);
bool RegistrySetDword(RootKey root, const std::string& path, const std::string& name, DWORD value);
bool RegistryGetString(RootKey root, const std::string& path, const std::string& name, std::string* value);
void RegistryDeleteTree(RootKey root, const std::string& path);

}  // namespace platform::com
