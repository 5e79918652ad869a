/*
 * Turns received bodies into host-order records and host records into complete frames. An incoming
 * body is tested for null and for its minimum length, and where it carries cell counts these are
 * tested too, before the first field is written; after that each field is read at a fixed offset.
 * Outgoing records share PackRecord, which packs a header, serialises the record into a stack
 * buffer and assembles both into a frame. Cells pass through PackNode and UnpackNode as single
 * 32-bit values. A snapshot needs two calls in order: NetToHost for the fixed part, then
 * ReadSnapshotCells, which uses its counts to find the cells behind it.
 */
#include "table_client/game_messages.h"

#include "table_framework/wire.h"

namespace {

// Tests a minimum only, so a longer body passes and its extra bytes are ignored. The snapshot
// depends on this, as its cells follow the 32 bytes that NetToHost asks for.
bool Short(const uint8_t* body, size_t length, size_t need) { return body == nullptr || length < need; }

// A sender that gives no header gets one of the record's own code and size.
template <typename Record>
void PackRecord(const Record& record, uint16_t code, TableFrameBuffer& out, TableFrameHeader* header) {
  // The local header stands in only for a null pointer. Pack works in place, so a header passed by
  // the caller is itself changed, and it must be packed before Assemble takes it.
  TableFrameHeader local(code, Record::kSize);
  if (!header) header = &local;
  header->Pack();
  // The buffer starts uninitialised, so each WriteWire used here has to fill all kSize bytes,
  // padding included.
  uint8_t body[Record::kSize];
  record.WriteWire(body);
  out.Assemble(*header, body, sizeof body);
}

// Reads all 250 slots whatever the record's count says, so the caller must have checked the full
// body length first. For a layout the last slot lies at 12 + 4 * 249 = 1008, the final four bytes
// of 1012. Slots past the count hold whatever was sent.
void ReadCells(const uint8_t* body, size_t offset, uint32_t* cells) {
  for (int i = 0; i < kMaxLinkCells; ++i) cells[i] = wire::GetU32(body, offset + 4 * size_t(i));
}

}  // namespace

// ---- Board cells --------------------------------------------------------------------------

uint32_t PackNode(const NodeEntry& cell) {
  // Widening through int32_t keeps the sign, so {-1, -1} packs to 0xFFFFFFFF, which is kNoCell.
  // Index 5 with type 3 gives 0x00050003. A type of -1 sets every bit, whatever the index is.
  const uint32_t pos = static_cast<uint32_t>(static_cast<int32_t>(cell.index));
  const uint32_t tile = static_cast<uint32_t>(static_cast<int32_t>(cell.type));
  return (pos << 16) | tile;
}

NodeEntry UnpackNode(uint32_t value) {
  // Has to come before the masks below, which would turn kNoCell into {255, 255}.
  if (value == kNoCell) return NodeEntry{-1, -1};
  // Keeps the low 8 bits of each half, so a cell survives a round trip with index and type from 0
  // to 255; 0x01050003 comes back as index 5, type 3.
  return NodeEntry{static_cast<int16_t>((value >> 16) & 0xFF), static_cast<int16_t>(value & 0xFF)};
}

void PackNodes(int16_t* count, uint32_t* values, const std::vector<NodeEntry>& cells) {
  *count = static_cast<int16_t>(cells.size());
  for (size_t i = 0; i < cells.size(); ++i) values[i] = PackNode(cells[i]);
}

void UnpackNodes(int16_t count, const uint32_t* values, std::vector<NodeEntry>& out) {
  // Empty cells are appended as {-1, -1} and not skipped, so entry i still matches value i when
  // out starts empty.
  for (int i = 0; i < count; ++i) out.push_back(UnpackNode(values[i]));
}

// ---- 601 ----------------------------------------------------------------------------------

bool CLinkMessage_EnableStart::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  // Execute acts on the arrival of the message alone and reads none of these three words.
  unused0 = wire::GetU16(body, 0);
  unused2 = wire::GetU16(body, 2);
  unused4 = wire::GetU16(body, 4);
  return true;
}

// ---- 602 ----------------------------------------------------------------------------------

bool CLinkMessage_Start::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  seat = wire::GetI16(body, 0);
  value = wire::GetI16(body, 2);
  return true;
}

void CLinkMessage_Start::WriteWire(uint8_t* out) const {
  wire::PutI16(out, 0, seat);
  wire::PutI16(out, 2, value);
}

