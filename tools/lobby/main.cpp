// The lobby stand-in: starts the table client as a local COM server, hands it one table from a
// table description (an INI file), shows the table and prints every AgreeOrNot it raises.
//
//   lobby [--table FILE] [--wait] [--watch [SEAT]]
//
// --watch seats the local person as a watcher (status 5, watch number 0) of its own seat or
// of SEAT, whatever the table description says of it.
//
// Lines on standard input, for tests and people:
//   join <username> <joined_id>      Join_Team
//   adv <size> <link> <text>         SetAdvMessage (size bytes of the default style)
//   im <fromid> <toid> <text>        ShowInstantMessage
//   show                             ShowWindow again
//   settings                         the table's settings (the test variant TorvaneTest only)
//   accept                           the local player agrees to the waiting invitation (the same)
//   typeinfo                         what a late-binding lobby reads: the methods' help strings
//   leave <button>                   the table is closed and the leave dialog's button pressed:
//                                    160 force, 161 request, 2 cancel (the same)
//   chat <text>                      types the text into the chat's input line and presses
//                                    Enter (the same)
//   panes                            the chat's lines and the person list's rows (the same)
//   stop                             lets the table go
// The end of standard input lets the table go too, unless --wait is given: then the lobby
// holds the table until the table's process ends by itself.
//
// Output lines: "created pid=<n>", "shown", "AgreeOrNot roomno=<r> isagree=<a> joined_id=<j>",
// "settings-begin" ... "settings-end", "panes-begin" "chat <line>"... "person <cells>"... "panes-end",
// "typeinfo <dispid> <name> <help>" ... "typeinfo-end", "released", "table-exit status=<n>" (or "table-exit
// signal=<n>"), "error <text>".
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/com/com.h"
#include "platform/com/dispatch.h"
#include "platform/com/type_library.h"
#include "platform/com/local_server.h"
#include "platform/win/module.h"
#include "platform/win/registry.h"
#include "table_client/lobby_types.h"
#include "table_client/start_game.h"

