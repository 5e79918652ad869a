/*
 * Runs whole hands of the tile game at one desk of a table server, reacting to frames, logins,
 * closed connections, timers and command lines. A hand goes from Idle to Choosing in StartHand, to
 * Playing in Deal and back to Idle in EndHand, and handlers check the phase before they touch a
 * board. The server keeps its own board for each seat in the hand, so persons' moves and
 * computers' moves change that copy first and are then announced to the tables. Timers drive the
 * computers, the map choice without persons and the automatic start; their ids are zero when none
 * is pending.
 */
#include "tools/table_server/link_game.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "table_client/game_messages.h"
#include "table_framework/chat_messages.h"
#include "table_framework/framework_messages.h"
#include "table_framework/wire.h"

namespace {

// Bodies in the server's direction, written by the offsets of the records the tables read.
std::vector<uint8_t> HandStartBody(int16_t chooser) {
  // The body starts as zeros at the record's full size, so bytes that are not set below go out as
  // zero.
  std::vector<uint8_t> b(CLinkMessage_HandStart::kSize, 0);
  wire::PutI16(b.data(), offsetof(CLinkMessage_HandStart, chooser_seat), chooser);
  return b;
}

// Serves both answers to a start press: value 1 marks the seat ready, kVersionMismatch reports a
// client of another version.
std::vector<uint8_t> StartBody(int16_t seat, int16_t value) {
  CLinkMessage_Start m;
  m.seat = seat;
  m.value = value;
  return RecordBytes(m);
}

std::vector<uint8_t> LayoutBody(int16_t rows, int16_t cols, const std::vector<NodeEntry>& cells) {
  std::vector<uint8_t> b(CLinkMessage_Layout::kSize, 0);
  wire::PutI16(b.data(), offsetof(CLinkMessage_Layout, cols), cols);
  wire::PutI16(b.data(), offsetof(CLinkMessage_Layout, rows), rows);
  // The count is cut to kMaxLinkCells because the record has a fixed size; a longer list would
  // write past the end of the body. Slots after the count stay zero.
  const size_t n = std::min<size_t>(cells.size(), kMaxLinkCells);
  wire::PutI16(b.data(), offsetof(CLinkMessage_Layout, count), static_cast<int16_t>(n));
  for (size_t i = 0; i < n; ++i) wire::PutU32(b.data(), offsetof(CLinkMessage_Layout, cells) + 4 * i, PackNode(cells[i]));
  return b;
}

// Carries the seat's complete set of remaining tiles with their new types, not only the ones that
// changed.
std::vector<uint8_t> ArrangedBody(int16_t seat, const std::vector<NodeEntry>& cells) {
  std::vector<uint8_t> b(CLinkMessage_Arranged::kSize, 0);
  wire::PutI16(b.data(), offsetof(CLinkMessage_Arranged, seat), seat);
  const size_t n = std::min<size_t>(cells.size(), kMaxLinkCells);
  wire::PutI16(b.data(), offsetof(CLinkMessage_Arranged, count), static_cast<int16_t>(n));
  for (size_t i = 0; i < n; ++i)
    wire::PutU32(b.data(), offsetof(CLinkMessage_Arranged, cells) + 4 * i, PackNode(cells[i]));
  return b;
}

std::vector<uint8_t> MapChooserBody(int16_t chooser) {
  std::vector<uint8_t> b(CLinkMessage_MapChooser::kSize, 0);
  wire::PutI16(b.data(), offsetof(CLinkMessage_MapChooser, chooser_seat), chooser);
  return b;
}

// The tiles of a board, in cell order.
std::vector<NodeEntry> Tiles(const LinkBoard& board) {
  // Walking the cells by number gives entries in ascending index order. Cells without a node and
  // emptied cells are left out, so the size of the result is the number of tiles still on the
  // board.
  std::vector<NodeEntry> out;
  for (int32_t i = 0; i < board.NodeCount(); ++i) {
    const CNode* n = board.Node(i);
    if (n != nullptr && n->state != NodeEmpty) out.push_back(NodeEntry{static_cast<int16_t>(i), n->type});
  }
  return out;
}

}  // namespace

// m_random reads m_options.seed, which works because m_options is declared before m_random and
// members are initialised in declaration order. A non-zero seed repeats the same sequence of
// draws; zero takes a seed from the random device.
LinkGame::LinkGame(TableServer& server, LinkGameOptions options)
    : m_server(server), m_options(std::move(options)), m_random(m_options.seed ? m_options.seed : std::random_device{}()) {
  // Deal draws an index from 0 to size - 1, so the list must hold at least one map.
  if (m_options.maps.empty()) m_options.maps.push_back(DefaultMap());
  // At least one type is needed because Deal draws from 0 to tileTypes - 1. Values outside 1 to 40
  // are moved to the nearer end, so 0 becomes 1 and 60 becomes 40.
  if (m_options.tileTypes < 1) m_options.tileTypes = 1;
  if (m_options.tileTypes > 40) m_options.tileTypes = 40;
  // Wraps a member function as a handler for one message code. The handlers and the hooks below
  // capture this, so the game has to exist for as long as the server may call them.
  auto on = [this](uint16_t code, void (LinkGame::*fn)(TableConnection&, const ReceivedFrame&)) {
    m_server.SetHandler(code, [this, fn](TableConnection& c, const ReceivedFrame& f) { (this->*fn)(c, f); });
  };
  on(link_code::kStart, &LinkGame::OnStart);
  on(link_code::kMapChoice, &LinkGame::OnMapChoice);
  on(link_code::kPairOut, &LinkGame::OnMove);
  on(link_code::kArrangeRequest, &LinkGame::OnArrange);
  on(link_code::kHelpRequest, &LinkGame::OnHelpRequest);
  on(link_code::kFriendHint, &LinkGame::OnFriendHint);
  on(framework_code::kChatOnStart, &LinkGame::OnChat);
  on(framework_code::kChatInDesk, &LinkGame::OnChat);
  on(framework_code::kMagicAction, &LinkGame::OnMagicAction);
  on(framework_code::kLeaveBeforeStart, &LinkGame::OnLeave);
  on(framework_code::kLeaveTable, &LinkGame::OnLeave);
  on(framework_code::kWatcherLeave, &LinkGame::OnLeave);
  // The hook before login sets conn.returning, and the hook after login reads it, so both are
  // needed for a resumption to be recognised.
  m_server.SetBeforeLoginHook([this](TableConnection& c) { OnBeforeLogin(c); });
  m_server.SetAfterLoginHook([this](TableConnection& c) { OnAfterLogin(c); });
  m_server.SetClosedHook([this](TableConnection& c) { OnClosed(c); });
  m_server.SetTableCommand([this](const std::vector<std::string>& w, std::string& e) { return OnCommand(w, e); });
}

