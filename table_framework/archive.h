// The class library's archive format: little-endian integers and length-prefixed 8-bit
// strings (one length byte below 255; else 0xFF and a 16-bit length below 0xFFFE; else 0xFF,
// 0xFFFF and a 32-bit length). Storing appends to a byte buffer; loading reads from a byte
// range and throws CArchiveException instead of reading past its end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class CArchiveException : public std::runtime_error {
 public:
  enum Cause {
    endOfFile,   // a read past the end of the archive
    badIndex,    // a count that the bytes left cannot hold
    badSchema,   // a string form this archive does not read (wide strings)
  };
  CArchiveException(Cause cause, const char* what) : std::runtime_error(what), m_cause(cause) {}
  Cause m_cause;
};

class CArchive {
 public:
  enum Mode { store = 0, load = 1 };

  // An archive that stores into its own buffer (GetStoredBytes).
  CArchive();
  // An archive that loads from [data, data + size); the bytes must outlive the archive.
  CArchive(const uint8_t* data, size_t size);

  bool IsStoring() const { return m_mode == store; }
  bool IsLoading() const { return m_mode == load; }

  const std::vector<uint8_t>& GetStoredBytes() const { return m_out; }
  // Loading: bytes not yet read.
  size_t BytesLeft() const { return m_size - m_pos; }

  void Write(const void* data, size_t count);
  void Read(void* data, size_t count);

  CArchive& operator<<(uint8_t v);
  CArchive& operator<<(int16_t v);
  CArchive& operator<<(uint16_t v);
  CArchive& operator<<(int32_t v);
  CArchive& operator<<(uint32_t v);
  CArchive& operator<<(const std::string& s);

  CArchive& operator>>(uint8_t& v);
  CArchive& operator>>(int16_t& v);
  CArchive& operator>>(uint16_t& v);
  CArchive& operator>>(int32_t& v);
  CArchive& operator>>(uint32_t& v);
  CArchive& operator>>(std::string& s);

  // Loading: throws badIndex unless 0 <= count and count elements of at least
  // minElementBytes each fit into the bytes left.
  void CheckCount(int32_t count, size_t minElementBytes) const;

 private:
  Mode m_mode;
  std::vector<uint8_t> m_out;
  const uint8_t* m_in = nullptr;
  size_t m_size = 0;
  size_t m_pos = 0;
};