namespace {

std::string g_table;  // Linux path of the table description
bool g_watch = false;  // the local person watches
int g_watchSeat = -1;  // the seat watched; -1: the person's own

void Out(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

// A value of the table description, as cp936 text (the file is UTF-8).
std::string Ini(const char* section, const char* key, const char* def = "") {
  std::vector<char> buf(1024);
  GetPrivateProfileStringA(section, key, def, buf.data(), static_cast<DWORD>(buf.size()), g_table.c_str());
  return platform::Utf8ToCp936(buf.data());
}

int IniInt(const char* section, const char* key, int def = 0) {
  std::string v = Ini(section, key, "");
  if (v.empty()) return def;
  return static_cast<int>(std::strtol(v.c_str(), nullptr, 0));
}

bool HasKey(const char* section, const char* key) {
  return Ini(section, key, "\x01") != "\x01";
}

GAMESTR Str(const std::string& s) {
  GAMESTR g{};
  std::strncpy(g.str, s.c_str(), sizeof g.str - 1);
  return g;
}

BIG_GAMESTR Big(const std::string& s) {
  BIG_GAMESTR g{};
  std::strncpy(g.str, s.c_str(), sizeof g.str - 1);
  return g;
}

void CopyText(char* dst, size_t size, const std::string& s) {
  std::memset(dst, 0, size);
  std::strncpy(dst, s.c_str(), size - 1);
}

PERSON PersonFrom(const std::string& section) {
  const char* sec = section.c_str();
  PERSON p{};
  p.id = static_cast<uint32_t>(IniInt(sec, "id"));
  CopyText(p.username, sizeof p.username, Ini(sec, "username"));
  CopyText(p.nickname, sizeof p.nickname, Ini(sec, "nickname"));
  p.sex = static_cast<int16_t>(IniInt(sec, "sex", 1));
  p.priority = static_cast<int16_t>(IniInt(sec, "priority"));
  p.forbidtype = static_cast<uint16_t>(IniInt(sec, "forbidtype"));
  p.headpicid = static_cast<int16_t>(IniInt(sec, "headpicid"));
  p.ismember = static_cast<int16_t>(IniInt(sec, "ismember"));
  p.level = static_cast<int16_t>(IniInt(sec, "level"));
  p.wealth = IniInt(sec, "wealth");
  p.money = IniInt(sec, "money");
  p.groupid = static_cast<int16_t>(IniInt(sec, "groupid"));
  p.networkspeed = static_cast<int16_t>(IniInt(sec, "networkspeed"));
  p.gamescore = IniInt(sec, "gamescore");
  p.winnum = IniInt(sec, "winnum");
  p.losenum = IniInt(sec, "losenum");
  p.equalnum = IniInt(sec, "equalnum");
  p.teamid = IniInt(sec, "teamid");
  p.status = static_cast<int16_t>(IniInt(sec, "status", 4));
  p.deskno = static_cast<int16_t>(IniInt(sec, "deskno", -1));
  p.seatno = static_cast<int16_t>(IniInt(sec, "seatno", -1));
  p.watchno = static_cast<int16_t>(IniInt(sec, "watchno", -1));
  CopyText(p.school_name, sizeof p.school_name, Ini(sec, "school_name"));
  CopyText(p.level_name, sizeof p.level_name, Ini(sec, "level_name"));
  return p;
}

// The game folder: where this program lives (Windows form).
std::string GameFolderWin() {
  std::vector<char> buf(4096);
  DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  std::string p(buf.data(), n);
  size_t cut = p.rfind('\\');
  return cut == std::string::npos ? std::string() : p.substr(0, cut);
}

// Registers the table client of the game folder when its class is not registered yet.
bool EnsureRegistered() {
  CLSID clsid{};
  if (SUCCEEDED(CLSIDFromProgID(kStartGameProgId, &clsid))) return true;
  std::string program = platform::ToLinuxPath(GameFolderWin() + "\\Torvane");
  std::string arg = "-RegServer";
  char* argv[] = {program.data(), arg.data(), nullptr};
  pid_t pid = fork();
  if (pid == 0) {
    execv(program.c_str(), argv);
    _exit(127);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return SUCCEEDED(CLSIDFromProgID(kStartGameProgId, &clsid));
}

// Prints the events of the table.
class EventSink final : public platform::com::ComObject<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    if (id != DISPID_AgreeOrNot || !p || p->cArgs != 3) return DISP_E_MEMBERNOTFOUND;
    // The arguments lie reversed: joined_id first, then isagree, then roomno.
    const VARIANT& joined = p->rgvarg[0];
    const VARIANT& agree = p->rgvarg[1];
    const VARIANT& room = p->rgvarg[2];
    char line[160];
    std::snprintf(line, sizeof line, "AgreeOrNot roomno=%d isagree=%d joined_id=%d vt=%d,%d,%d", room.iVal,
                  agree.iVal, joined.lVal, room.vt, agree.vt, joined.vt);
    Out(line);
    return S_OK;
  }

 private:
  // The table's event dispinterface.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    return riid == DIID__IStartGameEvents ? platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv)
                                          : E_NOINTERFACE;
  }
};

