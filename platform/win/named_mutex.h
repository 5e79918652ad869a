// Named mutexes shared between processes, and the generic CloseHandle of kernel objects.
//
// A named mutex is a lock file in the objects folder: TORVANE_OBJECTS_DIR when set, else
// beside the registry file (TORVANE_REGISTRY + ".objects"), else the user's runtime folder
// ($XDG_RUNTIME_DIR/torvane or /tmp/torvane-<uid>). The folder must be private to the user
// (platform::EnsurePrivateFolder): otherwise no mutex is created or opened (ERROR_ACCESS_DENIED).
// The process that owns it holds an exclusive lock on the file; the lock goes with the handle
// (or with the process).
#pragma once

#include <functional>
#include <string>

#include "platform/base/base.h"
#include "platform/win/handles.h"

constexpr DWORD MUTEX_ALL_ACCESS = 0x1F0001;
constexpr DWORD SYNCHRONIZE = 0x00100000;

// Creates the mutex, or opens it when another handle already has it (GetLastError() is then
// ERROR_ALREADY_EXISTS). initialOwner makes this thread its owner when it is new.
PLATFORM_API HANDLE CreateMutexA(void* security, BOOL initialOwner, const char* name);
// Opens an existing mutex; null with ERROR_FILE_NOT_FOUND when nobody holds one of that name.
PLATFORM_API HANDLE OpenMutexA(DWORD access, BOOL inherit, const char* name);
PLATFORM_API BOOL ReleaseMutex(HANDLE mutex);
inline HANDLE CreateMutex(void* security, BOOL initialOwner, const char* name) {
  return CreateMutexA(security, initialOwner, name);
}
inline HANDLE OpenMutex(DWORD access, BOOL inherit, const char* name) { return OpenMutexA(access, inherit, name); }

// Closes a kernel-object handle of any kind registered below. FALSE for an unknown handle.
PLATFORM_API BOOL CloseHandle(HANDLE h);

namespace platform::win {

// Kinds of kernel objects register their handles with the function that closes them.
PLATFORM_API HANDLE RegisterKernelHandle(std::function<void()> close);

// The folder of named objects.
PLATFORM_API std::string ObjectsFolder();

}  // namespace platform::win
