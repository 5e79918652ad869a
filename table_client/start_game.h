// The COM class the lobby drives: StartGame with IStartGame and the event _IStartGameEvents,
// from the type library TORVANELib 1.4. The lobby stand-in includes this header too.
#pragma once

#include <cstdint>
#include <string>

#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "table_client/lobby_types.h"
#include "table_framework/chat_messages.h"

// TORVANELib 1.4, "Torvane 1.4 Type Library".
inline constexpr GUID LIBID_TORVANELib{0x0A31DED3, 0x5218, 0x4030, {0x89, 0x8E, 0xA6, 0x04, 0x88, 0xAD, 0x96, 0x70}};
constexpr WORD kTorvaneLibMajor = 1;
constexpr WORD kTorvaneLibMinor = 4;
inline constexpr CLSID CLSID_StartGame{0x33A44333, 0x2C24, 0x4785, {0xAF, 0xCB, 0x5B, 0x29, 0x44, 0x01, 0x9A, 0x31}};
inline constexpr IID IID_IStartGame{0x21941E1C, 0xDD41, 0x445A, {0xA8, 0xCD, 0xF7, 0xB1, 0xAE, 0x81, 0xD1, 0x6A}};
inline constexpr IID DIID__IStartGameEvents{0x577C845C, 0xE01B, 0x4071, {0x88, 0xDF, 0xAA, 0xD5, 0x4E, 0x77, 0x7C, 0x4D}};
inline constexpr GUID APPID_Torvane{0x6C79014B, 0x8143, 0x47DB, {0xB4, 0x1C, 0xBA, 0x75, 0xD0, 0x47, 0x4C, 0x87}};
inline constexpr char kStartGameProgId[] = "Torvane.StartGame";

// Dispatch ids of IStartGame, in interface order.
enum StartGameDispid : DISPID {
  DISPID_ShowWindow = 1,
  DISPID_AddPerson,
  DISPID_SetMe,
  DISPID_SetSeatNum,
  DISPID_SetGameSockIp,
  DISPID_SetChatSockIp,
  DISPID_AddRoomInfo,
  DISPID_SetWatchStyle,
  DISPID_SetFontFactor,
  DISPID_SetSubType,
  DISPID_SetAdvUrl,
  DISPID_SetProxyStyle,
  DISPID_SetProxy,
  DISPID_SetListHead,
  DISPID_SetComInfo,
  DISPID_SetReviewFileName,
  DISPID_SetDoubleStyle,
  DISPID_SetDllFileName,
  DISPID_SetCurrentDirectory,
  DISPID_Join_Team,
  DISPID_SetAdvMessage,
  DISPID_SetLevel,
  DISPID_AddLevelInfo,
  DISPID_AddRoomInfo1,
  DISPID_SetMyID,
  DISPID_ShowInstantMessage,
  DISPID_SetPageUrl,
};
static_assert(DISPID_SetPageUrl == 27);
constexpr DISPID DISPID_AgreeOrNot = 1;

// Members outside the interface that only the test variant of the program (TorvaneTest, built
// with the end-to-end tests) answers: the settings as text (the result, a BSTR), and the local
// player's agreement to the invitation that is waiting. Torvane itself answers neither.
constexpr DISPID DISPID_TestDescribeSettings = 0x7E01;
constexpr DISPID DISPID_TestAcceptJoin = 0x7E02;
// Asks to close the table and presses one button of the leave dialog (I2: 160, 161 or 2).
constexpr DISPID DISPID_TestLeave = 0x7E03;
// Types a line into the chat control's input line and presses Enter (BSTR: the line).
constexpr DISPID DISPID_TestTypeChat = 0x7E04;
// What the chat and the person list show (the result, a BSTR): see torvane_test_members.cpp.
constexpr DISPID DISPID_TestPanes = 0x7E05;

// Members a variant of the program answers beyond IStartGame, for a dispatch id outside the
// interface (DISP_E_MEMBERNOTFOUND for one it does not know). The program itself sets none.
using StartGameExtraMembers = HRESULT (*)(DISPID id, DISPPARAMS* params, VARIANT* result);
void SetStartGameExtraMembers(StartGameExtraMembers members);

