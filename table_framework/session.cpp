// The play table's side of the game-server connection: connect, send, the checks of every
// received frame, the keep-alive, the watchdog and the retry timers.
#include <cstdio>

#include "table_framework/framework_messages.h"
#include "table_framework/play_table.h"

// Any earlier connection is closed before the proxy is chosen. Socket type 0 means SOCKS4 and 1
// means SOCKS5; every other value falls through to HTTP. SOCKS4 is set up without a name or
// password even when the settings ask for one.
void CPtbPokeSalonImp::ConnectGameServer(const ConnectionSettings& s) {
  m_Socket.Close();
  if (s.m_nUseProxy) {
    if (s.m_nSocketType == 0) {
      m_Socket.SetProxy(proxy_kind::kSocks4, s.m_strProxyIp, s.m_nProxyPort);
    } else if (s.m_nSocketType == 1) {
      if (s.m_nProxyNeedsPassword)
        m_Socket.SetProxyWithPassword(proxy_kind::kSocks5WithPassword, s.m_strProxyIp, s.m_nProxyPort,
                                      s.m_strProxyUserName, s.m_strProxyPassword);
      else
        m_Socket.SetProxyWithPassword(proxy_kind::kSocks5, s.m_strProxyIp, s.m_nProxyPort, "", "");
    } else if (s.m_nProxyNeedsPassword) {
      m_Socket.SetProxyWithPassword(proxy_kind::kHttp, s.m_strProxyIp, s.m_nProxyPort, s.m_strProxyUserName,
                                    s.m_strProxyPassword);
    } else {
      m_Socket.SetProxy(proxy_kind::kHttp, s.m_strProxyIp, s.m_nProxyPort);
    }
  }
  m_Socket.Connect(s.m_strGameServerIp, s.m_nGameServerPort);
}

void CPtbPokeSalonImp::OnSocketConnected() {
  if (m_bGameOver) {
    // Nothing is said on a connection that came too late.
    m_Socket.Close();
    return;
  }
  m_Socket.SetUp(60000);
  // Reaching the server clears the connection count but not m_nProtocolFailures, which needs a
  // verified frame.
  m_nRetryCount = 0;
  m_bExpectHeader = 1;
  // Without a local person no enter message goes out, yet the header is still requested below. The
  // desk and seat are converted from the local view to the server's numbering first.
  if (PersonRecord* me = GetMe()) {
    const TableModeGlobals& g = GetTableModeGlobals();
    EnterTableMessage enter;
    enter.person_id = me->id;
    enter.desk = GetServerDeskNo(me->deskno, me->seatno);
    enter.seat = GetServerSeatNo(me->deskno, me->seatno);
    enter.watchno = me->watchno;
    enter.service_type = g.serviceType;
    enter.game_type = g.gameType;
    enter.sub_type = g.subType;
    SendFrameworkMessage(enter, false);
  }
  ArmNextHeader();
  SetTableTimer(table_timer::kLongRetry, table_timer::kLongRetryMs);
}

void CPtbPokeSalonImp::OnSocketConnectFailed() {
  if (m_bGameOver) return;
  ShowTimedNotice(table_text::kConnectFailed, 2000);
  // The notice is modal and messages run while it is up, so the game may have ended meanwhile;
  // arming the watchdog then would revive a finished session.
  if (m_bGameOver) return;
  // The failed connection is counted by the watchdog, which also tries again; without it
  // the first connection of a table that cannot connect would wait for ever. The retry
  // timers must not count the same attempt a second time.
  m_bReconnecting = 1;
  StopRetryTimers();
  RestartWatchdog();
}

void CPtbPokeSalonImp::StopRetryTimers() {
  KillTableTimer(table_timer::kRetry);
  KillTableTimer(table_timer::kLongRetry);
}

// Gives the server a fresh 45 seconds. ReceiveFrameData calls this for every delivery, so the
// watchdog fires only after a full period of silence.
void CPtbPokeSalonImp::RestartWatchdog() {
  KillTableTimer(table_timer::kWatchdog);
  SetTableTimer(table_timer::kWatchdog, table_timer::kWatchdogMs);
}

void CPtbPokeSalonImp::RestartKeepAlive() {
  KillTableTimer(table_timer::kKeepAlive);
  SetTableTimer(table_timer::kKeepAlive, table_timer::kKeepAliveMs);
}

