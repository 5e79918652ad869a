/*
 * Turns a Frame into its wire bytes and back, keeping nothing between calls. Encode builds the
 * payload with the Put helpers and then prefixes its length and kind. Decode checks those five
 * header bytes and gives a Reader just the announced payload. A failed read sticks in the Reader,
 * so fields are read without a check after each and judged once at the end. Nothing on the wire
 * names a field, so the two switches must handle the same fields in the same order and widths.
 */
#include "platform/com/local_server_wire.h"

#include <cstring>

namespace platform::com::wire {
namespace {

void PutU8(std::string& s, uint8_t v) { s.push_back(static_cast<char>(v)); }
// Low byte first, whatever the host's own order: 0x1234 goes out as 34 12. The wider writers
// likewise put their low half first.
void PutU16(std::string& s, uint16_t v) {
  PutU8(s, v & 0xFF);
  PutU8(s, v >> 8);
}
void PutU32(std::string& s, uint32_t v) {
  PutU16(s, v & 0xFFFF);
  PutU16(s, v >> 16);
}
void PutU64(std::string& s, uint64_t v) {
  PutU32(s, static_cast<uint32_t>(v));
  PutU32(s, static_cast<uint32_t>(v >> 32));
}
void PutGuid(std::string& s, const GUID& g) {
  PutU32(s, g.Data1);
  PutU16(s, g.Data2);
  PutU16(s, g.Data3);
  for (uint8_t b : g.Data4) PutU8(s, b);
}

// Must mirror Reader::ReadValue. The text "ab" becomes 06, then 02 00 00 00, then 61 00 62 00: the
// count is in UTF-16 units, while a record's is in bytes.
void PutValue(std::string& s, const Value& v) {
  PutU8(s, static_cast<uint8_t>(v.tag));
  switch (v.tag) {
    case Tag::Empty:
    case Tag::NullRecord:
      break;
    case Tag::I2:
      PutU16(s, static_cast<uint16_t>(v.number));
      break;
    case Tag::I4:
      PutU32(s, static_cast<uint32_t>(v.number));
      break;
    case Tag::I8:
      PutU64(s, static_cast<uint64_t>(v.number));
      break;
    case Tag::Record:
      PutU32(s, static_cast<uint32_t>(v.bytes.size()));
      s += v.bytes;
      break;
    case Tag::Text:
      PutU32(s, static_cast<uint32_t>(v.text.size()));
      for (char16_t c : v.text) PutU16(s, c);
      break;
  }
}

// Bounded reader over one payload.
class Reader {
 public:
  explicit Reader(std::string_view d) : d_(d) {}
  bool ok() const { return ok_; }
  bool AtEnd() const { return pos_ == d_.size(); }
  uint8_t U8() {
    if (!Need(1)) return 0;
    return static_cast<uint8_t>(d_[pos_++]);
  }
  uint16_t U16() {
    // The low byte is read in a statement of its own because the order of two U8 calls within one
    // expression is not fixed. U32 and U64 do the same.
    uint16_t lo = U8();
    return static_cast<uint16_t>(lo | (U8() << 8));
  }
  uint32_t U32() {
    uint32_t lo = U16();
    return lo | (static_cast<uint32_t>(U16()) << 16);
  }
  uint64_t U64() {
    uint64_t lo = U32();
    return lo | (static_cast<uint64_t>(U32()) << 32);
  }
  GUID Guid() {
    GUID g{};
    g.Data1 = U32();
    g.Data2 = U16();
    g.Data3 = U16();
    for (uint8_t& b : g.Data4) b = U8();
    return g;
  }
  // The view points into the caller's buffer, so ReadValue copies it into a string that can
  // outlive that buffer.
  std::string_view Bytes(uint32_t n) {
    if (!Need(n)) return {};
    std::string_view r = d_.substr(pos_, n);
    pos_ += n;
    return r;
  }
  bool ReadValue(Value* v) {
    uint8_t tag = U8();
    if (!ok_ || tag > static_cast<uint8_t>(Tag::Text)) return ok_ = false;
    v->tag = static_cast<Tag>(tag);
    switch (v->tag) {
      case Tag::Empty:
      case Tag::NullRecord:
        break;
      case Tag::I2:
        // The cast through int16_t restores the sign: FE FF reads as 0xFFFE and becomes -2, not
        // 65534. I4 does the same at its width.
        v->number = static_cast<int16_t>(U16());
        break;
      case Tag::I4:
        v->number = static_cast<int32_t>(U32());
        break;
      case Tag::I8:
        v->number = static_cast<int64_t>(U64());
        break;
      case Tag::Record: {
        uint32_t n = U32();
        v->bytes = std::string(Bytes(n));
        break;
      }
      case Tag::Text: {
        uint32_t n = U32();
        // The count is checked before the resize, so a short payload cannot ask for a huge string.
        // Dividing the remaining bytes avoids doubling n, which would wrap in 32 bits: 0x80000001
        // would become 2.
        if (!ok_ || n > (d_.size() - pos_) / 2) return ok_ = false;
        v->text.resize(n);
        for (uint32_t i = 0; i < n; ++i) v->text[i] = U16();
        break;
      }
    }
    return ok_;
  }