// Records and strings travel by address: pointer-sized arguments.
struct IStartGame : IDispatch {
  static constexpr IID kIid = IID_IStartGame;
  virtual HRESULT ShowWindow() = 0;
  virtual HRESULT AddPerson(PERSON* per) = 0;
  virtual HRESULT SetMe(GAMESTR* str) = 0;
  virtual HRESULT SetSeatNum(SHORT num) = 0;
  virtual HRESULT SetGameSockIp(GAMESTR* ipstr, SHORT port) = 0;
  virtual HRESULT SetChatSockIp(GAMESTR* ipstr, SHORT port) = 0;
  virtual HRESULT AddRoomInfo(SHORT deskno, SHORT levelnum, SHORT* levels) = 0;
  virtual HRESULT SetWatchStyle(SHORT iswatch) = 0;
  virtual HRESULT SetFontFactor(GAMESTR* fontstr, LONG fontcharset) = 0;
  virtual HRESULT SetSubType(SHORT servicetype, SHORT gametype, SHORT subtype, SHORT termtype) = 0;
  virtual HRESULT SetAdvUrl(GAMESTR* gameadv, GAMESTR* tableadv) = 0;
  virtual HRESULT SetProxyStyle(SHORT isuseproxy, SHORT socktype, SHORT ispasswd) = 0;
  virtual HRESULT SetProxy(GAMESTR* ipstr, SHORT port, GAMESTR* username, GAMESTR* passwd) = 0;
  virtual HRESULT SetListHead(BIG_GAMESTR* listhead, SHORT size) = 0;
  virtual HRESULT SetComInfo(GAMESTR* cominfo) = 0;
  virtual HRESULT SetReviewFileName(GAMESTR* filename) = 0;
  virtual HRESULT SetDoubleStyle(SHORT isdouble) = 0;
  virtual HRESULT SetDllFileName(GAMESTR* filename) = 0;
  virtual HRESULT SetCurrentDirectory(GAMESTR* filename) = 0;
  virtual HRESULT Join_Team(GAMESTR* username, LONG joined_id) = 0;
  virtual HRESULT SetAdvMessage(BIG_GAMESTR* chatinfo, SHORT size, GAMESTR* linkstr, BIG_GAMESTR* chatstr) = 0;
  virtual HRESULT SetLevel(LONG score_per_level) = 0;
  virtual HRESULT AddLevelInfo(GAMESTR* info) = 0;
  virtual HRESULT AddRoomInfo1(SHORT deskno, SHORT sendtime, SHORT roomid) = 0;
  virtual HRESULT SetMyID(LONG id) = 0;
  virtual HRESULT ShowInstantMessage(LONG fromid, LONG toid, BIG_GAMESTR* message, SHORT size) = 0;
  virtual HRESULT SetPageUrl(GAMESTR* pageurl, GAMESTR* helpurl) = 0;

 protected:
  ~IStartGame() = default;
};

// Registers how IStartGame and _IStartGameEvents cross between the lobby and the table (the
// records copied by value), and the typed IStartGame proxy over the dispatch proxy. Both sides
// call it before the first call crosses.
void RegisterStartGameMarshalling();

// Calls every IStartGame method through IDispatch::Invoke of `disp`: what the typed proxy of a
// local-server object does. The caller keeps its reference.
HRESULT CreateStartGameDispatchWrapper(IDispatch* disp, void** ppv);

// The class object of StartGame: each object it makes holds a lock on the server module.
IClassFactory* NewStartGameClassFactory();

class CStartGame final
    : public platform::com::ComObject<IStartGame, ISupportErrorInfo, IConnectionPointContainer> {
 public:
  CStartGame();
  ~CStartGame() override;
  CStartGame(const CStartGame&) = delete;
  CStartGame& operator=(const CStartGame&) = delete;

  // IDispatch
  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override;
  // ISupportErrorInfo
  HRESULT InterfaceSupportsErrorInfo(REFIID riid) override;
  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) override;

  // IStartGame
  HRESULT ShowWindow() override;
  HRESULT AddPerson(PERSON* per) override;
  HRESULT SetMe(GAMESTR* str) override;
  HRESULT SetSeatNum(SHORT num) override;
  HRESULT SetGameSockIp(GAMESTR* ipstr, SHORT port) override;
  HRESULT SetChatSockIp(GAMESTR* ipstr, SHORT port) override;
  HRESULT AddRoomInfo(SHORT deskno, SHORT levelnum, SHORT* levels) override;
  HRESULT SetWatchStyle(SHORT iswatch) override;
  HRESULT SetFontFactor(GAMESTR* fontstr, LONG fontcharset) override;
  HRESULT SetSubType(SHORT servicetype, SHORT gametype, SHORT subtype, SHORT termtype) override;
  HRESULT SetAdvUrl(GAMESTR* gameadv, GAMESTR* tableadv) override;
  HRESULT SetProxyStyle(SHORT isuseproxy, SHORT socktype, SHORT ispasswd) override;
  HRESULT SetProxy(GAMESTR* ipstr, SHORT port, GAMESTR* username, GAMESTR* passwd) override;
  HRESULT SetListHead(BIG_GAMESTR* listhead, SHORT size) override;
  HRESULT SetComInfo(GAMESTR* cominfo) override;
  HRESULT SetReviewFileName(GAMESTR* filename) override;
  HRESULT SetDoubleStyle(SHORT isdouble) override;
  HRESULT SetDllFileName(GAMESTR* filename) override;
  HRESULT SetCurrentDirectory(GAMESTR* filename) override;
  HRESULT Join_Team(GAMESTR* username, LONG joined_id) override;
  HRESULT SetAdvMessage(BIG_GAMESTR* chatinfo, SHORT size, GAMESTR* linkstr, BIG_GAMESTR* chatstr) override;
  HRESULT SetLevel(LONG score_per_level) override;
  HRESULT AddLevelInfo(GAMESTR* info) override;
  HRESULT AddRoomInfo1(SHORT deskno, SHORT sendtime, SHORT roomid) override;
  HRESULT SetMyID(LONG id) override;
  HRESULT ShowInstantMessage(LONG fromid, LONG toid, BIG_GAMESTR* message, SHORT size) override;
  HRESULT SetPageUrl(GAMESTR* pageurl, GAMESTR* helpurl) override;

  // Raises AgreeOrNot on every connected sink, in connection order.
  void Fire_AgreeOrNot(SHORT roomno, SHORT isagree, LONG joined_id);

 private:
  platform::com::ConnectionPoint m_EventsPoint;
};

// The advertisement line's style from the lobby: the first `size` bytes of chatinfo (clamped to
// 0..44, the record's length) over the style defaults, the font face kept terminated.
ChatTextStyle AdvMessageStyle(const BIG_GAMESTR* chatinfo, SHORT size);
