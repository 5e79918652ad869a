// Every reader of the framework's and the chat's records. The first byte chooses the
// reader, the rest is the body.
#include "tests/fuzz/check.h"
#include "table_framework/tests/framework_readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<framework_readers::Reader> readers = framework_readers::AllReaders();
  if (size < 1) return 0;
  const framework_readers::Reader& r = readers[data[0] % readers.size()];
  auto body = framework_readers::Block(data + 1, size - 1);
  READER_CHECK(r.read(body.get(), size - 1) == (size - 1 >= r.size));
  return 0;
}
