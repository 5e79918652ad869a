// Folders private to the user, for what another user of the machine must not reach or plant:
// the local servers' sockets and the named-object lock files.
#pragma once

#include <cstddef>
#include <string>

#include "platform/base/base.h"

namespace platform {

// The user's own runtime folder of the program: $XDG_RUNTIME_DIR/torvane when XDG_RUNTIME_DIR
// is set, else /tmp/torvane-<uid>.
PLATFORM_API std::string UserRuntimeFolder();

// Makes `path` when it is missing (missing parents too, each with mode 0700) and checks that it
// is private: a real folder (not a link), owned by this user, with no access for the group or
// others. A folder that fails the check is never changed or used: the answer is false, `why`
// (when given) says what is wrong, and the refusal is written to standard error once per folder,
// since the user has to put it right.
PLATFORM_API bool EnsurePrivateFolder(const std::string& path, std::string* why = nullptr);

// The most bytes a connection keeps queued for a peer that is slow to read (a socket control's
// connection, a local server's client). A peer that lets more pile up has stopped reading and
// loses the connection. Setting: TORVANE_SEND_QUEUE_LIMIT (bytes, at least 4096); default 4 MiB.
constexpr size_t kDefaultSendQueueLimit = 4u * 1024 * 1024;
PLATFORM_API size_t SendQueueLimit();

}  // namespace platform
