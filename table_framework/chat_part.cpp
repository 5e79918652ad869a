/*
 * Carries chat between the control, the table's person records and the server connection. An
 * outgoing line gets the local person's label, is cut to the wire limit, packed and sent through
 * the counted socket reference. An incoming body is unpacked and matched to a record by id, then
 * relabelled from that record, so the speaker name shown comes from the table and not from the
 * sender's text. The control pointer must be set by the game's CreateControl before Init or a call
 * that shows something.
 */
#include "table_framework/chat_part.h"

#include <cstdio>
#include <cstring>
#include <fstream>

#include "platform/base/path.h"
#include "platform/com/host.h"
#include "platform/win/common_dialogs.h"
#include "platform/win/window.h"
#include "table_framework/person_record.h"
#include "table_framework/play_table.h"
#include "table_framework/socket_wrapper.h"

using platform::com::CheckResult;

namespace {
intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }
constexpr const IID& kChatIid = ptb_controls::kIidParley;
}  // namespace

// The control interface is let go before the window that hosts it. The socket reference released
// here is the one SetSocket took.
CPtbChatImp::~CPtbChatImp() {
  m_pChatCtrl.Release();
  m_wndChat.reset();
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = nullptr;
}

BOOL CPtbChatImp::Create(HWND window, HWND parent) {
  // Both handles are stored before CreateControl so that the game's override can already read
  // them; they stay set when creation fails.
  m_pWindow = window;
  m_pParent = parent;
  if (!CreateControl(window)) {
    MessageBoxA(nullptr, kCreateChatErrorText, "", MB_OK);
    return FALSE;
  }
  OnCreated();
  return TRUE;
}

HWND CPtbChatImp::GetControlWindow() const { return m_wndChat ? m_wndChat->Window() : nullptr; }

void CPtbChatImp::Move(int x, int y, int cx, int cy) {
  // IsWindow covers a handle whose window has already been destroyed. With SWP_NOZORDER the null
  // insert-after argument is ignored.
  if (HWND w = GetControlWindow(); w && IsWindow(w)) SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER);
}

void CPtbChatImp::Init() {
  const ChatSkinValues v = GetSkinValues();
  // The first two calls are not checked.
  if (m_pChatCtrl) {
    m_pChatCtrl->Op7(static_cast<LONG>(v.value[0]));
    m_pChatCtrl->Op9(static_cast<LONG>(v.value[1]));
  }
  CheckResult(m_pChatCtrl->Op21(static_cast<LONG>(v.value[2])), kChatIid);
  // The handles do not go out in index order: 1, 2 and 3 go to operations 13 to 15, and handle 0
  // follows to operation 16.
  CheckResult(m_pChatCtrl->Op13(v.handle[1]), kChatIid);
  CheckResult(m_pChatCtrl->Op14(v.handle[2]), kChatIid);
  CheckResult(m_pChatCtrl->Op15(v.handle[3]), kChatIid);
  CheckResult(m_pChatCtrl->Op16(v.handle[0]), kChatIid);
  CheckResult(m_pChatCtrl->Op20(v.handle[4]), kChatIid);
  CheckResult(m_pChatCtrl->Op29(v.handle[5]), kChatIid);
  CheckResult(m_pChatCtrl->Op33(v.handle[6]), kChatIid);
  CheckResult(m_pChatCtrl->Op34(v.handle[7]), kChatIid);
}

void CPtbChatImp::SetSocket(IDispatch* socket) {
  // AddRef comes before Release, so setting the same pointer again cannot drop its last reference
  // in between. Null simply clears the socket.
  if (socket) socket->AddRef();
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = socket;
}

BOOL CPtbChatImp::OnNetMessage(int16_t type, int32_t, HWND, const uint8_t* body, int32_t bodyLength) {
  if (type != 3021 && type != 3009 && type != 3819) return FALSE;
  // All three codes carry the same body, so the 3021 type reads each of them; the trailer form
  // plays no part in Unpack.
  CPtbChatMessage_InDesk message;
  if (body && bodyLength > 0 && message.Unpack(body, static_cast<size_t>(bodyLength))) {
    if (const PersonRecord* sender = FindPersonById(message.header.person_id)) {
      ChatTextStyle style;
      message.header.GetStyle(style);
      style.spare = 0;
      ShowInstantMessage(style, ReceivedLine(*sender, message.text).c_str());
    }
  }
  // Asked for even when the body was refused or the sender is unknown, so that one dropped line
  // does not hold up the frames behind it.
  CPtbSocket(m_pSocket).Receive(static_cast<int32_t>(TableFrameHeader::kSize));
  return TRUE;
}

std::string CPtbChatImp::SpeakerLabel() {
  PersonRecord* me = GetMe();
  return me ? SpeakerLabelOf(*me) : std::string();
}

std::string CPtbChatImp::SpeakerLabelOf(const PersonRecord& p) {
  char label[256];
  // A watchno of -1 marks a player; otherwise the person is a watcher, and the player at the same
  // desk and seat is named if there is one. Watcher A(b) behind player C becomes "A(b[旁观<C>])说".
  // Each name is cut at 33 bytes, so three names take at most 99 and the label fits its buffer.
  if (p.watchno == -1) {
    std::snprintf(label, sizeof label, "%.33s(%.33s)说", p.nickname, p.username);
  } else if (PersonRecord* player = FindPersonByDeskSeat(p.deskno, p.seatno, kPersonStatusPlaying)) {
    std::snprintf(label, sizeof label, "%.33s(%.33s[旁观<%.33s>])说", p.nickname, p.username, player->nickname);
  } else {
    std::snprintf(label, sizeof label, "%.33s(%.33s[旁观])说", p.nickname, p.username);
  }
  return label;
}

