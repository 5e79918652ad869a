// Frames packed and checked per second: the keep-alive, a framework record, a chat line.
#include <benchmark/benchmark.h>

#include <string>

#include "table_framework/chat_messages.h"
#include "table_framework/framework_messages.h"

namespace {

// Header and frame are built anew in each iteration, so their construction counts in the time.
// DoNotOptimize makes the frame's data count as used, which keeps the compiler from dropping the
// packing.
void BM_PackKeepAlive(benchmark::State& state) {
  for (auto _ : state) {
    TableFrameHeader header(framework_code::kKeepAlive, 0);
    TableFrameBuffer frame;
    header.PackEmpty(frame);
    benchmark::DoNotOptimize(frame.GetData());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PackMagicAction(benchmark::State& state) {
  // The message is filled once, outside the timed loop; only the header, the frame and Pack are
  // measured.
  MagicActionMessage m;
  m.target_id = -1;
  m.to_all = 1;
  m.SetNote("note", 4);
  for (auto _ : state) {
    TableFrameHeader header(MagicActionMessage::kCode, MagicActionMessage::kSize);
    TableFrameBuffer frame;
    m.Pack(frame, &header);
    benchmark::DoNotOptimize(frame.GetData());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_PackChat(benchmark::State& state) {
  const std::string text(static_cast<size_t>(state.range(0)), 'x');
  for (auto _ : state) {
    CPtbChatMessage_InDesk chat;
    // Setting the text is part of the measured work, so the cost of copying it grows with the
    // argument. The header starts with length 0 because Pack fills the length in.
    chat.SetText(text);
    TableFrameHeader header(CPtbChatMessage_InDesk::kCode, 0);
    TableFrameBuffer frame;
    chat.Pack(frame, &header);
    benchmark::DoNotOptimize(frame.GetData());
  }
  state.SetItemsProcessed(state.iterations());
}

// The receiving side's work on a checked frame: header converted, trailer verified,
// body read.
void BM_CheckChat(benchmark::State& state) {
  CPtbChatMessage_InDesk chat;
  chat.SetText(std::string(static_cast<size_t>(state.range(0)), 'y'));
  TableFrameHeader packed(CPtbChatMessage_InDesk::kCode, 0);
  TableFrameBuffer frame;
  // Packed once before the loop; every iteration then checks the same bytes.
  chat.Pack(frame, &packed);
  for (auto _ : state) {
    TableFrameHeader header;
    TableFrameHeader::FromWire(frame.GetData(), frame.GetSize(), header);
    // The length field counts body and trailer together, so the trailer size comes off to find
    // where the body ends and the trailer starts.
    const size_t bodyLength = header.length - TableFrameHeader::kTrailerSize;
    const uint8_t* body = frame.GetData() + TableFrameHeader::kSize;
    bool ok = TableFrameTrailer::Verify(body + bodyLength, header.stamp, bodyLength, body);
    CPtbChatMessage_InDesk got;
    // Unpack runs only after the trailer was accepted; a failed check would leave the reading of
    // the body out of the measurement.
    ok = ok && got.Unpack(body, bodyLength);
    benchmark::DoNotOptimize(ok);
  }
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_PackKeepAlive);
BENCHMARK(BM_PackMagicAction);
// The argument arrives as state.range(0) and is the text length in bytes.
BENCHMARK(BM_PackChat)->Arg(20)->Arg(399);
BENCHMARK(BM_CheckChat)->Arg(20)->Arg(399);
