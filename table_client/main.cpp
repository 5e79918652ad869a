// Torvane: the table client and the COM server the lobby starts.
#include "platform/win/afx.h"
#include "table_client/salon_app.h"

int main(int argc, char** argv) {
  // The one application object lives in the table client library: keep it linked in.
  static CWinApp* volatile app = &theApp;
  (void)app;
  platform::win::SetRealTimeClock(true);
  return platform::win::AfxWinMain(argc, argv);
}
