// The hand-review file reader: the input is the file.
#include "tests/fuzz/check.h"
#include "table_framework/tests/person_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  person_readers::ReadHandReview(data, size);
  return 0;
}
