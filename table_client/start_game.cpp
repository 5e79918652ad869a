/*
 * Serves the IStartGame automation object through which the lobby sets up and shows the table. A
 * class factory makes CStartGame objects, each holding a module lock for its lifetime. Calls by
 * dispatch id pass through Invoke, which checks the argument count, converts the arguments and
 * calls the matching member. The members keep almost no state of their own: they write to the
 * startup settings of theApp, or hand the request to the application or the lobby chat functions.
 * Events go back through the connection point m_EventsPoint.
 */
#include "table_client/start_game.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com/dispatch.h"
#include "platform/com/local_server.h"
#include "platform/com/type_library.h"
#include "platform/win/window.h"
#include "table_client/lobby_chat.h"
#include "table_client/salon_app.h"

using platform::com::DispArgI2;
using platform::com::DispArgI4;
using platform::com::DispArgIntPtr;

namespace {

// Takes the dispatch ids that Invoke does not list itself; while it is null they answer
// DISP_E_MEMBERNOTFOUND. One hook serves all CStartGame objects.
StartGameExtraMembers g_extraMembers = nullptr;

// Reads argument i as an integer and returns it as a pointer. Only a failure is written to hr, so
// a later good argument cannot hide an earlier bad one; when several fail, the last error stays.
// An argument holding 0 succeeds and gives a null pointer, which is why the text setters below
// test for null before reading.
template <class T>
T* PtrArg(DISPPARAMS* params, UINT i, HRESULT* hr, UINT* argErr) {
  intptr_t p = 0;
  HRESULT r = DispArgIntPtr(params, i, &p, argErr);
  if (FAILED(r)) *hr = r;
  return reinterpret_cast<T*>(p);
}

// Same error rule as PtrArg: hr is touched only on failure, so Invoke can read several arguments
// in a row and test once.
SHORT I2Arg(DISPPARAMS* params, UINT i, HRESULT* hr, UINT* argErr) {
  SHORT v = 0;
  HRESULT r = DispArgI2(params, i, &v, argErr);
  if (FAILED(r)) *hr = r;
  return v;
}

LONG I4Arg(DISPPARAMS* params, UINT i, HRESULT* hr, UINT* argErr) {
  LONG v = 0;
  HRESULT r = DispArgI4(params, i, &v, argErr);
  if (FAILED(r)) *hr = r;
  return v;
}

class StartGameClassFactory final : public platform::com::ComObject<IClassFactory> {
 public:
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
    // The out pointer is cleared before anything can fail, so a refused call leaves the caller
    // with null and not an old value.
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    return platform::com::AnswerNew(new CStartGame, riid, ppv);
  }
  // Server locks and live objects share one count. Unlocking can therefore bring it to zero and
  // start the shutdown wait, just as the end of the last object does.
  HRESULT LockServer(BOOL lock) override {
    if (lock)
      theApp.Module().Lock();
    else
      theApp.Module().ReleaseLock();
    return S_OK;
  }
};

}  // namespace

IClassFactory* NewStartGameClassFactory() { return new StartGameClassFactory; }

void SetStartGameExtraMembers(StartGameExtraMembers members) { g_extraMembers = members; }

// Overlays the leading bytes of chatinfo on a default style. The size is held between 0 and the
// size of the structure: -1 copies nothing and keeps the defaults, a size beyond the structure
// copies just the structure. Fields past a short copy keep their defaults, and the last byte of
// the face name is forced to zero so that it ends within its field.
ChatTextStyle AdvMessageStyle(const BIG_GAMESTR* chatinfo, SHORT size) {
  ChatTextStyle style;
  if (!chatinfo) return style;
  size_t n = size < 0 ? 0 : std::min<size_t>(static_cast<size_t>(size), sizeof(ChatTextStyle));
  std::memcpy(&style, chatinfo->str, n);
  style.face[ChatTextStyle::kFaceSize - 1] = '\0';
  return style;
}

CStartGame::CStartGame() : m_EventsPoint(static_cast<IStartGame*>(this), this, DIID__IStartGameEvents) {
  // Held until the destructor, so the process does not shut down while this object lives.
  theApp.Module().Lock();
}

