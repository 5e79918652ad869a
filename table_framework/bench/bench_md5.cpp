// The table's MD5 against OpenSSL's on the same buffers, from frame-sized bodies to 64 KiB.
#include <benchmark/benchmark.h>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#include <openssl/md5.h>
#pragma GCC diagnostic pop

#include <cstdint>
#include <vector>

#include "table_framework/md5_checksum.h"

namespace {

// Fills the buffer from a fixed seed, so both benchmarks and every run hash the same bytes.
std::vector<uint8_t> Buffer(size_t n) {
  std::vector<uint8_t> b(n);
  uint32_t x = 0x12345678u;
  for (uint8_t& v : b) {
    x = x * 1103515245u + 12345u;
    // The top byte is taken because the low bits of such a generator, modulo 2^32, repeat after
    // very short periods.
    v = static_cast<uint8_t>(x >> 24);
  }
  return b;
}

void BM_TableMd5(benchmark::State& state) {
  const std::vector<uint8_t> data = Buffer(static_cast<size_t>(state.range(0)));
  uint8_t out[16];
  for (auto _ : state) {
    CMD5Checksum::GetDigest(data.data(), static_cast<int>(data.size()), out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Set up exactly as BM_TableMd5, so that only the digest call differs.
void BM_OpenSslMd5(benchmark::State& state) {
  const std::vector<uint8_t> data = Buffer(static_cast<size_t>(state.range(0)));
  uint8_t out[16];
  for (auto _ : state) {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    MD5(data.data(), data.size(), out);
#pragma GCC diagnostic pop
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

}  // namespace

// With MD5's padding, 14 bytes fit one 64-byte block while 64 bytes need a second. Keep both lists
// of sizes equal, or the results cannot be paired.
BENCHMARK(BM_TableMd5)->Arg(14)->Arg(64)->Arg(460)->Arg(1024)->Arg(65536);
BENCHMARK(BM_OpenSslMd5)->Arg(14)->Arg(64)->Arg(460)->Arg(1024)->Arg(65536);