void LinkGame::SeatComputers(const std::vector<ServerPerson>& computers) {
  for (const ServerPerson& p : computers) {
    // A computer whose seat the table does not have, or whose seat number is 6 or more, is passed
    // over without a message.
    if (!SeatValid(p.seat)) continue;
    if (m_server.Table().FindInRoster(p.id) == nullptr) m_server.Table().AddToRoster(p);
    m_server.Table().Enter(p.id, m_options.desk, p.seat, TableModel::kNoWatchNumber);
    // The computer mark is never taken back in this class, so the seat takes part in each later
    // hand without pressing start.
    m_seats[p.seat].computer = true;
    m_seats[p.seat].computerId = p.id;
  }
}

// The pointer refers to the live board of the seat. EndHand frees the grid, so use it at once and
// do not keep it past the hand.
const LinkBoard* LinkGame::Board(int seat) const {
  if (seat < 0 || seat >= kSeats || !m_seats[seat].inHand || m_phase != Phase::Playing) return nullptr;
  return &m_seats[seat].board;
}

// ---- sending ----

std::vector<TableConnection*> LinkGame::TablesAtDesk() {
  // Collected afresh at each call from logged-in connections only, players and watchers alike. A
  // connection still in its login gets no game messages this way.
  std::vector<TableConnection*> out;
  for (TableConnection* c : m_server.Tables())
    if (c->loggedIn && c->desk == m_options.desk) out.push_back(c);
  return out;
}

void LinkGame::ToAll(uint16_t code, const std::vector<uint8_t>& body) {
  for (TableConnection* c : TablesAtDesk()) m_server.Send(*c, code, body);
}

// Reaches the player of the seat and its watchers, because a watcher's connection carries the
// number of the seat it watches. The except connection, if given, is passed over.
void LinkGame::ToSeat(int seat, uint16_t code, const std::vector<uint8_t>& body, const TableConnection* except) {
  for (TableConnection* c : TablesAtDesk())
    if (c->seat == seat && c != except) m_server.Send(*c, code, body);
}

void LinkGame::ToOthers(const TableConnection& conn, uint16_t code, const std::vector<uint8_t>& body) {
  for (TableConnection* c : TablesAtDesk())
    if (c != &conn) m_server.Send(*c, code, body);
}

// ---- who is where ----

bool LinkGame::PersonPlayerAt(int seat) {
  for (TableConnection* c : TablesAtDesk())
    if (IsPlayer(*c) && c->seat == seat) return true;
  return false;
}

// True when the person has already come back on a newer connection. OnClosed then treats the end
// of the old one as no loss and tells nobody.
bool LinkGame::AnotherConnection(const TableConnection& conn) {
  for (TableConnection* c : m_server.Tables())
    if (c != &conn && c->personId == conn.personId) return true;
  return false;
}

// ---- login and leaving ----

void LinkGame::OnBeforeLogin(TableConnection& conn) {
  if (conn.desk != m_options.desk) return;
  // This has to be read before OnAfterLogin adds the person to m_seen; afterwards every login
  // would look like a return.
  conn.returning = std::find(m_seen.begin(), m_seen.end(), conn.personId) != m_seen.end();
  // The table makes avatar items from the list only for persons without one, and the login
  // answer makes default items for everybody left: the list goes first.
  std::vector<uint8_t> avatars = server_body::AvatarList(m_server.Table().PersonsAtDesk(conn.desk));
  if (!avatars.empty()) m_server.SendUnstamped(conn, framework_code::kPersonGroupFirst + framework_code::kAvatarListOffset, avatars);
}

