/*
 * Turns the server's person, referee and avatar records into host-order structs and merges persons
 * into the table's list. A body goes through NetToHost into the wire struct of its layout, then
 * through the matching SetFrom method into a PersonRecord, and new persons are then placed at the
 * local desk. The layout fixes the record size, the reader and the copy at once, so it must be
 * known before a body is taken in. List messages only borrow the received body, while
 * WatcherEnterMessage keeps its own copy. Listed records live on the heap and are updated in
 * place, so pointers to them stay good until they are removed.
 */
#include "table_framework/person_messages.h"

#include <cstdio>
#include <cstring>

#include "table_framework/wire.h"

namespace {

// Reads one field from the wire bytes at its offset in the (pinned) record layout.
struct FieldReader {
  // Start of the record. The overloads below are given no length, so NetToHost compares size with
  // kSize before it builds a reader.
  const uint8_t* p;
  // The declared type of the field picks the overload, and with it the width and signedness read.
  // Changing a member's type in a wire struct therefore changes how its bytes are taken.
  void operator()(uint32_t& f, size_t off) const { f = wire::GetU32(p, off); }
  void operator()(int32_t& f, size_t off) const { f = wire::GetI32(p, off); }
  void operator()(uint16_t& f, size_t off) const { f = wire::GetU16(p, off); }
  void operator()(int16_t& f, size_t off) const { f = wire::GetI16(p, off); }
  // Text arrives as raw bytes over the full array; the limit to the permitted length is applied
  // later, by the copies into PersonRecord.
  template <size_t N>
  void operator()(char (&f)[N], size_t off) const { wire::GetBytes(p, off, f, N); }
  template <size_t N>
  void operator()(uint8_t (&f)[N], size_t off) const { wire::GetBytes(p, off, f, N); }
  template <size_t N>
  void operator()(uint32_t (&f)[N], size_t off) const {
    // Converts word by word. For the five words at offset 4 of the avatar record it reads offsets
    // 4, 8, 12, 16 and 20.
    for (size_t i = 0; i < N; ++i) f[i] = wire::GetU32(p, off + 4 * i);
  }
};

// The texts of the server's person records: names and school text at most 33 bytes, the
// wire text at most 19, always ended with a zero.
constexpr size_t kNameBytes = 33;
constexpr size_t kWireTextBytes = 19;

}  // namespace

// Uses the member's name both as target and as wire offset, and expects a local Rec and r. This
// works because the host structs have the same offsets as the wire; the static_asserts in the
// header hold them to that, so a member that is moved or resized would read other bytes.
#define READ(f) r(f, offsetof(Rec, f))

// The wire structs have no default values, so a member left out of this READ list would hold
// garbage after a successful read; that is why the unused ones are listed too. A body longer than
// kSize is accepted and its tail ignored.
bool PersonWireRecord256::NetToHost(const uint8_t* data, size_t size) {
  using Rec = PersonWireRecord256;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(username); READ(nickname);
  READ(sex); READ(headpicid); READ(ismember); READ(level); READ(priority); READ(forbidtype);
  READ(money); READ(wealth); READ(groupid); READ(school_name); READ(ip); READ(unused148);
  READ(proxyip); READ(networkspeed); READ(unused166);
  READ(link_num); READ(break_num); READ(startgame_num); READ(forceexit_num); READ(unused184);
  READ(is_permit_watch); READ(unused190);
  READ(gamescore); READ(winnum); READ(losenum); READ(equalnum); READ(score_level); READ(unused210);
  READ(teamid); READ(status); READ(deskno); READ(seatno); READ(watchno);
  READ(wire_value1); READ(wire_value2); READ(wire_value3); READ(wire_text);
  return true;
}

