// Thin MFC-shaped classes over the window stand-in. For now the application object; windows
// and dialogs follow.
#pragma once

#include <string>

#include "platform/win/module.h"
#include "platform/win/window.h"

class CWnd;

class PLATFORM_API CWinApp {
 public:
  explicit CWinApp(const char* appName = nullptr) : CWinApp(platform::win::ThisModuleInstance(), appName) {}
  virtual ~CWinApp();
  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  virtual BOOL InitInstance();
  virtual int ExitInstance();
  // The message loop of a program's application object; answers the exit code.
  virtual int Run();

  HINSTANCE m_hInstance = nullptr;
  std::string m_pszAppName;
  std::string m_lpCmdLine;  // cp936, without the program name
  int m_nCmdShow = SW_SHOWNORMAL;
  CWnd* m_pMainWnd = nullptr;

 protected:
  CWinApp(HINSTANCE module, const char* appName);
};

namespace platform::win {
// The application object of a module (registered by its construction), or null.
PLATFORM_API CWinApp* AppOfModule(HINSTANCE module);
// Runs InitInstance of the module's application object (after loading a control module);
// answers its result (TRUE when there is none).
PLATFORM_API BOOL StartModuleApp(HINSTANCE module);
// Runs ExitInstance of the module's application object (before unloading); answers its result.
PLATFORM_API int StopModuleApp(HINSTANCE module);
// A program's start: the command line, then InitInstance; when it answers TRUE, Run; then
// ExitInstance. Answers the process exit code.
PLATFORM_API int AfxWinMain(int argc, char** argv);
}  // namespace platform::win

__attribute__((visibility("hidden"))) inline CWinApp* AfxGetApp() {
  return platform::win::AppOfModule(platform::win::ThisModuleInstance());
}
__attribute__((visibility("hidden"))) inline HINSTANCE AfxGetInstanceHandle() {
  return platform::win::ThisModuleInstance();
}
__attribute__((visibility("hidden"))) inline HINSTANCE AfxGetResourceHandle() {
  return platform::win::ThisModuleInstance();
}