void LinkGame::OnAfterLogin(TableConnection& conn) {
  if (conn.desk != m_options.desk) return;
  // The others learn who came (the person is already in the model).
  if (const ServerPerson* p = m_server.Table().Find(conn.personId)) {
    // A new player changes the seating, so the others get the whole desk again. A watcher is
    // announced with a record of that one person.
    if (IsPlayer(conn))
      ToOthers(conn, 3106, server_body::PersonSnapshot(m_server.Table().PersonsAtDesk(conn.desk)));
    else
      ToOthers(conn, 3107, server_body::PersonSnapshot({*p}));
  }
  const bool returning = conn.returning;
  // Only first logins are added, so a person who comes back does not lengthen the list.
  if (!returning) m_seen.push_back(conn.personId);

  switch (m_phase) {
    case Phase::Idle:
      if (returning) {
        // A returning person gets one message with the state of all six seats instead of the start
        // button and separate ready messages.
        m_server.Send(conn, link_code::kReadyStates, ReadyStates());
      } else {
        // A newcomer first gets the start button enabled and then one ready message for each seat
        // that is ready, computers included.
        m_server.Send(conn, link_code::kEnableStart, std::vector<uint8_t>(CLinkMessage_EnableStart::kSize, 0));
        for (int s = 0; s < kSeats; ++s)
          if (SeatReady(s)) m_server.Send(conn, link_code::kStart, StartBody(static_cast<int16_t>(s), 1));
      }
      // Even a watcher's login can matter here: at a desk with computers and no person players it
      // sets the automatic start going.
      MaybeStart();
      break;
    case Phase::Choosing:
      m_server.Send(conn, link_code::kMapChooser, MapChooserBody(m_chooser));
      break;
    case Phase::Playing:
      // Used for newcomers and returning persons alike, because during a hand both need the boards
      // as they stand now.
      SendSnapshotTo(conn);
      break;
  }
}

void LinkGame::OnClosed(TableConnection& conn) {
  // Connections that never logged in, belong to another desk or were replaced by a newer one of
  // the same person end without a message.
  if (!conn.loggedIn || conn.desk != m_options.desk || AnotherConnection(conn)) return;
  if (m_server.Table().Find(conn.personId) == nullptr) return;  // left with a message already
  // The person stays in the table model and inHand is left as it is, so a later login during the
  // hand finds the board and counters in the snapshot.
  if (IsPlayer(conn)) {
    // The seat stays in the hand; the others see the player off line.
    if (SeatValid(conn.seat)) m_seats[conn.seat].ready = false;
    ToOthers(conn, framework_code::kPlayerOffline, server_body::PlayerOffline(conn.personId));
  } else {
    // A watcher holds nothing that must be resumed, so the person is removed from the model
    // straight away.
    m_server.Table().Leave(conn.personId);
    ToOthers(conn, framework_code::kWatcherLeave, server_body::WatcherLeave(conn.personId, conn.seat, conn.watchno));
  }
}

void LinkGame::OnLeave(TableConnection& conn, const ReceivedFrame& frame) {
  // The first four bytes name the person who leaves, so a shorter body cannot be handled.
  if (frame.body.size() < 4) return;
  const uint32_t id = wire::GetU32(frame.body.data(), 0);
  if (id != conn.personId) {
    m_server.Table().Leave(id);
    return;
  }
  // A second leave message for the same person ends here, so the others are told once. OnClosed
  // makes the same test when the connection ends after a leave.
  if (m_server.Table().Find(id) == nullptr) return;
  m_server.Table().Leave(id);
  if (!conn.loggedIn) return;
  if (IsPlayer(conn)) {
    // Readiness is dropped so that whoever sits here next has to press start. The seat's part in a
    // running hand is not touched.
    if (SeatValid(conn.seat)) m_seats[conn.seat].ready = false;
    // The others' tables end the game with the reason: 1 a forced leave, 0 a normal one.
    const bool forced = frame.code == framework_code::kLeaveTable && frame.body.size() >= 8 &&
                        wire::GetU16(frame.body.data(), 6) != 0;
    ToOthers(conn, framework_code::kLeaveTable, server_body::LeaveTable(id, conn.seat, forced ? 1 : 0));
  } else {
    ToOthers(conn, framework_code::kWatcherLeave, server_body::WatcherLeave(id, conn.seat, conn.watchno));
  }
}

// ---- readiness and the start of a hand ----

bool LinkGame::SeatReady(int seat) const {
  if (seat < 0 || seat >= kSeats) return false;
  return m_phase == Phase::Idle && (m_seats[seat].computer || m_seats[seat].ready);
}

std::vector<uint8_t> LinkGame::ReadyStates() const {
  std::vector<uint8_t> b(CLinkMessage_ReadyStates::kSize, 0);
  for (int s = 0; s < kSeats; ++s)
    wire::PutI16(b.data(), offsetof(CLinkMessage_ReadyStates, ready) + 2 * size_t(s), SeatReady(s) ? 1 : 0);
  return b;
}

// Announces each computer seat as ready, to one table when one is given and otherwise to every
// table at the desk.
void LinkGame::SendReadyOfComputers(TableConnection* to) {
  for (int s = 0; s < kSeats; ++s) {
    if (!m_seats[s].computer || !SeatValid(s)) continue;
    if (to) m_server.Send(*to, link_code::kStart, StartBody(static_cast<int16_t>(s), 1));
    else ToAll(link_code::kStart, StartBody(static_cast<int16_t>(s), 1));
  }
}

void LinkGame::OnStart(TableConnection& conn, const ReceivedFrame& frame) {
  CLinkMessage_Start m;
  if (!m.NetToHost(frame.body.data(), frame.body.size()) || !IsPlayer(conn) || !SeatValid(conn.seat)) return;
  // The version is tested before the phase, so a mismatch is reported during a hand as well. The
  // seat is not marked ready, and every table gets the answer.
  if (m.value != kClientVersion) {
    ToAll(link_code::kStart, StartBody(conn.seat, kVersionMismatch));
    return;
  }
  if (m_phase != Phase::Idle) return;
  // The flag is set and announced before MaybeStart, so the tables see the last player become
  // ready before the message that names the chooser.
  m_seats[conn.seat].ready = true;
  ToAll(link_code::kStart, StartBody(conn.seat, 1));
  MaybeStart();
}