// Differs from the 256 record by eight bytes after wealth: three 16-bit extras and two bytes of
// filling. What follows is shifted by 8, so groupid lies at 100 instead of 92, and extra4 stands
// where the 256 record has unused184.
bool PersonWireRecord264::NetToHost(const uint8_t* data, size_t size) {
  using Rec = PersonWireRecord264;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(username); READ(nickname);
  READ(sex); READ(headpicid); READ(ismember); READ(level); READ(priority); READ(forbidtype);
  READ(money); READ(wealth); READ(extra1); READ(extra2); READ(extra3); READ(unused98);
  READ(groupid); READ(school_name); READ(ip); READ(unused156);
  READ(proxyip); READ(networkspeed); READ(unused174);
  READ(link_num); READ(break_num); READ(startgame_num); READ(forceexit_num); READ(extra4);
  READ(is_permit_watch); READ(unused198);
  READ(gamescore); READ(winnum); READ(losenum); READ(equalnum); READ(score_level); READ(unused218);
  READ(teamid); READ(status); READ(deskno); READ(seatno); READ(watchno);
  READ(wire_value1); READ(wire_value2); READ(wire_value3); READ(wire_text);
  return true;
}

// In the short records groupid and school_name come after wire_text, and school_name has 34 bytes
// instead of 48. The fourth flag puts is_permit_watch at 118.
bool PersonWireRecord228A::NetToHost(const uint8_t* data, size_t size) {
  using Rec = PersonWireRecord228A;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(username); READ(nickname); READ(sex); READ(headpicid); READ(unused76);
  READ(ip); READ(unused92); READ(proxyip); READ(networkspeed);
  READ(flag1); READ(flag2); READ(flag3); READ(flag4); READ(is_permit_watch);
  READ(gamescore); READ(winnum); READ(losenum); READ(equalnum);
  READ(status); READ(deskno); READ(seatno); READ(watchno);
  READ(wire_value1); READ(wire_value2); READ(wire_value3); READ(wire_text);
  READ(groupid); READ(school_name); READ(unused214); READ(unused216); READ(unused218);
  READ(unused220); READ(unused224);
  return true;
}

// mark1 comes before the flags here, pushing flag1 to 112. The forced exits and breaks are 16-bit,
// in that order, and two filler bytes at 150 bring wire_value1 to offset 152.
bool PersonWireRecord236::NetToHost(const uint8_t* data, size_t size) {
  using Rec = PersonWireRecord236;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(username); READ(nickname); READ(sex); READ(headpicid); READ(unused76);
  READ(ip); READ(unused92); READ(proxyip); READ(networkspeed); READ(mark1);
  READ(flag1); READ(flag2); READ(flag3); READ(is_permit_watch);
  READ(gamescore); READ(winnum); READ(losenum); READ(equalnum);
  READ(mark2); READ(forceexit_num); READ(break_num);
  READ(status); READ(deskno); READ(seatno); READ(watchno); READ(unused150);
  READ(wire_value1); READ(wire_value2); READ(wire_value3); READ(wire_text);
  READ(groupid); READ(school_name); READ(unused222); READ(unused224); READ(unused226);
  READ(unused228); READ(unused232);
  return true;
}

// Has the same size as the 228A record, so the length cannot tell them apart; the layout chosen
// from the message code must. It has no flag4, which puts is_permit_watch at 116, and its tail
// holds membership, level, money and wealth.
bool PersonWireRecord228B::NetToHost(const uint8_t* data, size_t size) {
  using Rec = PersonWireRecord228B;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(username); READ(nickname); READ(sex); READ(headpicid); READ(unused76);
  READ(ip); READ(unused92); READ(proxyip); READ(networkspeed);
  READ(flag1); READ(flag2); READ(flag3); READ(is_permit_watch); READ(unused118);
  READ(gamescore); READ(winnum); READ(losenum); READ(equalnum);
  READ(status); READ(deskno); READ(seatno); READ(watchno);
  READ(wire_value1); READ(wire_value2); READ(wire_value3); READ(wire_text);
  READ(groupid); READ(school_name); READ(ismember); READ(level); READ(unused218);
  READ(money); READ(wealth);
  return true;
}

