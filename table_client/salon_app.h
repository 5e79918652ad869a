// The application object of the table client: start-up and shutdown, the COM server, the two
// resource libraries, the WAVE sounds, the person lookups and level names, the team-invitation
// question and the leave command.
#pragma once

#include <memory>
#include <string>

#include "platform/win/afx.h"
#include "platform/gfx/gdiplus.h"
#include "platform/win/app_startup.h"
#include "table_client/server_module.h"
#include "table_client/startup_settings.h"
#include "table_ui/show_elements.h"
#include "table_ui/timed_dialog.h"

class CStartGame;
class CMainFrame;

// Messages and timers of the main frame that the application uses.
constexpr UINT WM_JOIN_TEAM_AGREED = WM_USER + 200;  // wParam: the joined id
constexpr UINT_PTR kJoinLockTimer = 220;
constexpr UINT kJoinLockMs = 60000;
constexpr UINT kJoinQuestionMs = 5000;

class CSalonApp : public CWinApp {
 public:
  CSalonApp();
  ~CSalonApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;
  // The message loop; queued keys go through the main frame's accelerators first.
  int Run() override;

  // Loads the picture and the game library (the first ShowWindow). Answers 1.
  int LoadResourceLibraries(CStartGame* startGame);
  // Plays a WAVE resource of the game library asynchronously; nothing when it is missing.
  void PlayResourceSound(const char* name);
  void ShowJoinTeamQuestion(const std::string& text, int durationMs, LONG joinedId);
  void OnAppExit();

  PersonRecord* FindPersonBySeat(int16_t seat, int16_t status);
  PersonRecord* FindPersonByDeskSeat(int16_t desk, int16_t seat, int16_t status);
  void SetPersonLevelName(PersonRecord* person);

  // Builds the table once (IStartGame::ShowWindow).
  void ShowTable(CStartGame* startGame);
  // The lobby's object is going away: nothing raises events through it any more.
  void ForgetStartGame(CStartGame* startGame);
  // The local player accepted the invitation: AgreeOrNot to the lobby (the main frame's part).
  void OnJoinTeamAgreed(LONG joinedId);
  // The join lock ends (timer 220 of the main frame).
  void OnJoinLockTimer();

  TableStartupSettings& Settings() { return m_Settings; }
  HWND GetMainFrame() const { return m_hMainFrame; }
  CMainFrame* GetMainFrameWnd() const { return m_pMainFrame.get(); }
  // The table layout description's elements (loaded from the picture library with the libraries).
  CCaptionShowElements* GetCaptionElements() { return m_TableElements.GetCaptionElements(); }
  CTable_PersonListShowElements* GetPersonListElements() { return m_TableElements.GetPersonListElements(); }
  CChatShowElements* GetChatElements() { return m_TableElements.GetChatElements(); }
  // The game library again from its folder (else the program folder). The new library is
  // loaded first and the old one freed only then, so that a failed reload keeps the old
  // one; answers the new handle, or none when it could not be loaded.
  HINSTANCE ReloadGameLibrary();
  HINSTANCE GetPictureLibrary() const { return m_hPictureLib; }
  HINSTANCE GetGameLibrary() const { return m_hGameLib; }
  const std::string& GetProgramFolder() const { return m_strProgramFolder; }
  // The team-invitation question last asked (it stays until the next one or the exit).
  const CJoinTeamTimerDialog* GetJoinQuestion() const { return m_pJoinDialog.get(); }
  BOOL IsJoinLocked() const { return m_bJoinLock; }
  BOOL IsLargeScreen() const { return m_bLargeScreen; }
  CStartGame* GetStartGame() const { return m_pStartGame; }
  ServerModule& Module() { return m_Module; }
  void SetPartFailed(int32_t failed = 1) { m_bPartFailed = failed; }
  BOOL IsPartFailed() const { return m_bPartFailed != 0; }

  // The table's framework modes that the person lookups read (hand review, double desk).
  bool IsReviewMode() const { return m_Settings.m_bReview != 0; }
  bool IsDoubleDesk() const { return m_Settings.m_bDoubleDesk != 0; }

  // The folder of the program's own file, without the trailing backslash (Windows form).
  static std::string ProgramFolder();
  // The program's own file (Windows form).
  static std::string ProgramPath();


 private:
  HINSTANCE LoadLibraryFrom(const std::string& folder, const std::string& file);
  void DestroyMainFrame();
  void DestroyJoinQuestion();
  BOOL RegisterServer(bool withScript);
  BOOL UnregisterServer();

  Gdiplus::GdiplusStartupInput m_GdiplusStartupInput;
  ULONG_PTR m_gdiplusToken = 0;
  CTableShowElements m_TableElements;
  TableStartupSettings m_Settings;
  int32_t m_bPartFailed = 0;
  int32_t m_bJoinLock = 0;
  int32_t m_bLargeScreen = 1;
  HANDLE m_hMutex = nullptr;
  HINSTANCE m_hPictureLib = nullptr;
  HINSTANCE m_hGameLib = nullptr;
  int32_t m_nLibIndex = 0;
  CStartGame* m_pStartGame = nullptr;
  std::unique_ptr<CJoinTeamTimerDialog> m_pJoinDialog;
  std::string m_strProgramFolder;
  HWND m_hMainFrame = nullptr;
  std::unique_ptr<CMainFrame> m_pMainFrame;

  // What start-up did, so that the exit routine undoes only that.
  ServerModule m_Module;
  bool m_bWinsock = false;
  bool m_bCom = false;
  DWORD m_dwClassCookie = 0;
};

// The one application object.
extern CSalonApp theApp;

// What the program does once the table is shown (the executable shows it on a display, or
// writes snapshots of it without one); none in the tests.
using TableShownHook = void (*)(HWND mainFrame);
void SetTableShownHook(TableShownHook hook);

// The switch after a "-" or "/" of the command line that the whole rest of the line equals
// (case-blind): "UnregServer" or "RegServer", else empty.
std::string FindRegistrationSwitch(const std::string& cmdLine);
// Whether the command line holds the flag "Embedding" or "Automation" (a start by COM).
bool IsComStart(const std::string& cmdLine);