bool CPtbPokeSalonImp::SendKeepAlive() {
  if (!m_Socket.IsPresent()) return false;
  TableFrameHeader header(framework_code::kKeepAlive, 0);
  TableFrameBuffer frame;
  header.PackEmpty(frame);
  bool sent = m_Socket.Send(frame.GetData(), frame.GetSize());
  // The period restarts even when the send failed, so the next keep-alive is still tried. Without
  // a socket the function has already returned and the timer is left as it was.
  RestartKeepAlive();
  return sent;
}

void CPtbPokeSalonImp::ArmNextHeader() { m_Socket.Receive(static_cast<int32_t>(TableFrameHeader::kSize)); }

// Closes the connection and stops the keep-alive, retry and watchdog timers, so none of them can
// reconnect. The exit-block timer keeps running, since it concerns the exit button's lock and not
// the connection.
void CPtbPokeSalonImp::StopSession() {
  m_Socket.Close();
  KillTableTimer(table_timer::kKeepAlive);
  KillTableTimer(table_timer::kKeepAlive2);
  StopRetryTimers();
  KillTableTimer(table_timer::kWatchdog);
}

void CPtbPokeSalonImp::GameOverCannotConnect() { EndGameWithNotice(table_text::kCannotConnect); }

void CPtbPokeSalonImp::EndGameWithNotice(const std::string& text) {
  // Set before the session stops and the notice opens, so a late socket event finds the game over
  // and does not reconnect.
  m_bGameOver = 1;
  StopSession();
  ShowEndOfGameNotice(text);
}

void CPtbPokeSalonImp::EndGameAndCloseTable() {
  m_bGameOver = 1;
  StopSession();
  CloseTable();
}

void CPtbPokeSalonImp::EndAfterFailedAttempts(UINT timerToKill) {
  m_nRetryCount = 0;
  m_bGameOver = 1;
  KillTableTimer(timerToKill);
  StopSession();
  ShowEndOfGameNotice(table_text::kCannotConnect);
}

void CPtbPokeSalonImp::FailedAttemptWithNotice() {
  // While the modal notice is up the loop keeps serving timers: none of them may start a
  // connection or count an attempt behind it.
  StopSession();
  m_bExpectHeader = 1;
  ++m_nRetryCount;
  ++m_nProtocolFailures;
  m_bReconnecting = 1;
  // Both counts must stay within 3. If each new connection succeeds and then delivers a broken
  // frame, m_nRetryCount goes back to 0 every time and reaches only 1, while m_nProtocolFailures
  // climbs 1, 2, 3, 4 and ends the game.
  if (m_nRetryCount <= 3 && m_nProtocolFailures <= 3) {
    ShowModalMessage(table_text::kNetworkFault);
    if (m_bGameOver) return;
    // A new connection that stays silent is counted by the watchdog.
    SetTableTimer(table_timer::kWatchdog, table_timer::kWatchdogMs);
    Connect();
  } else {
    m_nRetryCount = 0;
    m_nProtocolFailures = 0;
    // Marked over before the modal message, because events handled while it is open must not start
    // another connection.
    m_bGameOver = 1;
    ShowModalMessage(table_text::kCannotConnect);
    CloseTable();
  }
}

bool CPtbPokeSalonImp::CheckFrameStamp(const TableFrameHeader& header) {
  // Stamps must strictly increase: after 7, a frame with 8 passes and becomes the new mark, while
  // another 7 counts as a failed attempt. A stamp of 0 is accepted without moving the mark.
  if (header.stamp == 0) return true;
  if (header.stamp > m_nLastRecvStamp) {
    m_nLastRecvStamp = header.stamp;
    return true;
  }
  FailedAttemptWithNotice();
  return false;
}

BOOL CPtbPokeSalonImp::CheckFrameTrailer(const TableFrameHeader& header, uint32_t frameLength,
                                         const uint8_t* bodyWithTrailer) {
  if (IsTrailerExemptCode(header.type)) return TRUE;
  if (!bodyWithTrailer || frameLength < TableFrameTrailer::kSize) return FALSE;
  // The length test above must come first, as this unsigned subtraction would wrap. A frame length
  // of 57 leaves 40 body bytes, and the 17-byte trailer starts at offset 40.
  const size_t bodyLength = frameLength - TableFrameTrailer::kSize;
  return TableFrameTrailer::Verify(bodyWithTrailer + bodyLength, header.stamp, bodyLength, bodyWithTrailer) ? TRUE
                                                                                                         : FALSE;
}