// Carries neither nickname nor seat; SetFromReferee fills those in.
bool RefereeWireRecord::NetToHost(const uint8_t* data, size_t size) {
  using Rec = RefereeWireRecord;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(username); READ(kind); READ(status); READ(deskno); READ(watchno); READ(unused46);
  return true;
}

bool AvatarWireRecord::NetToHost(const uint8_t* data, size_t size) {
  using Rec = AvatarWireRecord;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(unused4); READ(unused24); READ(unused26); READ(unused66); READ(unused98);
  READ(unused140); READ(unused172); READ(unused174);
  // Read as text rather than through READ, which would take the 40 bytes raw and leave the ending
  // zero to chance.
  wire::GetText(data, offsetof(Rec, picture), picture, sizeof picture);
  return true;
}

// The search stops after 39 bytes, so the name never runs past the array.
std::string AvatarWireRecord::PictureName() const {
  return std::string(picture, strnlen(picture, sizeof picture - 1));
}

// The id is the part that matters here: it names the listed person to remove.
bool RefereeLeaveMessage::NetToHost(const uint8_t* data, size_t size) {
  using Rec = RefereeLeaveMessage;
  if (data == nullptr || size < kSize) return false;
  FieldReader r{data};
  READ(id); READ(unused4); READ(unused6);
  return true;
}

#undef READ

// ---- The copies into PersonRecord -------------------------------------------------------

namespace {

// Drops the upper 16 bits and reads the rest as signed: 0x0001FFFF becomes -1, and 40000 becomes
// -25536.
int32_t LowHalfSignExtended(int32_t v) { return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFF); }

void CopyNames(PersonRecord& p, const char* username, const char* nickname) {
  wire::CopyText(p.username, sizeof p.username, username, kNameBytes);
  wire::CopyText(p.nickname, sizeof p.nickname, nickname, kNameBytes);
}

// The fields that the 256 and 264 records share.
template <typename W>
void CopyLongForm(PersonRecord& p, const W& w) {
  // Fields that the long records do not share, such as flag1 and the friend marks, are not written
  // here. They keep what p held before, which shows when a listed person is overwritten in place.
  p.id = w.id;
  CopyNames(p, w.username, w.nickname);
  p.sex = w.sex;
  p.headpicid = w.headpicid;
  p.ismember = w.ismember;
  p.level = w.level;
  p.priority = w.priority;
  p.forbidtype = w.forbidtype;
  p.money = w.money;
  p.wealth = w.wealth;
  p.groupid = LowHalfSignExtended(w.groupid);
  // The wire field has 48 bytes in these records, but no more than 33 are taken.
  wire::CopyText(p.school_name, sizeof p.school_name, w.school_name, kNameBytes);
  p.ip = w.ip;
  p.proxyip = w.proxyip;
  p.networkspeed = w.networkspeed;
  p.link_num = w.link_num;
  p.break_num = w.break_num;
  p.startgame_num = w.startgame_num;
  p.forceexit_num = w.forceexit_num;
  p.is_permit_watch = w.is_permit_watch;
  p.gamescore = w.gamescore;
  p.winnum = w.winnum;
  p.losenum = w.losenum;
  p.equalnum = w.equalnum;
  p.score_level = w.score_level;
  p.teamid = w.teamid;
  p.status = w.status;
  p.deskno = w.deskno;
  p.seatno = w.seatno;
  p.watchno = w.watchno;
  p.wire_value1 = w.wire_value1;
  p.wire_value2 = w.wire_value2;
  p.wire_value3 = w.wire_value3;
  wire::CopyText(p.wire_text, sizeof p.wire_text, w.wire_text, kWireTextBytes);
}