void SetUpTable(IStartGame* game) {
  GAMESTR s;
  // Connection.
  s = Str(Ini("server", "address", "127.0.0.1"));
  game->SetGameSockIp(&s, static_cast<SHORT>(IniInt("server", "port", 0)));
  s = Str(Ini("server", "chat_address", ""));
  game->SetChatSockIp(&s, static_cast<SHORT>(IniInt("server", "chat_port", 0)));
  game->SetProxyStyle(static_cast<SHORT>(IniInt("proxy", "use")), static_cast<SHORT>(IniInt("proxy", "socket_type")),
                      static_cast<SHORT>(IniInt("proxy", "needs_password")));
  {
    GAMESTR ip = Str(Ini("proxy", "address")), user = Str(Ini("proxy", "user")), pass = Str(Ini("proxy", "password"));
    game->SetProxy(&ip, static_cast<SHORT>(IniInt("proxy", "port")), &user, &pass);
  }
  // The table.
  game->SetSeatNum(static_cast<SHORT>(IniInt("table", "seats", 6)));
  game->AddRoomInfo1(static_cast<SHORT>(IniInt("table", "desk")), static_cast<SHORT>(IniInt("table", "send_time")),
                     static_cast<SHORT>(IniInt("table", "room")));
  game->SetWatchStyle(static_cast<SHORT>(IniInt("table", "watch_style")));
  game->SetDoubleStyle(static_cast<SHORT>(IniInt("table", "double_desk")));
  game->SetSubType(static_cast<SHORT>(IniInt("table", "service_type")), static_cast<SHORT>(IniInt("table", "game_type")),
                   static_cast<SHORT>(IniInt("table", "sub_type", 1)), static_cast<SHORT>(IniInt("table", "term_type")));
  s = Str(Ini("table", "com_info"));
  game->SetComInfo(&s);
  s = Str(Ini("table", "review_file"));
  game->SetReviewFileName(&s);
  {
    GAMESTR a = Str(Ini("table", "game_adv")), b = Str(Ini("table", "table_adv"));
    game->SetAdvUrl(&a, &b);
    GAMESTR c = Str(Ini("table", "page_url")), d = Str(Ini("table", "help_url"));
    game->SetPageUrl(&c, &d);
  }
  // Folders: relative names are taken from the game folder.
  std::string dll = Ini("folders", "dll_file", "qarnis01.dll");
  if (dll.find(':') == std::string::npos && (dll.empty() || dll[0] != '\\')) dll = GameFolderWin() + "\\" + dll;
  s = Str(dll);
  game->SetDllFileName(&s);
  std::string cur = Ini("folders", "current_directory", "");
  if (cur.empty()) cur = GameFolderWin();
  s = Str(cur);
  game->SetCurrentDirectory(&s);
  // Levels.
  game->SetLevel(IniInt("levels", "score_per_level"));
  for (int i = 0; i < 32; ++i) {
    std::string key = "name" + std::to_string(i);
    if (!HasKey("levels", key.c_str())) break;
    s = Str(Ini("levels", key.c_str()));
    game->AddLevelInfo(&s);
  }
  // Persons, then the local one.
  const std::string me = Ini("table", "me", "");
  const bool byId = HasKey("table", "my_id");
  const uint32_t myId = static_cast<uint32_t>(IniInt("table", "my_id"));
  for (int i = 1; i <= 64; ++i) {
    std::string sec = "person" + std::to_string(i);
    if (!HasKey(sec.c_str(), "id")) break;
    PERSON p = PersonFrom(sec);
    const bool local = byId ? p.id == myId : (!me.empty() && me == p.username);
    if (g_watch && local) {
      p.status = 5;
      p.watchno = 0;
      if (g_watchSeat >= 0) p.seatno = static_cast<int16_t>(g_watchSeat);
    }
    game->AddPerson(&p);
  }
  if (HasKey("table", "me")) {
    s = Str(Ini("table", "me"));
    game->SetMe(&s);
  }
  if (HasKey("table", "my_id")) game->SetMyID(IniInt("table", "my_id"));
}

std::string Rest(std::istringstream& in) {
  std::string r;
  std::getline(in, r);
  size_t b = r.find_first_not_of(' ');
  return b == std::string::npos ? std::string() : r.substr(b);
}

// The methods of the table's interface as its type information tells them.
void TypeInfo(IDispatch* disp) {
  UINT count = 0;
  ITypeInfo* ti = nullptr;
  TYPEATTR* attr = nullptr;
  if (FAILED(disp->GetTypeInfoCount(&count)) || count != 1 || FAILED(disp->GetTypeInfo(0, 0, &ti)) || !ti ||
      FAILED(ti->GetTypeAttr(&attr))) {
    if (ti) ti->Release();
    Out("error no type information");
    return;
  }
  for (UINT i = 0; i < attr->cFuncs; ++i) {
    FUNCDESC* fd = nullptr;
    if (FAILED(ti->GetFuncDesc(i, &fd))) continue;
    BSTR name = nullptr, doc = nullptr;
    ti->GetDocumentation(fd->memid, &name, &doc, nullptr, nullptr);
    Out("typeinfo " + std::to_string(fd->memid) + " " + platform::com::Cp936FromBstr(name) + " " +
        platform::com::Cp936FromBstr(doc));
    SysFreeString(name);
    SysFreeString(doc);
    ti->ReleaseFuncDesc(fd);
  }
  ti->ReleaseTypeAttr(attr);
  ti->Release();
  Out("typeinfo-end");
}

