/*
 * Converts chat lines between memory and their wire form: a fixed font header followed by
 * zero-terminated text. SetText and the header's SetStyle fill a message, and Pack brings the
 * lengths into line and assembles the frame. Unpack reads the header first, because its
 * text_length helps to bound the text. The template's flag chooses which assembly call closes the
 * frame.
 */
#include "table_framework/chat_messages.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "table_framework/wire.h"

namespace {
const char kDefaultFace[] = "宋体";
}

ChatTextStyle::ChatTextStyle() : person_id(0), spare(0), colour(0), size(9), effects{} {
  wire::CopyText(face, kFaceSize, kDefaultFace);
}

ChatFontHeader::ChatFontHeader() { wire::CopyText(face, sizeof face, kDefaultFace); }

// Seat, watchno, text_length and alignment are not part of a style and keep their values.
void ChatFontHeader::SetStyle(const ChatTextStyle& style) {
  wire::CopyText(face, sizeof face, style.face, sizeof style.face);
  person_id = style.person_id;
  size = style.size;
  colour = style.colour;
  std::memcpy(effects, style.effects, sizeof effects);
}

void ChatFontHeader::GetStyle(ChatTextStyle& out) const {
  wire::CopyText(out.face, sizeof out.face, face, sizeof face);
  out.person_id = person_id;
  out.size = size;
  out.colour = colour;
  std::memcpy(out.effects, effects, sizeof effects);
  // The font header has no such field, so it is cleared instead of leaving an old value in the
  // caller's style.
  out.spare = 0;
}

// The caller provides kSize bytes. The offsets must match NetToHost field by field; the five
// effects, for example, take two bytes each from 34 to 43, right before text_length at 44.
void ChatFontHeader::WriteWire(uint8_t* out) const {
  wire::PutI32(out, 0, person_id);
  wire::PutI16(out, 4, seat);
  wire::PutI16(out, 6, watchno);
  wire::PutBytes(out, 8, face, sizeof face);
  // Forces an end to the face name even when the array is filled to its last byte.
  out[8 + sizeof face - 1] = 0;
  wire::PutU32(out, 28, colour);
  wire::PutI16(out, 32, size);
  for (int i = 0; i < 5; ++i) wire::PutI16(out, 34 + 2 * i, effects[i]);
  wire::PutU16(out, 44, text_length);
  wire::PutBytes(out, 46, alignment, 2);
}

bool ChatFontHeader::NetToHost(const uint8_t* body, size_t length) {
  // Tested before the first field is read, so a refused body leaves the header unchanged.
  if (body == nullptr || length < kSize) return false;
  person_id = wire::GetI32(body, 0);
  seat = wire::GetI16(body, 4);
  watchno = wire::GetI16(body, 6);
  wire::GetText(body, 8, face, sizeof face);
  colour = wire::GetU32(body, 28);
  size = wire::GetI16(body, 32);
  for (int i = 0; i < 5; ++i) effects[i] = wire::GetI16(body, 34 + 2 * i);
  text_length = wire::GetU16(body, 44);
  wire::GetBytes(body, 46, alignment, 2);
  return true;
}

template <uint16_t Code, bool FixedTrailer>
size_t ChatMessageBody<Code, FixedTrailer>::CappedLength() const {
  // Never more than the text holds, never more than the cap.
  return std::min<size_t>({header.text_length, text.size(), kMaxTextLength});
}

template <uint16_t Code, bool FixedTrailer>
void ChatMessageBody<Code, FixedTrailer>::SetText(const std::string& value) {
  text = value;
  // The text itself is kept whole and only the length is capped. The minimum is taken before the
  // cast, as 70000 cast straight to 16 bits would become 4464.
  header.text_length = static_cast<uint16_t>(std::min(value.size(), kMaxTextLength));
  count = static_cast<int>(header.text_length) + 1;
}

template <uint16_t Code, bool FixedTrailer>
int ChatMessageBody<Code, FixedTrailer>::GetSize() const {
  return static_cast<int>(ChatFontHeader::kSize + CappedLength() + 1);
}

template <uint16_t Code, bool FixedTrailer>
void ChatMessageBody<Code, FixedTrailer>::Pack(TableFrameBuffer& out, TableFrameHeader* frameHeader) {
  const size_t length = CappedLength();
  // Written back before GetSize and WriteWire run, so the length on the wire agrees with the bytes
  // that follow.
  header.text_length = static_cast<uint16_t>(length);
  count = static_cast<int>(length) + 1;

  TableFrameHeader local(kCode, 0);
  if (frameHeader == nullptr) frameHeader = &local;
  // Any length the caller set is overwritten, and this must happen before the header is packed.
  frameHeader->length = static_cast<uint32_t>(GetSize()) + TableFrameHeader::kTrailerSize;
  frameHeader->Pack();

  uint8_t head[ChatFontHeader::kSize];
  header.WriteWire(head);
  // One byte more than the text, all zero at first, so the terminator is already in place after
  // the copy.
  std::vector<uint8_t> textBytes(length + 1, 0);
  if (length != 0) std::memcpy(textBytes.data(), text.data(), length);
  if constexpr (FixedTrailer)
    out.AssembleTwoFixed(*frameHeader, head, textBytes.data(), sizeof head, textBytes.size());
  else
    out.AssembleTwo(*frameHeader, head, textBytes.data(), sizeof head, textBytes.size());
}

template <uint16_t Code, bool FixedTrailer>
bool ChatMessageBody<Code, FixedTrailer>::Unpack(const uint8_t* body, size_t length) {
  // The shortest body is the font header and the single zero of an empty text.
  if (body == nullptr || length < ChatFontHeader::kSize + 1) return false;
  header.NetToHost(body, length);
  const char* start = reinterpret_cast<const char*>(body + ChatFontHeader::kSize);
  // For the text "hi" and its zero, room is 2; memchr finds no zero in those two bytes and n
  // becomes 2. A text_length of 1 would then cut it to "h".
  const size_t room = length - ChatFontHeader::kSize - 1;  // the last byte counts as the zero
  const void* zero = std::memchr(start, 0, room);
  size_t n = zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - start) : room;
  // The text ends at its length field too: bytes after it are not the sender's line.
  n = std::min<size_t>(n, header.text_length);
  // The text is copied, so the body may go afterwards. text_length keeps the value received even
  // if n is smaller; the next Pack evens them out.
  text.assign(start, n);
  count = static_cast<int>(n) + 1;
  return true;
}

// The member functions are defined only in this source file, so another message code needs its own
// instantiation here to link.
template class ChatMessageBody<3021, false>;
template class ChatMessageBody<3009, true>;