// The fields that the 228 and 236 records share.
template <typename W>
void CopyShortForm(PersonRecord& p, const W& w) {
  // Membership, level, money, priority and the game counters are not set here, because the short
  // records do not all have them. The SetFrom methods add what their own record carries; the rest
  // keeps its earlier value in p.
  p.id = w.id;
  CopyNames(p, w.username, w.nickname);
  p.sex = w.sex;
  p.headpicid = w.headpicid;
  p.ip = w.ip;
  p.proxyip = w.proxyip;
  p.networkspeed = w.networkspeed;
  p.flag1 = w.flag1;
  p.flag2 = w.flag2;
  p.flag3 = w.flag3;
  p.is_permit_watch = w.is_permit_watch;
  p.gamescore = w.gamescore;
  p.winnum = w.winnum;
  p.losenum = w.losenum;
  p.equalnum = w.equalnum;
  p.status = w.status;
  p.deskno = w.deskno;
  p.seatno = w.seatno;
  p.watchno = w.watchno;
  p.wire_value1 = w.wire_value1;
  p.wire_value2 = w.wire_value2;
  p.wire_value3 = w.wire_value3;
  wire::CopyText(p.wire_text, sizeof p.wire_text, w.wire_text, kWireTextBytes);
  p.groupid = LowHalfSignExtended(w.groupid);
  wire::CopyText(p.school_name, sizeof p.school_name, w.school_name, kNameBytes);
  // These records say nothing of friendship, so the marks start at 0, and a listed person
  // overwritten from one loses marks set before.
  p.ismyfriend = 0;
  p.ismydislike = 0;
}

}  // namespace

// The forbidden test follows the copy so that it judges the values just received. A forbidden
// nickname of 5 bytes or more is replaced by the username; one of up to 4 bytes stays. The other
// layouts have no such replacement, and unlike them this one leaves ismyfriend and ismydislike
// alone.
void PersonRecord::SetFromWire256(const PersonWireRecord256& w) {
  CopyLongForm(*this, w);
  if (IsNicknameForbidden() && strnlen(w.nickname, kNameBytes) > 4)
    wire::CopyText(nickname, sizeof nickname, w.username, kNameBytes);
}

// Adds the four extras that the 256 record lacks and clears both friend marks.
void PersonRecord::SetFromWire264(const PersonWireRecord264& w) {
  CopyLongForm(*this, w);
  extra1 = w.extra1;
  extra2 = w.extra2;
  extra3 = w.extra3;
  extra4 = w.extra4;
  ismyfriend = 0;
  ismydislike = 0;
}

void PersonRecord::SetFromWire228A(const PersonWireRecord228A& w) {
  CopyShortForm(*this, w);
  flag4 = w.flag4;
}

// The two 16-bit counters widen to the record's own types here. The record has no link_num or
// startgame_num, so the totals that PersonBreakRate and PersonCredit divide by are not refreshed.
void PersonRecord::SetFromWire236(const PersonWireRecord236& w) {
  CopyShortForm(*this, w);
  mark1 = w.mark1;
  mark2 = w.mark2;
  forceexit_num = w.forceexit_num;
  break_num = w.break_num;
}

void PersonRecord::SetFromWire228B(const PersonWireRecord228B& w) {
  CopyShortForm(*this, w);
  ismember = w.ismember;
  level = w.level;
  money = w.money;
  wealth = w.wealth;
}

// A referee record holds little more than an id, a name and a place, so the remaining values are
// fixed here to make it listable like a player. The nickname becomes the referee's title.
void PersonRecord::SetFromReferee(const RefereeWireRecord& w) {
  id = w.id;
  wire::CopyText(username, sizeof username, w.username, kNameBytes);
  const char* title = w.kind == 1 ? "主裁判" : "副裁判";
  wire::CopyText(nickname, sizeof nickname, title, std::strlen(title));
  // Chief referees get 2 and deputies 3, so neither matches the 1 that the information menu shows
  // as administrator.
  priority = w.kind == 1 ? 2 : 3;
  status = w.status;
  deskno = w.deskno;
  watchno = w.watchno;
  seatno = 0;
  sex = 1;
  headpicid = 1;
  link_num = 1;
  flag1 = flag2 = flag3 = 1;
  flag4 = -1;
  ismember = level = 0;
  forbidtype = 0;
  wealth = money = groupid = ip = proxyip = 0;
  networkspeed = 0;
  break_num = startgame_num = forceexit_num = 0;
  is_permit_watch = 0;
  gamescore = winnum = losenum = equalnum = 0;
  score_level = 0;
  teamid = 0;
  extra1 = extra2 = extra3 = 0;
  extra4 = 0;
  ismyfriend = ismydislike = 0;
}

