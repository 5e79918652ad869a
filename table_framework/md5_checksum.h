// MD5 message digest (RFC 1321): padding, length encoding, the four rounds and their
// constants, little-endian output. Used for the header and trailer digests of every frame
// exchanged with the game server.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

// Raised by CMD5Checksum::GetFileDigestText when the file cannot be opened or read.
class Md5FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CMD5Checksum {
 public:
  static constexpr size_t kDigestSize = 16;

  // Writes the 16 digest bytes of `count` bytes at `data` to `out`; answers 1.
  // A count of 0 (or less) gives the digest of the empty message.
  static int GetDigest(const uint8_t* data, int count, uint8_t* out);
  // The digest as 32 lowercase hexadecimal characters, two per byte, high digit first.
  static std::string GetDigestText(const uint8_t* data, int count);
  // The same text for the whole content of a file; throws Md5FileError when the file
  // cannot be opened or read.
  static std::string GetFileDigestText(const std::string& path);

  CMD5Checksum();
  virtual ~CMD5Checksum();
  CMD5Checksum(const CMD5Checksum&) = delete;
  CMD5Checksum& operator=(const CMD5Checksum&) = delete;

  // Streaming use: add bytes, then take the digest once. The frame code feeds a body and
  // the values after it without copying them into one block.
  void Update(const uint8_t* data, size_t count);
  void Final(uint8_t out[kDigestSize]);
  std::string FinalText();

 private:
  // Runs the compression function over `blocks` consecutive 64-byte blocks.
  void Transform(const uint8_t* data, size_t blocks);

  uint8_t m_lpszBuffer[64];
  uint32_t m_nCount[2];  // message length in bits, low word first
  uint32_t m_lMD5[4];    // chaining values
};
