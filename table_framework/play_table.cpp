#include "table_framework/play_table.h"

#include <cstdio>
#include <cstring>

#include "platform/win/module.h"
#include "platform/win/window.h"

CPtbPokeSalonImp::CPtbPokeSalonImp() {
  ResetTableSessionState();
  m_ActionManager.SetOwnerTable(this);
  m_AvactManager.SetOwnerTable(this);
}

CPtbPokeSalonImp::~CPtbPokeSalonImp() {
  // Inside a destructor these calls reach this class's versions, which only clear the flags.
  // Dialogs made by a derived class must be gone before this point.
  if (m_bConnectWaitOpen) CloseConnectWaitNotice();
  if (m_bExitQuestionOpen) DestroyExitQuestion();
  if (m_pfnDeleteActionDialogs) m_pfnDeleteActionDialogs(this);
  // The wrapper is emptied while the table still holds its reference, so it does not keep a
  // pointer to a released object.
  m_Socket = CPtbSocket();
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = nullptr;
}

BOOL CPtbPokeSalonImp::Create(HWND window, HWND owner) {
  m_pTableWnd = window;
  m_pOwnerWnd = owner;
  // Review mode has no wait notice. If a later step fails, the notice stays marked as open until
  // it is closed or the table is destroyed.
  if (!GetTableModeGlobals().reviewMode) ShowConnectWaitNotice(table_text::kConnectWait, 150000);
  if (!CreateControls(window)) return FALSE;
  if (!CreateExtraControls(window)) return FALSE;
  SetupWindow();
  SetupCardEngine();
  return TRUE;
}

void CPtbPokeSalonImp::SetSocket(IDispatch* socket) {
  // AddRef comes before Release so that setting the same socket again is harmless: a count of 1
  // goes to 2 and back, not to 0. Null just drops the current socket.
  if (socket) socket->AddRef();
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = socket;
  m_Socket = CPtbSocket(socket);
}

void CPtbPokeSalonImp::ChatControlCommand(intptr_t) {
  MessageBoxA(nullptr, table_text::kNotOverridden, "", MB_OK);
}

void CPtbPokeSalonImp::GetImageFolder(std::string& out) {
  char path[1024] = {};
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  // A return equal to the buffer size means the path was cut, and 0 means failure; both give an
  // empty folder and the result "\image". Normally C:\Game\table.exe gives C:\Game\image.
  std::string folder(path, n < sizeof path ? n : 0);
  size_t slash = folder.find_last_of('\\');
  folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  out = folder + "\\image";
}

void CPtbPokeSalonImp::SetShowBoards(VRoomImp* seatBoard, VRoomImp* handBoard) {
  m_pSeatShowBoard = seatBoard;
  m_pHandShowBoard = handBoard;
}

void CPtbPokeSalonImp::SetDialogColors(uint32_t colour1, uint32_t colour2, uint32_t textColour, uint32_t extra1,
                                       uint32_t extra2, HBITMAP bitmap) {
  m_crDialog1 = colour1;
  m_crDialog2 = colour2;
  m_crDialogText = textColour;
  m_crDialogExtra1 = extra1;
  m_crDialogExtra2 = extra2;
  m_hDialogBitmap = bitmap;
}

// ---- Notices: the game's table shows them in its skinned dialogs --------------------------

namespace {
void TraceNotice(const char* kind, const std::string& text) {
  std::string line = std::string("table notice ") + kind + ": " + text + "\n";
  OutputDebugStringA(line.c_str());
}
}  // namespace

void CPtbPokeSalonImp::ShowConnectWaitNotice(const std::string& text, uint32_t) {
  m_bConnectWaitOpen = true;
  TraceNotice("wait", text);
}
void CPtbPokeSalonImp::CloseConnectWaitNotice() { m_bConnectWaitOpen = false; }
void CPtbPokeSalonImp::ShowEndOfGameNotice(const std::string& text) { TraceNotice("end", text); }
void CPtbPokeSalonImp::ShowModalMessage(const std::string& text) { TraceNotice("message", text); }
void CPtbPokeSalonImp::ShowTimedNotice(const std::string& text, uint32_t) { TraceNotice("timed", text); }
void CPtbPokeSalonImp::OpenExitQuestion(const PersonRecord&, const std::string& text, uint32_t) {
  m_bExitQuestionOpen = true;
  TraceNotice("exit question", text);
}
void CPtbPokeSalonImp::DestroyExitQuestion() { m_bExitQuestionOpen = false; }
void CPtbPokeSalonImp::ShowPlayTimeNotice(const std::string& text) {
  ActionChatLine line;
  FillActionChatLine(line, text, 0, 0, nullptr);
  // The line lives on this stack frame, so a handler must copy whatever it needs after returning.
  ChatControlCommand(reinterpret_cast<intptr_t>(&line));
}

// ---- Timers --------------------------------------------------------------------------------

