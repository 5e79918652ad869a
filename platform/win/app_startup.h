// What a program initialises before its first window: sockets (version 2.0), OLE, the common
// controls and three-dimensional dialog controls (GDI+ is the graphics stand-in's). On this
// platform they only keep count, but sockets and OLE can be made to fail so that a program's
// failure paths can be tried: set TORVANE_FAIL_STARTUP to a comma-separated list of "winsock",
// "winsock-version", "ole", or call platform::win::SetStartupFailure.
#pragma once

#include <string>

#include "platform/base/base.h"

struct WSADATA {
  WORD wVersion;
  WORD wHighVersion;
  char szDescription[257];
  char szSystemStatus[129];
};
using LPWSADATA = WSADATA*;
constexpr int WSAVERNOTSUPPORTED = 10092;
constexpr int WSASYSNOTREADY = 10091;

// Answers 0 and the version obtained, or an error code.
PLATFORM_API int WSAStartup(WORD versionRequested, WSADATA* data);
PLATFORM_API int WSACleanup();

// The class library's start-up helpers.
PLATFORM_API BOOL AfxOleInit();
PLATFORM_API void AfxEnableControlContainer();
PLATFORM_API void InitCommonControls();
PLATFORM_API BOOL Enable3dControls();

namespace platform::win {

enum class StartupStep { Winsock, WinsockVersion, Ole };
// Makes a step fail (true) or succeed again (false), over what the environment says.
PLATFORM_API void SetStartupFailure(StartupStep step, bool fail);

// How many start-ups of each kind are not yet undone (tests check that an exit undoes them).
struct StartupCounts {
  int winsock = 0;
  int ole = 0;
  int commonControls = 0;
  int controls3d = 0;
  int controlContainer = 0;
};
PLATFORM_API StartupCounts GetStartupCounts();

}  // namespace platform::win