CStartGame::~CStartGame() {
  // The order matters: the event sinks and the application's pointer to this object go first. The
  // lock goes last, because a count of zero wakes the shutdown monitor, which may end the message
  // loop.
  m_EventsPoint.UnadviseAll();
  theApp.ForgetStartGame(this);
  theApp.Module().ReleaseLock();
}

namespace {
// Names of the dispatch members, for GetIDsOfNames.
const platform::com::DispMemberName kStartGameMembers[] = {
    {"ShowWindow", DISPID_ShowWindow},
    {"AddPerson", DISPID_AddPerson},
    {"SetMe", DISPID_SetMe},
    {"SetSeatNum", DISPID_SetSeatNum},
    {"SetGameSockIp", DISPID_SetGameSockIp},
    {"SetChatSockIp", DISPID_SetChatSockIp},
    {"AddRoomInfo", DISPID_AddRoomInfo},
    {"SetWatchStyle", DISPID_SetWatchStyle},
    {"SetFontFactor", DISPID_SetFontFactor},
    {"SetSubType", DISPID_SetSubType},
    {"SetAdvUrl", DISPID_SetAdvUrl},
    {"SetProxyStyle", DISPID_SetProxyStyle},
    {"SetProxy", DISPID_SetProxy},
    {"SetListHead", DISPID_SetListHead},
    {"SetComInfo", DISPID_SetComInfo},
    {"SetReviewFileName", DISPID_SetReviewFileName},
    {"SetDoubleStyle", DISPID_SetDoubleStyle},
    {"SetDllFileName", DISPID_SetDllFileName},
    {"SetCurrentDirectory", DISPID_SetCurrentDirectory},
    {"Join_Team", DISPID_Join_Team},
    {"SetAdvMessage", DISPID_SetAdvMessage},
    {"SetLevel", DISPID_SetLevel},
    {"AddLevelInfo", DISPID_AddLevelInfo},
    {"AddRoomInfo1", DISPID_AddRoomInfo1},
    {"SetMyID", DISPID_SetMyID},
    {"ShowInstantMessage", DISPID_ShowInstantMessage},
    {"SetPageUrl", DISPID_SetPageUrl},
};
}  // namespace

// IStartGame's type information, from the program's type library (resource TYPELIB 1), read
// once. Null when the program carries none.
static ITypeInfo* StartGameTypeInfo() {
  // The lambda runs once, at the first call, and its result is kept even when it is null, so a
  // failed load is not tried again.
  static ITypeInfo* info = [] {
    ITypeLib* lib = nullptr;
    ITypeInfo* ti = nullptr;
    if (SUCCEEDED(platform::com::LoadTypeLibResource(nullptr, 1, &lib))) {
      lib->GetTypeInfoOfGuid(IID_IStartGame, &ti);
      lib->Release();
    }
    return ti;  // kept for the life of the program
  }();
  return info;
}

// Answers 1 only when the type library could be read, so a caller that asks first does not run
// into the TYPE_E_CANTLOADLIBRARY of GetTypeInfo.
HRESULT CStartGame::GetTypeInfoCount(UINT* pctinfo) {
  if (!pctinfo) return E_POINTER;
  *pctinfo = StartGameTypeInfo() ? 1 : 0;
  return S_OK;
}
HRESULT CStartGame::GetTypeInfo(UINT itinfo, LCID, ITypeInfo** pptinfo) {
  if (!pptinfo) return E_POINTER;
  *pptinfo = nullptr;
  if (itinfo != 0) return DISP_E_BADINDEX;
  ITypeInfo* info = StartGameTypeInfo();
  if (!info) return TYPE_E_CANTLOADLIBRARY;
  // The caller gets a reference of its own to release; the one held by StartGameTypeInfo has to
  // outlast every caller.
  info->AddRef();
  *pptinfo = info;
  return S_OK;
}
HRESULT CStartGame::GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) {
  return platform::com::DispIdsOfNames(kStartGameMembers, names, count, ids);
}

HRESULT CStartGame::InterfaceSupportsErrorInfo(REFIID riid) { return riid == IID_IStartGame ? S_OK : S_FALSE; }

