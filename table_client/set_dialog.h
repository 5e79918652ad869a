// The settings dialog of the setup strip's "设置" button: the "音效" sound switch with OK and
// Cancel on the table's dialog picture. OK switches the own board's sound at once and stores
// the switch in the registry ("Software\zeltro\insound"), where the next table reads it.
// Created once by the table window and shown any number of times; the box is set from the
// play table only when the window is first made, so a change that was cancelled still shows
// the next time.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/gfx/gdiplus.h"
#include "table_ui/game_button.h"
#include "table_ui/image_button.h"

class CPtbPokeSalonImp;

class CSetDialog : public CDialog {
 public:
  explicit CSetDialog(CWnd* parent = nullptr);
  ~CSetDialog() override;

  // The play table whose m_bSoundOn the dialog shows and sets, and its SetSoundOn, which
  // switches the own board's sound.
  void SetTable(CPtbPokeSalonImp* table, std::function<void(int32_t)> setSoundOn = {});
  // The folder of "dlg_bk.png", "ok.png" and "off.png".
  void SetImagePath(const char* folder) { m_strImagePath = folder ? folder : ""; }
  // Creates the window on first use, then shows the dialog centred over the table window.
  void ShowOver(HWND tableWnd);

  BOOL OnInitDialog() override;
  void OnOK() override;

  int32_t GetSoundValue() const { return m_nSound; }
  CGameButton& SoundBox() { return m_SoundBox; }

 protected:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
  BOOL OnEraseBkgnd(HDC dc) override;
  void OnLButtonDown(UINT flags, POINT point) override;

 private:
  std::string ImageFile(const char* name) const { return m_strImagePath + "\\" + name; }

  CGameButton m_SoundBox;
  CImageButton m_OkButton;
  CImageButton m_CancelButton;
  CPtbPokeSalonImp* m_pTable = nullptr;
  std::function<void(int32_t)> m_SetSoundOn;
  std::unique_ptr<Gdiplus::Image> m_pBkImage;
  std::string m_strImagePath;
  int32_t m_nSound = 1;
};