void Describe(IDispatch* disp) {
  VARIANT result{};
  HRESULT hr = platform::com::DispInvoke(disp, DISPID_TestDescribeSettings, DISPATCH_METHOD, {}, &result);
  if (FAILED(hr) || result.vt != VT_BSTR) {
    Out("error settings unavailable");
    VariantClear(&result);
    return;
  }
  std::string text = platform::Cp936ToUtf8(platform::com::Cp936FromBstr(result.bstrVal));
  VariantClear(&result);
  Out("settings-begin");
  std::fputs(text.c_str(), stdout);
  Out("settings-end");
}

// The chat's lines and the person list's rows, as the test variant reads them.
void Panes(IDispatch* disp) {
  VARIANT result{};
  HRESULT hr = platform::com::DispInvoke(disp, DISPID_TestPanes, DISPATCH_METHOD, {}, &result);
  if (FAILED(hr) || result.vt != VT_BSTR) {
    Out("error panes unavailable");
    VariantClear(&result);
    return;
  }
  std::string text = platform::Cp936ToUtf8(platform::com::Cp936FromBstr(result.bstrVal));
  VariantClear(&result);
  Out("panes-begin");
  std::fputs(text.c_str(), stdout);
  Out("panes-end");
}

void TypeChat(IDispatch* disp, const std::string& text) {
  VARIANT arg{};
  arg.vt = VT_BSTR;
  arg.bstrVal = platform::com::BstrFromCp936(platform::Utf8ToCp936(text));
  HRESULT hr = platform::com::DispInvoke(disp, DISPID_TestTypeChat, DISPATCH_METHOD, {arg}, nullptr);
  VariantClear(&arg);
  if (FAILED(hr)) Out("error chat unavailable");
}

// One line of standard input; answers false for "stop".
bool Command(const std::string& line, IStartGame* game) {
  std::istringstream in(line);
  std::string cmd;
  in >> cmd;
  if (cmd.empty()) return true;
  if (cmd == "stop") return false;
  if (cmd == "join") {
    std::string user;
    long id = 0;
    in >> user >> id;
    GAMESTR u = Str(platform::Utf8ToCp936(user));
    game->Join_Team(&u, static_cast<LONG>(id));
  } else if (cmd == "adv") {
    int size = 0;
    std::string link;
    in >> size >> link;
    std::string text = platform::Utf8ToCp936(Rest(in));
    BIG_GAMESTR info{}, body = Big(text);
    GAMESTR l = Str(link == "-" ? std::string() : link);
    game->SetAdvMessage(&info, static_cast<SHORT>(size), &l, &body);
  } else if (cmd == "im") {
    long from = 0, to = 0;
    in >> from >> to;
    std::string text = platform::Utf8ToCp936(Rest(in));
    BIG_GAMESTR m = Big(text);
    game->ShowInstantMessage(static_cast<LONG>(from), static_cast<LONG>(to), &m, static_cast<SHORT>(text.size()));
  } else if (cmd == "show") {
    game->ShowWindow();
    Out("shown");
  } else if (cmd == "settings") {
    Describe(game);
  } else if (cmd == "panes") {
    Panes(game);
  } else if (cmd == "chat") {
    TypeChat(game, Rest(in));
  } else if (cmd == "typeinfo") {
    TypeInfo(game);
  } else if (cmd == "accept") {
    platform::com::DispInvoke(game, DISPID_TestAcceptJoin, DISPATCH_METHOD, {}, nullptr);
  } else if (cmd == "leave") {
    int button = 0;
    in >> button;
    platform::com::DispInvoke(game, DISPID_TestLeave, DISPATCH_METHOD, {platform::com::VarI2(static_cast<SHORT>(button))},
                              nullptr);
  } else {
    Out("error unknown command " + cmd);
  }
  std::fflush(stdout);
  return true;
}

