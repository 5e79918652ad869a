/*
 * Drives the pair of modeless dialogs through which a player picks a magic action and sends it. A
 * picture chosen in the grid arrives as WM_PREVIEW_ITEM; the selection dialog looks the item up in
 * the table's action manager and passes it to the word dialog, which reads recipient and note and
 * calls back into the table. The dialogs reach each other solely through the pointers kept in
 * CPtbPokeSalonImp, so either may be missing and is tested first. Closing mostly means hiding: the
 * windows live until DeleteActionDialogs.
 */
#include "table_ui/action_dialogs.h"

#include <algorithm>
#include <cstring>

#include "table_framework/action_manager.h"
#include "table_framework/play_table.h"
#include "table_ui/dialog_ids.h"

namespace {

// The press zone at the top right of both dialogs that closes the one pressed.
bool InCloseZone(HWND dlg, POINT p) {
  // Works in client coordinates. With a client area 270 wide the zone covers x 230 to 269 and y 10
  // to 39, since PtInRect leaves out the right and bottom edges.
  RECT rc;
  GetClientRect(dlg, &rc);
  RECT zone{rc.right - 40, rc.top + 10, rc.right, rc.top + 40};
  return PtInRect(&zone, p) != FALSE;
}

// Without a table the folder stays empty and the result is just a backslash and the name.
std::string ImagePath(CPtbPokeSalonImp* table, const char* name) {
  std::string folder;
  if (table) table->GetImageFolder(folder);
  return folder + "\\" + name;
}

// A modeless dialog created over a window that has no object of its own.
template <class Dialog>
BOOL CreateOver(Dialog& dlg, UINT templateId, HWND parent) {
  // The temporary CWnd only lends its handle to the call. CDialog::Create is named in full because
  // each dialog's own Create(HWND) hides it.
  CWnd owner;
  owner.m_hWnd = parent;
  BOOL ok = dlg.CDialog::Create(templateId, parent ? &owner : nullptr);
  // The handle is borrowed, so it is taken back before the temporary is destroyed; otherwise its
  // destructor would still hold the parent's window.
  owner.m_hWnd = nullptr;
  return ok;
}

// Cuts blanks at both ends; a text of blanks alone becomes empty, which ReadChoice reports as no
// note. For "  hi " from is 2 and to is 3, giving substr(2, 2). Working by bytes cannot split a
// cp936 character, as trail bytes start at 0x40, above all these blanks.
std::string Trimmed(const std::string& s) {
  const char* blanks = " \t\r\n\v\f";
  size_t from = s.find_first_not_of(blanks);
  if (from == std::string::npos) return {};
  size_t to = s.find_last_not_of(blanks);
  return s.substr(from, to - from + 1);
}

// Stops at the array's size when a name fills it completely and leaves no terminator.
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

// ---- Selection -------------------------------------------------------------------------------

CActionSelectDlg::CActionSelectDlg(CPtbPokeSalonImp* table, CWnd* parent)
    : CDialog(IDD_ACTION_SELECT_DIALOG, parent), m_pTable(table) {}

// The window goes here, while the child members and this class's handlers still exist.
CActionSelectDlg::~CActionSelectDlg() { DestroyWindow(); }

// Succeeds as soon as the dialog window itself exists; a grid or page strip that could not be
// created is skipped without failing the call.
BOOL CActionSelectDlg::Create(HWND parent) {
  if (!CreateOver(*this, IDD_ACTION_SELECT_DIALOG, parent)) return FALSE;
  const RECT gridRect{12, 33, 258, 207};
  if (m_wndPreview.Create(m_hWnd, gridRect, action_ids::kPreviewGrid)) {
    m_wndPreview.SetItems(m_pTable ? &m_pTable->m_ActionManager : nullptr, gridRect, 40, 40);
    m_wndPreview.SetOwner(m_hWnd);
    m_wndPreview.SetBackground(ImagePath(m_pTable, "select_bk.png").c_str());
  }
  // Created with an empty rectangle; ShowAt gives it its position and takes its size from the
  // loaded picture.
  if (m_wndPages.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, this, action_ids::kPageButtons)) {
    m_wndPages.LoadImages(ImagePath(m_pTable, "page_button_gray.png").c_str(),
                          ImagePath(m_pTable, "page_button_color.png").c_str(), 2, 1);
    m_wndPages.AddToolTipText(action_text::kPreviousPage);
    m_wndPages.AddToolTipText(action_text::kNextPage);
    m_wndPages.SetNotifyWnd(m_hWnd);
    m_wndPages.EnableWindow(TRUE);
    m_wndPages.ShowWindow(SW_SHOW);
    m_wndPages.CreateToolTips();
  }
  return TRUE;
}

