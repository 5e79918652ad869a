/*
 * Packs, assembles and checks frames. For sending, Pack draws a stamp from the shared session
 * state and turns the header into wire bytes; Build then joins header and body in one block and
 * appends the trailer, reading the stamp back from the packed header. For receiving, FromWire
 * restores host order, and its stamp goes to Verify, which recomputes the digest and compares.
 * Packing must therefore come before assembling, and both ends need the same session value.
 */
#include "table_framework/table_frame.h"

#include <cstring>
#include <new>
#include <utility>

#include "table_framework/md5_checksum.h"
#include "table_framework/protocol_settings.h"
#include "table_framework/wire.h"

namespace {

TableSessionState g_session;

// Compute and Verify both come through here, so the order of body, stamp, constant and session
// value stays the same for building and checking.
void SessionDigest(uint8_t out[16], uint32_t stamp, uint32_t sessionValue, size_t bodyLength,
                   const uint8_t* body) {
  uint8_t tail[12];
  wire::PutU32(tail, 0, stamp);
  wire::PutU32(tail, 4, GetTableProtocolSettings().trailerConstant);
  wire::PutU32(tail, 8, sessionValue);
  CMD5Checksum md5;
  md5.Update(body, bodyLength);
  md5.Update(tail, sizeof tail);
  md5.Final(out);
}

// Constants take the places of stamp and session value, so equal bodies give equal trailers
// whatever the session state.
void FixedDigest(uint8_t out[16], size_t bodyLength, const uint8_t* body) {
  const TableProtocolSettings& s = GetTableProtocolSettings();
  uint8_t tail[12];
  wire::PutU32(tail, 0, s.fixedConstant1);
  wire::PutU32(tail, 4, s.trailerConstant);
  wire::PutU32(tail, 8, s.fixedConstant3);
  CMD5Checksum md5;
  md5.Update(body, bodyLength);
  md5.Update(tail, sizeof tail);
  md5.Final(out);
}

}  // namespace

TableSessionState& GetTableSessionState() { return g_session; }

void ResetTableSessionState() { g_session = TableSessionState{}; }

// The first frame after a reset carries stamp 1; after 0xFFFFFFFF the counter wraps to 0.
uint32_t NextSendStamp() { return ++g_session.sendCounter; }

// ---- header ----

void TableFrameHeader::ComputeDigest(uint16_t type, uint32_t length, uint32_t stamp, uint8_t out[16]) {
  // The digest input is packed without the header's reserved gap: type at 0, length at 2, stamp at
  // 6, constant at 10.
  uint8_t block[14];
  wire::PutU16(block, 0, type);
  wire::PutU32(block, 2, length);
  wire::PutU32(block, 6, stamp);
  std::memcpy(block + 10, GetTableProtocolSettings().headerConstant, 4);
  CMD5Checksum::GetDigest(block, sizeof block, out);
}

// Call once per filled header. On a little-endian host, type 3011 (0x0BC3) reads as 0xC30B
// afterwards, so a second Pack would send swapped values and use up another stamp.
void TableFrameHeader::Pack() {
  const uint32_t newStamp = NextSendStamp();
  uint8_t bytes[kSize];
  std::memcpy(bytes, this, kSize);  // keeps both reserved fields as they are
  wire::PutU16(bytes, 0, type);
  wire::PutU32(bytes, 4, length);
  wire::PutU32(bytes, 8, newStamp);
  ComputeDigest(type, length, newStamp, bytes + 12);
  std::memcpy(this, bytes, kSize);
}

void TableFrameHeader::PackEmpty(TableFrameBuffer& out) {
  Pack();
  out.AssembleEmpty(*this);
}

void TableFrameHeader::NetToHost() {
  uint8_t bytes[kSize];
  std::memcpy(bytes, this, kSize);
  type = wire::GetU16(bytes, 0);
  length = wire::GetU32(bytes, 4);
  stamp = wire::GetU32(bytes, 8);
}

bool TableFrameHeader::FromWire(const uint8_t* data, size_t size, TableFrameHeader& out) {
  if (data == nullptr || size < kSize) return false;
  std::memcpy(&out, data, kSize);
  out.NetToHost();
  return true;
}

// ---- trailer ----

void TableFrameTrailer::Compute(uint8_t out[kSize], uint32_t stamp, size_t bodyLength, const uint8_t* body) {
  // The session value is read at this moment; a later change does not alter trailers already
  // built.
  Compute(out, stamp, g_session.sessionValue, bodyLength, body);
}

