/*
 * Checks how chat messages are laid out on the wire and read back. A style is copied into a
 * 48-byte font header, the text follows with its closing zero, and Pack puts a 32-byte frame
 * header before this body and a 17-byte trailer after it. The in-desk message carries a trailer
 * that depends on the session state, so its test sets the counter and session value before
 * packing; the on-start message must give the same trailer whatever they are. Unpack takes the
 * body alone, without header or trailer.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table_framework/chat_messages.h"
#include "table_framework/tests/protocol_fixture.h"

namespace {

using namespace protocol_test;

class ChatTest : public ProtocolTest {};

TEST(ChatTextStyleTest, DefaultsAndStyleCopies) {
  const ChatTextStyle d;
  EXPECT_EQ(0, d.person_id);
  EXPECT_EQ(0, d.spare);
  EXPECT_STREQ("宋体", d.face);
  EXPECT_EQ(0u, d.colour);
  EXPECT_EQ(9, d.size);
  for (int16_t e : d.effects) EXPECT_EQ(0, e);

  ChatTextStyle in;
  in.person_id = 321;
  in.colour = 0x0000FF;
  in.size = 12;
  in.effects[0] = in.effects[1] = 1;
  // The face field holds 20 bytes, so a face without a zero is kept as 19 characters and a zero.
  std::memset(in.face, 'F', sizeof in.face);  // 20 bytes without a zero
  ChatFontHeader h;
  h.SetStyle(in);
  EXPECT_EQ(std::string(19, 'F'), std::string(h.face));

  ChatTextStyle out;
  // Set to a nonzero value to show that GetStyle overwrites it with 0 instead of leaving the
  // caller's value.
  out.spare = 77;
  out.person_id = 5;
  h.GetStyle(out);
  EXPECT_EQ(0, out.spare);
  EXPECT_EQ(321, out.person_id);
  EXPECT_EQ(0x0000FFu, out.colour);
  EXPECT_EQ(12, out.size);
  EXPECT_EQ(1, out.effects[1]);
  EXPECT_EQ(std::string(19, 'F'), std::string(out.face));
}

// A 3021 frame written out by hand: header, the 48-byte font header and the text with its
// zero as the two pieces, and a session trailer over both as one run.
TEST_F(ChatTest, ChatFrameByteForByte) {
  // Packing counts up first, so a counter of 2 appears as 3 in both the frame header and the
  // trailer.
  GetTableSessionState().sendCounter = 2;
  GetTableSessionState().sessionValue = 0x0A0B0C0D;

  CPtbChatMessage_InDesk m;
  ChatTextStyle style;
  style.person_id = 0x1234;
  style.colour = 0x008000;
  style.size = 10;
  style.effects[4] = 1;
  m.header.SetStyle(style);
  m.header.seat = 3;
  m.header.watchno = -1;
  m.SetText("hi");
  // 48 bytes of font header, 2 of text and 1 for the zero.
  ASSERT_EQ(51, m.GetSize());
  TableFrameHeader fh(CPtbChatMessage_InDesk::kCode, static_cast<uint32_t>(m.GetSize()));
  TableFrameBuffer frame;
  m.Pack(frame, &fh);

  // Multi-byte numbers go high byte first: the id takes four bytes, seat 3 two, and watchno -1
  // becomes FF FF. The 20-byte face follows at offset 8.
  Bytes body = {0x00, 0x00, 0x12, 0x34, 0x00, 0x03, 0xFF, 0xFF};
  Bytes face(20, 0);
  std::memcpy(face.data(), "宋体", std::strlen("宋体"));
  Append(body, face);
  // Colour in four bytes, size 10, five effects of which the last is 1, text length 2 without the
  // zero, and two zero bytes that fill the header to 48.
  Append(body, {0x00, 0x00, 0x80, 0x00, 0x00, 0x0A, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00});
  Append(body, {'h', 'i', 0});
  ASSERT_EQ(51u, body.size());

  // The code 3021 is 0B CD. The length 0x44 is 68, the 51 body bytes plus the 17 of the trailer.
  Bytes expected = {0x0B, 0xCD, 0x00, 0x00, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x03};
  // The digest leaves out the two zero bytes after the code and ends with four fixed letters that
  // are not sent in the frame.
  Append(expected, Md5Of({0x0B, 0xCD, 0x00, 0x00, 0x00, 0x44, 0x00, 0x00, 0x00, 0x03, 'A', 'B', 'C', 'D'}));
  Append(expected, {0, 0, 0, 0});
  Append(expected, body);
  Bytes block = body;
  // The trailer digest runs over the whole body and these twelve bytes, which are themselves not
  // sent. The 16 digest bytes and one zero make up the 17.
  Append(block, {0x00, 0x00, 0x00, 0x03, 0x11, 0x22, 0x33, 0x44, 0x0A, 0x0B, 0x0C, 0x0D});
  Append(expected, Md5Of(block));
  expected.push_back(0);

  ASSERT_EQ(100u, frame.GetSize());
  EXPECT_EQ(expected, Bytes(frame.GetData(), frame.GetData() + frame.GetSize()));
}

TEST_F(ChatTest, TextCapAndSizes) {
  struct Case {
    size_t textBytes;
    uint16_t wireLength;
    size_t body;
  };
  // The text is capped at 399 bytes so that it fills 400 with its zero, giving a body of at most
  // 448. At 398 and 399 nothing is lost; 400 and 1000 are both cut to 399.
  for (const Case& c : {Case{0, 0, 49}, Case{1, 1, 50}, Case{398, 398, 447}, Case{399, 399, 448},
                        Case{400, 399, 448}, Case{1000, 399, 448}}) {
    SCOPED_TRACE(c.textBytes);
    std::string text(c.textBytes, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    CPtbChatMessage_InDesk m;
    m.SetText(text);
    EXPECT_EQ(static_cast<int>(c.body), m.GetSize());
    TableFrameHeader fh(CPtbChatMessage_InDesk::kCode, 0);  // Pack sets the length itself
    TableFrameBuffer frame;
    m.Pack(frame, &fh);
    // The 49 are the 32-byte header and the 17-byte trailer.
    ASSERT_EQ(c.body + 49, frame.GetSize());
    const uint8_t* b = frame.GetData() + 32;
    EXPECT_EQ(c.body + 17, (uint32_t(frame.GetData()[4]) << 24 | frame.GetData()[5] << 16 |
                            frame.GetData()[6] << 8 | frame.GetData()[7]));
    EXPECT_EQ(c.wireLength, uint16_t(b[44] << 8 | b[45]));
    EXPECT_EQ(text.substr(0, c.wireLength), std::string(reinterpret_cast<const char*>(b + 48), c.wireLength));
    EXPECT_EQ(0, b[c.body - 1]);
  }

  // A text_length larger than the text never reads past it.
  CPtbChatMessage_InDesk m;
  m.text = "abc";
  // The size follows the text really held: 48 + 3 + 1 is 52, not the 349 that the field would
  // suggest.
  m.header.text_length = 300;
  EXPECT_EQ(52, m.GetSize());
}

TEST_F(ChatTest, OnStartChatUsesFixedTrailerWhateverStampAndSession) {
  Bytes trailer0;
  // The first round stores its trailer and the second, with another counter and session value,
  // must match it byte for byte.
  for (uint32_t counter : {0u, 900u}) {
    GetTableSessionState().sendCounter = counter;
    GetTableSessionState().sessionValue = counter + 5;
    CPtbChatMessage_InDesk_OnStart m;
    m.SetText("start");
    TableFrameHeader fh(CPtbChatMessage_InDesk_OnStart::kCode, 0);
    TableFrameBuffer frame;
    m.Pack(frame, &fh);
    ASSERT_EQ(48u + 6 + 49, frame.GetSize());
    EXPECT_EQ(0x0B, frame.GetData()[0]);
    EXPECT_EQ(0xC1, frame.GetData()[1]);
    const Bytes trailer(frame.GetData() + frame.GetSize() - 17, frame.GetData() + frame.GetSize());
    EXPECT_TRUE(TableFrameTrailer::VerifyFixed(trailer.data(), 54, frame.GetData() + 32));
    if (trailer0.empty()) trailer0 = trailer;
    EXPECT_EQ(trailer0, trailer);
  }
}

TEST(ChatUnpack, HeaderTextAndTermination) {
  CPtbChatMessage_InDesk sent;
  sent.header.person_id = 99;
  sent.header.seat = 2;
  sent.header.colour = 0x80;
  sent.SetText("hello");
  TableFrameHeader fh(CPtbChatMessage_InDesk::kCode, 0);
  TableFrameBuffer frame;
  sent.Pack(frame, &fh);
  Bytes body(frame.GetData() + 32, frame.GetData() + 32 + 54);

  CPtbChatMessage_InDesk got;
  ASSERT_TRUE(got.Unpack(body.data(), body.size()));
  EXPECT_EQ(99, got.header.person_id);
  EXPECT_EQ(2, got.header.seat);
  EXPECT_EQ(0x80u, got.header.colour);
  EXPECT_EQ(5, got.header.text_length);
  EXPECT_EQ("hello", got.text);
  // The count includes the closing zero, while text_length does not.
  EXPECT_EQ(6, got.count);
  ChatTextStyle style;
  got.header.GetStyle(style);
  EXPECT_EQ(99, style.person_id);
  EXPECT_STREQ("宋体", style.face);

  // The last byte stands for the zero even when the peer sent none.
  body.back() = '!';
  ASSERT_TRUE(got.Unpack(body.data(), body.size()));
  EXPECT_EQ("hello", got.text);
  ASSERT_TRUE(got.Unpack(body.data(), 52));  // "hell" received, its 'l' taken as the zero
  EXPECT_EQ("hel", got.text);
  // The body itself is not written to.
  EXPECT_EQ('!', body.back());

  // An unterminated face is cut to 19 bytes.
  std::memset(body.data() + 8, 'F', 20);
  ASSERT_TRUE(got.Unpack(body.data(), body.size()));
  EXPECT_EQ(std::string(19, 'F'), std::string(got.header.face));

  CPtbChatMessage_InDesk_OnStart start;
  start.text = "keep";
  // A body of 48 bytes has a header but no room for the zero and is refused, and the message keeps
  // its old text. With 49 bytes the text is valid and empty.
  EXPECT_FALSE(start.Unpack(body.data(), 48));
  EXPECT_FALSE(start.Unpack(nullptr, 100));
  EXPECT_EQ("keep", start.text);
  ASSERT_TRUE(start.Unpack(body.data(), 49));
  EXPECT_EQ("", start.text);
}

}  // namespace
