#include "table_framework/chat_part.h"

#include <cstdio>
#include <cstring>

#include "platform/com/host.h"
#include "platform/win/window.h"
#include "table_framework/person_record.h"
#include "table_framework/play_table.h"
#include "table_framework/socket_wrapper.h"

using platform::com::CheckResult;

namespace {
intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }
constexpr const IID& kChatIid = ptb_controls::kIidParley;
}  // namespace

CPtbChatImp::~CPtbChatImp() {
  m_pChatCtrl.Release();
  m_wndChat.reset();
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = nullptr;
}

BOOL CPtbChatImp::Create(HWND window, HWND parent) {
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
  if (socket) socket->AddRef();
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = socket;
}

BOOL CPtbChatImp::OnNetMessage(int16_t type, int32_t, HWND, const uint8_t* body, int32_t bodyLength) {
  if (type != 3021 && type != 3009 && type != 3819) return FALSE;
  CPtbChatMessage_InDesk message;
  if (body && bodyLength > 0 && message.Unpack(body, static_cast<size_t>(bodyLength))) {
    ChatTextStyle style;
    message.header.GetStyle(style);
    style.spare = 0;
    ShowInstantMessage(style, message.text.c_str());
  }
  CPtbSocket(m_pSocket).Receive(static_cast<int32_t>(TableFrameHeader::kSize));
  return TRUE;
}

std::string CPtbChatImp::SpeakerLabel() {
  PersonRecord* me = GetMe();
  if (!me) return {};
  char label[256];
  if (me->watchno == -1) {
    std::snprintf(label, sizeof label, "%s(%s)说", me->nickname, me->username);
  } else if (PersonRecord* player = FindPersonByDeskSeat(me->deskno, me->seatno, kPersonStatusPlaying)) {
    std::snprintf(label, sizeof label, "%s(%s[旁观<%s>])说", me->nickname, me->username, player->nickname);
  } else {
    std::snprintf(label, sizeof label, "%s(%s[旁观])说", me->nickname, me->username);
  }
  return label;
}

void CPtbChatImp::Send(uint16_t code, const ChatTextStyle& style, const char* text) {
  PersonRecord* me = GetMe();
  CPtbSocket socket(m_pSocket);
  if (!me || !socket.IsPresent()) return;
  std::string typed(text ? text : "");
  if (typed.size() > 399) typed.resize(399);
  std::string line = SpeakerLabel() + "：" + typed;
  if (line.size() > 399) line.resize(399);
  auto fill = [&](auto& message) {
    message.header.SetStyle(style);
    message.header.seat = GetServerSeatNo(me->deskno, me->seatno);
    message.header.watchno = me->watchno;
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
  if (!IsChatAllowed()) return;
  CheckResult(m_pChatCtrl->Op11(Addr(&style), 0, Addr(text)), kChatIid);
}

void CPtbChatImp::SetChatTarget(const char* text) { CheckResult(m_pChatCtrl->Op22(Addr(text)), kChatIid); }

void CPtbChatImp::SetSkinValue(LONG value) { CheckResult(m_pChatCtrl->Op17(value), kChatIid); }

void CPtbChatImp::ControlCommand(intptr_t value) { CheckResult(m_pChatCtrl->Op39(value), kChatIid); }