void TableFrameTrailer::Compute(uint8_t out[kSize], uint32_t stamp, uint32_t sessionValue, size_t bodyLength,
                                const uint8_t* body) {
  SessionDigest(out, stamp, sessionValue, bodyLength, body);
  out[16] = 0;
}

void TableFrameTrailer::ComputeFixed(uint8_t out[kSize], size_t bodyLength, const uint8_t* body) {
  FixedDigest(out, bodyLength, body);
  out[16] = 0;
}

bool TableFrameTrailer::Verify(const uint8_t* trailer, uint32_t stamp, size_t bodyLength, const uint8_t* body) {
  return Verify(trailer, stamp, g_session.sessionValue, bodyLength, body);
}

// The stamp must be in host order, as NetToHost leaves it, because the digest helper converts it
// itself.
bool TableFrameTrailer::Verify(const uint8_t* trailer, uint32_t stamp, uint32_t sessionValue, size_t bodyLength,
                               const uint8_t* body) {
  uint8_t digest[16];
  SessionDigest(digest, stamp, sessionValue, bodyLength, body);
  return std::memcmp(digest, trailer, 16) == 0;
}

bool TableFrameTrailer::VerifyFixed(const uint8_t* trailer, size_t bodyLength, const uint8_t* body) {
  uint8_t digest[16];
  FixedDigest(digest, bodyLength, body);
  return std::memcmp(digest, trailer, 16) == 0;
}

// ---- frame buffer ----

TableFrameBuffer::~TableFrameBuffer() { Free(); }

// Emptying the source leaves one owner, so the block is deleted once.
TableFrameBuffer::TableFrameBuffer(TableFrameBuffer&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}

TableFrameBuffer& TableFrameBuffer::operator=(TableFrameBuffer&& other) noexcept {
  // Without this test, a self-move would free the frame it is meant to keep.
  if (this != &other) {
    Free();
    m_data = std::exchange(other.m_data, nullptr);
    m_size = std::exchange(other.m_size, 0);
  }
  return *this;
}

void TableFrameBuffer::Free() {
  delete[] m_data;
  m_data = nullptr;
  m_size = 0;
}

void TableFrameBuffer::Build(const TableFrameHeader& header, const uint8_t* piece1, const uint8_t* piece2,
                             size_t length1, size_t length2, bool fixedForm) {
  // The old frame goes first, so the pieces must not point into this buffer's own previous block.
  Free();
  const size_t bodyLength = length1 + length2;
  // A 100-byte body gives 32 + 100 + 17 = 149 bytes, with the trailer at offset 132. The header's
  // length field is not compared with bodyLength; the caller has to make them agree.
  const size_t size = TableFrameHeader::kSize + bodyLength + TableFrameTrailer::kSize;
  uint8_t* block = new uint8_t[size];
  std::memcpy(block, header.Bytes(), TableFrameHeader::kSize);
  uint8_t* body = block + TableFrameHeader::kSize;
  // Empty pieces may come with a null pointer, which memcpy does not allow even for zero bytes.
  if (length1 != 0) std::memcpy(body, piece1, length1);
  if (length2 != 0) std::memcpy(body + length1, piece2, length2);
  uint8_t* trailer = body + bodyLength;
  if (fixedForm) {
    TableFrameTrailer::ComputeFixed(trailer, bodyLength, body);
  } else {
    // The stamp as it stands in the packed header.
    TableFrameTrailer::Compute(trailer, wire::GetU32(block, 8), bodyLength, body);
  }
  m_data = block;
  m_size = size;
}

void TableFrameBuffer::Assemble(const TableFrameHeader& header, const uint8_t* body, size_t bodyLength) {
  Build(header, body, nullptr, bodyLength, 0, false);
}

void TableFrameBuffer::AssembleFixed(const TableFrameHeader& header, const uint8_t* body, size_t bodyLength) {
  Build(header, body, nullptr, bodyLength, 0, true);
}

// The digest runs over the joined copy, so the split point does not affect the trailer.
void TableFrameBuffer::AssembleTwo(const TableFrameHeader& header, const uint8_t* piece1, const uint8_t* piece2,
                                   size_t length1, size_t length2) {
  Build(header, piece1, piece2, length1, length2, false);
}

void TableFrameBuffer::AssembleTwoFixed(const TableFrameHeader& header, const uint8_t* piece1,
                                        const uint8_t* piece2, size_t length1, size_t length2) {
  Build(header, piece1, piece2, length1, length2, true);
}

void TableFrameBuffer::AssembleEmpty(const TableFrameHeader& header) { Build(header, nullptr, nullptr, 0, 0, false); }
