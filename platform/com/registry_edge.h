// Internal: the few registry operations the runtime and the registrar need, over the
// registry stand-in. Paths are relative to a root, components separated by '\\'.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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
// A value's type and raw bytes (text with its terminating zero).
bool RegistryGetValue(RootKey root, const std::string& path, const std::string& name, DWORD* type,
                      std::string* data);
// The names of a key's sub-keys and values (the default value is ""); false when there is no key.
bool RegistryListKey(RootKey root, const std::string& path, std::vector<std::string>* subkeys,
                     std::vector<std::string>* values);
void RegistryDeleteTree(RootKey root, const std::string& path);

}  // namespace platform::com
