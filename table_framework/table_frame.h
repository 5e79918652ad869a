// Frames exchanged with the game server: a 32-byte header, the message body and a 17-byte
// trailer, all integers big-endian. The header carries an MD5 digest over its type,
// length and stamp; the trailer an MD5 digest over the body and either the session's
// values (session form) or fixed values only (fixed form, usable before login).
//
// A sender fills a TableFrameHeader (code, length = body + 17, the rest 0), lets the
// record's Pack pack the header (taking the next send stamp) and assemble the frame into a
// TableFrameBuffer, hands GetData()/GetSize() to the socket and frees the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// The two process-wide values of the game-server session. Zero when the play table is
// built; set from the server's login answer.
struct TableSessionState {
  uint32_t sessionValue = 0;  // enters the session-form trailer digest
  uint32_t sendCounter = 0;   // stamp of the last frame packed
};

TableSessionState& GetTableSessionState();
// Sets both values to 0 (done by the play table's constructor).
void ResetTableSessionState();
// Adds 1 to sendCounter and answers the new value.
uint32_t NextSendStamp();

// The header, in host order until Pack, in network order (its exact wire bytes) after.
struct TableFrameHeader {
  static constexpr size_t kSize = 32;
  static constexpr uint32_t kTrailerSize = 17;

  uint16_t type = 0;       // message code
  uint16_t reserved1 = 0;  // not written by the packer
  uint32_t length = 0;     // body length + 17
  uint32_t stamp = 0;      // send stamp
  uint8_t digest[16] = {};
  uint32_t reserved2 = 0;  // not written by the packer

  TableFrameHeader() = default;
  // A header ready for a body of `bodyLength` bytes: code and length set, the rest 0.
  TableFrameHeader(uint16_t code, uint32_t bodyLength) : type(code), length(bodyLength + kTrailerSize) {}

  // In place: type and length to network order, stamp := NextSendStamp() in network
  // order, header digest computed and written. Reserved fields are left as they are.
  void Pack();
  // Pack, then TableFrameBuffer::AssembleEmpty (a message without body, e.g. 3011).
  void PackEmpty(class TableFrameBuffer& out);
  // In place: type, length and stamp from network order; reserved bytes and digest kept.
  void NetToHost();

  // The 32 bytes as they stand in memory (the wire form once packed).
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(this); }
  // Reads a received header from 32 wire bytes and converts it to host order; false
  // (and `out` untouched) when fewer than 32 bytes are given.
  static bool FromWire(const uint8_t* data, size_t size, TableFrameHeader& out);

  // The header digest of a header with these host-order values.
  static void ComputeDigest(uint16_t type, uint32_t length, uint32_t stamp, uint8_t out[16]);
};
static_assert(sizeof(TableFrameHeader) == 32);
static_assert(offsetof(TableFrameHeader, type) == 0);
static_assert(offsetof(TableFrameHeader, reserved1) == 2);
static_assert(offsetof(TableFrameHeader, length) == 4);
static_assert(offsetof(TableFrameHeader, stamp) == 8);
static_assert(offsetof(TableFrameHeader, digest) == 12);
static_assert(offsetof(TableFrameHeader, reserved2) == 28);

struct TableFrameTrailer {
  static constexpr size_t kSize = 17;

  uint8_t digest[16];
  uint8_t endByte;  // always 0

  // Session form: MD5 over body, stamp, trailer constant and sessionValue (each of the
  // three values big-endian). `stamp` is the host-order value that the header carries.
  static void Compute(uint8_t out[kSize], uint32_t stamp, size_t bodyLength, const uint8_t* body);
  // The same with an explicit session value (the receiving side and the server stand-in).
  static void Compute(uint8_t out[kSize], uint32_t stamp, uint32_t sessionValue, size_t bodyLength,
                      const uint8_t* body);
  // Fixed form: MD5 over body and the three fixed-form constants; no stamp, no session.
  static void ComputeFixed(uint8_t out[kSize], size_t bodyLength, const uint8_t* body);

  // True when the first 16 bytes of `trailer` equal the session-form digest of the body
  // with this stamp and the current sessionValue; the end byte is not compared.
  static bool Verify(const uint8_t* trailer, uint32_t stamp, size_t bodyLength, const uint8_t* body);
  static bool Verify(const uint8_t* trailer, uint32_t stamp, uint32_t sessionValue, size_t bodyLength,
                     const uint8_t* body);
  // The same for the fixed form.
  static bool VerifyFixed(const uint8_t* trailer, size_t bodyLength, const uint8_t* body);
};
static_assert(sizeof(TableFrameTrailer) == 17);
static_assert(offsetof(TableFrameTrailer, endByte) == 16);

// One assembled frame on the heap. Each Assemble form allocates exactly the frame's size,
// copies the packed header and the body pieces, and writes the trailer computed over the
// body pieces as they stand in the block. An allocation failure throws std::bad_alloc and
// leaves the buffer empty. Assembling again replaces the previous frame.
class TableFrameBuffer {
 public:
  TableFrameBuffer() = default;
  ~TableFrameBuffer();
  TableFrameBuffer(const TableFrameBuffer&) = delete;
  TableFrameBuffer& operator=(const TableFrameBuffer&) = delete;
  TableFrameBuffer(TableFrameBuffer&& other) noexcept;
  TableFrameBuffer& operator=(TableFrameBuffer&& other) noexcept;

  // `header` must be packed (TableFrameHeader::Pack) before assembling.
  void Assemble(const TableFrameHeader& header, const uint8_t* body, size_t bodyLength);
  void AssembleFixed(const TableFrameHeader& header, const uint8_t* body, size_t bodyLength);
  void AssembleTwo(const TableFrameHeader& header, const uint8_t* piece1, const uint8_t* piece2,
                   size_t length1, size_t length2);
  void AssembleTwoFixed(const TableFrameHeader& header, const uint8_t* piece1, const uint8_t* piece2,
                        size_t length1, size_t length2);
  void AssembleEmpty(const TableFrameHeader& header);

  const uint8_t* GetData() const { return m_data; }
  // The frame's size in bytes: body length + 49; 0 when empty.
  size_t GetSize() const { return m_size; }
  void Free();

 private:
  void Build(const TableFrameHeader& header, const uint8_t* piece1, const uint8_t* piece2, size_t length1,
             size_t length2, bool fixedForm);

  uint8_t* m_data = nullptr;
  size_t m_size = 0;
};
