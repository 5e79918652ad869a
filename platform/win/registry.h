// The registry stand-in and INI profiles.
//
// The registry is one file (path from the environment variable TORVANE_REGISTRY, default
// $HOME/.config/torvane/registry.txt), read when it changes on disk and written after each
// change (to a temporary file that then replaces it, under the lock file <file>.lock), so
// several processes share it. A change that changes nothing (creating a key that exists,
// setting a value to what it holds) writes nothing and takes no lock. Key and value names are
// compared without regard to ASCII case. Text is cp936.
#pragma once

#include "platform/win/handles.h"

inline HKEY const HKEY_CLASSES_ROOT = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000000u));
inline HKEY const HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000001u));
inline HKEY const HKEY_LOCAL_MACHINE = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000002u));
inline HKEY const HKEY_USERS = reinterpret_cast<HKEY>(static_cast<uintptr_t>(0x80000003u));

using REGSAM = DWORD;
constexpr DWORD REG_NONE = 0, REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7;
constexpr REGSAM KEY_QUERY_VALUE = 0x0001, KEY_SET_VALUE = 0x0002, KEY_CREATE_SUB_KEY = 0x0004,
                 KEY_ENUMERATE_SUB_KEYS = 0x0008, KEY_NOTIFY = 0x0010, KEY_READ = 0x20019, KEY_WRITE = 0x20006,
                 KEY_EXECUTE = 0x20019, KEY_ALL_ACCESS = 0xF003F, KEY_WOW64_64KEY = 0x0100,
                 KEY_WOW64_32KEY = 0x0200;
constexpr DWORD REG_OPTION_NON_VOLATILE = 0, REG_OPTION_VOLATILE = 1;
constexpr DWORD REG_CREATED_NEW_KEY = 1, REG_OPENED_EXISTING_KEY = 2;
constexpr LONG ERROR_KEY_DELETED = 1018, ERROR_BADKEY = 1010, ERROR_CANTWRITE = 1013;

struct FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
};

PLATFORM_API LSTATUS RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR cls, DWORD options,
                                     REGSAM sam, void* security, HKEY* result, DWORD* disposition);
PLATFORM_API LSTATUS RegCreateKeyA(HKEY key, LPCSTR subKey, HKEY* result);
PLATFORM_API LSTATUS RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM sam, HKEY* result);
PLATFORM_API LSTATUS RegOpenKeyA(HKEY key, LPCSTR subKey, HKEY* result);
PLATFORM_API LSTATUS RegCloseKey(HKEY key);
// REG_SZ data is stored with its terminating zero (added when the caller's size lacks it).
PLATFORM_API LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                    DWORD size);
// data null: only type and size. Too small a buffer: ERROR_MORE_DATA and *size = needed.
PLATFORM_API LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, DWORD* reserved, DWORD* type, BYTE* data,
                                      DWORD* size);
// Default value of a sub-key, as text.
PLATFORM_API LSTATUS RegSetValueA(HKEY key, LPCSTR subKey, DWORD type, LPCSTR data, DWORD size);
PLATFORM_API LSTATUS RegQueryValueA(HKEY key, LPCSTR subKey, LPSTR data, LONG* size);
PLATFORM_API LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
// Fails with ERROR_ACCESS_DENIED while the key has sub-keys.
PLATFORM_API LSTATUS RegDeleteKeyA(HKEY key, LPCSTR subKey);
// Deletes the sub-key and everything below it (subKey null: everything below key).
PLATFORM_API LSTATUS RegDeleteTreeA(HKEY key, LPCSTR subKey);
PLATFORM_API LSTATUS RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                                   LPSTR cls, DWORD* clsSize, FILETIME* lastWrite);
PLATFORM_API LSTATUS RegEnumKeyA(HKEY key, DWORD index, LPSTR name, DWORD nameSize);
PLATFORM_API LSTATUS RegEnumValueA(HKEY key, DWORD index, LPSTR name, DWORD* nameSize, DWORD* reserved,
                                   DWORD* type, BYTE* data, DWORD* dataSize);

// INI profiles. A file name without a folder is taken from the current folder.
PLATFORM_API DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR out,
                                            DWORD size, LPCSTR fileName);
PLATFORM_API UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, int defaultValue, LPCSTR fileName);
PLATFORM_API BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName);
PLATFORM_API DWORD GetPrivateProfileSectionA(LPCSTR section, LPSTR out, DWORD size, LPCSTR fileName);

#define RegCreateKeyEx RegCreateKeyExA
#define RegCreateKey RegCreateKeyA
#define RegOpenKeyEx RegOpenKeyExA
#define RegOpenKey RegOpenKeyA
#define RegSetValueEx RegSetValueExA
#define RegQueryValueEx RegQueryValueExA
#define RegSetValue RegSetValueA
#define RegQueryValue RegQueryValueA
#define RegDeleteValue RegDeleteValueA
#define RegDeleteKey RegDeleteKeyA
#define RegDeleteTree RegDeleteTreeA
#define RegEnumKeyEx RegEnumKeyExA
#define RegEnumKey RegEnumKeyA
#define RegEnumValue RegEnumValueA
#define GetPrivateProfileString GetPrivateProfileStringA
#define GetPrivateProfileInt GetPrivateProfileIntA
#define WritePrivateProfileString WritePrivateProfileStringA
#define GetPrivateProfileSection GetPrivateProfileSectionA

namespace platform::win {

// Several registry changes as one update, made through the Reg* functions on this thread while an
// object lives: the file is looked at once (reads until the first real change use that copy);
// the first real change takes the registry's lock file, which the update then holds (other
// writers, in this process or another, wait) and reads the file afresh under it; the changes
// are written in one replace of the file by Commit, or when the object ends. An update that
// changes nothing takes no lock and writes nothing. One opened inside another joins the outer one.
class PLATFORM_API RegistryUpdate {
 public:
  RegistryUpdate();
  ~RegistryUpdate();
  RegistryUpdate(const RegistryUpdate&) = delete;
  RegistryUpdate& operator=(const RegistryUpdate&) = delete;
  // Writes what changed so far; false when the file cannot be written (the registry is then
  // read from the file again once the update ends, the changes lost). An inner update answers true.
  bool Commit();
};

}  // namespace platform::win