// Called whenever something may have completed the conditions: a login, a start press or the end
// of a hand. With person players the hand begins at once when all of them are ready; without any,
// a timer begins it.
void LinkGame::MaybeStart() {
  if (m_phase != Phase::Idle) return;
  const std::vector<TableConnection*> tables = TablesAtDesk();
  if (tables.empty()) return;
  bool anyPerson = false;
  for (TableConnection* c : tables) {
    if (!IsPlayer(*c) || !SeatValid(c->seat)) continue;
    anyPerson = true;
    // One connected player who has not pressed start holds up the hand. Watchers were passed over
    // above and do not count.
    if (!m_seats[c->seat].ready) return;
  }
  if (anyPerson) {
    StartHand();
    return;
  }
  // Only watchers: the computers play by themselves.
  bool anyComputer = false;
  for (const Seat& s : m_seats) anyComputer = anyComputer || s.computer;
  // A pending timer is left alone, so several watchers logging in one after another neither
  // postpone the start nor create a second timer.
  if (!anyComputer || m_autoStartTimer != 0) return;
  // The conditions are tested again when the timer fires, because a hand may have begun or the
  // last table may have gone in the meantime.
  m_autoStartTimer = m_server.ScheduleAt(m_server.Now() + m_options.autoStartMs, [this] {
    m_autoStartTimer = 0;
    if (m_phase == Phase::Idle && !TablesAtDesk().empty()) StartHand();
  });
}

void LinkGame::StartHand() {
  // A start by ready players must remove a waiting automatic start, and the id goes back to zero
  // so that MaybeStart can set a new one later.
  if (m_autoStartTimer) m_server.CancelTimer(m_autoStartTimer);
  m_autoStartTimer = 0;
  std::vector<int> personSeats;
  for (int s = 0; s < kSeats; ++s) {
    Seat& seat = m_seats[s];
    const bool person = SeatValid(s) && PersonPlayerAt(s);
    if (person) personSeats.push_back(s);
    // Membership is fixed here for the whole hand. A person who sits down later has inHand false
    // and gets no board until the next hand.
    seat.inHand = SeatValid(s) && (seat.computer || person);
    // Readiness is used up by the start, so persons have to press again for the next hand. The
    // move number and the counters begin again from zero for the same reason: they belong to one
    // hand.
    seat.ready = false;
    seat.lastMove = 0;
    seat.hints = seat.helps = seat.arranges = 0;
    seat.board.FreeGrid();
  }
  // The chooser goes round the persons' seats; without a person the server chooses.
  int16_t chooser = -1;
  for (int s : personSeats)
    if (s > m_lastChooser) {
      chooser = static_cast<int16_t>(s);
      break;
    }
  if (chooser < 0 && !personSeats.empty()) chooser = static_cast<int16_t>(personSeats.front());
  // Without persons the lowest seat in the hand is named, so that the message still carries a real
  // seat. The map itself is then drawn by the timer below.
  if (chooser < 0)
    for (int s = 0; s < kSeats; ++s)
      if (m_seats[s].inHand) {
        chooser = static_cast<int16_t>(s);
        break;
      }
  // No seat takes part, so the phase stays Idle and nothing has been sent.
  if (chooser < 0) return;
  m_lastChooser = chooser;
  m_chooser = chooser;
  m_phase = Phase::Choosing;
  ToAll(link_code::kHandStart, HandStartBody(chooser));
  // With a person in the hand no timer is set, and the phase waits for OnMapChoice from the
  // chooser's connection.
  if (personSeats.empty()) {
    m_chooseTimer = m_server.ScheduleAt(m_server.Now() + m_options.serverChoiceMs, [this] {
      m_chooseTimer = 0;
      if (m_phase == Phase::Choosing) Deal(-1);
    });
  }
}

void LinkGame::OnMapChoice(TableConnection& conn, const ReceivedFrame& frame) {
  if (frame.body.size() < static_cast<size_t>(CLinkMessage_MapChoice::kSize)) return;
  // The seat is compared as well as the phase, and watchers of the chooser's seat are turned away
  // by the player test. A refused choice is logged and changes nothing.
  if (m_phase != Phase::Choosing || !IsPlayer(conn) || conn.seat != m_chooser) {
    m_server.Log("violation " + std::to_string(conn.id) + " 607 not from the chooser");
    return;
  }
  Deal(wire::GetI16(frame.body.data(), offsetof(CLinkMessage_MapChoice, map)));
}

