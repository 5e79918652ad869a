/*
 * Lets a player pick a map and reports the pick to the play table. OpenMapDialog loads the maps
 * and builds the dialog, and ShowAt then starts each choice by setting m_bAwaitingAnswer and the
 * timer. OK, Cancel and the timeout all end in Answer, where that flag lets only the first
 * through. Selecting a name meanwhile draws the map on the preview board, read straight from the
 * table's own list.
 */
#include "table_client/map_dialog.h"

#include "board_control/link_host.h"
#include "table_client/game_dialog_ids.h"

namespace {

// Describes a picture of 16 by 16 cells. The tiles, 256 by 32, give 16 a row in 2 rows, hence 32
// frames; the border, 128 by 16, gives one row of 8.
FileInfo Sheet(int16_t w, int16_t h, int16_t perRow, int16_t frames, const std::string& path) {
  FileInfo f{w, h, 16, 16, perRow, 0, 0, frames, {}};
  SetPicturePath(&f, path);
  return f;
}

}  // namespace

CMapInfoDlg::CMapInfoDlg(MapDialogHost* table, CWnd* parent)
    : CDialog(IDD_MAP_DIALOG, parent), m_hBackground(CreateSolidBrush(kBackground)), m_pTable(table) {}

// The order matters: the board interface goes before the control that supplied it, and the child
// controls are detached before their windows die with the dialog. The brush goes last because
// erasing the window uses it.
CMapInfoDlg::~CMapInfoDlg() {
  ReleaseBoard();
  m_PreviewControl.reset();
  m_RandomBox.UnsubclassWindow();
  m_MapList.UnsubclassWindow();
  if (m_hWnd && IsWindow(m_hWnd)) ::DestroyWindow(UnsubclassWindow());
  DeleteObject(m_hBackground);
}

bool CMapInfoDlg::CreatePreviewBoard(ILinkAgainPtr* board, HWND* window) {
  HRESULT hr = CreateLinkAgainControl(m_hWnd, kPreviewId, RECT{0, 0, 0, 0}, &m_PreviewControl);
  if (FAILED(hr) || !m_PreviewControl) {
    platform::Trace("map dialog: no preview board (0x%08x)", static_cast<unsigned>(hr));
    return false;
  }
  *board = ILinkAgainPtr::From(m_PreviewControl->Unknown());
  *window = m_PreviewControl->Window();
  ::ShowWindow(*window, SW_SHOW);
  return static_cast<bool>(*board);
}

BOOL CMapInfoDlg::Create(HWND window) {
  // The parent as the class library takes it: a window object that only lends its handle.
  CWnd parent;
  parent.m_hWnd = window;
  BOOL created = CDialog::Create(IDD_MAP_DIALOG, window ? &parent : nullptr);
  // The handle is only borrowed; it is taken back so that the temporary's destructor finds no
  // window to act on.
  parent.m_hWnd = nullptr;
  if (!created) return FALSE;
  m_RandomBox.SubclassDlgItem(IDC_RANDOM_MAP, this);
  m_MapList.SubclassDlgItem(IDC_ITEM_LIST, this);

  std::string link = m_pTable ? m_pTable->GetLinkFolder() : std::string();
  FileInfo tiles = Sheet(256, 32, 16, 32, link + "\\image\\map.bmp");
  FileInfo border = Sheet(128, 16, 8, 8, link + "\\image\\tableborder.bmp");
  // A failure here still returns TRUE: the dialog works without a preview, and OK on the empty
  // list answers -1.
  if (!m_pPreviewBoard && !CreatePreviewBoard(&m_pPreviewBoard, &m_hPreview)) {
    m_pPreviewBoard.Reset();
    return TRUE;
  }
  m_pPreviewBoard.InitTable(reinterpret_cast<intptr_t>(m_hWnd), 1, 100, 100, 11, 11, 16, 16, 5);
  m_pPreviewBoard.SetBkColor(122, 165, 235, 255);
  m_pPreviewBoard.InitBorderImage(&border);
  m_pPreviewBoard.InitSmallCardImage(&tiles);
  // ShowPreview and the table's answer use the list position as the map's index, so the names have
  // to stay in the order of GetMapList.
  if (m_pTable)
    for (const MapInfo& map : m_pTable->GetMapList()) m_MapList.AddString(map.name);
  return TRUE;
}