void CLinkMessage_Start::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, kCode, out, header);
}

// ---- 606 ----------------------------------------------------------------------------------

bool CLinkMessage_HandStart::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  chooser_seat = wire::GetI16(body, 0);
  unused2 = wire::GetU16(body, 2);
  return true;
}

// ---- 607 ----------------------------------------------------------------------------------

void CLinkMessage_MapChoice::WriteWire(uint8_t* out) const {
  wire::PutI16(out, 0, seat);
  wire::PutI16(out, 2, map);
}

void CLinkMessage_MapChoice::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, kCode, out, header);
}

// ---- 608 ----------------------------------------------------------------------------------

bool CLinkMessage_Layout::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  const int16_t n = wire::GetI16(body, 8);
  // Tested before any field is assigned, which keeps the record unchanged on refusal. Only the
  // upper bound matters: 251 is refused, while -1 passes and GetCells then appends nothing.
  if (n > kMaxLinkCells) return false;
  unused0 = wire::GetU16(body, 0);
  unused2 = wire::GetU16(body, 2);
  // Columns come before rows here; the snapshot (652) has them the other way round.
  cols = wire::GetI16(body, 4);
  rows = wire::GetI16(body, 6);
  count = n;
  wire::GetBytes(body, 10, pad10, 2);
  ReadCells(body, 12, cells);
  return true;
}

// ---- 611 / 612 ----------------------------------------------------------------------------

bool CLinkMessage_Pair::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  seat = wire::GetI16(body, 0);
  wire::GetBytes(body, 2, pad2, 2);
  first = wire::GetU32(body, 4);
  second = wire::GetU32(body, 8);
  move_no = wire::GetI32(body, 12);
  help_num = wire::GetI16(body, 16);
  // On a little-endian host a sent 5 (bytes 00 05) therefore reads as 1280. Use ReportedLeftNum,
  // which takes help_num, for the tiles left.
  wire::GetBytes(body, 18, &left_num, 2);  // not converted on receipt
  return true;
}

void CLinkMessage_Pair::WriteWire(uint8_t* out) const {
  wire::PutI16(out, 0, seat);
  // The padding goes out from the record, where it is zero by default, because PackRecord's buffer
  // holds no defined bytes of its own.
  wire::PutBytes(out, 2, pad2, 2);
  wire::PutU32(out, 4, first);
  wire::PutU32(out, 8, second);
  wire::PutI32(out, 12, move_no);
  wire::PutI16(out, 16, help_num);
  wire::PutI16(out, 18, left_num);
}

void CLinkMessage_Pair::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  // Outgoing pairs carry 611, although the same structure also receives 612.
  PackRecord(*this, kCodeOut, out, header);
}

// ---- 621 ----------------------------------------------------------------------------------

void CLinkMessage_ArrangeRequest::WriteWire(uint8_t* out) const {
  wire::PutI16(out, 0, seat);
  wire::PutI16(out, 2, value);
}

void CLinkMessage_ArrangeRequest::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, kCode, out, header);
}

// ---- 622 ----------------------------------------------------------------------------------

bool CLinkMessage_Arranged::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  const int16_t n = wire::GetI16(body, 2);
  // As with the layout, a count above 250 is refused before the record changes and a negative one
  // means no cells.
  if (n > kMaxLinkCells) return false;
  seat = wire::GetI16(body, 0);
  count = n;
  ReadCells(body, 4, cells);
  return true;
}

// ---- 631 ----------------------------------------------------------------------------------

bool CLinkMessage_HelpRequest::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  seat = wire::GetI16(body, 0);
  value = wire::GetI16(body, 2);
  return true;
}

void CLinkMessage_HelpRequest::WriteWire(uint8_t* out) const {
  wire::PutI16(out, 0, seat);
  wire::PutI16(out, 2, value);
}

void CLinkMessage_HelpRequest::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, kCode, out, header);
}

// ---- 632 ----------------------------------------------------------------------------------

bool CLinkMessage_FriendHint::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  seat = wire::GetI16(body, 0);
  wire::GetBytes(body, 2, pad2, 2);
  first = wire::GetU32(body, 4);
  second = wire::GetU32(body, 8);
  return true;
}

void CLinkMessage_FriendHint::WriteWire(uint8_t* out) const {
  wire::PutI16(out, 0, seat);
  wire::PutBytes(out, 2, pad2, 2);
  wire::PutU32(out, 4, first);
  wire::PutU32(out, 8, second);
}