void ReportExit(int pid) {
  if (pid <= 0) return;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return;
  if (WIFEXITED(status))
    Out("table-exit status=" + std::to_string(WEXITSTATUS(status)));
  else if (WIFSIGNALED(status))
    Out("table-exit signal=" + std::to_string(WTERMSIG(status)));
}

}  // namespace

int main(int argc, char** argv) {
  bool wait = false;
  std::string table;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--table" && i + 1 < argc) {
      table = argv[++i];
    } else if (a == "--wait") {
      wait = true;
    } else if (a == "--watch") {
      g_watch = true;
      if (i + 1 < argc && argv[i + 1][0] >= '0' && argv[i + 1][0] <= '9') g_watchSeat = std::atoi(argv[++i]);
      if (g_watchSeat > 63) g_watchSeat = -1;
    } else {
      std::fprintf(stderr, "usage: lobby [--table FILE] [--wait] [--watch [SEAT]]\n");
      return 2;
    }
  }
  if (table.empty()) table = platform::ToLinuxPath(GameFolderWin() + "\\table.ini");
  g_table = table;
  if (access(g_table.c_str(), R_OK) != 0) {
    Out("error no table description " + g_table);
    return 1;
  }

  CoInitialize(nullptr);
  RegisterStartGameMarshalling();
  if (!EnsureRegistered()) {
    Out("error Torvane.StartGame is not registered");
    CoUninitialize();
    return 1;
  }
  CLSID clsid{};
  CLSIDFromProgID(kStartGameProgId, &clsid);
  IStartGame* game = nullptr;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_IStartGame, reinterpret_cast<void**>(&game));
  if (FAILED(hr) || !game) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "error cannot create Torvane.StartGame (0x%08X)", static_cast<unsigned>(hr));
    Out(msg);
    CoUninitialize();
    return 1;
  }
  ILocalServerClient* client = nullptr;
  game->QueryInterface(IID_ILocalServerClient, reinterpret_cast<void**>(&client));
  const int pid = client ? client->ServerProcessId() : 0;
  Out("created pid=" + std::to_string(pid));

  // The events.
  IConnectionPointContainer* cpc = nullptr;
  IConnectionPoint* cp = nullptr;
  DWORD cookie = 0;
  auto* sink = new EventSink;
  if (SUCCEEDED(game->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc))) && cpc &&
      SUCCEEDED(cpc->FindConnectionPoint(DIID__IStartGameEvents, &cp)) && cp)
    cp->Advise(static_cast<IDispatch*>(sink), &cookie);
  sink->Release();

  SetUpTable(game);
  game->ShowWindow();
  Out("shown");

  bool inputOpen = true;
  bool serverGone = false;
  std::string pending;
  for (;;) {
    std::vector<pollfd> fds;
    if (inputOpen) fds.push_back({STDIN_FILENO, POLLIN, 0});
    int cfd = client ? client->ConnectionFd() : -1;
    if (cfd >= 0) fds.push_back({cfd, POLLIN, 0});
    if (fds.empty()) break;
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    bool stop = false;
    for (const pollfd& f : fds) {
      if (!f.revents) continue;
      if (f.fd == cfd) {
        if (!client->PumpEvents(0)) {
          serverGone = true;
          stop = true;
        }
        continue;
      }
      char buf[4096];
      ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
      if (n <= 0) {
        inputOpen = false;
        if (!wait) stop = true;
        continue;
      }
      pending.append(buf, static_cast<size_t>(n));
      size_t nl;
      while (!stop && (nl = pending.find('\n')) != std::string::npos) {
        std::string line = pending.substr(0, nl);
        pending.erase(0, nl + 1);
        if (!Command(line, game)) stop = true;
      }
    }
    if (stop) break;
  }

  if (cp) {
    if (!serverGone) cp->Unadvise(cookie);
    cp->Release();
  }
  if (cpc) cpc->Release();
  if (client) client->Release();
  game->Release();
  Out("released");
  ReportExit(pid);
  CoUninitialize();
  return 0;
}