// ---- Families, lists and placing --------------------------------------------------------

int PersonFamilyIndex(uint16_t code, uint16_t base) {
  // Tested first, since a code below the base by a multiple of the step would otherwise pass the
  // remainder test with a negative index.
  if (code < base) return -1;
  const int d = code - base;
  if (d % framework_code::kPersonGroupStep != 0 || d / framework_code::kPersonGroupStep >= framework_code::kPersonGroupCount)
    return -1;
  return d / framework_code::kPersonGroupStep;
}

// Indexes 0, 1, 2, 7 and 8 share the 256 layout. So does a bad index such as -1, so the result of
// PersonFamilyIndex must be tested before it is passed here.
PersonLayout PersonLayoutForIndex(int k) {
  switch (k) {
    case 3: return PersonLayout::k264;
    case 4: return PersonLayout::k228A;
    case 5: return PersonLayout::k236;
    case 6: return PersonLayout::k228B;
    default: return PersonLayout::k256;
  }
}

// A new layout needs its case here, because PersonListMessage::GetCount divides by this size and
// the final 0 is no usable divisor.
size_t PersonWireSize(PersonLayout layout) {
  switch (layout) {
    case PersonLayout::k256: return PersonWireRecord256::kSize;
    case PersonLayout::k264: return PersonWireRecord264::kSize;
    case PersonLayout::k228A: return PersonWireRecord228A::kSize;
    case PersonLayout::k236: return PersonWireRecord236::kSize;
    case PersonLayout::k228B: return PersonWireRecord228B::kSize;
    case PersonLayout::kReferee: return RefereeWireRecord::kSize;
  }
  return 0;
}

namespace {

template <typename W, typename Copy>
bool ReadAndCopy(const uint8_t* data, size_t size, PersonRecord& rec, Copy copy) {
  // Holds no defined values until NetToHost succeeds, which is why the copy runs only after that
  // test and rec stays as it was on failure.
  W w;
  if (!w.NetToHost(data, size)) return false;
  (rec.*copy)(w);
  return true;
}

}  // namespace

// Binds a layout to its wire struct and its copy method. Both list entries and entering persons
// pass through here, so a new layout is added in this switch as well as in PersonWireSize.
bool CopyPersonEntry(PersonLayout layout, const uint8_t* data, size_t size, PersonRecord& rec) {
  switch (layout) {
    case PersonLayout::k256:
      return ReadAndCopy<PersonWireRecord256>(data, size, rec, &PersonRecord::SetFromWire256);
    case PersonLayout::k264:
      return ReadAndCopy<PersonWireRecord264>(data, size, rec, &PersonRecord::SetFromWire264);
    case PersonLayout::k228A:
      return ReadAndCopy<PersonWireRecord228A>(data, size, rec, &PersonRecord::SetFromWire228A);
    case PersonLayout::k236:
      return ReadAndCopy<PersonWireRecord236>(data, size, rec, &PersonRecord::SetFromWire236);
    case PersonLayout::k228B:
      return ReadAndCopy<PersonWireRecord228B>(data, size, rec, &PersonRecord::SetFromWire228B);
    case PersonLayout::kReferee:
      return ReadAndCopy<RefereeWireRecord>(data, size, rec, &PersonRecord::SetFromReferee);
  }
  return false;
}

// Works without knowing the layout, because the id is the first field of all of them. On false, id
// keeps its value.
bool PeekPersonId(const uint8_t* data, size_t size, uint32_t& id) {
  if (data == nullptr || !wire::Fits(size, 0, 4)) return false;
  id = wire::GetU32(data, 0);
  return true;
}

