// The map choice of a hand's chooser: a modeless dialog with the maps of map.txt in a list, a
// small preview board of the selected map, a "使用随机" box that only disables the list, and
// OK and Cancel. Each showing gives its play table exactly one answer through SendMapChoice:
// the list's selection on OK (-1 when nothing is selected), -1 on Cancel, 0 when the 60 s of
// timer 280 run out. The dialog is created once and shown for every choice.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "board_control/link_interface.h"
#include "platform/com/host.h"
#include "platform/win/afxctrls.h"
#include "table_client/maps_styles.h"

// What the map dialog needs of the play table that owns it.
class MapDialogHost {
 public:
  virtual std::vector<MapInfo>& GetMapList() = 0;
  // "<program>\link": map.txt and the preview board's pictures.
  virtual std::string GetLinkFolder() = 0;
  virtual void SendMapChoice(int32_t choice) = 0;

 protected:
  ~MapDialogHost() = default;
};

class CMapInfoDlg : public CDialog {
 public:
  static constexpr UINT kTimerChoice = 280;
  static constexpr UINT kChoiceMs = 60000;
  static constexpr UINT kPreviewId = 74497;
  static constexpr COLORREF kBackground = 0xD6D6D6;

  explicit CMapInfoDlg(MapDialogHost* table, CWnd* parent = nullptr);
  ~CMapInfoDlg() override;

  // Creates the dialog with `window` as its parent, the preview board in it and the map names
  // in the list. Without a preview board the list stays empty.
  BOOL Create(HWND window);
  // Centres the dialog over the window (its screen position), places the preview, shows the
  // dialog and starts the 60 s.
  void ShowAt(HWND window);
  void HideDialog();
  void ReleaseBoard();

  bool IsShowing() const { return m_bAwaitingAnswer; }
  HWND GetPreviewWindow() const { return m_hPreview; }

 protected:
  // The preview board control in the dialog (id 74497); false when it cannot be made.
  virtual bool CreatePreviewBoard(ILinkAgainPtr* board, HWND* window);

  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnOK() override;
  void OnCancel() override;
  void OnTimer(UINT_PTR id) override;
  BOOL OnEraseBkgnd(HDC dc) override;

 private:
  // The preview of the map at list position i.
  void ShowPreview(int i);
  // The one answer of this showing; later ones are dropped.
  void Answer(int32_t choice);

  ILinkAgainPtr m_pPreviewBoard;
  HWND m_hPreview = nullptr;
  std::unique_ptr<platform::com::AxControl> m_PreviewControl;
  HBRUSH m_hBackground;
  MapDialogHost* m_pTable;
  CButton m_RandomBox;
  CListBox m_MapList;
  bool m_bAwaitingAnswer = false;
};

// The play table's OpenMapDialog: the first call reads map.txt into the table's list and
// creates the dialog over `tableWnd`; later calls do nothing.
void OpenMapDialog(std::unique_ptr<CMapInfoDlg>* dialog, MapDialogHost* table, HWND tableWnd);