void CMapInfoDlg::ShowAt(HWND window) {
  if (!m_hWnd) return;
  if (window && IsWindow(window)) {
    RECT screen, client, mine;
    ::GetWindowRect(window, &screen);
    ::GetClientRect(window, &client);
    GetClientRect(&mine);
    // For a window at screen x 10 with a client width of 800 and a dialog 300 wide, x becomes 10 +
    // 250 = 260.
    SetWindowPos(HWND_TOP, screen.left + (client.right - mine.right) / 2, screen.top + (client.bottom - mine.bottom) / 2,
                 0, 0, SWP_NOSIZE);
  }
  if (m_hPreview) ::SetWindowPos(m_hPreview, nullptr, 20, 20, 100, 100, SWP_NOZORDER);
  ShowWindow(SW_SHOWNORMAL);
  m_bAwaitingAnswer = true;
  // Setting a timer under an id already in use restarts it, so a repeated showing gets the full
  // time.
  SetTimer(kTimerChoice, kChoiceMs);
}

void CMapInfoDlg::HideDialog() {
  if (!m_hWnd) return;
  ShowWindow(SW_HIDE);
  KillTimer(kTimerChoice);
}

void CMapInfoDlg::ReleaseBoard() { m_pPreviewBoard.Reset(); }

// The flag is cleared before the table is told, so a call that comes back here from SendMapChoice
// sends no second answer.
void CMapInfoDlg::Answer(int32_t choice) {
  HideDialog();
  if (!m_bAwaitingAnswer) return;
  m_bAwaitingAnswer = false;
  if (m_pTable) m_pTable->SendMapChoice(choice);
}

void CMapInfoDlg::OnOK() { Answer(m_MapList.m_hWnd ? m_MapList.GetCurSel() : -1); }

void CMapInfoDlg::OnCancel() { Answer(-1); }

void CMapInfoDlg::OnTimer(UINT_PTR id) {
  if (id == kTimerChoice) {
    Answer(0);
    KillTimer(kTimerChoice);
  }
  Default();
}

BOOL CMapInfoDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  WORD id = LOWORD(wParam), code = HIWORD(wParam);
  if (id == IDC_RANDOM_MAP && code == BN_CLICKED) {
    // The box only takes the list out of use; OK still answers the list's selection.
    m_MapList.EnableWindow(m_RandomBox.GetCheck() == BST_CHECKED ? FALSE : TRUE);
    return TRUE;
  }
  if (id == IDC_ITEM_LIST && code == LBN_SELCHANGE) {
    ShowPreview(m_MapList.GetCurSel());
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// An index of -1, meaning no selection, is turned away along with positions past the end. The cell
// count is multiplied in 64 bits so that large dimensions cannot wrap to a small product and pass
// the limit.
void CMapInfoDlg::ShowPreview(int i) {
  if (!m_pPreviewBoard || !m_pTable) return;
  const std::vector<MapInfo>& maps = m_pTable->GetMapList();
  if (i < 0 || i >= static_cast<int>(maps.size())) return;
  const MapInfo& map = maps[static_cast<size_t>(i)];
  // The list holds only maps that fit the board; one that does not is never drawn.
  if (map.rows <= 0 || map.cols <= 0 || static_cast<int64_t>(map.rows) * map.cols > kMapCells) return;
  m_pPreviewBoard.InitNodes(2, static_cast<SHORT>(map.rows), static_cast<SHORT>(map.cols), kMapCells, map.cells);
  m_pPreviewBoard.Update();
}

LRESULT CMapInfoDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The check box stands on the dialog's own grey.
  if (msg == WM_CTLCOLORBTN || msg == WM_CTLCOLORSTATIC) return reinterpret_cast<LRESULT>(m_hBackground);
  return CDialog::WindowProc(msg, wParam, lParam);
}

BOOL CMapInfoDlg::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  FillRect(dc, &rc, m_hBackground);
  return TRUE;
}

void OpenMapDialog(std::unique_ptr<CMapInfoDlg>* dialog, MapDialogHost* table, HWND tableWnd) {
  if (*dialog) return;
  // The maps have to be loaded before Create, which copies their names into the list box. Unlike
  // the dialog's own methods, this needs a table that is not null.
  LoadMaps(MapListPath(table->GetLinkFolder()), &table->GetMapList());
  *dialog = std::make_unique<CMapInfoDlg>(table);
  (*dialog)->Create(tableWnd);
}
