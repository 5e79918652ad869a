// CMainFrame: the table client's top-level window, the class library's frame of the document
// template 102 (title, accelerator table and icon 102). It has no menu and no system caption:
// the table window fills its client area and draws the skinned caption. The frame creates and
// skins the table window, keeps it sized to the client area, asks the leave question before
// it closes, clears the team-invitation lock and passes an accepted invitation to the lobby.
#pragma once

#include "platform/win/afxwin.h"
#include "platform/win/frame.h"
#include "table_client/table_wnd.h"

constexpr UINT kFrameResourceId = 102;
constexpr DWORD FWS_ADDTOTITLE = 0x00008000;
constexpr DWORD kMainFrameStyle = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE;
constexpr UINT ID_FILE_NEW = 57600, ID_FILE_OPEN = 57601;

class CMainFrame : public CWnd {
 public:
  CMainFrame();
  ~CMainFrame() override;

  // The window of the template's resources; FALSE when it cannot be made.
  BOOL LoadFrame();
  // Serves a queued key through the accelerator table; TRUE when it became a command.
  BOOL TranslateAccelerator(MSG* msg);

  CTableWnd& TableWnd() { return m_wndTable; }
  HACCEL GetAccelerators() const { return m_hAccel; }
  BOOL IsCreated() const { return m_bCreated != 0; }

 protected:
  BOOL PreCreateWindow(CREATESTRUCTA& cs) override;
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  int OnCreateFrame();
  void OnSizeFrame(UINT type, int cx, int cy);
  void OnCloseFrame();
  void DrawTableCaption();
  bool HasTable() const;

  int32_t m_bCreated = 0;
  CTableWnd m_wndTable;
  HACCEL m_hAccel = nullptr;
  HICON m_hIcon = nullptr;
};

// The leave question over the table window; TRUE when the table is to close.
BOOL RunLeaveDialog(CTableWnd& table);