// Builds one layout and gives the same one to every seat in the hand, so all seats begin with
// equal boards and the tiles left can be compared at the end.
void LinkGame::Deal(int mapIndex) {
  // A cancelled choice (-1) or an index the list does not have: any map.
  if (mapIndex < 0 || mapIndex >= static_cast<int>(m_options.maps.size()))
    mapIndex = std::uniform_int_distribution<int>(0, static_cast<int>(m_options.maps.size()) - 1)(m_random);
  const ServerMap& map = m_options.maps[static_cast<size_t>(mapIndex)];
  // Cells of the map with a value above zero can hold a tile; their position in the list becomes
  // the tile's index.
  std::vector<int16_t> places;
  for (size_t i = 0; i < map.cells.size() && places.size() < static_cast<size_t>(kMaxLinkCells); ++i)
    if (map.cells[i] > 0) places.push_back(static_cast<int16_t>(i));
  // Tiles come in pairs, so the count must be even. With places 3, 7, 9, 12 and 15 the last one,
  // 15, stays empty.
  if (places.size() % 2 != 0) places.pop_back();
  // Shuffling the places and then taking them two by two scatters the partners. From 9, 3, 12, 7
  // the cells 9 and 3 share one drawn type, and 12 and 7 share another. Two pairs may draw the
  // same type.
  std::shuffle(places.begin(), places.end(), m_random);
  std::uniform_int_distribution<int> type(0, m_options.tileTypes - 1);
  std::vector<NodeEntry> cells;
  for (size_t i = 0; i + 1 < places.size(); i += 2) {
    const int16_t t = static_cast<int16_t>(type(m_random));
    cells.push_back(NodeEntry{places[i], t});
    cells.push_back(NodeEntry{places[i + 1], t});
  }
  // The shuffle left the cells in random order; this brings them back to ascending index, the
  // order that Tiles also gives.
  std::sort(cells.begin(), cells.end(), [](const NodeEntry& a, const NodeEntry& b) { return a.index < b.index; });
  m_rows = static_cast<int16_t>(map.rows);
  m_cols = static_cast<int16_t>(map.cols);
  for (Seat& s : m_seats)
    if (s.inHand) s.board.BuildFromEntries(0, m_rows, m_cols, static_cast<int16_t>(cells.size()), cells.data());
  // The boards are built before the phase changes, and the layout goes out before a computer's
  // move can, since those moves come from timers.
  m_phase = Phase::Playing;
  ToAll(link_code::kLayout, LayoutBody(m_rows, m_cols, cells));
  for (int s = 0; s < kSeats; ++s)
    if (m_seats[s].inHand && m_seats[s].computer) ScheduleComputer(s);
  // A map without a usable pair leaves nothing to play. EndHand also cancels the computer timers
  // that were just set.
  if (cells.empty()) EndHand();
}

// ---- moves ----

// Removes two alike tiles from the seat's board, as the seat's table removed them; answers
// whether they link by the board's rule (false also when nothing was removed).
bool LinkGame::ApplyPair(int seat, uint32_t first, uint32_t second) {
  LinkBoard& board = m_seats[seat].board;
  const NodeEntry a = UnpackNode(first);
  const NodeEntry b = UnpackNode(second);
  CNode* p = board.Node(a.index);
  CNode* q = board.Node(b.index);
  // Needs two different cells that still hold tiles of one type. Otherwise the board stays
  // unchanged, which also covers indexes for which the board has no node.
  if (p == nullptr || q == nullptr || p == q || p->state == NodeEmpty || q->state == NodeEmpty || p->type != q->type)
    return false;
  // The link test has to come before the removal, as it depends on both tiles being there. The
  // pair is removed whatever the test says, which keeps the server's copy equal to the board at
  // the player's table.
  const bool links = board.CanLink(p, q);
  board.ClearPair(&a, &b);
  return links;
}

void LinkGame::SendPair(int seat, uint32_t first, uint32_t second, int32_t moveNo, int16_t leftRaw) {
  CLinkMessage_Pair m;
  m.seat = static_cast<int16_t>(seat);
  m.first = first;
  m.second = second;
  m.move_no = moveNo;
  // Read from the board after the removal, so the caller must have applied the pair already.
  // leftRaw is passed through as the caller gives it.
  m.help_num = m_seats[seat].board.LeftNum();  // shown as the seat's tiles left
  m.left_num = leftRaw;
  const std::vector<uint8_t> b = RecordBytes(m);
  ToAll(link_code::kPairIn, b);
}

void LinkGame::OnMove(TableConnection& conn, const ReceivedFrame& frame) {
  CLinkMessage_Pair m;
  if (!m.NetToHost(frame.body.data(), frame.body.size()) || !IsPlayer(conn)) return;
  const int seat = conn.seat;
  if (m_phase != Phase::Playing || !SeatValid(seat) || !m_seats[seat].inHand) return;
  // A wrong seat number in the message is only logged. The move is applied to the seat of the
  // connection, never to the one the message names.
  if (m.seat != seat) m_server.Log("violation " + std::to_string(conn.id) + " 611 for seat " + std::to_string(m.seat));
  Seat& s = m_seats[seat];
  // A move sent again after a resumption and counted before changes nothing.
  if (m.move_no > s.lastMove) {
    if (!ApplyPair(seat, m.first, m.second))
      m_server.Log("violation " + std::to_string(conn.id) + " 611 move " + std::to_string(m.move_no) +
                   " is not a linkable pair");
    // The number is counted even when the pair was refused, so sending the same move again does
    // not repeat the attempt.
    s.lastMove = m.move_no;
    // In this direction help_num holds the player's own count of hints; in the answer the same
    // field holds the tiles left.
    s.hints = m.help_num;
  }
  // A repeated move is answered too, with the current number of tiles left, so a resumed table
  // gets the reply it may have missed.
  SendPair(seat, m.first, m.second, m.move_no, wire::GetI16(frame.body.data(), offsetof(CLinkMessage_Pair, left_num)));
  CheckEnd(seat);
}

// Called after SendPair, so the tables see the last pair removed before they get the result.
void LinkGame::CheckEnd(int seat) {
  if (m_phase == Phase::Playing && m_seats[seat].board.LeftNum() == 0) EndHand();
}

void LinkGame::ScheduleComputer(int seat) {
  // A pace below 1 counts as 1. The delay is drawn within a quarter on each side: 5000 gives 3750
  // to 6250 ms, while 3 gives exactly 3 because 3 / 4 is 0 in whole numbers.
  const int pace = std::max(1, m_options.paceMs);
  const int delay = std::uniform_int_distribution<int>(pace - pace / 4, pace + pace / 4)(m_random);
  m_seats[seat].timer = m_server.ScheduleAt(m_server.Now() + delay, [this, seat] {
    // The timer has fired, so its id is cleared before the move; EndHand, which the move may
    // reach, must not cancel a timer that is already spent.
    m_seats[seat].timer = 0;
    ComputerMove(seat);
  });
}