HRESULT CStartGame::FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) {
  if (!ppcp) return E_POINTER;
  *ppcp = nullptr;
  // There is a single outgoing interface; any other id is refused with the out pointer already
  // null.
  if (riid != DIID__IStartGameEvents) return CONNECT_E_NOCONNECTION;
  *ppcp = &m_EventsPoint;
  // The point is a member of this object, not a new one, so the reference handed out is added
  // here.
  m_EventsPoint.AddRef();
  return S_OK;
}

void CStartGame::Fire_AgreeOrNot(SHORT roomno, SHORT isagree, LONG joined_id) {
  // FireDispatch takes the arguments in declaration order and lays them out reversed.
  m_EventsPoint.FireDispatch(DISPID_AgreeOrNot,
                             {platform::com::VarI2(roomno), platform::com::VarI2(isagree), platform::com::VarI4(joined_id)});
}

// Works in two passes over the id: the first switch finds how many arguments the member takes, the
// second converts them and makes the call. A new member needs a case in both, and an entry in
// kStartGameMembers if it is to be found by name. The call flags are not looked at, so a listed id
// is always treated as a method call.
HRESULT CStartGame::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT* argErr) {
  HRESULT hr = S_OK;
  UINT need = 0;
  switch (id) {
    case DISPID_ShowWindow: need = 0; break;
    case DISPID_AddPerson: case DISPID_SetMe: case DISPID_SetSeatNum: case DISPID_SetWatchStyle:
    case DISPID_SetComInfo: case DISPID_SetReviewFileName: case DISPID_SetDoubleStyle:
    case DISPID_SetDllFileName: case DISPID_SetCurrentDirectory: case DISPID_SetLevel:
    case DISPID_AddLevelInfo: case DISPID_SetMyID:
      need = 1; break;
    case DISPID_SetGameSockIp: case DISPID_SetChatSockIp: case DISPID_SetFontFactor: case DISPID_SetAdvUrl:
    case DISPID_SetListHead: case DISPID_Join_Team: case DISPID_SetPageUrl:
      need = 2; break;
    case DISPID_AddRoomInfo: case DISPID_SetProxyStyle: case DISPID_AddRoomInfo1:
      need = 3; break;
    case DISPID_SetSubType: case DISPID_SetProxy: case DISPID_SetAdvMessage: case DISPID_ShowInstantMessage:
      need = 4; break;
    default:
      // The hook runs before the checks below, so it receives the parameters unchecked, possibly
      // null, and has to test their count and types itself.
      return g_extraMembers ? g_extraMembers(id, p, result) : DISP_E_MEMBERNOTFOUND;
  }
  // The count must match exactly, as no parameter is optional. A null parameter block is refused
  // even for ShowWindow, which takes no arguments.
  if (!p || p->cArgs != need) return DISP_E_BADPARAMCOUNT;
  // Arguments are read purely by position, so named ones could not be matched to their parameters.
  if (p->cNamedArgs) return DISP_E_NONAMEDARGS;
  // Read every argument first, so that a bad one calls nothing.
  switch (id) {
    case DISPID_ShowWindow: return ShowWindow();
    case DISPID_AddPerson: { auto* a = PtrArg<PERSON>(p, 0, &hr, argErr); return FAILED(hr) ? hr : AddPerson(a); }
    case DISPID_SetMe: { auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); return FAILED(hr) ? hr : SetMe(a); }
    case DISPID_SetSeatNum: { SHORT a = I2Arg(p, 0, &hr, argErr); return FAILED(hr) ? hr : SetSeatNum(a); }
    case DISPID_SetGameSockIp: {
      // The helpers count from the first declared parameter: index 0 is the address and 1 the
      // port, although COM stores the arguments in reverse.
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); SHORT b = I2Arg(p, 1, &hr, argErr);
      return FAILED(hr) ? hr : SetGameSockIp(a, b);
    }
    case DISPID_SetChatSockIp: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); SHORT b = I2Arg(p, 1, &hr, argErr);
      return FAILED(hr) ? hr : SetChatSockIp(a, b);
    }
    case DISPID_AddRoomInfo: {
      SHORT a = I2Arg(p, 0, &hr, argErr); SHORT b = I2Arg(p, 1, &hr, argErr);
      auto* c = PtrArg<SHORT>(p, 2, &hr, argErr);
      return FAILED(hr) ? hr : AddRoomInfo(a, b, c);
    }
    case DISPID_SetWatchStyle: { SHORT a = I2Arg(p, 0, &hr, argErr); return FAILED(hr) ? hr : SetWatchStyle(a); }
    case DISPID_SetFontFactor: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); LONG b = I4Arg(p, 1, &hr, argErr);
      return FAILED(hr) ? hr : SetFontFactor(a, b);
    }
    case DISPID_SetSubType: {
      // The declarators are evaluated from left to right, so with two bad arguments the error of
      // the later one is returned.
      SHORT a = I2Arg(p, 0, &hr, argErr), b = I2Arg(p, 1, &hr, argErr), c = I2Arg(p, 2, &hr, argErr),
            d = I2Arg(p, 3, &hr, argErr);
      return FAILED(hr) ? hr : SetSubType(a, b, c, d);
    }
    case DISPID_SetAdvUrl: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); auto* b = PtrArg<GAMESTR>(p, 1, &hr, argErr);
      return FAILED(hr) ? hr : SetAdvUrl(a, b);
    }
    case DISPID_SetProxyStyle: {
      SHORT a = I2Arg(p, 0, &hr, argErr), b = I2Arg(p, 1, &hr, argErr), c = I2Arg(p, 2, &hr, argErr);
      return FAILED(hr) ? hr : SetProxyStyle(a, b, c);
    }
    case DISPID_SetProxy: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); SHORT b = I2Arg(p, 1, &hr, argErr);
      auto* c = PtrArg<GAMESTR>(p, 2, &hr, argErr); auto* d = PtrArg<GAMESTR>(p, 3, &hr, argErr);
      return FAILED(hr) ? hr : SetProxy(a, b, c, d);
    }
    case DISPID_SetListHead: {
      auto* a = PtrArg<BIG_GAMESTR>(p, 0, &hr, argErr); SHORT b = I2Arg(p, 1, &hr, argErr);
      return FAILED(hr) ? hr : SetListHead(a, b);
    }
    case DISPID_SetComInfo: { auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); return FAILED(hr) ? hr : SetComInfo(a); }
    case DISPID_SetReviewFileName: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr);
      return FAILED(hr) ? hr : SetReviewFileName(a);
    }
    case DISPID_SetDoubleStyle: { SHORT a = I2Arg(p, 0, &hr, argErr); return FAILED(hr) ? hr : SetDoubleStyle(a); }
    case DISPID_SetDllFileName: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr);
      return FAILED(hr) ? hr : SetDllFileName(a);
    }
    case DISPID_SetCurrentDirectory: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr);
      return FAILED(hr) ? hr : SetCurrentDirectory(a);
    }
    case DISPID_Join_Team: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); LONG b = I4Arg(p, 1, &hr, argErr);
      return FAILED(hr) ? hr : Join_Team(a, b);
    }
    case DISPID_SetAdvMessage: {
      auto* a = PtrArg<BIG_GAMESTR>(p, 0, &hr, argErr); SHORT b = I2Arg(p, 1, &hr, argErr);
      auto* c = PtrArg<GAMESTR>(p, 2, &hr, argErr); auto* d = PtrArg<BIG_GAMESTR>(p, 3, &hr, argErr);
      return FAILED(hr) ? hr : SetAdvMessage(a, b, c, d);
    }
    case DISPID_SetLevel: { LONG a = I4Arg(p, 0, &hr, argErr); return FAILED(hr) ? hr : SetLevel(a); }
    case DISPID_AddLevelInfo: { auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); return FAILED(hr) ? hr : AddLevelInfo(a); }
    case DISPID_AddRoomInfo1: {
      SHORT a = I2Arg(p, 0, &hr, argErr), b = I2Arg(p, 1, &hr, argErr), c = I2Arg(p, 2, &hr, argErr);
      return FAILED(hr) ? hr : AddRoomInfo1(a, b, c);
    }
    case DISPID_SetMyID: { LONG a = I4Arg(p, 0, &hr, argErr); return FAILED(hr) ? hr : SetMyID(a); }
    case DISPID_ShowInstantMessage: {
      LONG a = I4Arg(p, 0, &hr, argErr), b = I4Arg(p, 1, &hr, argErr);
      auto* c = PtrArg<BIG_GAMESTR>(p, 2, &hr, argErr); SHORT d = I2Arg(p, 3, &hr, argErr);
      return FAILED(hr) ? hr : ShowInstantMessage(a, b, c, d);
    }
    case DISPID_SetPageUrl: {
      auto* a = PtrArg<GAMESTR>(p, 0, &hr, argErr); auto* b = PtrArg<GAMESTR>(p, 1, &hr, argErr);
      return FAILED(hr) ? hr : SetPageUrl(a, b);
    }
  }
  // Reached only by an id that has a count in the first switch but no case in the second.
  return DISP_E_MEMBERNOTFOUND;
}

