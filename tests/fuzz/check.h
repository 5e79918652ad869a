// What a fuzz target does when a reader breaks one of its promises: it stops the process as a
// crash would, so the fuzzer keeps the input and the corpus test fails.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace fuzz {
[[noreturn]] inline void CheckFailed(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: check failed: %s\n", file, line, condition);
  std::abort();
}
}  // namespace fuzz

#define READER_CHECK(condition) ((condition) ? (void)0 : ::fuzz::CheckFailed(#condition, __FILE__, __LINE__))
