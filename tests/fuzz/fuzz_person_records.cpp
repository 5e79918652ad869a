// Every receive path of the person, referee and avatar records. The first byte chooses the
// seat the persons are placed at, the rest is the body.
#include "tests/fuzz/check.h"
#include "table_framework/tests/person_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  person_readers::FeedBody(size > 1 ? data + 1 : nullptr, size - 1, data[0]);
  return 0;
}