void CActionSelectDlg::ShowAt(HWND host) {
  if (!m_hWnd) return;
  if (host) {
    // The host's client size, taken as screen coordinates from the origin.
    RECT rc;
    ::GetClientRect(host, &rc);
    // Leaves 5 pixels free at the right and none at the bottom: a host client area of 1024 x 768
    // puts the dialog at (749, 534), ending at (1019, 768).
    SetWindowPos(HWND_TOPMOST, rc.right - 275, rc.bottom - 234, 270, 234, SWP_NOACTIVATE);
  }
  // The same rectangle as gridRect in Create, written as width and height: 258 - 12 = 246 and 207
  // - 33 = 174. Change both together.
  m_wndPreview.MoveWindow(12, 33, 246, 174);
  const SIZE pages = m_wndPages.GetImageSize();
  m_wndPages.MoveWindow(188, 212, pages.cx, pages.cy);
  ShowWindow(SW_SHOW);
}

// Takes the word dialog down too, unlike a press in the close zone, which calls the base version
// directly.
void CActionSelectDlg::OnOK() {
  CDialog::OnOK();
  if (m_pTable && m_pTable->m_pActionWordDlg) m_pTable->m_pActionWordDlg->ShowWindow(SW_HIDE);
}

// Create gave the grid and the page strip this window to report to; their three messages are
// answered here and everything else goes to the base class.
LRESULT CActionSelectDlg::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAGE_PREVIOUS:
      OnPrevPage();
      return 0;
    case WM_PAGE_NEXT:
      OnNextPage();
      return 0;
    case WM_PREVIEW_ITEM:
      OnPreviewItem(wParam);
      return 0;
    default:
      return CDialog::WindowProc(msg, wParam, lParam);
  }
}

BOOL CActionSelectDlg::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  // Loaded at the first erase and kept, so later repaints do not read the file again.
  if (!m_pBackground) m_pBackground = LoadPicture(ImagePath(m_pTable, "select_dlg.png"));
  Gdiplus::Graphics g(dc);
  g.DrawImage(m_pBackground.get(), 0, 0, static_cast<INT>(rc.right), static_cast<INT>(rc.bottom));
  return FALSE;
}

