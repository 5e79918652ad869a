// The error object of the typed wrappers.
#include <cstdio>

#include "platform/com/com_ptr.h"

namespace platform::com {

ComError::ComError(HRESULT hr, const IID& iid) : hr_(hr), iid_(iid) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "COM error 0x%08X on ", static_cast<unsigned>(hr));
  text_ = buf + FormatGuid(iid);
}

void TraceCaught(const char* where, const std::exception& e) {
  Trace("%s: caught %s", where ? where : "?", e.what());
}

}  // namespace platform::com
