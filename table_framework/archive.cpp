/*
 * Turns integers and strings into little-endian bytes and back, with the direction of an archive
 * fixed by the constructor that made it. The storing operators all end in Write, which appends to
 * m_out. The integer loaders go through Read, which copies from the caller's bytes and advances
 * m_pos; the string loader reads its length that way and then moves m_pos over the characters
 * itself.
 */
#include "table_framework/archive.h"

#include <cstring>

CArchive::CArchive() : m_mode(store) {}

CArchive::CArchive(const uint8_t* data, size_t size) : m_mode(load), m_in(data), m_size(size) {}

void CArchive::Write(const void* data, size_t count) {
  if (!IsStoring()) throw std::logic_error("archive is not storing");
  const uint8_t* p = static_cast<const uint8_t*>(data);
  m_out.insert(m_out.end(), p, p + count);
}

void CArchive::Read(void* data, size_t count) {
  if (!IsLoading()) throw std::logic_error("archive is not loading");
  if (count > BytesLeft()) {
    // The position goes to the end before the throw, so a caller that catches the exception cannot
    // go on reading the leftover bytes as if they were the next field.
    m_pos = m_size;
    throw CArchiveException(CArchiveException::endOfFile, "archive: unexpected end of file");
  }
  // An archive over no data may hold a null m_in, and memcpy needs valid pointers even for zero
  // bytes.
  if (count) std::memcpy(data, m_in + m_pos, count);
  m_pos += count;
}

namespace {

template <typename T>
void PutLE(CArchive& ar, T v) {
  uint8_t b[sizeof(T)];
  // The unsigned form gives the shifts plain bit behaviour for negative values: int16_t -2 becomes
  // 0xFFFE and is stored as FE FF.
  auto u = static_cast<std::make_unsigned_t<T>>(v);
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
  ar.Write(b, sizeof(T));
}

template <typename T>
T GetLE(CArchive& ar) {
  uint8_t b[sizeof(T)];
  ar.Read(b, sizeof(T));
  std::make_unsigned_t<T> u = 0;
  // The cast comes before the shift, since a byte promoted to int and shifted by 24 could run into
  // the sign bit.
  for (size_t i = 0; i < sizeof(T); ++i) u |= static_cast<std::make_unsigned_t<T>>(b[i]) << (8 * i);
  return static_cast<T>(u);
}

}  // namespace

CArchive& CArchive::operator<<(uint8_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(int16_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint16_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(int32_t v) { PutLE(*this, v); return *this; }
CArchive& CArchive::operator<<(uint32_t v) { PutLE(*this, v); return *this; }

CArchive& CArchive::operator>>(uint8_t& v) { v = GetLE<uint8_t>(*this); return *this; }
CArchive& CArchive::operator>>(int16_t& v) { v = GetLE<int16_t>(*this); return *this; }
CArchive& CArchive::operator>>(uint16_t& v) { v = GetLE<uint16_t>(*this); return *this; }
CArchive& CArchive::operator>>(int32_t& v) { v = GetLE<int32_t>(*this); return *this; }
CArchive& CArchive::operator>>(uint32_t& v) { v = GetLE<uint32_t>(*this); return *this; }

CArchive& CArchive::operator<<(const std::string& s) {
  const size_t n = s.size();
  // A length of 254 is stored as FE, 255 as FF FF 00, and 65534 as FF FF FF FE FF 00 00. The
  // 16-bit form stops below 0xFFFE because the loader takes that value as the mark of a wide
  // string.
  if (n < 0xFF) {
    *this << static_cast<uint8_t>(n);
  } else if (n < 0xFFFE) {
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(n);
  } else {
    if (n > 0xFFFFFFFEu) throw std::length_error("archive: string too long");
    *this << static_cast<uint8_t>(0xFF) << static_cast<uint16_t>(0xFFFF) << static_cast<uint32_t>(n);
  }
  Write(s.data(), n);
  return *this;
}

CArchive& CArchive::operator>>(std::string& s) {
  uint8_t b;
  *this >> b;
  size_t n = b;
  if (b == 0xFF) {
    uint16_t w;
    *this >> w;
    if (w == 0xFFFE)
      throw CArchiveException(CArchiveException::badSchema, "archive: wide string not supported");
    n = w;
    if (w == 0xFFFF) {
      uint32_t d;
      *this >> d;
      n = d;
    }
  }
  // The length comes from the data, so it is held against the bytes left before assign allocates
  // anything for it.
  if (n > BytesLeft()) {
    m_pos = m_size;
    throw CArchiveException(CArchiveException::endOfFile, "archive: unexpected end of file");
  }
  s.assign(reinterpret_cast<const char*>(m_in + m_pos), n);
  m_pos += n;
  return *this;
}

void CArchive::CheckCount(int32_t count, size_t minElementBytes) const {
  // Dividing the bytes left avoids the overflow that count * minElementBytes could have: 10 bytes
  // left and 4-byte elements allow a count of 2. A zero element size tests only the sign.
  if (count < 0 || (minElementBytes && static_cast<size_t>(count) > BytesLeft() / minElementBytes))
    throw CArchiveException(CArchiveException::badIndex, "archive: count exceeds the file");
}