void CActionSelectDlg::OnLButtonDown(UINT, POINT point) {
  if (InCloseZone(m_hWnd, point)) CDialog::OnOK();  // this dialog only
  Default();
  // Makes Windows treat the press as one on a title bar, which lets the dialog be dragged by its
  // surface. It is posted, so it is handled only after this press has been processed.
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

void CActionSelectDlg::RedrawGrid() {
  // RDW_UPDATENOW paints before the call returns, so the new page is visible at once.
  m_wndPreview.RedrawWindow(nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
}

void CActionSelectDlg::OnPrevPage() {
  if (m_wndPreview.PrevPage()) RedrawGrid();
}

void CActionSelectDlg::OnNextPage() {
  if (m_wndPreview.NextPage()) RedrawGrid();
}

// The item's index travels in the low 16 bits of wParam. An index without an item, or a table
// without a word dialog, is ignored.
void CActionSelectDlg::OnPreviewItem(WPARAM wParam) {
  if (!m_pTable) return;
  const int index = LOWORD(static_cast<uintptr_t>(wParam));
  CActionItem* item = m_pTable->m_ActionManager.GetItem(index);
  CActionWordDlg* word = m_pTable->m_pActionWordDlg;
  if (!item || !word) return;
  // An open word dialog only changes its item, so a recipient and note already entered survive; a
  // hidden one is refilled and placed again.
  if (word->IsWindowVisible()) word->SetItem(item);
  else word->ShowFor(TRUE, item);
}

// ---- Words -----------------------------------------------------------------------------------

CActionWordDlg::CActionWordDlg(CPtbPokeSalonImp* table, CWnd* parent)
    : CDialog(IDD_ACTION_WORD_DIALOG, parent), m_pTable(table) {}

CActionWordDlg::~CActionWordDlg() {
  // The combo box is released from its member before the dialog window, and the control with it,
  // is destroyed.
  m_comboRecipient.UnsubclassWindow();
  DestroyWindow();
}

BOOL CActionWordDlg::Create(HWND parent) {
  if (!CreateOver(*this, IDD_ACTION_WORD_DIALOG, parent)) return FALSE;
  if (!m_comboRecipient.m_hWnd) m_comboRecipient.SubclassDlgItem(action_ids::kRecipient, this);
  // The rows refer to the member buttons themselves, so the loop subclasses the members and not
  // copies.
  struct {
    CImageButton& button;
    int id;
    const char *normal, *hover;
  } buttons[] = {{m_btnPreview, action_ids::kPreview, "preview.png", "preview_light.png"},
                 {m_btnSend, action_ids::kSend, "send_b.png", "send_light.png"},
                 {m_btnCancel, IDCANCEL, "cancel_b.png", "cancel_light.png"}};
  for (auto& b : buttons) {
    // A button that already has a window is left alone, as is the combo box above; subclassing
    // twice is avoided.
    if (b.button.m_hWnd) continue;
    b.button.SubclassDlgItem(static_cast<UINT>(b.id), this);
    const std::string normal = ImagePath(m_pTable, b.normal);
    b.button.SetImages3(normal.c_str(), normal.c_str(), ImagePath(m_pTable, b.hover).c_str());
    b.button.SetHoverEnabled(TRUE);
    b.button.ShowWindow(SW_SHOW);
  }
  return TRUE;
}

// The name and price are painted in OnEraseBkgnd, so the invalidation must ask for an erase;
// otherwise the old title would stay.
void CActionWordDlg::SetItem(CActionItem* item) {
  m_pSelectedItem = item;
  Invalidate(TRUE);
}

// Fills the list anew on each call, so it shows the persons at the table at that moment. The note
// is not touched.
void CActionWordDlg::ShowFor(BOOL place, CActionItem* item) {
  if (!m_hWnd) return;
  m_pSelectedItem = item;
  m_comboRecipient.ResetContent();
  // Everybody is stored as recipient -1 in the row's item data, where ReadChoice finds it.
  m_comboRecipient.SetItemData(m_comboRecipient.AddString(action_text::kEverybody), static_cast<DWORD_PTR>(-1));
  if (m_pTable) {
    for (const auto& p : m_pTable->GetPersons()) {
      if (!p) continue;
      const std::string text =
          FormatTableText(p->status == kPersonStatusWatching ? action_text::kWatcher : action_text::kPerson,
                          Field(p->nickname, sizeof p->nickname).c_str(), Field(p->username, sizeof p->username).c_str());
      const int row = m_comboRecipient.AddString(text.c_str());
      // The id is widened with its sign, and ReadChoice narrows it back the same way, so a
      // negative id survives the trip on 64-bit builds. A row that could not be added gets no
      // data.
      if (row >= 0) m_comboRecipient.SetItemData(row, static_cast<DWORD_PTR>(static_cast<intptr_t>(static_cast<int32_t>(p->id))));
    }
  }
  m_comboRecipient.SetCurSel(0);
  if (place && m_pTable && m_pTable->m_pActionSelectDlg && m_pTable->m_pActionSelectDlg->m_hWnd) {
    RECT select, own;
    m_pTable->m_pActionSelectDlg->GetWindowRect(&select);
    GetWindowRect(&own);
    const int width = own.right - own.left, height = own.bottom - own.top;
    // Right edges end 5 pixels apart and the bottom touches the selection dialog's top. With that
    // dialog's right at 1019 and top at 534, a word dialog of 300 x 200 goes to (714, 334).
    // SWP_NOSIZE makes the two zeros irrelevant.
    SetWindowPos(HWND_TOPMOST, select.right - 5 - width, select.top - height, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
  }
  Invalidate(TRUE);
  ShowWindow(SW_SHOW);
}

// OK and Cancel only hide the window, so its controls and the typed note are still there for the
// next ShowFor.
void CActionWordDlg::OnOK() { ShowWindow(SW_HIDE); }
void CActionWordDlg::OnCancel() { ShowWindow(SW_HIDE); }

BOOL CActionWordDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The high word holds the notification code, the low word the control. The cancel button has no
  // case here: IDCANCEL goes to the base class, which calls OnCancel.
  if (HIWORD(static_cast<uintptr_t>(wParam)) == BN_CLICKED) {
    switch (LOWORD(static_cast<uintptr_t>(wParam))) {
      case action_ids::kSend:
        OnSend();
        return TRUE;
      case action_ids::kPreview:
        OnPreview();
        return TRUE;
      default:
        break;
    }
  }
  return CDialog::OnCommand(wParam, lParam);
}

// Also fails without an item or a table, so callers may use both pointers after a true result. The
// note points into m_strNote and stays valid only until the next call changes that string.
bool CActionWordDlg::ReadChoice(int32_t* recipient, const char** note) {
  const int sel = m_comboRecipient.GetCurSel();
  if (sel < 0 || !m_pSelectedItem || !m_pTable) return false;
  *recipient = static_cast<int32_t>(static_cast<intptr_t>(m_comboRecipient.GetItemData(sel)));
  HWND edit = GetDlgItem(action_ids::kNote);
  // One byte more than the text for the terminator: 5 characters need a buffer of 6, and the
  // resize to the copied length brings the string back to 5.
  std::string text(static_cast<size_t>(std::max(0, GetWindowTextLengthA(edit))) + 1, '\0');
  text.resize(GetDlgItemTextA(m_hWnd, action_ids::kNote, text.data(), static_cast<int>(text.size())));
  m_strNote = Trimmed(text);
  *note = m_strNote.empty() ? nullptr : m_strNote.c_str();
  return true;
}

void CActionWordDlg::OnPreview() {
  int32_t recipient = 0;
  const char* note = nullptr;
  if (!ReadChoice(&recipient, &note)) return;
  // Shown through the table only; nothing is sent, and both dialogs stay open.
  m_pTable->ShowActionPopup(recipient, m_pSelectedItem, note);
}

void CActionWordDlg::OnSend() {
  int32_t recipient = 0;
  const char* note = nullptr;
  if (!ReadChoice(&recipient, &note)) return;
  if (!m_pTable->m_bTableStarted) {
    // Nothing can be sent yet: say so and keep the choice open.
    m_pTable->ShowTimedNotice(action_text::kNotStarted, 3000);
    return;
  }
  m_pTable->SendMagicAction(recipient, 0, m_pSelectedItem->m_nTypeIndex, m_pSelectedItem->m_nID, note);
  // Reached only after sending: both dialogs disappear but keep their windows for the next action.
  ShowWindow(SW_HIDE);
  if (m_pTable->m_pActionSelectDlg) m_pTable->m_pActionSelectDlg->ShowWindow(SW_HIDE);
}

// Paints the picture and then all text over it, so any change to the title needs an erase.
BOOL CActionWordDlg::OnEraseBkgnd(HDC dc) {
  RECT rc;
  GetClientRect(&rc);
  if (!m_pBackground) m_pBackground = LoadPicture(ImagePath(m_pTable, "actionword_dlg.png"));
  {
    // The inner block ends the GDI+ object before plain GDI draws on the same device context, so
    // the picture cannot land over the text.
    Gdiplus::Graphics g(dc);
    g.DrawImage(m_pBackground.get(), 0, 0, static_cast<INT>(rc.right), static_cast<INT>(rc.bottom));
  }
  HGDIOBJ old = SelectObject(dc, GetFont());
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  const std::string title = FormatTableText(action_text::kNameAndPrice,
                                            m_pSelectedItem ? m_pSelectedItem->Name().c_str() : "",
                                            m_pSelectedItem ? m_pSelectedItem->Price().c_str() : "");
  TextOutA(dc, 25, 10, title.c_str(), static_cast<int>(title.size()));
  // Each label sits 25 pixels above its control (at 35 and 85 with the template font's usual
  // metrics), so it stays clear of the control whatever the font's line height makes of the
  // template's dialog units.
  auto labelY = [&](int control, int usual) {
    HWND c = GetDlgItem(control);
    if (!c) return usual;
    RECT r;
    ::GetWindowRect(c, &r);
    POINT p{r.left, r.top};
    ::ScreenToClient(m_hWnd, &p);
    return static_cast<int>(p.y) - 25;
  };
  TextOutA(dc, 25, labelY(action_ids::kRecipient, 35), action_text::kRecipient,
           static_cast<int>(std::strlen(action_text::kRecipient)));
  TextOutA(dc, 25, labelY(action_ids::kNote, 85), action_text::kNoteLabel,
           static_cast<int>(std::strlen(action_text::kNoteLabel)));
  // The device context belongs to the caller and must get its former font back.
  SelectObject(dc, old);
  return FALSE;
}

void CActionWordDlg::OnLButtonDown(UINT, POINT point) {
  if (InCloseZone(m_hWnd, point)) CDialog::OnOK();
  Default();
  PostMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(point.x, point.y));
}

// ---- The table's two dialogs ----------------------------------------------------------------

void CreateActionSelectDialog(CPtbPokeSalonImp& table) {
  // A second call does nothing. The pointer stays set even if the window could not be created,
  // which is why ShowAt tests m_hWnd first.
  if (table.m_pActionSelectDlg) return;
  table.m_pActionSelectDlg = new CActionSelectDlg(&table, nullptr);
  table.m_pActionSelectDlg->Create(table.m_pTableWnd);
  table.m_pfnDeleteActionDialogs = DeleteActionDialogs;
}

void CreateActionWordDialog(CPtbPokeSalonImp& table) {
  if (table.m_pActionWordDlg) return;
  table.m_pActionWordDlg = new CActionWordDlg(&table, nullptr);
  table.m_pActionWordDlg->Create(table.m_pTableWnd);
  // Both creators register the same function; it copes with either dialog missing, so their order
  // does not matter.
  table.m_pfnDeleteActionDialogs = DeleteActionDialogs;
}

// Both dialogs get Uninit before either is deleted. Clearing the pointers makes a repeated call
// harmless and lets the dialogs be created again.
void DeleteActionDialogs(CPtbPokeSalonImp* table) {
  if (!table) return;
  if (table->m_pActionSelectDlg) table->m_pActionSelectDlg->Uninit();
  if (table->m_pActionWordDlg) table->m_pActionWordDlg->Uninit();
  delete table->m_pActionSelectDlg;
  delete table->m_pActionWordDlg;
  table->m_pActionSelectDlg = nullptr;
  table->m_pActionWordDlg = nullptr;
}