void LinkGame::ComputerMove(int seat) {
  // Guards against a hand that ended between the setting of the timer and its call.
  if (m_phase != Phase::Playing || !m_seats[seat].inHand) return;
  Seat& s = m_seats[seat];
  LinkPathList pairs;
  s.board.MatchNum(pairs);
  // Re-arranging takes up the whole turn; the computer removes its next pair only after another
  // delay.
  if (pairs.empty()) {
    if (s.board.LeftNum() > 0) Arrange(seat);
    ScheduleComputer(seat);
    return;
  }
  const LinkPath& pick = pairs[std::uniform_int_distribution<size_t>(0, pairs.size() - 1)(m_random)];
  // The index and type are copied out before ClearPair, because pick points to nodes on the board
  // that the removal changes.
  const NodeEntry a{s.board.IndexOf(pick.first), pick.first->type};
  const NodeEntry b{s.board.IndexOf(pick.second), pick.second->type};
  s.board.ClearPair(&a, &b);
  ++s.lastMove;
  // Two tiles have just gone, so LeftNum() + 2 is the number before the move: with 38 left now,
  // left_num carries 40 and help_num 38.
  SendPair(seat, PackNode(a), PackNode(b), s.lastMove, static_cast<int16_t>(s.board.LeftNum() + 2));
  CheckEnd(seat);
  // CheckEnd may have ended the hand. In that case no new timer is set, and the computer waits for
  // the next Deal.
  if (m_phase == Phase::Playing) ScheduleComputer(seat);
}

void LinkGame::Arrange(int seat) {
  Seat& s = m_seats[seat];
  std::vector<NodeEntry> tiles = Tiles(s.board);
  // Only the types are shuffled and the occupied cells stay the same. Each type keeps its number
  // of tiles, so the partners are still there.
  std::vector<int16_t> types;
  for (const NodeEntry& e : tiles) types.push_back(e.type);
  // A few tries for an arrangement with a pair that links.
  for (int attempt = 0; attempt < 20; ++attempt) {
    std::shuffle(types.begin(), types.end(), m_random);
    for (size_t i = 0; i < tiles.size(); ++i) {
      tiles[i].type = types[i];
      // The board is changed at every try because MatchNum works on the board itself. The loop
      // stops at the first arrangement with a link; after 20 tries the last one stays.
      s.board.SetNodeType(tiles[i].index, types[i]);
    }
    if (tiles.empty() || s.board.MatchNum() > 0) break;
  }
  ++s.arranges;
  // Sent after the loop, so the tables see only the final arrangement and none of the tries.
  ToAll(link_code::kArranged, ArrangedBody(static_cast<int16_t>(seat), tiles));
}

void LinkGame::OnArrange(TableConnection& conn, const ReceivedFrame& frame) {
  if (frame.body.size() < static_cast<size_t>(CLinkMessage_ArrangeRequest::kSize) || !IsPlayer(conn)) return;
  if (m_phase != Phase::Playing || !SeatValid(conn.seat) || !m_seats[conn.seat].inHand) return;
  Arrange(conn.seat);
}

// ---- help between a player and the watchers of the seat ----

void LinkGame::OnHelpRequest(TableConnection& conn, const ReceivedFrame& frame) {
  CLinkMessage_HelpRequest m;
  if (!m.NetToHost(frame.body.data(), frame.body.size()) || !IsPlayer(conn) || !SeatValid(conn.seat)) return;
  // The count belongs to the seat and goes into the snapshot, so a player who returns gets it
  // back.
  ++m_seats[conn.seat].helps;
  CLinkMessage_HelpRequest out;
  out.seat = conn.seat;
  out.value = 1;
  const std::vector<uint8_t> b = RecordBytes(out);
  // The player's own copy counts the request at the player's table.
  ToSeat(conn.seat, link_code::kHelpRequest, b);
}

void LinkGame::OnFriendHint(TableConnection& conn, const ReceivedFrame& frame) {
  CLinkMessage_FriendHint m;
  // Only watchers can give a hint; one sent by a player is dropped.
  if (!m.NetToHost(frame.body.data(), frame.body.size()) || IsPlayer(conn) || !SeatValid(conn.seat)) return;
  m.seat = conn.seat;  // a watcher suggests for the seat it watches
  const std::vector<uint8_t> b = RecordBytes(m);
  // The sender is left out; the player and the other watchers of the seat get the hint.
  ToSeat(conn.seat, link_code::kFriendHint, b, &conn);
}

// ---- chat and magic actions ----

void LinkGame::OnChat(TableConnection& conn, const ReceivedFrame& frame) {
  // The body must hold the font header and at least one byte of text. It is passed on unchanged
  // under the server's chat code, whichever of the two chat codes brought it.
  if (!conn.loggedIn || frame.body.size() < ChatFontHeader::kSize + 1) return;
  for (TableConnection* c : TablesAtDesk()) m_server.Send(*c, framework_code::kChatFromServer, frame.body);
}

