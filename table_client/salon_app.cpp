/*
 * Runs the table client as a local COM server, from process start to orderly exit. InitInstance
 * brings up sockets, OLE and GDI+, registers the server and answers TRUE only for a start by COM,
 * which leads on to the message loop in Run. ShowTable then loads the two resource libraries and
 * builds the main frame. The lookup, sound and invitation methods work on the settings, library
 * handles and frame handle gathered by then. ExitInstance takes everything down in dependency
 * order, guided by the handles and flags that the start left behind.
 */
#include "table_client/salon_app.h"

#include <cstdio>
#include <cstring>

#include "platform/base/base.h"
#include "platform/base/text.h"
#include "platform/com/com.h"
#include "platform/com/local_server.h"
#include "platform/com/registrar.h"
#include "platform/win/module.h"
#include "platform/win/named_mutex.h"
#include "platform/win/play_sound.h"
#include "platform/win/window.h"
#include "table_client/main_frame.h"
#include "table_client/start_game.h"

CSalonApp theApp;

namespace {
TableShownHook g_tableShown = nullptr;
}  // namespace

// ShowTable calls the hook after the frame is shown and updated, so it must be set before that.
// Null means no call.
void SetTableShownHook(TableShownHook hook) { g_tableShown = hook; }

namespace {

constexpr char kLinkMutex[] = "link";
constexpr int kRegistryScript = 101;
constexpr char kNoLocalPersonText[] = "没有找到本机玩家,游戏结束";
constexpr LCID kLangNeutral = 0;
constexpr int kSysWin32 = 1;

// The flags of the command line ("-x" or "/x" words), as the class library's parser sees them.
std::vector<std::string> FlagsOf(const std::string& cmdLine) {
  // Words are split at blanks and tabs only; quotes have no meaning here. "-Embedding foo /x"
  // gives "Embedding" and "x", since a word without a leading sign is skipped.
  std::vector<std::string> flags;
  size_t i = 0;
  while (i < cmdLine.size()) {
    while (i < cmdLine.size() && (cmdLine[i] == ' ' || cmdLine[i] == '\t')) ++i;
    size_t start = i;
    while (i < cmdLine.size() && cmdLine[i] != ' ' && cmdLine[i] != '\t') ++i;
    // With trailing blanks the last word is empty and start equals the line's length; the first
    // test keeps that from counting as a flag.
    if (i > start && (cmdLine[start] == '-' || cmdLine[start] == '/'))
      flags.push_back(cmdLine.substr(start + 1, i - start - 1));
  }
  return flags;
}

// "C:\game\a.exe" gives "C:\game". A path without a backslash gives an empty string, and so does
// one whose only backslash comes first.
std::string FolderOf(const std::string& path) {
  size_t cut = std::string::npos;
  // Multibyte-aware: a trail byte 0x5C of a double-byte character is not a separator.
  for (size_t i = 0; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // A lead byte that ends the path has no partner to skip, so it is treated as a single
    // character.
    if (platform::IsCp936LeadByte(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    if (c == '\\') cut = i;
  }
  return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

}  // namespace

// Every "-" or "/" is tried in turn, and everything behind it must match. "-x /RegServer"
// therefore finds the switch, but "/RegServer -x" does not.
std::string FindRegistrationSwitch(const std::string& cmdLine) {
  size_t pos = 0;
  while ((pos = cmdLine.find_first_of("-/", pos)) != std::string::npos) {
    std::string rest = cmdLine.substr(pos + 1);
    if (platform::EqualsNoCase(rest, "UnregServer")) return "UnregServer";
    if (platform::EqualsNoCase(rest, "RegServer")) return "RegServer";
    // Steps past the sign just tried; otherwise the search would find the same one forever.
    ++pos;
  }
  return {};
}

// Looks at separate words, so other flags may stand before or after: "/Automation -x" counts as a
// start by COM.
bool IsComStart(const std::string& cmdLine) {
  for (const std::string& f : FlagsOf(cmdLine))
    if (platform::EqualsNoCase(f, "Embedding") || platform::EqualsNoCase(f, "Automation")) return true;
  return false;
}

CSalonApp::CSalonApp() : CWinApp("Torvane") {}

CSalonApp::~CSalonApp() = default;

std::string CSalonApp::ProgramPath() {
  std::vector<char> buf(512);
  for (;;) {
    DWORD n = GetModuleFileNameA(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
    if (n == 0) return {};
    // A buffer that is too small comes back filled, with n at or near its size, so only a clearly
    // smaller n proves the path complete. A path of 511 characters is read again with 1024 bytes.
    if (n < buf.size() - 1) return std::string(buf.data(), n);
    buf.resize(buf.size() * 2);  // no fixed limit on the program's path
  }
}

std::string CSalonApp::ProgramFolder() { return FolderOf(ProgramPath()); }

BOOL CSalonApp::InitInstance() {
  // 1. Sockets 2.0.
  WSADATA wsa{};
  // Nothing has been started yet when this fails, so there is nothing to undo.
  if (WSAStartup(MAKEWORD(2, 0), &wsa) != 0) {
    MessageBoxA(nullptr, "WSAStartup failed with error \n", nullptr, MB_OK);
    return FALSE;
  }
  m_bWinsock = true;
  if (LOBYTE(wsa.wVersion) != 2 || HIBYTE(wsa.wVersion) != 0) {
    std::fputs("\nWinSock version not supported\n", stderr);
    // Undone here, with the flag cleared, so that ExitInstance does not call WSACleanup a second
    // time for one start-up.
    WSACleanup();
    m_bWinsock = false;
    return FALSE;
  }
  // 2.-5. OLE, COM, control containment, common controls.
  if (!AfxOleInit()) {
    MessageBoxA(nullptr, "OLE Initialization Failed!", nullptr, MB_OK);
    return FALSE;
  }
  CoInitialize(nullptr);
  m_bCom = true;
  AfxEnableControlContainer();
  InitCommonControls();
  // 6. The server module.
  m_Module.Init(GetCurrentThreadId());
  RegisterStartGameMarshalling();
  // 7.-9. GDI+, three-dimensional controls; the document template only supplies resource 102.
  if (Gdiplus::GdiplusStartup(&m_gdiplusToken, &m_GdiplusStartupInput, nullptr) != Gdiplus::Ok) m_gdiplusToken = 0;
  Enable3dControls();
  // 10.-11. The command line and the shutdown monitor.
  m_Module.StartShutdownWatch();
  // 12. Registration switches.
  const std::string sw = FindRegistrationSwitch(m_lpCmdLine);
  // The switches are handled before the class object is registered, so a run that only changes the
  // registry never offers itself to clients.
  if (sw == "UnregServer") {
    UnregisterServer();
    return FALSE;
  }
  if (sw == "RegServer") {
    RegisterServer(true);
    return FALSE;
  }
  // 13. Registered at every start; the class object serves any number of clients.
  RegisterServer(true);
  IClassFactory* factory = NewStartGameClassFactory();
  // A cookie of 0 stands for "not registered" and makes ExitInstance skip the revoke; the start
  // goes on.
  if (FAILED(CoRegisterClassObject(CLSID_StartGame, factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE,
                                   &m_dwClassCookie)))
    m_dwClassCookie = 0;
  // A successful registration holds its own reference, so the one from creation is given back here
  // in either case.
  factory->Release();
  // 14. A start by COM waits for the lobby without any window.
  if (IsComStart(m_lpCmdLine)) return TRUE;
  // 15. A start by hand only registers the server.
  m_hMutex = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kLinkMutex);
  // Opening succeeds only when the named mutex already exists. Then sockets and COM are given up
  // at once and their flags cleared, so ExitInstance leaves them alone. In both branches the
  // handle stays in m_hMutex until ExitInstance closes it.
  if (m_hMutex) {
    WSACleanup();
    m_bWinsock = false;
    CoUninitialize();
    m_bCom = false;
  } else {
    m_hMutex = CreateMutexA(nullptr, TRUE, kLinkMutex);
  }
  return FALSE;
}

// TRUE only when every requested part succeeded. A script that fails still lets the type library
// be registered, but a missing script resource ends the work before it.
BOOL CSalonApp::RegisterServer(bool withScript) {
  const std::string module = ProgramPath();
  BOOL ok = TRUE;
  if (withScript) {
    HRSRC res = FindResourceA(m_hInstance, MAKEINTRESOURCEA(kRegistryScript), "REGISTRY");
    if (!res) return FALSE;
    const char* text = static_cast<const char*>(LockResource(LoadResource(m_hInstance, res)));
    DWORD size = SizeofResource(m_hInstance, res);
    if (!text) return FALSE;
    // The resource is not zero-terminated, so its size must go along. MODULE in the script stands
    // for this program's path; the last argument is true to register, and UnregisterServer passes
    // false to remove.
    ok = SUCCEEDED(platform::com::RunRegistryScript(std::string_view(text, size), {{"MODULE", module}}, true));
  }
  if (FAILED(RegisterTypeLibrary(LIBID_TORVANELib, kTorvaneLibMajor, kTorvaneLibMinor, "Torvane 1.4 Type Library",
                                 module.c_str())))
    ok = FALSE;
  return ok;
}

// Carries on after a failure, to remove as much as it can, and reports FALSE if the script part
// failed.
BOOL CSalonApp::UnregisterServer() {
  BOOL ok = TRUE;
  HRSRC res = FindResourceA(m_hInstance, MAKEINTRESOURCEA(kRegistryScript), "REGISTRY");
  if (res) {
    const char* text = static_cast<const char*>(LockResource(LoadResource(m_hInstance, res)));
    DWORD size = SizeofResource(m_hInstance, res);
    if (!text || FAILED(platform::com::RunRegistryScript(std::string_view(text, size), {{"MODULE", ""}}, false)))
      ok = FALSE;
  } else {
    ok = FALSE;
  }
  // Version 1.0 is removed besides the current one. The results are not counted, since either
  // version may simply not be registered.
  UnRegisterTypeLib(LIBID_TORVANELib, 1, 0, kLangNeutral, kSysWin32);
  UnRegisterTypeLib(LIBID_TORVANELib, kTorvaneLibMajor, kTorvaneLibMinor, kLangNeutral, kSysWin32);
  return ok;
}

int CSalonApp::ExitInstance() {
  // The table first: the main window and everything in it, while persons and libraries live.
  DestroyMainFrame();
  // Closing the handle lets the name disappear once no other process holds it, and a later start
  // can then create it anew.
  if (m_hMutex) {
    CloseHandle(m_hMutex);
    m_hMutex = nullptr;
  }
  m_Settings.DeletePersons();
  DestroyJoinQuestion();
  // A sound plays from the library's memory: stop it before the library goes.
  PlaySoundA(nullptr, nullptr, 0);
  // The elements were loaded from the picture library, so they are released while it is still
  // loaded.
  m_TableElements.FreeResources();
  if (m_hPictureLib) {
    FreeLibrary(m_hPictureLib);
    m_hPictureLib = nullptr;
  }
  if (m_hGameLib) {
    FreeLibrary(m_hGameLib);
    m_hGameLib = nullptr;
  }
  if (m_bWinsock) {
    WSACleanup();
    m_bWinsock = false;
  }
  // Class objects go while COM still runs; revoking the last one releases what clients held.
  if (m_dwClassCookie) {
    CoRevokeClassObject(m_dwClassCookie);
    m_dwClassCookie = 0;
  }
  if (m_bCom) {
    CoUninitialize();
    m_bCom = false;
  }
  if (m_gdiplusToken) {
    Gdiplus::GdiplusShutdown(m_gdiplusToken);
    m_gdiplusToken = 0;
  }
  m_Module.Term();
  return CWinApp::ExitInstance();
}

// Loaded as a data file: resources can be read, but none of the library's code runs. An empty
// folder gives "\" plus the name, a path at the root of the current drive, so the system's library
// search is not used.
HINSTANCE CSalonApp::LoadLibraryFrom(const std::string& folder, const std::string& file) {
  std::string path = folder.empty() ? "\\" + file : folder + "\\" + file;
  return LoadLibraryExA(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
}

// Looks for each library first in the folder of the settings' DLL and then in the program's own. A
// handle that is already set is kept, so a repeated call does not load a library twice.
int CSalonApp::LoadResourceLibraries(CStartGame* startGame) {
  m_bLargeScreen = GetSystemMetrics(SM_CXSCREEN) >= 1024 ? 1 : 0;
  const std::string folder = FolderOf(m_Settings.m_strDllFileName);
  m_nLibIndex = 0;
  char game[32];
  // The index is followed by a fixed 1, so index 0 gives "qarnis01.dll".
  std::snprintf(game, sizeof game, "qarnis%d1.dll", m_nLibIndex);
  if (!m_hPictureLib) m_hPictureLib = LoadLibraryFrom(folder, "imgpack11.dll");
  if (!m_hGameLib) m_hGameLib = LoadLibraryFrom(folder, game);
  m_pStartGame = startGame;
  if (!m_hPictureLib) m_hPictureLib = LoadLibraryFrom(ProgramFolder(), "imgpack11.dll");
  // The table layout's caption and person-list elements, then the person-list icons from the
  // room libraries of the lobby's folder.
  if (m_hPictureLib) m_TableElements.LoadSkin(m_hPictureLib);
  // The folder goes in first, because LoadIconLibraries is not told where to look.
  m_TableElements.GetPersonListElements()->SetRoomFolder(m_Settings.m_strCurrentDirectory);
  m_TableElements.GetPersonListElements()->LoadIconLibraries();
  if (!m_hGameLib) m_hGameLib = LoadLibraryFrom(ProgramFolder(), game);
  m_strProgramFolder = ProgramFolder();
  return 1;
}

void CSalonApp::PlayResourceSound(const char* name) {
  if (!m_hGameLib || !name) return;
  HRSRC res = FindResourceA(m_hGameLib, name, "WAVE");
  if (!res) return;
  const void* data = LockResource(LoadResource(m_hGameLib, res));
  if (!data) return;
  // The call returns while the sound is still playing. Without SND_NOSTOP a new sound cuts off the
  // one before it.
  PlaySoundA(static_cast<const char*>(data), nullptr, SND_ASYNC | SND_MEMORY);
}

void CSalonApp::ShowTable(CStartGame* startGame) {
  // The handle is set only after LoadFrame succeeds, so it marks a finished frame and not a mere
  // attempt.
  if (m_hMainFrame) return;  // built once
  if (!m_Settings.m_pMe) {
    // Nothing of the table can work without the local person: tell and close.
    MessageBoxA(nullptr, kNoLocalPersonText, nullptr, MB_OK);
    PostQuitMessage(0);
    return;
  }
  // Libraries and layout elements are in place before the frame is created, so its windows can
  // already ask for them.
  LoadResourceLibraries(startGame);
  m_pMainFrame = std::make_unique<CMainFrame>();
  if (!m_pMainFrame->LoadFrame()) {
    // Without its window the table cannot be shown, and nothing would end the process.
    platform::Trace("main frame: the window could not be created");
    // Drops the half-built frame, so that Run does not offer keys to an object without a window.
    m_pMainFrame.reset();
    PostQuitMessage(0);
    return;
  }
  m_hMainFrame = m_pMainFrame->m_hWnd;
  m_pMainWnd = m_pMainFrame.get();
  ::ShowWindow(m_hMainFrame, SW_SHOWMAXIMIZED);
  UpdateWindow(m_hMainFrame);
  if (g_tableShown) g_tableShown(m_hMainFrame);
  // Posted, not sent: the close waits in the queue until this call has returned to the message
  // loop.
  if (m_bPartFailed) PostMessageA(m_hMainFrame, WM_CLOSE, 0, 0);
}

// The comparison matters when a newer object has taken over: the old one's farewell must not clear
// the new one's pointer.
void CSalonApp::ForgetStartGame(CStartGame* startGame) {
  if (m_pStartGame == startGame) m_pStartGame = nullptr;
}

void CSalonApp::OnJoinTeamAgreed(LONG joinedId) {
  // The question sends this from its own button and ends itself; it is not deleted here.
  if (m_pStartGame) m_pStartGame->Fire_AgreeOrNot(m_Settings.m_nRoomId, 1, joinedId);
}

void CSalonApp::OnJoinLockTimer() { m_bJoinLock = 0; }

void CSalonApp::ShowJoinTeamQuestion(const std::string& text, int durationMs, LONG joinedId) {
  // While the lock is set, further invitations are dropped without a word. With a question at 0
  // seconds, one at 30 is ignored and one at 61 is asked again, because OnJoinLockTimer has
  // cleared the lock at 60.
  if (m_bJoinLock) return;
  DestroyJoinQuestion();
  m_pJoinDialog = std::make_unique<CJoinTeamTimerDialog>(static_cast<int>(joinedId), m_hMainFrame);
  m_pJoinDialog->SetElapse(durationMs);
  m_pJoinDialog->SetText(text.c_str());
  m_pJoinDialog->SetImagePath((ProgramFolder() + "\\image").c_str());
  m_pJoinDialog->ShowButtons();
  m_pJoinDialog->ShowModeless(static_cast<HWND>(nullptr));  // centred on the screen
  m_bJoinLock = 1;
  // The timer belongs to the main frame. Setting the same id again restarts the minute instead of
  // adding a second timer.
  if (m_hMainFrame) SetTimer(m_hMainFrame, kJoinLockTimer, kJoinLockMs, nullptr);
}

void CSalonApp::DestroyJoinQuestion() { m_pJoinDialog.reset(); }

void CSalonApp::DestroyMainFrame() {
  if (m_hMainFrame && IsWindow(m_hMainFrame)) {
    HWND frame = m_hMainFrame;
    // Cleared before the window is destroyed, so that code run by its closing messages already
    // finds no main frame.
    m_hMainFrame = nullptr;
    DestroyWindow(frame);
    // The frame's WM_DESTROY asked for a quit that nobody reads now.
    MSG msg;
    // The filter takes out quit messages alone. One left in the queue would end the next message
    // loop at once, such as that of a message box.
    while (PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
  }
  m_hMainFrame = nullptr;
  m_pMainWnd = nullptr;
  // The object goes last: the window may still send it messages while it is being destroyed, and
  // m_pMainWnd pointed to it until the line above.
  m_pMainFrame.reset();
}

void CSalonApp::OnAppExit() {
  if (!m_hMainFrame || !m_pMainFrame) return;
  CLinkSalonImp* t = m_pMainFrame->TableWnd().GetTable();
  // In these states the table closes without a question; in all others the leave dialog decides.
  if (IsReviewMode() || !t || t->m_bGameOver || t->m_bReconnecting) {
    SendMessageA(m_hMainFrame, WM_CLOSE, 0, 0);
    return;
  }
  // The handle is tested again after the dialog, because the frame may have gone while it was
  // open.
  if (RunLeaveDialog(m_pMainFrame->TableWnd()) && m_hMainFrame) PostMessageA(m_hMainFrame, WM_CLOSE, 0, 0);
}

HINSTANCE CSalonApp::ReloadGameLibrary() {
  m_nLibIndex = 0;
  char game[32];
  std::snprintf(game, sizeof game, "qarnis%d1.dll", m_nLibIndex);
  HINSTANCE lib = LoadLibraryFrom(FolderOf(m_Settings.m_strDllFileName), game);
  if (!lib) lib = LoadLibraryFrom(ProgramFolder(), game);
  if (!lib) {
    platform::Trace("skin reload: the game library could not be loaded, the old one stays");
    return nullptr;
  }
  // From here on, a handle fetched earlier through GetGameLibrary is stale; callers must go on
  // with the one returned.
  if (m_hGameLib) FreeLibrary(m_hGameLib);
  m_hGameLib = lib;
  return lib;
}

int CSalonApp::Run() {
  MSG m;
  BOOL r;
  while ((r = GetMessageA(&m, nullptr, 0, 0)) != 0) {
    // GetMessageA answers -1 on an error. Taken as plain "not 0", it would dispatch a message that
    // was never filled in.
    if (r == -1) return -1;
    // A key used up by an accelerator is not translated or dispatched, so the focused window does
    // not get it too.
    if (m_pMainFrame && (m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN) && m_pMainFrame->TranslateAccelerator(&m))
      continue;
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return static_cast<int>(m.wParam);
}

// Seat and status must both match, and the first hit wins. The record stays owned by the settings,
// so the pointer must not be deleted or kept beyond DeletePersons.
PersonRecord* CSalonApp::FindPersonBySeat(int16_t seat, int16_t status) {
  for (const auto& p : m_Settings.m_Persons)
    if (p->seatno == seat && p->status == status) return p.get();
  return nullptr;
}

PersonRecord* CSalonApp::FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status) {
  // Only with two desks can the same seat number occur twice, so the desk counts only then;
  // otherwise it is ignored.
  if (IsReviewMode() || !IsDoubleDesk()) return FindPersonBySeat(seat, status);
  for (const auto& p : m_Settings.m_Persons)
    if (p->deskno == desk && p->seatno == seat && p->status == status) return p.get();
  return nullptr;
}

void CSalonApp::SetPersonLevelName(PersonRecord* person) {
  if (!person) return;
  const int level = LevelOfScore(m_Settings.m_nScorePerLevel, person->gamescore);
  // The cast turns a negative level into a huge number, so one test covers both ends. Outside the
  // list the person keeps the old level name.
  if (static_cast<size_t>(level) >= m_Settings.m_LevelNames.size()) return;
  const std::string& name = m_Settings.m_LevelNames[static_cast<size_t>(level)];
  // At most 19 bytes are copied and the zero follows at index n, so a 25-byte name ends with its
  // zero at index 19.
  const size_t n = std::min<size_t>(name.size(), 19);
  std::memcpy(person->level_name, name.data(), n);
  person->level_name[n] = '\0';
}