// The login answer supplies the values both directions continue from; the next stamped frame must
// carry a stamp above recv_stamp.
void CPtbPokeSalonImp::SetSessionValues(const SessionStartMessage& login) {
  TableSessionState& s = GetTableSessionState();
  s.sessionValue = login.session_value;
  s.sendCounter = login.send_counter;
  m_nLastRecvStamp = login.recv_stamp;
}

// Alternates between two states held in m_bExpectHeader: a header is checked and its code and
// length are kept, then the body of that length is requested and checked against them. Every
// failure path goes through FailedAttemptWithNotice, which sets the state back to header for the
// next connection.
void CPtbPokeSalonImp::ReceiveFrameData(const uint8_t* data, size_t length) {
  RestartWatchdog();
  if (m_bExpectHeader) {
    TableFrameHeader header;
    if (!data || !TableFrameHeader::FromWire(data, length, header)) {
      FailedAttemptWithNotice();
      return;
    }
    m_nRecvCode = header.type;
    m_nRecvLength = header.length;
    if (!CheckFrameStamp(header)) return;
    // A frame without a body ends here: it is not dispatched, and the next header is requested at
    // once.
    if (header.length == 0) {
      ArmNextHeader();
      return;
    }
    // A body has to hold at least its trailer, so lengths 1 to 16 are refused, as is anything
    // above 65536, before the socket is asked for that many bytes.
    if (header.length < TableFrameTrailer::kSize || header.length > kMaxReceivedFrameLength) {
      FailedAttemptWithNotice();
      return;
    }
    m_bExpectHeader = 0;
    m_Socket.Receive(static_cast<int32_t>(header.length));
    return;
  }
  TableFrameHeader checked;
  checked.type = m_nRecvCode;
  checked.length = m_nRecvLength;
  checked.stamp = m_nLastRecvStamp;
  if (!data || length < m_nRecvLength || !CheckFrameTrailer(checked, m_nRecvLength, data)) {
    FailedAttemptWithNotice();
    return;
  }
  // Switched back before the handler runs, because the handler may request the next header itself.
  m_bExpectHeader = 1;
  // A frame whose digest was verified shows the connection sound again.
  if (!IsTrailerExemptCode(m_nRecvCode)) m_nProtocolFailures = 0;
  HandleCheckedFrame(m_nRecvCode, m_nRecvLength, data, static_cast<int32_t>(length));
}

void CPtbPokeSalonImp::HandleCheckedFrame(uint16_t code, uint32_t frameLength, const uint8_t* body,
                                          int32_t eventLength) {
  if (!DispatchFrameworkMessage(static_cast<int16_t>(code), static_cast<int32_t>(frameLength), m_pTableWnd, body,
                                eventLength))
    ArmNextHeader();
}

BOOL CPtbPokeSalonImp::OnTableTimer(HWND, UINT id) {
  using namespace table_timer;
  switch (id) {
    case kKeepAlive:
    case kKeepAlive2:
      SendKeepAlive();
      return TRUE;
    case kRetry:
    case kLongRetry:
      // Attempts 1 to 3 reconnect and arm the same timer again with its own period; the fourth
      // ends the game. A successful connection in between starts the count again.
      ++m_nRetryCount;
      m_bReconnecting = 1;
      if (m_nRetryCount <= 3) {
        Connect();
        SetTableTimer(id, id == kRetry ? kRetryMs : kLongRetryMs);
      } else {
        EndAfterFailedAttempts(id);
      }
      return TRUE;
    case kWatchdog:
      // Silence for the whole period means the connection is treated as lost, so keep-alives stop
      // until something is sent on a new one. The watchdog is neither stopped nor armed again here
      // while attempts remain.
      KillTableTimer(kKeepAlive);
      KillTableTimer(kKeepAlive2);
      ++m_nRetryCount;
      m_bReconnecting = 1;
      if (m_nRetryCount <= 3)
        Connect();
      else
        EndAfterFailedAttempts(kWatchdog);
      return TRUE;
    case kExitBlock:
      // Killed on its first tick, so it acts as a one-shot that allows exit requests again.
      KillTableTimer(kExitBlock);
      m_bExitRequestAllowed = 1;
      return TRUE;
    default:
      return FALSE;
  }
}
