/*
 * Builds the table's skinned dialogs and controls how long they live. Modeless ones are held in
 * members because they outlast the call that shows them, while modal ones are locals that end
 * after DoModal returns. A new dialog gets its colours and image path from the table through Look
 * before it is shown. The wait notice and the exit question are replaced on each request; the
 * end-of-game dialog is made once and reused.
 */
#include "table_ui/table_notices.h"

#include "table_framework/play_table.h"

// The message dialog is not closed here; its unique_ptr releases it after this body.
CTableNotices::~CTableNotices() {
  CloseWaitNotice();
  DestroyExitQuestion();
}

std::string CTableNotices::ImageFolder() const {
  std::string folder;
  m_pTable->GetImageFolder(folder);
  return folder;
}

template <class Dialog>
void CTableNotices::Look(Dialog& d, bool extras) const {
  d.SetColors(m_pTable->m_crDialog1, m_pTable->m_crDialog2, m_pTable->m_crDialogText);
  // This is a plain run-time test, so a Dialog type needs both extra setters to compile even when
  // extras is false.
  if (extras) {
    d.SetExtraColors(m_pTable->m_crDialogExtra1, m_pTable->m_crDialogExtra2);
    d.AttachBkBitmap(m_pTable->m_hDialogBitmap);
  }
  d.SetImagePath(ImageFolder().c_str());
}

void CTableNotices::ShowWaitNotice(const std::string& text, uint32_t ms, bool leftOfCentre) {
  CloseWaitNotice();
  m_pConnectWaitDlg = std::make_unique<CTimerDialog>(nullptr);
  m_pConnectWaitDlg->SetElapse(static_cast<int>(ms));
  m_pConnectWaitDlg->SetCaptionBitmap(nullptr);
  Look(*m_pConnectWaitDlg, false);
  m_pConnectWaitDlg->SetText(text.c_str());
  m_pConnectWaitDlg->HideButtons();
  if (leftOfCentre) m_pConnectWaitDlg->ShowModelessEx(static_cast<HWND>(nullptr));
  else m_pConnectWaitDlg->ShowModeless(static_cast<HWND>(nullptr));
}

void CTableNotices::CloseWaitNotice() {
  if (!m_pConnectWaitDlg) return;
  m_pConnectWaitDlg->Close();
  m_pConnectWaitDlg.reset();
}

void CTableNotices::ShowEndOfGameNotice(const std::string& text) {
  // The look is applied at creation; later calls change the text and keep the colours set then.
  if (!m_pMessageDlg) {
    m_pMessageDlg = std::make_unique<CMessageDialog>(nullptr);
    Look(*m_pMessageDlg, false);
  }
  m_pMessageDlg->SetText(text.c_str());
  m_pMessageDlg->ShowModeless(m_pTable->m_pTableWnd, TRUE);
}

void CTableNotices::ShowModalMessage(const std::string& text) {
  CMessageDialog d(nullptr);
  Look(d, true);
  d.SetText(text.c_str());
  d.DoModal();
}

void CTableNotices::ShowTimedNotice(const std::string& text, uint32_t ms) {
  CTimerDialog d(nullptr);
  Look(d, false);
  d.SetText(text.c_str());
  d.SetElapse(static_cast<int>(ms));
  d.HideButtons();
  d.DoModal();
}

void CTableNotices::OpenExitQuestion(const PersonRecord& requester, const std::string& text, uint32_t ms) {
  DestroyExitQuestion();
  m_pExitDlg = std::make_unique<CExitTimerDialog>(m_pTable, static_cast<int>(requester.id), nullptr);
  m_pExitDlg->SetElapse(static_cast<int>(ms));
  Look(*m_pExitDlg, true);
  m_pExitDlg->SetText(text.c_str());
  m_pExitDlg->ShowButtons();
  m_pExitDlg->ShowModeless(m_pTable->m_pTableWnd);
}

void CTableNotices::DestroyExitQuestion() {
  // With no question pending this does nothing, so callers need not check first.
  if (!m_pExitDlg) return;
  m_pExitDlg->Close();  // no answer is sent
  m_pExitDlg.reset();
}
