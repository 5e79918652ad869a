/*
 * Checks the frame layer byte by byte: a 32-byte header, the body, then a 17-byte trailer made of
 * an MD5 digest and a zero. A test sets the shared session state, packs a header, which advances
 * the send counter and stamps the frame, then assembles the buffer and compares it with bytes or
 * digests built by hand. Since the stamp comes from that shared state, the counter has to be set
 * before Pack. The last test goes the other way, parsing a header from the wire and verifying
 * trailers against the body.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "table_framework/table_frame.h"
#include "table_framework/tests/protocol_fixture.h"

namespace {

using namespace protocol_test;

class FrameTest : public ProtocolTest {
 protected:
  static Bytes FrameBytes(const TableFrameBuffer& f) { return Bytes(f.GetData(), f.GetData() + f.GetSize()); }
};

// The keep-alive: 49 bytes, length 17, a trailer over the stamp, the trailer constant and
// the session value only. Every byte written out by hand.
TEST_F(FrameTest, KeepAliveFrameByteForByte) {
  // Pack raises the counter before using it, so 41 here gives stamp 42, the 0x2A in the expected
  // bytes.
  GetTableSessionState().sendCounter = 41;
  GetTableSessionState().sessionValue = 0xCAFEBABEu;

  TableFrameHeader header(3011, 0);
  TableFrameBuffer frame;
  header.PackEmpty(frame);

  Bytes expected = {0x0B, 0xC3, 0x00, 0x00, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x2A};
  // The header digest skips both reserved fields and ends with the four-byte header constant, here
  // ABCD.
  Append(expected, Md5Of({0x0B, 0xC3, 0x00, 0x00, 0x00, 0x11, 0x00, 0x00, 0x00, 0x2A, 'A', 'B', 'C', 'D'}));
  Append(expected, {0x00, 0x00, 0x00, 0x00});
  Append(expected, Md5Of({0x00, 0x00, 0x00, 0x2A, 0x11, 0x22, 0x33, 0x44, 0xCA, 0xFE, 0xBA, 0xBE}));
  expected.push_back(0x00);

  ASSERT_EQ(49u, frame.GetSize());
  EXPECT_EQ(expected, FrameBytes(frame));
  EXPECT_EQ(42u, GetTableSessionState().sendCounter);
  frame.Free();
  EXPECT_EQ(nullptr, frame.GetData());
  EXPECT_EQ(0u, frame.GetSize());
}

TEST_F(FrameTest, StampsFollowTheSendCounter) {
  TableFrameHeader a(3011, 0), b(3011, 0);
  a.Pack();
  b.Pack();
  // Pack leaves the stamp in network order; without NetToHost the comparisons would read swapped
  // bytes on a little-endian machine.
  a.NetToHost();
  b.NetToHost();
  EXPECT_EQ(1u, a.stamp);  // first frame of a fresh session
  EXPECT_EQ(a.stamp + 1, b.stamp);

  GetTableSessionState().sendCounter = 0xFFFFFFF0u;  // as a login answer sets it
  TableFrameHeader c(3026, 8);
  c.Pack();
  c.NetToHost();
  EXPECT_EQ(0xFFFFFFF1u, c.stamp);
}

TEST_F(FrameTest, HeaderDigestCoversTypeLengthStampButNotReservedBytes) {
  auto digestOf = [](uint16_t type, uint32_t length, uint32_t counter, uint16_t r1, uint32_t r2) {
    GetTableSessionState().sendCounter = counter;
    TableFrameHeader h(type, length);
    h.reserved1 = r1;
    h.reserved2 = r2;
    h.Pack();
    return Bytes(h.digest, h.digest + 16);
  };
  // Counter 7 gives stamp 8. The next three calls change one input each, so a different digest has
  // a single cause.
  const Bytes base = digestOf(3021, 100, 7, 0, 0);
  EXPECT_NE(base, digestOf(3022, 100, 7, 0, 0));
  EXPECT_NE(base, digestOf(3021, 101, 7, 0, 0));
  EXPECT_NE(base, digestOf(3021, 100, 8, 0, 0));
  EXPECT_EQ(base, digestOf(3021, 100, 7, 0xFFFF, 0xDEADBEEF));

  // Reserved fields are carried through Pack untouched.
  GetTableSessionState().sendCounter = 0;
  TableFrameHeader h(1, 0);
  h.reserved1 = 0x0102;
  h.reserved2 = 0x03040506;
  h.Pack();
  // Read without NetToHost, so Pack must not swap the bytes of these two fields.
  EXPECT_EQ(0x0102, h.reserved1);
  EXPECT_EQ(0x03040506u, h.reserved2);
}

TEST_F(FrameTest, FixedTrailerIgnoresStampAndSessionSessionTrailerDoesNot) {
  const Bytes body = {1, 2, 3, 4, 5, 6, 7, 8};
  auto trailerOf = [&](bool fixed, uint32_t counter, uint32_t session) {
    GetTableSessionState().sendCounter = counter;
    GetTableSessionState().sessionValue = session;
    TableFrameHeader h(3005, static_cast<uint32_t>(body.size()));
    h.Pack();
    TableFrameBuffer f;
    if (fixed)
      f.AssembleFixed(h, body.data(), body.size());
    else
      f.Assemble(h, body.data(), body.size());
    return Bytes(f.GetData() + 32 + body.size(), f.GetData() + f.GetSize());
  };
  const Bytes fixed = trailerOf(true, 1, 2);
  EXPECT_EQ(fixed, trailerOf(true, 900, 77));
  Bytes block = body;
  // The fixed form hashes the body and three four-byte constants, leaving out the stamp and the
  // session value.
  Append(block, {0xA1, 0xA2, 0xA3, 0xA4, 0x11, 0x22, 0x33, 0x44, 0xB1, 0xB2, 0xB3, 0xB4});
  Bytes expected = Md5Of(block);
  expected.push_back(0);
  EXPECT_EQ(expected, fixed);

  const Bytes session = trailerOf(false, 1, 2);
  EXPECT_NE(session, trailerOf(false, 2, 2));
  EXPECT_NE(session, trailerOf(false, 1, 3));
}

TEST_F(FrameTest, TwoPieceTrailerCoversBothPiecesAsOneRun) {
  const Bytes p1(48, 0x5A), p2 = {'h', 'i', 0};
  Bytes whole = p1;
  Append(whole, p2);
  for (bool fixed : {false, true}) {
    GetTableSessionState().sendCounter = 10;
    TableFrameHeader h1(3021, 51), h2(3021, 51);
    h1.Pack();
    // Winding the counter back gives both headers stamp 11; otherwise h2 would carry 12 and the
    // frames would differ before the trailer.
    GetTableSessionState().sendCounter = 10;
    h2.Pack();
    TableFrameBuffer two, one;
    if (fixed) {
      two.AssembleTwoFixed(h1, p1.data(), p2.data(), p1.size(), p2.size());
      one.AssembleFixed(h2, whole.data(), whole.size());
    } else {
      two.AssembleTwo(h1, p1.data(), p2.data(), p1.size(), p2.size());
      one.Assemble(h2, whole.data(), whole.size());
    }
    ASSERT_EQ(32u + 51 + 17, two.GetSize());
    EXPECT_EQ(FrameBytes(one), FrameBytes(two));
  }
}

TEST_F(FrameTest, ReceivedHeaderAndTrailerCheck) {
  GetTableSessionState().sessionValue = 99;
  const Bytes body = {9, 8, 7};
  TableFrameHeader h(3026, 3);
  h.Pack();
  TableFrameBuffer f;
  f.Assemble(h, body.data(), body.size());

  TableFrameHeader got;
  // 31 bytes is one short of a header, so parsing is refused.
  EXPECT_FALSE(TableFrameHeader::FromWire(f.GetData(), 31, got));
  ASSERT_TRUE(TableFrameHeader::FromWire(f.GetData(), f.GetSize(), got));
  EXPECT_EQ(3026, got.type);
  // The length field counts the trailer as well: 3 + 17 = 20.
  EXPECT_EQ(20u, got.length);
  EXPECT_EQ(1u, got.stamp);
  EXPECT_EQ(0, std::memcmp(got.digest, f.GetData() + 12, 16));

  const uint8_t* trailer = f.GetData() + 35;
  EXPECT_TRUE(TableFrameTrailer::Verify(trailer, got.stamp, 3, f.GetData() + 32));
  EXPECT_FALSE(TableFrameTrailer::Verify(trailer, got.stamp + 1, 3, f.GetData() + 32));
  // This overload takes the session value as an argument; 100 misses the 99 the frame was made
  // with.
  EXPECT_FALSE(TableFrameTrailer::Verify(trailer, got.stamp, 100, 3, f.GetData() + 32));
  Bytes tampered(f.GetData() + 32, f.GetData() + 35);
  tampered[1] ^= 1;
  EXPECT_FALSE(TableFrameTrailer::Verify(trailer, got.stamp, 3, tampered.data()));
}

}  // namespace
