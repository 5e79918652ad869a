// The registrar: runs a registry script (the module's "REGISTRY" resource) against the
// registry stand-in, registering or unregistering what it names.
//
// Script syntax, one root key per block:
//   HKCR { NoRemove CLSID { ForceRemove {guid} = s 'text' { InprocServer32 = s '%MODULE%'
//          { val ThreadingModel = s 'Apartment' } 'MiscStatus' = s '0' { '1' = s '131473' } } } }
// Roots: HKCR, HKCU, HKLM (and their long names). A key is a bare word, a {guid} or a quoted
// name; "= s 'text'" / "= d 'n'" sets its default value; "val Name = s|d 'x'" sets a named
// value; NoRemove keeps a key on unregistration, ForceRemove deletes it before registration,
// Delete removes it on registration. %NAME% is replaced from the variables (%% gives %).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/com/com.h"

namespace platform::com {

// Answers S_OK, or E_INVALIDARG for a script that does not parse (nothing is written then),
// or E_FAIL when the registry refuses a change.
PLATFORM_API HRESULT RunRegistryScript(std::string_view script, const std::map<std::string, std::string>& vars,
                                       bool doRegister);

}  // namespace platform::com
