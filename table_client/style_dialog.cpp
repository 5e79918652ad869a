/*
 * Fills a list box with the play table's styles, reading the list from the link folder when the
 * table still has none, and shows the preview of the selected entry. It works directly on the
 * table's own vector, so names and preview bitmaps loaded here remain for the next run. The list
 * position doubles as the style number, from filling the list through ShowPicture to the value
 * OnOK hands to the table.
 */
#include "table_client/style_dialog.h"

#include "table_client/game_dialog_ids.h"

CStyleInfoDlg::CStyleInfoDlg(StyleDialogHost* table, CWnd* parent) : CDialog(IDD_STYLE_DIALOG, parent), m_pTable(table) {}

CStyleInfoDlg::~CStyleInfoDlg() { m_StyleList.UnsubclassWindow(); }

BOOL CStyleInfoDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_StyleList.SubclassDlgItem(IDC_ITEM_LIST, this);
  if (!m_pTable) return TRUE;
  std::vector<StyleInfo>& styles = m_pTable->GetStyleList();
  std::string link = m_pTable->GetLinkFolder();
  if (styles.empty()) LoadStyles(StyleListPath(link), &styles);
  for (size_t i = 0; i < styles.size(); ++i) {
    m_StyleList.AddString(styles[i].name);
    // The preview belongs to the list position, whatever the style's id.
    if (!styles[i].preview)
      styles[i].preview = static_cast<HBITMAP>(LoadImageA(nullptr, StylePreviewPath(link, static_cast<int>(i)).c_str(),
                                                          IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  }
  if (!styles.empty()) {
    m_StyleList.SetCurSel(0);
    ShowPicture(0);
  }
  return TRUE;
}

void CStyleInfoDlg::ShowPicture(int position) {
  if (!m_pTable) return;
  const std::vector<StyleInfo>& styles = m_pTable->GetStyleList();
  // GetCurSel gives -1 when nothing is selected; such a position returns here and the picture on
  // screen stays.
  if (position < 0 || position >= static_cast<int>(styles.size())) return;
  ::SendMessageA(GetDlgItem(IDC_STYLE_PICTURE), STM_SETIMAGE, IMAGE_BITMAP,
                 reinterpret_cast<LPARAM>(styles[static_cast<size_t>(position)].preview));
}

BOOL CStyleInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_ITEM_LIST && HIWORD(wParam) == LBN_SELCHANGE) {
    ShowPicture(m_StyleList.GetCurSel());
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CStyleInfoDlg::OnOK() {
  // Read before CDialog::OnOK ends the dialog, while the list box still exists.
  int s = m_StyleList.m_hWnd ? m_StyleList.GetCurSel() : -1;
  // Without a style chosen (an empty list) nothing changes.
  if (m_pTable && s >= 0 && s < static_cast<int>(m_pTable->GetStyleList().size())) {
    if (m_pTable->GetCurrentStyle() == -1) m_pTable->LoadStyleImages(static_cast<int16_t>(s));
    else m_pTable->ChangeStyle(static_cast<int16_t>(s));
  }
  CDialog::OnOK();
}

void ShowStyleDialog(StyleDialogHost* table) {
  CStyleInfoDlg dialog(table);
  dialog.DoModal();
}
