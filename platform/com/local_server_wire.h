// The frames that carry calls to a local server and its events back, over a Unix socket.
//
// Every frame is a 4-byte little-endian payload length, one byte of kind, then the payload.
// Integers are little-endian at explicit offsets. A value is one tag byte and its bytes:
//   0 empty; 1 I2 (2 bytes); 2 I4 (4); 3 I8 (8); 4 record (u32 length, bytes);
//   5 null record pointer; 6 text (u32 count of UTF-16 units, 2 bytes each).
// Records are copied by value: the receiving side owns its copy for the time of the call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/base.h"

namespace platform::com::wire {

// Longest payload either side accepts; a longer length closes the connection.
constexpr uint32_t kMaxPayload = 1u << 20;

enum class FrameKind : uint8_t {
  Create = 1,    // clsid(16) iid(16)
  Created = 2,   // i32 result
  Call = 3,      // i32 dispid, u16 flags, u16 count, values in declaration order
  Reply = 4,     // i32 result, one value (the call's result)
  Advise = 5,    // iid(16) of the outgoing interface
  Advised = 6,   // i32 result, u32 cookie
  Event = 7,     // i32 dispid, u16 count, values in declaration order
  TypeInfo = 8,  // (no payload) the object's type information, for a late-binding client
  TypeInfoText = 9,  // i32 result, guid(16) of the type, one value (a record: its library's text)
};

enum class Tag : uint8_t { Empty = 0, I2 = 1, I4 = 2, I8 = 3, Record = 4, NullRecord = 5, Text = 6 };

struct Value {
  Tag tag = Tag::Empty;
  int64_t number = 0;     // I2, I4, I8
  std::string bytes;      // Record
  std::u16string text;    // Text

  static Value I2(int16_t v) { return Value{Tag::I2, v, {}, {}}; }
  static Value I4(int32_t v) { return Value{Tag::I4, v, {}, {}}; }
  static Value I8(int64_t v) { return Value{Tag::I8, v, {}, {}}; }
  static Value Record(std::string b) { return Value{Tag::Record, 0, std::move(b), {}}; }
  static Value NullRecord() { return Value{Tag::NullRecord, 0, {}, {}}; }
  static Value Text(std::u16string t) { return Value{Tag::Text, 0, {}, std::move(t)}; }
};

struct Frame {
  FrameKind kind = FrameKind::Created;
  GUID guid1{};             // Create: clsid; Advise: iid; TypeInfoText: the type
  GUID guid2{};             // Create: iid
  int32_t number = 0;       // dispid (Call, Event), result (Created, Reply, Advised, TypeInfoText)
  uint16_t flags = 0;       // Call
  uint32_t cookie = 0;      // Advised
  std::vector<Value> values;  // Call, Event: arguments; Reply: one result; TypeInfoText: the text
};

// The whole frame, length prefix included.
PLATFORM_API std::string Encode(const Frame& f);

// Reads one frame from the front of `buffer`. Answers 1 and the frame with `used` bytes taken,
// 0 when more bytes are needed, -1 when the bytes cannot be a frame (the connection is then
// dropped).
PLATFORM_API int Decode(std::string_view buffer, Frame* out, size_t* used);

}  // namespace platform::com::wire