// ---- IStartGame ----------------------------------------------------------------------------

HRESULT CStartGame::ShowWindow() {
  // The application gets this object itself, and the destructor takes it back through
  // ForgetStartGame.
  theApp.ShowTable(this);
  return S_OK;
}

HRESULT CStartGame::AddPerson(PERSON* per) {
  // The record goes to the settings as it came, and the lobby gets S_OK whatever they make of it.
  theApp.Settings().AddPerson(per);
  return S_OK;
}

HRESULT CStartGame::SetMe(GAMESTR* str) {
  theApp.Settings().SetMe(str);
  return S_OK;
}

HRESULT CStartGame::SetSeatNum(SHORT num) {
  theApp.Settings().SetSeatNum(num);
  return S_OK;
}

HRESULT CStartGame::SetGameSockIp(GAMESTR* ipstr, SHORT port) {
  ConnectionSettings& c = theApp.Settings().m_Connection;
  // A null address keeps the one already stored, while the port is replaced in either case. The
  // cast restores large ports: -25536 becomes 40000.
  if (ipstr) c.m_strGameServerIp = GameStrText(ipstr);
  c.m_nGameServerPort = static_cast<uint16_t>(port);  // a port above 32767 arrives negative
  return S_OK;
}

// Accepted without effect, so a lobby that makes the call still gets S_OK; Invoke refuses a wrong
// argument count or type all the same. AddRoomInfo, SetFontFactor and SetListHead behave alike.
HRESULT CStartGame::SetChatSockIp(GAMESTR*, SHORT) { return S_OK; }

