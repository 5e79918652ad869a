// The play table's skinned notices: the one wait notice (connect, map choice, re-arrangement),
// the pending exit question of another player, the one message dialog for the end of the game,
// and the short modal notices, each with the table's dialog colours and image folder. The game's
// play table owns one and forwards its notice operations to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "table_ui/message_dialog.h"
#include "table_ui/timed_dialog.h"

class CPtbPokeSalonImp;
struct PersonRecord;

class CTableNotices {
 public:
  explicit CTableNotices(CPtbPokeSalonImp* table) : m_pTable(table) {}
  ~CTableNotices();  // closes the wait notice and the exit question first
  CTableNotices(const CTableNotices&) = delete;
  CTableNotices& operator=(const CTableNotices&) = delete;

  // A new wait notice without buttons in place of the previous one, shown modeless without a
  // window (leftOfCentre: the connect wait's place, left of the screen's centre).
  void ShowWaitNotice(const std::string& text, uint32_t ms, bool leftOfCentre);
  void CloseWaitNotice();
  // The one message dialog, modeless over the table window, its button closing the main window.
  void ShowEndOfGameNotice(const std::string& text);
  // A modal message dialog; returns once it is dismissed.
  void ShowModalMessage(const std::string& text);
  // A modal timed dialog without buttons.
  void ShowTimedNotice(const std::string& text, uint32_t ms);
  // A pending question is destroyed without an answer, then the new one asked over the table
  // window; its answer goes to the server as 3032.
  void OpenExitQuestion(const PersonRecord& requester, const std::string& text, uint32_t ms);
  void DestroyExitQuestion();

  CTimerDialog* GetWaitNotice() const { return m_pConnectWaitDlg.get(); }
  CExitTimerDialog* GetExitQuestion() const { return m_pExitDlg.get(); }
  CMessageDialog* GetMessageDialog() const { return m_pMessageDlg.get(); }

 private:
  std::string ImageFolder() const;
  template <class Dialog>
  void Look(Dialog& d, bool extras) const;

  CPtbPokeSalonImp* m_pTable;  // not owned
  std::unique_ptr<CTimerDialog> m_pConnectWaitDlg;
  std::unique_ptr<CExitTimerDialog> m_pExitDlg;
  std::unique_ptr<CMessageDialog> m_pMessageDlg;
};
