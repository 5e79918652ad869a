/*
 * Keeps one application object per module, registered by its constructor, and drives its start,
 * message loop and exit through that registry.
 */
#include "platform/win/afx.h"

#include <map>
#include <string>

namespace {
std::map<HINSTANCE, CWinApp*>& Apps() {
  // Never deleted, so application objects with static lifetime can still unregister at process
  // exit.
  static auto* m = new std::map<HINSTANCE, CWinApp*>;
  return *m;
}
}  // namespace

CWinApp::CWinApp(HINSTANCE module, const char* appName) : m_hInstance(module) {
  if (appName) m_pszAppName = appName;
  Apps()[module] = this;
}

CWinApp::~CWinApp() {
  auto it = Apps().find(m_hInstance);
  // A later object for the same module replaces the entry, and the older one must not remove it.
  if (it != Apps().end() && it->second == this) Apps().erase(it);
}

BOOL CWinApp::InitInstance() { return TRUE; }
int CWinApp::ExitInstance() { return 0; }
int CWinApp::Run() { return platform::win::RunMessageLoop(); }

namespace platform::win {

CWinApp* AppOfModule(HINSTANCE module) {
  auto it = Apps().find(module);
  return it == Apps().end() ? nullptr : it->second;
}

BOOL StartModuleApp(HINSTANCE module) {
  CWinApp* app = AppOfModule(module);
  return app ? app->InitInstance() : TRUE;
}

int StopModuleApp(HINSTANCE module) {
  CWinApp* app = AppOfModule(module);
  return app ? app->ExitInstance() : 0;
}

int AfxWinMain(int argc, char** argv) {
  CWinApp* app = AppOfModule(GetModuleHandleA(nullptr));
  if (!app) return 1;
  std::string cmd;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) cmd += ' ';
    cmd += argv[i];
  }
  app->m_lpCmdLine = cmd;
  int code = 0;
  // ExitInstance runs even when InitInstance refuses. A nonzero code from Run wins: 0 from Run and
  // 3 from ExitInstance answers 3.
  if (app->InitInstance()) code = app->Run();
  int exitCode = app->ExitInstance();
  return code ? code : exitCode;
}

}  // namespace platform::win