HRESULT CStartGame::AddRoomInfo(SHORT, SHORT, SHORT*) { return S_OK; }

HRESULT CStartGame::SetWatchStyle(SHORT iswatch) {
  theApp.Settings().SetWatchStyle(iswatch);
  return S_OK;
}

HRESULT CStartGame::SetFontFactor(GAMESTR*, LONG) { return S_OK; }

// The first three values are stored unchecked; the fourth is accepted and dropped.
HRESULT CStartGame::SetSubType(SHORT servicetype, SHORT gametype, SHORT subtype, SHORT) {
  TableStartupSettings& s = theApp.Settings();
  s.m_nServiceType = servicetype;
  s.m_nGameType = gametype;
  s.m_nSubType = subtype;
  return S_OK;
}

HRESULT CStartGame::SetAdvUrl(GAMESTR* gameadv, GAMESTR* tableadv) {
  // Each address stands alone: a null leaves the earlier text in place, so one can be changed
  // without the other.
  if (gameadv) theApp.Settings().m_strGameAdvUrl = GameStrText(gameadv);
  if (tableadv) theApp.Settings().m_strTableAdvUrl = GameStrText(tableadv);
  return S_OK;
}

HRESULT CStartGame::SetProxyStyle(SHORT isuseproxy, SHORT socktype, SHORT ispasswd) {
  ConnectionSettings& c = theApp.Settings().m_Connection;
  // The three values are kept as they arrive, with no range check. The proxy's address and login
  // come separately through SetProxy.
  c.m_nUseProxy = isuseproxy;
  c.m_nSocketType = socktype;
  c.m_nProxyNeedsPassword = ispasswd;
  return S_OK;
}

