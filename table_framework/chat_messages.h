// How a chat line looks (ChatTextStyle, read in place by the platform's chat control) and
// the chat bodies exchanged with the game server: a 48-byte ChatFontHeader and the text.
//   3021 CPtbChatMessage_InDesk          in and out, session trailer (3819 from the server
//                                        uses the same body)
//   3009 CPtbChatMessage_InDesk_OnStart  in and out, fixed trailer (before the start)
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

#include "table_framework/table_frame.h"

// 44 bytes, host order, read in place by the chat control and handed as bytes by the
// lobby: the byte positions are an interface.
struct ChatTextStyle {
  static constexpr size_t kFaceSize = 20;

  int32_t person_id;       // speaking person; 0 for system lines
  int32_t spare;           // 0
  char face[kFaceSize];    // font face, cp936, zero-terminated; default "宋体"
  uint32_t colour;         // COLORREF, red in the low byte; default 0
  int16_t size;            // font size; default 9
  int16_t effects[5];      // effect switches, 0 off

  ChatTextStyle();
};
// Copied as bytes by the lobby edge and read in place by the chat control.
static_assert(std::is_trivially_copyable_v<ChatTextStyle>);
static_assert(sizeof(ChatTextStyle) == 44);
static_assert(offsetof(ChatTextStyle, spare) == 4 && offsetof(ChatTextStyle, face) == 8 &&
              offsetof(ChatTextStyle, colour) == 28 && offsetof(ChatTextStyle, size) == 32 &&
              offsetof(ChatTextStyle, effects) == 34);

// The 48-byte head of a chat body; host order in memory, big-endian on the wire.
struct ChatFontHeader {
  static constexpr size_t kSize = 48;

  int32_t person_id = 0;
  int16_t seat = 0;     // sender's server seat number
  int16_t watchno = 0;  // sender's watch number
  char face[ChatTextStyle::kFaceSize];
  uint32_t colour = 0;
  int16_t size = 9;
  int16_t effects[5] = {};
  uint16_t text_length = 0;    // text bytes without the zero, at most 399
  uint8_t alignment[2] = {};   // travels unconverted, not read

  ChatFontHeader();

  // Face (at most 19 bytes and a zero), person_id, size, colour and the effects.
  void SetStyle(const ChatTextStyle& style);
  // The same into `out`; `spare` := 0.
  void GetStyle(ChatTextStyle& out) const;

  void WriteWire(uint8_t* out) const;
  // False (header untouched) when fewer than 48 bytes are given. The face is always
  // terminated.
  bool NetToHost(const uint8_t* body, size_t length);
};
static_assert(sizeof(ChatFontHeader) == 48);
static_assert(offsetof(ChatFontHeader, seat) == 4 && offsetof(ChatFontHeader, watchno) == 6 &&
              offsetof(ChatFontHeader, face) == 8 && offsetof(ChatFontHeader, colour) == 28 &&
              offsetof(ChatFontHeader, size) == 32 && offsetof(ChatFontHeader, effects) == 34 &&
              offsetof(ChatFontHeader, text_length) == 44 && offsetof(ChatFontHeader, alignment) == 46);

// One chat body: header, text and the count of text bytes with the zero. The two message
// kinds differ only in their code and trailer form.
template <uint16_t Code, bool FixedTrailer>
class ChatMessageBody {
 public:
  static constexpr uint16_t kCode = Code;
  static constexpr size_t kMaxTextLength = 399;  // text bytes without the zero

  ChatFontHeader header;
  std::string text;
  int count = 1;  // text bytes with the zero

  // Sets the text and header.text_length (capped as Pack caps it).
  void SetText(const std::string& value);
  // 48 + text bytes with the zero, after the cap.
  int GetSize() const;
  // Caps the text (at most 399 bytes and a zero; a cut may fall inside a two-byte
  // character), sets the frame header's length to GetSize() + 17, packs it and assembles
  // header bytes and text as the two pieces of the frame.
  void Pack(TableFrameBuffer& out, TableFrameHeader* frameHeader);
  // Reads a received body: the first 48 bytes are the header, the text is the
  // zero-terminated text from byte 48, the body's last byte standing for the zero, and at
  // most text_length bytes. A body of fewer than 49 bytes is refused (false, record
  // untouched).
  bool Unpack(const uint8_t* body, size_t length);

 private:
  size_t CappedLength() const;
};

using CPtbChatMessage_InDesk = ChatMessageBody<3021, false>;
using CPtbChatMessage_InDesk_OnStart = ChatMessageBody<3009, true>;
