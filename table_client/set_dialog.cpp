/*
 * Runs the sound settings dialog over the play table. ShowOver creates the window when there is
 * none, and OnInitDialog then attaches the button objects to the controls and reads the switch
 * from the table. OnOK carries the new value back to the table, to the callback and to the stored
 * setting. SetTable therefore has to come before the first ShowOver, or the box starts switched on
 * and without the table's colours.
 */
#include "table_client/set_dialog.h"

#include "table_client/game_dialog_ids.h"
#include "table_framework/game_manager.h"
#include "table_framework/play_table.h"

CSetDialog::CSetDialog(CWnd* parent) : CDialog(IDD_SET_DIALOG, parent) {}

CSetDialog::~CSetDialog() {
  // The button objects let go of their windows while both still exist.
  m_SoundBox.UnsubclassWindow();
  m_OkButton.UnsubclassWindow();
  m_CancelButton.UnsubclassWindow();
}

void CSetDialog::SetTable(CPtbPokeSalonImp* table, std::function<void(int32_t)> setSoundOn) {
  m_pTable = table;
  m_SetSoundOn = std::move(setSoundOn);
}

void CSetDialog::ShowOver(HWND tableWnd) {
  if (!m_hWnd) Create(IDD_SET_DIALOG, m_pParentWnd);
  if (!m_hWnd) return;
  RECT mine;
  GetClientRect(&mine);
  int x = 0, y = 0;
  if (tableWnd && IsWindow(tableWnd)) {
    RECT wr, cr;
    ::GetWindowRect(tableWnd, &wr);
    ::GetClientRect(tableWnd, &cr);
    // Adds half the difference of the client sizes to the table window's corner: a table at 100,
    // 800 wide, puts a dialog 300 wide at 100 + 250 = 350. Without a valid table window the dialog
    // goes to 0, 0.
    x = wr.left + (cr.right - mine.right) / 2;
    y = wr.top + (cr.bottom - mine.bottom) / 2;
  }
  SetWindowPos(nullptr, x, y, mine.right, mine.bottom, SWP_NOZORDER);
  ShowWindow(SW_SHOWNORMAL);
}

BOOL CSetDialog::OnInitDialog() {
  // The handle test keeps a control that is already attached from being subclassed twice.
  if (!m_OkButton.m_hWnd && m_OkButton.SubclassDlgItem(IDOK, this)) {
    m_OkButton.SetImages(ImageFile("ok.png").c_str(), ImageFile("ok.png").c_str());
    m_OkButton.ShowWindow(SW_SHOW);
  }
  if (!m_CancelButton.m_hWnd && m_CancelButton.SubclassDlgItem(IDCANCEL, this)) {
    m_CancelButton.SetImages(ImageFile("off.png").c_str(), ImageFile("off.png").c_str());
    m_CancelButton.ShowWindow(SW_SHOW);
  }
  if (!m_SoundBox.m_hWnd && m_SoundBox.SubclassDlgItem(IDC_SOUND_BOX, this)) {
    if (m_pTable) m_SoundBox.SetColors(m_pTable->m_crDialog2, m_pTable->m_crDialogText);
    m_SoundBox.ShowWindow(SW_SHOW);
    m_SoundBox.EnableWindow(TRUE);
    m_SoundBox.SetToggle(TRUE, TRUE);
  }
  for (CWnd* b : {static_cast<CWnd*>(&m_OkButton), static_cast<CWnd*>(&m_CancelButton)})
    if (b->m_hWnd) b->SetWindowPos(nullptr, 0, 0, 50, 20, SWP_NOMOVE | SWP_NOZORDER);
  m_nSound = m_pTable ? m_pTable->m_bSoundOn : 1;
  m_SoundBox.SetChecked(m_nSound ? TRUE : FALSE);
  return TRUE;
}

void CSetDialog::OnOK() {
  m_nSound = m_SoundBox.IsChecked() ? 1 : 0;
  if (m_pTable) {
    m_pTable->m_bSoundOn = m_nSound;
    if (m_SetSoundOn) m_SetSoundOn(m_nSound);
  }
  // A failed store is only traced: the new value still holds for this table and the dialog closes
  // as usual.
  if (!CPtbPokeGameManager::StoreSoundSetting(m_nSound))
    platform::Trace("sound setting: the registry key cannot be opened or created, not stored");
  CDialog::OnOK();
}

LRESULT CSetDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    // The sound box draws itself; the picture buttons paint with their background.
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (dis && dis->hwndItem == m_SoundBox.m_hWnd) m_SoundBox.DrawItem(dis);
    return TRUE;
  }
  return CDialog::WindowProc(msg, wParam, lParam);
}

BOOL CSetDialog::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  // Loaded at the first erase and kept, then stretched to the client area each time.
  if (!m_pBkImage) m_pBkImage = LoadPicture(ImageFile("dlg_bk.png"));
  Gdiplus::Graphics g(dc);
  g.DrawImage(m_pBkImage.get(), 0, 0, static_cast<INT>(rc.right), static_cast<INT>(rc.bottom));
  return 1;
}

void CSetDialog::OnLButtonDown(UINT, POINT point) {
  Default();
  RECT rc;
  GetClientRect(&rc);
  // The close mark of the dialog picture, top right.
  RECT closeMark{rc.right - 40, rc.top + 10, rc.right - 10, rc.top + 40};
  if (PtInRect(&closeMark, point)) OnCancel();
  // Reporting the press as one on the caption lets the user drag the dialog by its picture.
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}