HRESULT CStartGame::SetProxy(GAMESTR* ipstr, SHORT port, GAMESTR* username, GAMESTR* passwd) {
  theApp.Settings().SetProxy(ipstr, port, username, passwd);
  return S_OK;
}

HRESULT CStartGame::SetListHead(BIG_GAMESTR*, SHORT) { return S_OK; }

HRESULT CStartGame::SetComInfo(GAMESTR* cominfo) {
  if (cominfo) theApp.Settings().m_strComInfo = GameStrText(cominfo);
  return S_OK;
}

HRESULT CStartGame::SetReviewFileName(GAMESTR* filename) {
  if (filename) theApp.Settings().m_strReviewFileName = GameStrText(filename);
  return S_OK;
}

HRESULT CStartGame::SetDoubleStyle(SHORT isdouble) {
  theApp.Settings().m_bDoubleDesk = isdouble;
  return S_OK;
}

HRESULT CStartGame::SetDllFileName(GAMESTR* filename) {
  // Only records the name; nothing is loaded here.
  if (filename) theApp.Settings().m_strDllFileName = GameStrText(filename);
  return S_OK;
}

HRESULT CStartGame::SetCurrentDirectory(GAMESTR* filename) {
  // Stores the text in the settings only; the working directory of the process does not change
  // here.
  if (filename) theApp.Settings().m_strCurrentDirectory = GameStrText(filename);
  return S_OK;
}

HRESULT CStartGame::Join_Team(GAMESTR* username, LONG joined_id) {
  // The question needs the main frame: before the table is shown there is nobody to ask.
  if (!theApp.GetMainFrame()) return S_OK;
  char text[256];
  // The text is cut at 255 bytes, so a very long user name costs the end of the question but
  // cannot overrun the buffer.
  std::snprintf(text, sizeof text, "%s 邀请你加入他的团队，你同意吗？", GameStrText(username).c_str());
  theApp.ShowJoinTeamQuestion(text, kJoinQuestionMs, joined_id);
  return S_OK;
}

HRESULT CStartGame::SetAdvMessage(BIG_GAMESTR* chatinfo, SHORT size, GAMESTR* linkstr, BIG_GAMESTR* chatstr) {
  ShowLobbyAdvMessage(chatinfo, size, linkstr, chatstr);
  return S_OK;
}

HRESULT CStartGame::SetLevel(LONG score_per_level) {
  theApp.Settings().m_nScorePerLevel = score_per_level;
  return S_OK;
}

HRESULT CStartGame::AddLevelInfo(GAMESTR* info) {
  // Names are appended, so the order of the calls fixes their positions, and a repeated call adds
  // a second entry.
  if (info) theApp.Settings().m_LevelNames.push_back(GameStrText(info));
  return S_OK;
}

// Only the room id is used; the first two values are ignored.
HRESULT CStartGame::AddRoomInfo1(SHORT, SHORT, SHORT roomid) {
  theApp.Settings().m_nRoomId = roomid;
  return S_OK;
}

HRESULT CStartGame::SetMyID(LONG id) {
  // An id above 2147483647 arrives negative and the cast restores it: -1 becomes 4294967295.
  theApp.Settings().SetMyID(static_cast<uint32_t>(id));
  return S_OK;
}

// Only the message goes on to the lobby chat; both ids and the last value are dropped.
HRESULT CStartGame::ShowInstantMessage(LONG, LONG, BIG_GAMESTR* message, SHORT) {
  ShowLobbyInstantMessage(message);
  return S_OK;
}

HRESULT CStartGame::SetPageUrl(GAMESTR* pageurl, GAMESTR* helpurl) {
  // As in SetAdvUrl, a null leaves the stored address alone, so the page and the help address can
  // be set in separate calls.
  if (pageurl) theApp.Settings().m_strPageUrl = GameStrText(pageurl);
  if (helpurl) theApp.Settings().m_strHelpUrl = GameStrText(helpurl);
  return S_OK;
}