void LinkGame::OnMagicAction(TableConnection& conn, const ReceivedFrame& frame) {
  if (!conn.loggedIn || frame.body.size() != static_cast<size_t>(MagicActionMessage::kSize)) return;
  // While refusal is switched on by the magic-refuse command, only the sender gets an answer and
  // the other tables see nothing.
  if (m_refuseMagic) {
    m_server.Send(conn, framework_code::kMagicActionFailed, server_body::MagicActionFailed(conn.personId, m_refuseReason));
    return;
  }
  ToAll(framework_code::kMagicAction, frame.body);
}

// ---- the end of a hand ----

bool LinkGame::EndHand() {
  if (m_phase == Phase::Idle) return false;
  // The hand can be ended while the map is still being chosen, so the waiting choice is cancelled;
  // otherwise its id would stay set.
  if (m_chooseTimer) m_server.CancelTimer(m_chooseTimer);
  m_chooseTimer = 0;
  CLinkMessage_Result r;
  int16_t fewest = -1;
  for (int s = 0; s < kSeats; ++s) {
    Seat& seat = m_seats[s];
    if (seat.timer) m_server.CancelTimer(seat.timer);
    seat.timer = 0;
    // Seats outside the hand are skipped here and in the loops below, so they neither win nor lose
    // and do not affect the lowest count.
    if (!seat.inHand) continue;
    r.left[s] = seat.board.LeftNum();
    if (fewest < 0 || r.left[s] < fewest) fewest = r.left[s];
  }
  // The number of seats that share the lowest count decides between a win and a draw.
  int winners = 0;
  for (int s = 0; s < kSeats; ++s)
    if (m_seats[s].inHand && r.left[s] == fewest) ++winners;
  for (int s = 0; s < kSeats; ++s) {
    if (!m_seats[s].inHand) continue;
    // Ten points from every seat with more tiles left, ten to every seat with fewer.
    int score = 0;
    // With 0, 4 and 4 tiles left, the first seat gets 10 + 10 = 20 and each of the others gets -10
    // + 0 = -10. Across the seats of a hand the scores add up to zero.
    for (int o = 0; o < kSeats; ++o)
      if (o != s && m_seats[o].inHand) score += r.left[o] > r.left[s] ? 10 : (r.left[o] < r.left[s] ? -10 : 0);
    r.hand_score[s] = score;
    const ServerPerson* at = m_server.Table().PlayerAt(m_options.desk, static_cast<int16_t>(s));
    ServerPerson* p = at ? m_server.Table().FindMutable(at->id) : nullptr;
    // The totals are kept in the person's record, so they grow from hand to hand. A seat whose
    // person has left still gets a hand score, but no totals.
    if (p) {
      p->gamescore += score;
      if (r.left[s] != fewest) ++p->losenum;
      else if (winners == 1) ++p->winnum;
      else ++p->equalnum;
      r.total_score[s] = p->gamescore;
      r.won[s] = p->winnum;
      r.lost[s] = p->losenum;
      r.drawn[s] = p->equalnum;
    }
  }
  std::vector<uint8_t> b(CLinkMessage_Result::kSize, 0);
  for (int s = 0; s < kSeats; ++s) {
    wire::PutI16(b.data(), offsetof(CLinkMessage_Result, left) + 2 * size_t(s), r.left[s]);
    wire::PutI32(b.data(), offsetof(CLinkMessage_Result, hand_score) + 4 * size_t(s), r.hand_score[s]);
    wire::PutI32(b.data(), offsetof(CLinkMessage_Result, total_score) + 4 * size_t(s), r.total_score[s]);
    wire::PutI32(b.data(), offsetof(CLinkMessage_Result, won) + 4 * size_t(s), r.won[s]);
    wire::PutI32(b.data(), offsetof(CLinkMessage_Result, lost) + 4 * size_t(s), r.lost[s]);
    wire::PutI32(b.data(), offsetof(CLinkMessage_Result, drawn) + 4 * size_t(s), r.drawn[s]);
  }
  // The phase must be Idle before MaybeStart below, which does nothing in any other phase. The
  // boards were read for the result above and can be freed now.
  m_phase = Phase::Idle;
  for (Seat& s : m_seats) {
    s.inHand = false;
    s.ready = false;
    s.board.FreeGrid();
  }
  ToAll(link_code::kResult, b);
  // The players may start the next hand (the table's start button comes back with 601).
  ToAll(link_code::kEnableStart, std::vector<uint8_t>(CLinkMessage_EnableStart::kSize, 0));
  // The tables begin the next round of readiness from nothing, so the computers are announced
  // again after the start button is enabled.
  SendReadyOfComputers(nullptr);
  // The flags were just cleared, so a connected player always holds up the next hand here. At a
  // table without persons this sets the automatic start.
  MaybeStart();
  return true;
}

// ---- resumption ----

