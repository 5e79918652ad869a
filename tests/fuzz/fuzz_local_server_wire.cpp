// The local server's wire, as a server or a client reads it from its socket: frames one
// after another from the front of what arrived, until one is incomplete or refused.
#include <string_view>

#include "platform/com/local_server_wire.h"
#include "tests/fuzz/check.h"

using namespace platform::com::wire;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  for (;;) {
    Frame f;
    size_t used = 0;
    const int r = Decode(rest, &f, &used);
    if (r <= 0) break;
    READER_CHECK(used > 0 && used <= rest.size());
    // A frame read is one the other side could have sent: it encodes back to a frame that
    // reads the same.
    const std::string again = Encode(f);
    Frame g;
    size_t usedAgain = 0;
    READER_CHECK(Decode(again, &g, &usedAgain) == 1 && usedAgain == again.size());
    READER_CHECK(g.kind == f.kind && g.number == f.number && g.values.size() == f.values.size());
    rest.remove_prefix(used);
  }
  return 0;
}
