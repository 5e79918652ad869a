/*
 * Computes MD5 digests of memory blocks, streams and files. Update counts the bits, gathers
 * partial blocks in the buffer and hands full 64-byte blocks to Transform, which folds them into
 * the four chaining values. Final pads the message, appends its length and writes the chaining
 * values out; the text forms turn those bytes into hexadecimal. The static helpers run this
 * sequence on a fresh object, and a streaming caller must do the same for each message.
 */
#include "table_framework/md5_checksum.h"

#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// n must be 1 to 31, since a shift by 32 is undefined; the rounds use 4 to 23.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Little-endian 32-bit load; compiles to a plain load on little-endian hosts.
inline uint32_t Load32(const uint8_t* p) {
  // The casts come before the shifts because a byte promotes to signed int, and shifting a high
  // byte by 24 could reach the sign bit.
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline void Store32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
}

// The four auxiliary functions, in the forms that need the fewest operations.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
// Each bit of z picks the bit of x when set and of y when clear; MD5_F does the same with x
// choosing between y and z.
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// Expands to three statements and uses its arguments repeatedly, so pass plain variables and do
// not make it the body of an unbraced if. The sums wrap modulo 2^32, as MD5 requires.
#define MD5_STEP(f, a, b, c, d, x, t, s) \
  (a) += f((b), (c), (d)) + (x) + (t);   \
  (a) = Rotl((a), (s));                  \
  (a) += (b)

}  // namespace

CMD5Checksum::CMD5Checksum() {
  std::memset(m_lpszBuffer, 0, sizeof m_lpszBuffer);
  m_nCount[0] = m_nCount[1] = 0;
  // The starting values fixed by the MD5 standard; another value here would change every digest.
  m_lMD5[0] = 0x67452301u;
  m_lMD5[1] = 0xefcdab89u;
  m_lMD5[2] = 0x98badcfeu;
  m_lMD5[3] = 0x10325476u;
}

CMD5Checksum::~CMD5Checksum() = default;