// A null body gets length 0, so the count is 0 and the index checks keep the other methods from
// touching it.
void PersonListMessage::Attach(const uint8_t* body, size_t length) {
  m_body = body;
  m_length = body ? length : 0;
}

// The division drops an incomplete last record: 600 bytes of the 256 layout count as 2, and the
// remaining 88 bytes are ignored.
int PersonListMessage::GetCount() const { return static_cast<int>(m_length / PersonWireSize(m_layout)); }

// An index outside the run gives 0, which looks the same as a stored id of 0. The count check
// guarantees a whole record, so 4 bytes can be claimed as its size.
uint32_t PersonListMessage::GetEntryId(int index) const {
  uint32_t id = 0;
  if (index >= 0 && index < GetCount()) PeekPersonId(m_body + index * PersonWireSize(m_layout), 4, id);
  return id;
}

bool PersonListMessage::CopyEntry(int index, PersonRecord& rec) const {
  if (index < 0 || index >= GetCount()) return false;
  const size_t size = PersonWireSize(m_layout);
  return CopyPersonEntry(m_layout, m_body + index * size, size, rec);
}

// Keeps the record's bytes, so the received body may go away afterwards. m_bytes has 264 bytes,
// the largest layout size; a larger layout would overrun it unless the array grows too. A refused
// body leaves the earlier bytes and id in place.
bool WatcherEnterMessage::NetToHost(const uint8_t* data, size_t size) {
  const size_t need = PersonWireSize(m_layout);
  if (data == nullptr || size < need) return false;
  std::memcpy(m_bytes.data(), data, need);
  PeekPersonId(data, size, m_id);
  return true;
}

// Decodes the kept bytes afresh on each call. Before a successful NetToHost they are all zero, so
// the result would be a person with id 0.
void WatcherEnterMessage::CopyTo(PersonRecord& rec) const {
  CopyPersonEntry(m_layout, m_bytes.data(), PersonWireSize(m_layout), rec);
}

// Borrows the body as PersonListMessage does, with a null body counted as empty.
void AvatarListMessage::Attach(const uint8_t* body, size_t length) {
  m_body = body;
  m_length = body ? length : 0;
}

// Entries lie 176 bytes apart, so index 2 starts at byte 352.
bool AvatarListMessage::GetEntry(int index, AvatarWireRecord& out) const {
  if (index < 0 || index >= GetCount()) return false;
  return out.NetToHost(m_body + index * AvatarWireRecord::kSize, AvatarWireRecord::kSize);
}

// The zero test prevents a division by zero. With 100 icons, 130 becomes 30, and -1 widens to
// 4294967295 and becomes 95, so a negative number still lands within the icons.
int16_t ReduceHeadPicId(int16_t headpicid, uint32_t iconCount) {
  if (iconCount == 0) return headpicid;
  const uint32_t widened = static_cast<uint32_t>(static_cast<int32_t>(headpicid));
  return static_cast<int16_t>(widened % iconCount);
}

// The received desk is replaced whatever it was, because the person is shown at the local person's
// table.
void PlaceNewPerson(PersonRecord& rec, uint32_t iconCount, int16_t localDesk, int16_t localSeat) {
  rec.headpicid = ReduceHeadPicId(rec.headpicid, iconCount);
  rec.deskno = localDesk;
  rec.seatno = localSeat;
}

// ---- The person list ----------------------------------------------------------------------

namespace {

// Without a conversion function the received seat is used as it is; calling an empty std::function
// would throw.
int16_t LocalSeatOf(PersonLayout layout, int16_t receivedSeat, const PersonPlacing& placing) {
  if (layout == PersonLayout::kReferee) return 0;
  return placing.localSeat ? placing.localSeat(receivedSeat) : receivedSeat;
}

// Moves the decoded values into a heap record whose address can be handed out. The seat is
// converted from the received one, so it must not have been converted already.
std::unique_ptr<PersonRecord> MakePlacedPerson(PersonLayout layout, const PersonRecord& copied,
                                               const PersonPlacing& placing) {
  auto rec = std::make_unique<PersonRecord>(copied);
  PlaceNewPerson(*rec, placing.iconCount, placing.localDesk, LocalSeatOf(layout, copied.seatno, placing));
  return rec;
}

// Takes exactly three texts, so a format with two uses ends in %s and gets an empty third. Longer
// results are cut at 255 bytes.
std::string Format3(const char* format, const char* a, const char* b, const char* c) {
  char line[256];
  std::snprintf(line, sizeof line, format, a, b, c);
  return line;
}

}  // namespace