std::string CPtbChatImp::ReceivedLine(const PersonRecord& sender, const std::string& text) {
  static const std::string kColon = "：";
  const std::string label = SpeakerLabelOf(sender);
  std::string typed;
  // With label "A(b)说" and text "A(b)说：hi" only "hi" is left. The label is then put back in front,
  // so a matching line comes out unchanged.
  if (text.compare(0, label.size() + kColon.size(), label + kColon) == 0) {
    typed = text.substr(label.size() + kColon.size());
  } else {
    // Another label (the sender's view of itself): the text after its first "：", read
    // character by character so that a trail byte is never taken for a lead byte.
    typed = text;
    for (size_t i = 0; i < text.size();) {
      // If no "：" is found, the loop ends with the whole text still counted as typed.
      if (text.compare(i, kColon.size(), kColon) == 0) {
        typed = text.substr(i + kColon.size());
        break;
      }
      i += static_cast<unsigned char>(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
    }
  }
  std::string line = label + kColon + typed;
  if (line.size() > CPtbChatMessage_InDesk::kMaxTextLength) line.resize(CPtbChatMessage_InDesk::kMaxTextLength);
  return line;
}

void CPtbChatImp::Send(uint16_t code, const ChatTextStyle& style, const char* text) {
  PersonRecord* me = GetMe();
  CPtbSocket socket(m_pSocket);
  if (!me || !socket.IsPresent()) return;
  std::string typed(text ? text : "");
  // The label counts towards the limit: if label and "：" take 20 bytes, the second cut leaves 379
  // bytes of typed text.
  if (typed.size() > 399) typed.resize(399);
  std::string line = SpeakerLabel() + "：" + typed;
  if (line.size() > 399) line.resize(399);
  // The two message kinds are separate template instances without a common base, so a generic
  // lambda fills either.
  auto fill = [&](auto& message) {
    message.header.SetStyle(style);
    message.header.seat = GetServerSeatNo(me->deskno, me->seatno);
    message.header.watchno = me->watchno;
    // Must follow SetStyle, which also copies the style's person_id into the header.
    message.header.person_id = static_cast<int32_t>(me->id);
    message.SetText(line);
    TableFrameBuffer frame;
    TableFrameHeader header(code, static_cast<uint32_t>(message.GetSize()));
    message.Pack(frame, &header);
    socket.Send(frame.GetData(), frame.GetSize());
  };
  if (code == CPtbChatMessage_InDesk_OnStart::kCode) {
    CPtbChatMessage_InDesk_OnStart message;
    fill(message);
  } else {
    CPtbChatMessage_InDesk message;
    fill(message);
  }
}

void CPtbChatImp::SendChat(const ChatTextStyle& style, intptr_t, const char* text) {
  Send(CPtbChatMessage_InDesk::kCode, style, text);
}
void CPtbChatImp::SendChatOnStart(const ChatTextStyle& style, intptr_t, const char* text) {
  Send(CPtbChatMessage_InDesk_OnStart::kCode, style, text);
}

void CPtbChatImp::SendCommandByKey(const ChatTextStyle& style, intptr_t extra, const char* key) {
  if (!key) return;
  // The first entry whose key matches wins and its third string goes out as an ordinary chat line;
  // an unknown key does nothing.
  for (const ChatSettingEntry& e : m_commands) {
    if (e.first == key) {
      SendChat(style, extra, e.third.c_str());
      return;
    }
  }
}

void CPtbChatImp::ShowAdvMessage(const ChatTextStyle& style, const char* link, const char* text) {
  CheckResult(m_pChatCtrl->Op19(Addr(&style), Addr(link), Addr(text)), kChatIid);
}

void CPtbChatImp::ShowInstantMessage(const ChatTextStyle& style, const char* text) {
  // This gate also silences received lines, since OnNetMessage shows them through here.
  // ShowAdvMessage does not pass it.
  if (!IsChatAllowed()) return;
  CheckResult(m_pChatCtrl->Op11(Addr(&style), 0, Addr(text)), kChatIid);
}

void CPtbChatImp::SetChatTarget(const char* text) { CheckResult(m_pChatCtrl->Op22(Addr(text)), kChatIid); }

void CPtbChatImp::SetSkinValue(LONG value) { CheckResult(m_pChatCtrl->Op17(value), kChatIid); }

void CPtbChatImp::ControlCommand(intptr_t value) { CheckResult(m_pChatCtrl->Op39(value), kChatIid); }

void CPtbChatImp::SaveChatLogAs() {
  char folder[260] = {};
  // Zero means the call failed, and a value of the buffer size or more means the path did not fit;
  // in both cases there is nothing valid to restore below.
  const DWORD kept = GetCurrentDirectoryA(sizeof folder, folder);
  char file[260] = {};
  OPENFILENAMEA ofn;
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = m_pParent;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT;
  if (GetSaveFileNameA(&ofn)) {
    // Every line is copied whole, however long: a saved log that stops at a long line would
    // lose the lines after it.
    std::ofstream out(platform::ToLinuxPath(file), std::ios::binary | std::ios::trunc);
    // Without a log name this stream stays unopened, the first getline fails and the saved file is
    // left empty.
    std::ifstream in;
    if (!m_strLogFile.empty()) in.open(platform::ToLinuxPath(m_strLogFile), std::ios::binary);
    if (out && in) {
      std::string line;
      while (std::getline(in, line)) out << line << '\n';
    }
  }
  if (kept > 0 && kept < sizeof folder) SetCurrentDirectoryA(folder);
}