void CMD5Checksum::Transform(const uint8_t* data, size_t blocks) {
  uint32_t a = m_lMD5[0], b = m_lMD5[1], c = m_lMD5[2], d = m_lMD5[3];
  for (; blocks > 0; --blocks, data += 64) {
    const uint32_t x0 = Load32(data), x1 = Load32(data + 4), x2 = Load32(data + 8),
                   x3 = Load32(data + 12), x4 = Load32(data + 16), x5 = Load32(data + 20),
                   x6 = Load32(data + 24), x7 = Load32(data + 28), x8 = Load32(data + 32),
                   x9 = Load32(data + 36), x10 = Load32(data + 40), x11 = Load32(data + 44),
                   x12 = Load32(data + 48), x13 = Load32(data + 52), x14 = Load32(data + 56),
                   x15 = Load32(data + 60);
    // Kept for the additions after round 4, which chain this block to the ones before it.
    const uint32_t aa = a, bb = b, cc = c, dd = d;

    // Round 1
    MD5_STEP(MD5_F, a, b, c, d, x0, 0xd76aa478u, 7);
    // The variables trade roles instead of moving their values: each step updates the first one
    // named, and after four steps the order is a, b, c, d again.
    MD5_STEP(MD5_F, d, a, b, c, x1, 0xe8c7b756u, 12);
    MD5_STEP(MD5_F, c, d, a, b, x2, 0x242070dbu, 17);
    MD5_STEP(MD5_F, b, c, d, a, x3, 0xc1bdceeeu, 22);
    MD5_STEP(MD5_F, a, b, c, d, x4, 0xf57c0fafu, 7);
    MD5_STEP(MD5_F, d, a, b, c, x5, 0x4787c62au, 12);
    MD5_STEP(MD5_F, c, d, a, b, x6, 0xa8304613u, 17);
    MD5_STEP(MD5_F, b, c, d, a, x7, 0xfd469501u, 22);
    MD5_STEP(MD5_F, a, b, c, d, x8, 0x698098d8u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x9, 0x8b44f7afu, 12);
    MD5_STEP(MD5_F, c, d, a, b, x10, 0xffff5bb1u, 17);
    MD5_STEP(MD5_F, b, c, d, a, x11, 0x895cd7beu, 22);
    MD5_STEP(MD5_F, a, b, c, d, x12, 0x6b901122u, 7);
    MD5_STEP(MD5_F, d, a, b, c, x13, 0xfd987193u, 12);
    MD5_STEP(MD5_F, c, d, a, b, x14, 0xa679438eu, 17);
    MD5_STEP(MD5_F, b, c, d, a, x15, 0x49b40821u, 22);

    // Round 2
    MD5_STEP(MD5_G, a, b, c, d, x1, 0xf61e2562u, 5);
    // Round 2 takes word (5i + 1) mod 16 at step i: i = 1 gives 6, and i = 3 gives 16, hence word
    // 0.
    MD5_STEP(MD5_G, d, a, b, c, x6, 0xc040b340u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x11, 0x265e5a51u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x0, 0xe9b6c7aau, 20);
    MD5_STEP(MD5_G, a, b, c, d, x5, 0xd62f105du, 5);
    MD5_STEP(MD5_G, d, a, b, c, x10, 0x02441453u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x15, 0xd8a1e681u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x4, 0xe7d3fbc8u, 20);
    MD5_STEP(MD5_G, a, b, c, d, x9, 0x21e1cde6u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x14, 0xc33707d6u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x3, 0xf4d50d87u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x8, 0x455a14edu, 20);
    MD5_STEP(MD5_G, a, b, c, d, x13, 0xa9e3e905u, 5);
    MD5_STEP(MD5_G, d, a, b, c, x2, 0xfcefa3f8u, 9);
    MD5_STEP(MD5_G, c, d, a, b, x7, 0x676f02d9u, 14);
    MD5_STEP(MD5_G, b, c, d, a, x12, 0x8d2a4c8au, 20);

    // Round 3
    MD5_STEP(MD5_H, a, b, c, d, x5, 0xfffa3942u, 4);
    // Round 3 takes word (3i + 5) mod 16: i = 1 gives 8, and i = 4 gives 17, hence word 1.
    MD5_STEP(MD5_H, d, a, b, c, x8, 0x8771f681u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x11, 0x6d9d6122u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x14, 0xfde5380cu, 23);
    MD5_STEP(MD5_H, a, b, c, d, x1, 0xa4beea44u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x4, 0x4bdecfa9u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x7, 0xf6bb4b60u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x10, 0xbebfbc70u, 23);
    MD5_STEP(MD5_H, a, b, c, d, x13, 0x289b7ec6u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x0, 0xeaa127fau, 11);
    MD5_STEP(MD5_H, c, d, a, b, x3, 0xd4ef3085u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x6, 0x04881d05u, 23);
    MD5_STEP(MD5_H, a, b, c, d, x9, 0xd9d4d039u, 4);
    MD5_STEP(MD5_H, d, a, b, c, x12, 0xe6db99e5u, 11);
    MD5_STEP(MD5_H, c, d, a, b, x15, 0x1fa27cf8u, 16);
    MD5_STEP(MD5_H, b, c, d, a, x2, 0xc4ac5665u, 23);

    // Round 4
    MD5_STEP(MD5_I, a, b, c, d, x0, 0xf4292244u, 6);
    // Round 4 takes word 7i mod 16: i = 1 gives 7, and i = 3 gives 21, hence word 5.
    MD5_STEP(MD5_I, d, a, b, c, x7, 0x432aff97u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x14, 0xab9423a7u, 15);
    MD5_STEP(MD5_I, b, c, d, a, x5, 0xfc93a039u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x12, 0x655b59c3u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x3, 0x8f0ccc92u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x10, 0xffeff47du, 15);
    MD5_STEP(MD5_I, b, c, d, a, x1, 0x85845dd1u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x8, 0x6fa87e4fu, 6);
    MD5_STEP(MD5_I, d, a, b, c, x15, 0xfe2ce6e0u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x6, 0xa3014314u, 15);
    MD5_STEP(MD5_I, b, c, d, a, x13, 0x4e0811a1u, 21);
    MD5_STEP(MD5_I, a, b, c, d, x4, 0xf7537e82u, 6);
    MD5_STEP(MD5_I, d, a, b, c, x11, 0xbd3af235u, 10);
    MD5_STEP(MD5_I, c, d, a, b, x2, 0x2ad7d2bbu, 15);
    MD5_STEP(MD5_I, b, c, d, a, x9, 0xeb86d391u, 21);

    a += aa;
    b += bb;
    c += cc;
    d += dd;
  }
  m_lMD5[0] = a;
  m_lMD5[1] = b;
  m_lMD5[2] = c;
  m_lMD5[3] = d;
}

