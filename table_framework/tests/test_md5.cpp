/*
 * Checks the MD5 class against known digests, then uses its one-shot call as the reference for
 * streamed input and for a file. The order of trust matters: the fixed digests vouch for the
 * one-shot form, and the other tests compare with it.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "table_framework/md5_checksum.h"

namespace {

// Each call writes two digits and a terminator, which the next call overwrites. The last
// terminator lands in buf[32], hence 33 bytes for 32 digits.
std::string Hex(const uint8_t* d) {
  char buf[33];
  for (int i = 0; i < 16; ++i) std::snprintf(buf + 2 * i, 3, "%02x", d[i]);
  return buf;
}

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

struct Vector {
  std::string input;
  const char* digest;
};

// RFC 1321, appendix A.5, then runs of 'a' around the padding boundary (digests of
// `head -c N /dev/zero | tr '\0' a | md5sum`).
const Vector kVectors[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
    {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
    {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
    {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
    {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
    {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
    {std::string(119, 'a'), "8a7bd0732ed6a28ce75f6dabc90e1613"},
    {std::string(120, 'a'), "5f61c0ccad4cac44c75ff505e1f1e537"},
    {std::string(128, 'a'), "e510683b3f5ffe4093d021808bc6ff70"},
};

// Padding needs at least nine bytes: one marker byte and an eight-byte length. So 55 bytes still
// fit one 64-byte block, while 56 need a second; 119 and 120 repeat this one block later.
TEST(Md5, KnownDigestsInByteAndTextForm) {
  for (const Vector& v : kVectors) {
    SCOPED_TRACE(v.input.size());
    uint8_t out[16];
    EXPECT_EQ(1, CMD5Checksum::GetDigest(Bytes(v.input), static_cast<int>(v.input.size()), out));
    EXPECT_EQ(v.digest, Hex(out));
    const std::string text = CMD5Checksum::GetDigestText(Bytes(v.input), static_cast<int>(v.input.size()));
    EXPECT_EQ(32u, text.size());
    EXPECT_EQ(v.digest, text);
  }
}

// Feeding the same bytes in pieces of every size must give the one-shot digest; this
// covers the buffered partial block in every position.
TEST(Md5, StreamingInPiecesMatchesOneShot) {
  std::string data(300, '\0');
  // As 131 is odd, the byte values repeat only after 256 positions. Neighbouring 64-byte blocks
  // therefore differ, and a block taken twice or out of order changes the digest.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 131 + 7);
  uint8_t expected[16];
  CMD5Checksum::GetDigest(Bytes(data), static_cast<int>(data.size()), expected);
  for (size_t piece = 1; piece <= 130; ++piece) {
    CMD5Checksum md5;
    // The last piece is cut to what remains: with pieces of 130, the calls pass 130, 130 and 40
    // bytes.
    for (size_t at = 0; at < data.size(); at += piece) md5.Update(Bytes(data) + at, std::min(piece, data.size() - at));
    uint8_t got[16];
    md5.Final(got);
    ASSERT_EQ(0, std::memcmp(expected, got, 16)) << "piece " << piece;
  }
}

TEST(Md5, NonPositiveCountIsTheEmptyMessage) {
  uint8_t out[16];
  // With a count of zero the pointer must not be read, as it is null here.
  CMD5Checksum::GetDigest(nullptr, 0, out);
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", Hex(out));
  EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", CMD5Checksum::GetDigestText(Bytes("x"), -5));
}

TEST(Md5, FileDigestCoversWholeFileAcrossReadPieces) {
  char path[] = "/tmp/md5_file_XXXXXX";
  const int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  // 2500 bytes: three reads of up to 1024 bytes.
  std::string data(2500, '\0');
  // A period of 251 does not divide 1024, so the read pieces of 1024, 1024 and 452 bytes each
  // start at a different value.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i % 251);
  ASSERT_EQ(static_cast<ssize_t>(data.size()), write(fd, data.data(), data.size()));
  close(fd);
  EXPECT_EQ(CMD5Checksum::GetDigestText(Bytes(data), static_cast<int>(data.size())),
            CMD5Checksum::GetFileDigestText(path));
  unlink(path);
  EXPECT_THROW(CMD5Checksum::GetFileDigestText(path), Md5FileError);
}

}  // namespace