void LinkGame::SendSnapshotTo(TableConnection& conn) {
  // The record's fixed part comes first and the tiles of the seats follow it in seat order, so the
  // body grows while it is filled.
  std::vector<uint8_t> b(CLinkMessage_Snapshot::kSize, 0);
  wire::PutI16(b.data(), offsetof(CLinkMessage_Snapshot, rows), m_rows);
  wire::PutI16(b.data(), offsetof(CLinkMessage_Snapshot, cols), m_cols);
  for (int s = 0; s < kSeats; ++s) {
    if (!m_seats[s].inHand) continue;
    const std::vector<NodeEntry> tiles = Tiles(m_seats[s].board);
    const size_t n = std::min<size_t>(tiles.size(), kMaxLinkCells);
    // The counts tell the reader where one seat's tiles end. With 4 tiles in seat 0 and 6 in seat
    // 2, the counts begin 4, 0, 6; the first four entries belong to seat 0 and the next six to
    // seat 2.
    wire::PutI16(b.data(), offsetof(CLinkMessage_Snapshot, counts) + 2 * size_t(s), static_cast<int16_t>(n));
    for (size_t i = 0; i < n; ++i) {
      const size_t at = b.size();
      // Growing the vector can move its storage, so b.data() is fetched again for each write.
      b.resize(at + 4);
      wire::PutU32(b.data(), at, PackNode(tiles[i]));
    }
  }
  // The counters are those of the connection's seat, which for a watcher is the seat being
  // watched. last_move_no is the mark OnMove compares with, so it shows which moves the server has
  // counted.
  if (SeatValid(conn.seat)) {
    const Seat& own = m_seats[conn.seat];
    wire::PutI32(b.data(), offsetof(CLinkMessage_Snapshot, last_move_no), own.lastMove);
    wire::PutI16(b.data(), offsetof(CLinkMessage_Snapshot, system_helps), own.hints);
    wire::PutI16(b.data(), offsetof(CLinkMessage_Snapshot, help_requests), own.helps);
    wire::PutI16(b.data(), offsetof(CLinkMessage_Snapshot, arranges), own.arranges);
  }
  m_server.Send(conn, link_code::kSnapshot, b);
}

// ---- control lines of the game table ----

bool LinkGame::OnCommand(const std::vector<std::string>& w, std::string& error) {
  auto number = [](const std::string& s, long long& v) {
    char* end = nullptr;
    // Base 0 accepts decimal, hexadecimal and octal, so 16, 0x10 and 020 all give 16. The whole
    // word must be used up: 16ms is refused.
    v = std::strtoll(s.c_str(), &end, 0);
    return !s.empty() && end && *end == '\0';
  };
  long long v = 0;
  const std::string& verb = w[0];
  if (verb == "end-hand") {
    if (!EndHand()) error = "no hand running";
    return true;
  }
  if (verb == "pace") {
    // The size is tested first, so w[1] is read only when it exists. A new pace applies from the
    // next ScheduleComputer; a timer already set keeps its delay.
    if (w.size() != 2 || !number(w[1], v) || v < 1 || v > 3600000) error = "pace <ms>";
    else m_options.paceMs = static_cast<int>(v);
    return true;
  }
  if (verb == "pair") {
    // One pair that links on the seat's board as the server holds it now, in cells
    // (row * cols + col), for a driver that plays the seat with the mouse.
    if (w.size() != 2 || !number(w[1], v) || v < 0 || v >= kSeats) {
      error = "pair <seat>";
      return true;
    }
    const LinkBoard* board = Board(static_cast<int>(v));
    if (board == nullptr) {
      error = "seat " + w[1] + " plays no hand";
      return true;
    }
    // The line holds seat, rows, columns and tiles left, then two cells or the word none. For
    // example, pair 2 8 12 40 13 25 names cells 13 and 25 on an 8 by 12 board.
    std::string line = "pair " + std::to_string(v) + " " + std::to_string(board->Rows()) + " " +
                       std::to_string(board->Cols()) + " " + std::to_string(board->LeftNum());
    LinkPathList pairs;
    board->MatchNum(pairs);
    if (pairs.empty()) line += " none";
    else line += " " + std::to_string(board->IndexOf(pairs[0].first)) + " " + std::to_string(board->IndexOf(pairs[0].second));
    m_server.Log(line);
    return true;
  }
  if (verb == "referee-enter") {
    // The kind is optional and stays 2 when the fourth word is absent.
    long long kind = 2;
    if (w.size() < 3 || w.size() > 4 || !number(w[1], v) || (w.size() == 4 && !number(w[3], kind))) {
      error = "referee-enter <id> <username> [kind]";
      return true;
    }
    // Only the message is sent; the referee is not added to the table model.
    ToAll(framework_code::kRefereeEnter,
          server_body::RefereeEnter(static_cast<uint32_t>(v), w[2], static_cast<uint16_t>(kind), m_options.desk));
    return true;
  }
  if (verb == "referee-leave") {
    if (w.size() != 2 || !number(w[1], v)) error = "referee-leave <id>";
    else ToAll(framework_code::kRefereeLeave, server_body::RefereeLeave(static_cast<uint32_t>(v)));
    return true;
  }
  if (verb == "chat-ban") {
    if (w.size() != 3 || !number(w[1], v) || (w[2] != "on" && w[2] != "off")) {
      error = "chat-ban <id> on|off";
      return true;
    }
    ServerPerson* p = m_server.Table().FindMutable(static_cast<uint32_t>(v));
    if (p == nullptr) {
      error = "no person " + w[1] + " at the table";
      return true;
    }
    // Bit 15 alone holds the ban set here; the lower fifteen bits keep their values in both
    // directions.
    if (w[2] == "on") p->forbidtype |= 0x8000;
    else p->forbidtype &= 0x7FFF;
    // The changed record reaches the tables through a new snapshot of the whole desk.
    ToAll(3106, server_body::PersonSnapshot(m_server.Table().PersonsAtDesk(m_options.desk)));
    return true;
  }
  if (verb == "magic-refuse") {
    // The word off is tested before the number. Switching refusal off keeps the old reason, which
    // is not used until a new one is set.
    if (w.size() == 2 && w[1] == "off") {
      m_refuseMagic = false;
    } else if (w.size() == 2 && number(w[1], v) && v >= 0 && v <= 0xFFFF) {
      m_refuseMagic = true;
      m_refuseReason = static_cast<uint16_t>(v);
    } else {
      error = "magic-refuse <reason>|off";
    }
    return true;
  }
  return false;
}