// Example with 100 bytes already added and 200 more coming: 100 & 63 = 36 bytes are buffered, 28
// complete that block, two blocks are hashed directly from the input, and the last 44 bytes wait
// in the buffer.
void CMD5Checksum::Update(const uint8_t* data, size_t count) {
  if (count == 0) return;
  size_t used = (m_nCount[0] >> 3) & 63;
  // Joined to 64 bits so that a carry out of the low word reaches the high one; count is widened
  // before the shift to keep its top bits.
  const uint64_t bits = (static_cast<uint64_t>(m_nCount[1]) << 32 | m_nCount[0]) +
                        (static_cast<uint64_t>(count) << 3);
  m_nCount[0] = static_cast<uint32_t>(bits);
  m_nCount[1] = static_cast<uint32_t>(bits >> 32);

  if (used != 0) {
    const size_t room = 64 - used;
    // Strictly less: an exact fit completes the block and is hashed at once, so the buffer never
    // stays full between calls.
    if (count < room) {
      std::memcpy(m_lpszBuffer + used, data, count);
      return;
    }
    std::memcpy(m_lpszBuffer + used, data, room);
    Transform(m_lpszBuffer, 1);
    data += room;
    count -= room;
  }
  if (count >= 64) {
    Transform(data, count / 64);
    // Rounds down to whole blocks, 200 to 192 for instance, and must precede the next line, which
    // cuts count to the remainder.
    data += count & ~static_cast<size_t>(63);
    count &= 63;
  }
  // The buffer is empty at this point, so the tail starts at its beginning.
  if (count != 0) std::memcpy(m_lpszBuffer, data, count);
}

void CMD5Checksum::Final(uint8_t out[kDigestSize]) {
  uint8_t bits[8];
  // The length must be saved first, because the padding below goes through Update and raises
  // m_nCount.
  Store32(bits, m_nCount[0]);
  Store32(bits + 4, m_nCount[1]);

  // Pad to 56 bytes mod 64: one 0x80 byte and zeros; 56 to 63 bytes in the last block
  // take a whole extra block.
  static const uint8_t kPadding[64] = {0x80};
  const size_t used = (m_nCount[0] >> 3) & 63;
  // With 36 bytes used the padding is 20; with 60 it is 60, reaching 120, which is 56 mod 64. The
  // result lies between 1 and 64, so kPadding is long enough.
  const size_t padLength = used < 56 ? 56 - used : 120 - used;
  Update(kPadding, padLength);
  // These 8 bytes complete the block, so Update runs Transform and leaves nothing buffered before
  // the digest is written.
  Update(bits, 8);

  for (int i = 0; i < 4; ++i) Store32(out + 4 * i, m_lMD5[i]);
}

std::string CMD5Checksum::FinalText() {
  uint8_t digest[kDigestSize];
  Final(digest);
  static const char kHex[] = "0123456789abcdef";
  std::string text(2 * kDigestSize, '0');
  for (size_t i = 0; i < kDigestSize; ++i) {
    // The high four bits come first: byte 0xd4 becomes "d4".
    text[2 * i] = kHex[digest[i] >> 4];
    text[2 * i + 1] = kHex[digest[i] & 15];
  }
  return text;
}

int CMD5Checksum::GetDigest(const uint8_t* data, int count, uint8_t* out) {
  CMD5Checksum md5;
  // Tested while still signed; a negative count cast to size_t would become a huge length.
  if (count > 0) md5.Update(data, static_cast<size_t>(count));
  md5.Final(out);
  return 1;
}

std::string CMD5Checksum::GetDigestText(const uint8_t* data, int count) {
  CMD5Checksum md5;
  if (count > 0) md5.Update(data, static_cast<size_t>(count));
  return md5.FinalText();
}

std::string CMD5Checksum::GetFileDigestText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw Md5FileError("cannot open " + path);
  CMD5Checksum md5;
  // A multiple of 64, so full pieces are hashed straight from here without passing through the
  // buffer.
  uint8_t piece[1024];
  for (;;) {
    file.read(reinterpret_cast<char*>(piece), sizeof piece);
    // The last, shorter read sets the stream's fail state yet still delivers bytes, so the loop
    // goes by the byte count. An empty file gives the digest of the empty message.
    const std::streamsize got = file.gcount();
    if (got < 1) break;
    md5.Update(piece, static_cast<size_t>(got));
  }
  // Reaching the end of the file does not set bad(), so only a real read error throws.
  if (file.bad()) throw Md5FileError("cannot read " + path);
  return md5.FinalText();
}