void CLinkMessage_FriendHint::Pack(TableFrameBuffer& out, TableFrameHeader* header) const {
  PackRecord(*this, kCode, out, header);
}

// ---- 640 ----------------------------------------------------------------------------------

bool CLinkMessage_Result::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  // The body holds one array after another, not one block per seat. For seat 2, left is at 16,
  // hand_score at 32 and drawn at 128; drawn[5] ends exactly at byte 144.
  for (size_t s = 0; s < 6; ++s) {
    unused0[s] = wire::GetU16(body, 0 + 2 * s);
    left[s] = wire::GetI16(body, 12 + 2 * s);
    hand_score[s] = wire::GetI32(body, 24 + 4 * s);
    total_score[s] = wire::GetI32(body, 48 + 4 * s);
    won[s] = wire::GetI32(body, 72 + 4 * s);
    lost[s] = wire::GetI32(body, 96 + 4 * s);
    drawn[s] = wire::GetI32(body, 120 + 4 * s);
  }
  return true;
}

// ---- 650 ----------------------------------------------------------------------------------

bool CLinkMessage_ReadyStates::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  unused0 = wire::GetU16(body, 0);
  for (size_t s = 0; s < 6; ++s) ready[s] = wire::GetI16(body, 2 + 2 * s);
  return true;
}

// ---- 651 ----------------------------------------------------------------------------------

bool CLinkMessage_MapChooser::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  unused0 = wire::GetU16(body, 0);
  chooser_seat = wire::GetI16(body, 2);
  return true;
}

// ---- 652 ----------------------------------------------------------------------------------

bool CLinkMessage_Snapshot::NetToHost(const uint8_t* body, size_t length) {
  if (Short(body, length, kSize)) return false;
  // All six counts are tested ahead of the first assignment, also those of seats without a player.
  for (size_t s = 0; s < 6; ++s)
    if (wire::GetI16(body, 8 + 2 * s) > kMaxLinkCells) return false;
  unused0 = wire::GetU16(body, 0);
  unused2 = wire::GetU16(body, 2);
  // Rows come first here, unlike in the layout (608).
  rows = wire::GetI16(body, 4);
  cols = wire::GetI16(body, 6);
  for (size_t s = 0; s < 6; ++s) counts[s] = wire::GetI16(body, 8 + 2 * s);
  last_move_no = wire::GetI32(body, 20);
  system_helps = wire::GetI16(body, 24);
  help_requests = wire::GetI16(body, 26);
  arranges = wire::GetI16(body, 28);
  wire::GetBytes(body, 30, pad30, 2);
  return true;
}

// Works in two passes, first adding up the cells needed and then reading them, so out stays
// untouched on failure. With counts {3, 0, 2, 0, 0, 0} and playerSeats 5, five cells are needed:
// seat 0 at offsets 32 to 40 and seat 2 at 44 and 48. A body of 51 bytes holds only four whole
// cells and is refused.
bool ReadSnapshotCells(const uint8_t* body, size_t length, const CLinkMessage_Snapshot& fixed,
                       unsigned playerSeats, std::array<std::vector<NodeEntry>, 6>& out) {
  if (Short(body, length, CLinkMessage_Snapshot::kSize)) return false;
  size_t needed = 0;
  for (int s = 0; s < 6; ++s) {
    const int c = fixed.counts[s];
    // The record is a separate argument and need not come from NetToHost, so its counts are tested
    // again.
    if (c > kMaxLinkCells) return false;
    if ((playerSeats >> s & 1u) && c > 0) needed += size_t(c);
  }
  // The length test above keeps this unsigned subtraction from wrapping; the division drops an
  // incomplete last cell.
  const size_t available = (length - CLinkMessage_Snapshot::kSize) / 4;
  if (needed > available) return false;
  size_t pos = CLinkMessage_Snapshot::kSize;
  for (int s = 0; s < 6; ++s) {
    const int c = fixed.counts[s];
    // Must select the same seats as the first pass, or the reads would leave the range that was
    // checked. A skipped seat takes no bytes, so pos stays where it is.
    if (!(playerSeats >> s & 1u) || c <= 0) continue;
    for (int i = 0; i < c; ++i, pos += 4) out[size_t(s)].push_back(UnpackNode(wire::GetU32(body, pos)));
  }
  return true;
}
