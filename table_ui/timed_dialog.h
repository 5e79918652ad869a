// The table's small skinned notice: one line of text on a picture background, alone or with
// the two buttons "同意" and "不同意", that ends by itself after a given time and shows the
// seconds already passed. Two variants answer on their own: the team-invitation question tells
// a window when it is accepted, and the exit question sends the answer to another player's exit
// request to the game server.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/afxwin.h"
#include "table_ui/dialog_ids.h"
#include "table_ui/image_button.h"
#include "table_ui/skin_dialog.h"

class CPtbPokeSalonImp;

// Timers of the dialog's window.
constexpr UINT_PTR kTimerDialogLife = 213;
constexpr UINT_PTR kTimerDialogCounter = 214;
constexpr UINT kTimerDialogDefaultLife = 3000;
constexpr UINT kTimerDialogCounterMs = 1000;
// Sent to the notify window when a team invitation is accepted: wParam the joined id.
constexpr UINT WM_JOIN_TEAM_ACCEPTED = WM_USER + 200;

class CTimerDialog : public CSkinNoticeDialog {
 public:
  explicit CTimerDialog(CWnd* parent = nullptr);
  ~CTimerDialog() override;

  void SetElapse(int ms) { m_nElapse = ms; }
  void SetCaptionBitmap(HBITMAP) {}
  void HideButtons() { m_bMessageOnly = 1; }
  void ShowButtons() { m_bMessageOnly = 0; }

  // Shows the dialog without a modal loop, centred over `over` (else the screen), topmost.
  void ShowModeless(CWnd* over);
  void ShowModeless(HWND over);
  // The same with the buttons lower and, without a window, left of the screen's centre.
  void ShowModelessEx(CWnd* over);
  void ShowModelessEx(HWND over);
  // Clears both results; with a window, stops the timers and ends the dialog.
  void Close();

  BOOL IsAgreed() const { return m_bAgreed != 0; }
  BOOL IsCancelled() const { return m_bCancelled != 0; }
  uint16_t GetCounter() const { return m_nCounter; }
  int GetElapse() const { return m_nElapse; }

  BOOL OnInitDialog() override;
  void OnOK() override;      // the first button
  void OnCancel() override;  // the second button and Esc

 protected:
  void OnTimer(UINT_PTR id) override;
  // The seconds passed, "[n]" at (6, 25), once the first has passed.
  void DrawBeforeText(HDC dc) override;
  // The life timer ran out.
  virtual void OnTimeOut();

 private:
  void PrepareButtons();
  void PlaceButtons(int width, int y);
  void Show(HWND over, int buttonY, int offsetWithoutWindow);

  int m_nElapse = kTimerDialogDefaultLife;
  uint16_t m_nCounter = 0;
  int32_t m_bAgreed = 0;
  int32_t m_bCancelled = 0;
  int32_t m_bMessageOnly = 0;
  CImageButton m_btnOK;
  CImageButton m_btnCancel;
  bool m_bButtonsReady = false;
};

// The team-invitation question: accepting sends WM_USER+200 with the joined id to the notify
// window (synchronously); refusing and the time-out send nothing.
class CJoinTeamTimerDialog : public CTimerDialog {
 public:
  CJoinTeamTimerDialog(int joinedId, HWND notify);
  CJoinTeamTimerDialog(int joinedId, CWnd* notify) : CJoinTeamTimerDialog(joinedId, notify ? notify->m_hWnd : nullptr) {}
  int GetJoinedId() const { return m_nJoinedId; }

  void OnOK() override;

 protected:
  void OnTimeOut() override { OnCancel(); }

 private:
  HWND m_hNotify;
  int m_nJoinedId;
};

// Another player's exit request: the first button sends the agreement (3032), the second
// button and the time-out send the refusal, at most one answer per dialog.
class CExitTimerDialog : public CTimerDialog {
 public:
  CExitTimerDialog(CPtbPokeSalonImp* table, int requesterId, CWnd* parent = nullptr);
  int GetRequesterId() const { return m_nRequesterId; }

  void OnOK() override;
  void OnCancel() override;

 protected:
  void OnTimeOut() override { OnCancel(); }

 private:
  void SendAnswer(int16_t refused);

  CPtbPokeSalonImp* m_pTable;  // not owned
  int m_nRequesterId;
  bool m_bAnswered = false;
};
