// Every receive path of the game's messages. The first byte chooses the seats a snapshot
// is read for, the rest is the body.
#include "tests/fuzz/check.h"
#include "table_client/tests/game_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  game_readers::FeedAll(size > 1 ? data + 1 : nullptr, size - 1, data[0] & 0x3F);
  return 0;
}