 private:
  // pos_ stays within d_.size(), so the subtraction cannot wrap. After one failure even a read
  // that would fit is refused, and the readers return zeros or empty views.
  bool Need(size_t n) {
    if (!ok_ || d_.size() - pos_ < n) {
      ok_ = false;
      return false;
    }
    return true;
  }
  std::string_view d_;
  size_t pos_ = 0;
  bool ok_ = true;
};

}  // namespace

std::string Encode(const Frame& f) {
  std::string p;
  switch (f.kind) {
    case FrameKind::Create:
      PutGuid(p, f.guid1);
      PutGuid(p, f.guid2);
      break;
    case FrameKind::Created:
      PutU32(p, static_cast<uint32_t>(f.number));
      break;
    case FrameKind::Call:
      PutU32(p, static_cast<uint32_t>(f.number));
      PutU16(p, f.flags);
      PutU16(p, static_cast<uint16_t>(f.values.size()));
      for (const Value& v : f.values) PutValue(p, v);
      break;
    case FrameKind::Reply:
      PutU32(p, static_cast<uint32_t>(f.number));
      // Decode expects exactly one value here, so a reply without one still sends the single tag
      // byte of an Empty value.
      PutValue(p, f.values.empty() ? Value{} : f.values[0]);
      break;
    case FrameKind::Advise:
      PutGuid(p, f.guid1);
      break;
    case FrameKind::Advised:
      PutU32(p, static_cast<uint32_t>(f.number));
      PutU32(p, f.cookie);
      break;
    case FrameKind::Event:
      PutU32(p, static_cast<uint32_t>(f.number));
      PutU16(p, static_cast<uint16_t>(f.values.size()));
      for (const Value& v : f.values) PutValue(p, v);
      break;
    case FrameKind::TypeInfo:
      break;
    case FrameKind::TypeInfoText:
      PutU32(p, static_cast<uint32_t>(f.number));
      PutGuid(p, f.guid1);
      PutValue(p, f.values.empty() ? Value{} : f.values[0]);
      break;
  }
  std::string out;
  // The length leaves out the five header bytes: a Created frame has length 4 and takes 9 bytes in
  // all.
  PutU32(out, static_cast<uint32_t>(p.size()));
  PutU8(out, static_cast<uint8_t>(f.kind));
  out += p;
  return out;
}

int Decode(std::string_view buffer, Frame* out, size_t* used) {
  if (buffer.size() < 5) return 0;
  Reader head(buffer.substr(0, 5));
  uint32_t len = head.U32();
  uint8_t kind = head.U8();
  // Judged before the payload has arrived, so an oversized length is refused at once instead of
  // being answered with 0 while the caller collects more bytes.
  if (len > kMaxPayload || kind < 1 || kind > static_cast<uint8_t>(FrameKind::TypeInfoText)) return -1;
  if (buffer.size() - 5 < len) return 0;
  Reader r(buffer.substr(5, len));
  Frame f;
  f.kind = static_cast<FrameKind>(kind);
  switch (f.kind) {
    case FrameKind::Create:
      f.guid1 = r.Guid();
      f.guid2 = r.Guid();
      break;
    case FrameKind::Created:
      f.number = static_cast<int32_t>(r.U32());
      break;
    case FrameKind::Call:
    case FrameKind::Event: {
      f.number = static_cast<int32_t>(r.U32());
      if (f.kind == FrameKind::Call) f.flags = r.U16();
      uint16_t n = r.U16();
      for (uint16_t i = 0; i < n && r.ok(); ++i) {
        Value v;
        if (r.ReadValue(&v)) f.values.push_back(std::move(v));
      }
      break;
    }
    case FrameKind::Reply: {
      f.number = static_cast<int32_t>(r.U32());
      Value v;
      if (r.ReadValue(&v)) f.values.push_back(std::move(v));
      break;
    }
    case FrameKind::Advise:
      f.guid1 = r.Guid();
      break;
    case FrameKind::Advised:
      f.number = static_cast<int32_t>(r.U32());
      f.cookie = r.U32();
      break;
    case FrameKind::TypeInfo:
      break;
    case FrameKind::TypeInfoText: {
      f.number = static_cast<int32_t>(r.U32());
      f.guid1 = r.Guid();
      Value v;
      if (r.ReadValue(&v)) f.values.push_back(std::move(v));
      break;
    }
  }
  // A payload with bytes left over is refused just like a short one. *out and *used are written
  // only after this test, so they keep their old contents on 0 and -1.
  if (!r.ok() || !r.AtEnd()) return -1;
  *out = std::move(f);
  *used = 5 + len;
  return 1;
}

}  // namespace platform::com::wire