void CPtbPokeSalonImp::SetTableTimer(UINT id, UINT ms) {
  // With a null window, SetTimer would ignore the id and choose its own, and KillTableTimer could
  // not stop that timer by id.
  if (m_pTableWnd) ::SetTimer(m_pTableWnd, id, ms, nullptr);
}
void CPtbPokeSalonImp::KillTableTimer(UINT id) {
  if (m_pTableWnd) ::KillTimer(m_pTableWnd, id);
}

// ---- Seats ---------------------------------------------------------------------------------

int16_t GetServerSeatNo(int16_t desk, int16_t seat) {
  if (desk < 0 || seat < 0) return -1;
  const TableModeGlobals& g = GetTableModeGlobals();
  // In double-desk mode two neighbouring desks share one server desk, and the odd one takes the
  // upper seats. With 4 seats, desk 5 seat 1 becomes server desk 2 seat 5.
  if (g.doubleDesk && (desk % 2) == 1) return static_cast<int16_t>(seat + g.seatCount);
  return seat;
}

int16_t GetServerDeskNo(int16_t desk, int16_t seat) {
  if (desk < 0 || seat < 0) return -1;
  if (GetTableModeGlobals().doubleDesk) return static_cast<int16_t>(desk / 2);
  return desk;
}

int16_t GetLocalSeatNo(int16_t serverDesk, int16_t serverSeat) {
  if (serverDesk < 0 || serverSeat < 0) return -1;
  const TableModeGlobals& g = GetTableModeGlobals();
  // Undoes the seat shift: with 4 seats, server seat 5 is local seat 1. The server desk is only
  // checked for being negative.
  if (g.doubleDesk && serverSeat >= g.seatCount) return static_cast<int16_t>(serverSeat - g.seatCount);
  return serverSeat;
}

// Location 0 is the own seat; the other seats that hold a playing person follow round the
// table. Seats without a player are not counted, so a location is always below the seat
// count (at most 6).
int16_t CPtbPokeSalonImp::GetLocFromSeatNo(int16_t seat) {
  const int16_t mySeat = GetMySeat();
  if (seat == mySeat) return 0;
  const int seatCount = GetTableModeGlobals().seatCount;
  const PersonList& persons = GetPersons();
  int16_t count = 0;
  // Walks once round the table from the next seat, wrapping past the end. With 4 seats, own seat 2
  // and players on 3 and 1, it visits 3, 0, 1: seat 3 gets location 1, empty seat 0 is skipped and
  // seat 1 gets location 2.
  for (int i = mySeat + 1; i <= mySeat + seatCount - 1; ++i) {
    const int looked = i >= seatCount ? i - seatCount : i;
    bool occupied = false;
    for (const auto& p : persons) {
      if (p && p->seatno == looked && p->status == kPersonStatusPlaying) {
        occupied = true;
        break;
      }
    }
    if (!occupied) continue;
    if (looked == seat) return static_cast<int16_t>(count + 1);
    ++count;
  }
  // Reached when the seat asked for has no playing person; the result is then the number of other
  // players found.
  return count;
}

int16_t CPtbPokeSalonImp::MyServerSeat() {
  PersonRecord* me = GetMe();
  if (!me) return -1;
  return GetServerSeatNo(me->deskno, me->seatno);
}

// ---- Texts ---------------------------------------------------------------------------------

std::string FormatTableText(const char* format, const char* first, const char* second) {
  char text[512];
  // A null name prints as empty text, and a result over 511 bytes is cut. The format may use at
  // most two %s.
  std::snprintf(text, sizeof text, format, first ? first : "", second ? second : "");
  return text;
}

std::string PlayerLeftText(int16_t reason, const char* username, const char* nickname) {
  static const char* const kTexts[] = {
      "%s(%s)正常退出游戏",          // 0
      "%s(%s)强行退出游戏",          // 1
      "%s(%s)断线，游戏结束",        // 2
      "经大家许可，%s(%s)退出游戏",  // 3
      "%s(%s)金币值太低,游戏结束",   // 4
      "%s(%s)关数低于该桌子的关数",  // 5
      "玄羽管理员结束游戏",          // 6
      nullptr,                       // 7
      "打完了所有比赛局数，游戏结束",  // 8
      "裁判员结束该桌游戏，游戏结束",  // 9
      "不在比赛时间，游戏结束",        // 10
      "打完了该轮比赛局数，游戏结束",  // 11
  };
  // The range test must precede the table lookup. Reason 7 has no text and shares the general one.
  if (reason < 0 || reason > 11 || !kTexts[reason]) return table_text::kOtherReason;
  // Texts from 6 on have no placeholders and are returned as they stand; those below 6 take the
  // user name, then the nickname. A new reason must fit this split and the upper bound of 11.
  if (reason >= 6) return kTexts[reason];
  return FormatTableText(kTexts[reason], username, nickname);
}

void CPtbPokeSalonImp::ShowColouredLine(const std::string& text, uint32_t colour) {
  ChatTextStyle style;
  style.colour = colour;
  ShowChatLine(style, text.c_str());
}