// Empty slots are skipped. If an id is listed twice, the earlier record wins, as in
// RemoveFirstPersonById.
PersonRecord* FindFirstPersonById(const PersonList& persons, uint32_t id) {
  for (const auto& p : persons)
    if (p && p->id == id) return p.get();
  return nullptr;
}

std::vector<PersonRecord*> ApplyPersonList(const PersonListMessage& list, PersonList& persons,
                                           const PersonPlacing& placing) {
  std::vector<PersonRecord*> added;
  for (int i = 0; i < list.GetCount(); ++i) {
    // The search covers persons appended earlier in this loop, so an id that comes twice in one
    // message is added once and then overwritten.
    if (PersonRecord* listed = FindFirstPersonById(persons, list.GetEntryId(i))) {
      // Overwritten in place (the controls hold the address). The received desk and seat are
      // the server's: they get the same conversion as a new person's, or a double-desk
      // table would show an updated person at a seat it does not have.
      list.CopyEntry(i, *listed);
      listed->deskno = placing.localDesk;
      listed->seatno = LocalSeatOf(list.GetLayout(), listed->seatno, placing);
      continue;
    }
    PersonRecord fresh;
    list.CopyEntry(i, fresh);
    persons.push_back(MakePlacedPerson(list.GetLayout(), fresh, placing));
    // The pointer stays valid while persons grows, because the vector moves its unique_ptrs and
    // not the records.
    added.push_back(persons.back().get());
  }
  return added;
}

PersonRecord* AddEnteringPerson(const WatcherEnterMessage& enter, PersonList& persons,
                                const PersonPlacing& placing) {
  // An id already listed is left exactly as it is; unlike ApplyPersonList, nothing is updated from
  // the message.
  if (FindFirstPersonById(persons, enter.GetId())) return nullptr;
  PersonRecord fresh;
  enter.CopyTo(fresh);
  persons.push_back(MakePlacedPerson(enter.GetLayout(), fresh, placing));
  return persons.back().get();
}

std::unique_ptr<PersonRecord> RemoveFirstPersonById(PersonList& persons, uint32_t id) {
  for (auto it = persons.begin(); it != persons.end(); ++it) {
    if (*it && (*it)->id == id) {
      // Taken out of its slot before the erase, which would otherwise free the record. The loop
      // ends at once, as erase invalidates the iterator.
      std::unique_ptr<PersonRecord> rec = std::move(*it);
      persons.erase(it);
      return rec;
    }
  }
  return nullptr;
}

// Null, not an empty text, means that there is no player: an empty nickname still prints the
// brackets. Nickname A, username b and player C give "A(b[旁观<C>])进入牌桌".
std::string WatcherEnterLine(const PersonRecord& watcher, const char* playerNickname) {
  if (playerNickname)
    return Format3("%.33s(%.33s[旁观<%.33s>])进入牌桌", watcher.nickname, watcher.username, playerNickname);
  return Format3("%.33s(%.33s[旁观])进入牌桌%s", watcher.nickname, watcher.username, "");
}

// Follows the same two forms as the entering line, so a change to one should be matched in the
// other.
std::string WatcherLeaveLine(const PersonRecord& watcher, const char* playerNickname) {
  if (playerNickname)
    return Format3("%.33s(%.33s[旁观<%.33s>])离开了", watcher.nickname, watcher.username, playerNickname);
  return Format3("%.33s(%.33s[旁观])离开了%s", watcher.nickname, watcher.username, "");
}
