// The drop-down combo box (strings with item data, the face's height, dropping and choosing
// with the mouse, notifications) and the edit control (typing within the limit, double-byte
// characters, Backspace, Enter in multi-line edits, text set by the program).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/afxctrls.h"
#include "platform/win/tests/control_fixture.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace t = platform::win::testing;

namespace {

class ControlTest : public ControlFixture {
 protected:
  ControlTest() : ControlFixture({100, 100}) {}

  HWND Child(const char* cls, DWORD style, int id, int x, int y, int cx, int cy) {
    HWND h = CreateWindowExA(0, cls, "", WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    return h;
  }
};

TEST_F(ControlTest, ComboKeepsStringsDataAndSelection) {
  CComboBox combo;
  combo.SubclassWindow(Child("ComboBox", CBS_DROPDOWN | WS_VSCROLL, 190, 10, 10, 150, 120));
  RECT r;
  GetWindowRect(combo, &r);
  EXPECT_LT(r.bottom - r.top, 40);  // the face, not the dropped height
  EXPECT_GE(r.bottom - r.top, 13);
  EXPECT_EQ(combo.AddString("全部"), 0);
  EXPECT_EQ(combo.AddString("小明(u9)"), 1);
  combo.SetItemData(0, static_cast<DWORD_PTR>(-1));
  combo.SetItemData(1, 9);
  EXPECT_EQ(combo.GetCount(), 2);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(combo.SetCurSel(0), 0);
  EXPECT_EQ(static_cast<intptr_t>(combo.GetItemData(combo.GetCurSel())), -1);
  EXPECT_EQ(combo.GetLBText(1), "小明(u9)");
  EXPECT_EQ(combo.GetWindowText(), "全部");
  EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_EQ(static_cast<LRESULT>(combo.GetItemData(7)), CB_ERR);
  EXPECT_EQ(combo.GetLBText(7), "");
  combo.ResetContent();
  EXPECT_EQ(combo.GetCount(), 0);
  EXPECT_EQ(combo.GetCurSel(), -1);
  EXPECT_TRUE(commands.empty());  // nothing the program does notifies
  combo.UnsubclassWindow();
}

TEST_F(ControlTest, ComboDropsAndChoosesWithTheMouse) {
  HWND combo = Child("ComboBox", CBS_DROPDOWN, 190, 10, 10, 150, 120);
  for (const char* s : {"a", "b", "c"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  t::Click(combo, 20, 5);  // the release falls on the face: the list stays open
  ASSERT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), 1);
  EXPECT_EQ(Notified(190, CBN_DROPDOWN), 1);
  HWND drop = GetCapture();
  ASSERT_NE(drop, nullptr);
  RECT face, list;
  GetWindowRect(combo, &face);
  GetWindowRect(drop, &list);
  EXPECT_EQ(list.top, face.bottom);
  EXPECT_EQ(list.left, face.left);
  t::PumpMessages();
  EXPECT_TRUE(IsWindowVisible(drop));

  // The third row: chosen, closed, one notification.
  int row = (list.bottom - list.top - 2) / 3;
  t::Click(drop, 20, 1 + 2 * row + row / 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  EXPECT_FALSE(IsWindow(drop));
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Notified(190, CBN_SELCHANGE), 1);
  EXPECT_EQ(Notified(190, CBN_CLOSEUP), 1);

  // A press outside the list closes it without a choice; choosing the same row again tells nothing.
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  drop = GetCapture();
  t::InjectMouse(drop, WM_LBUTTONDOWN, -50, -50);
  EXPECT_EQ(SendMessageA(combo, CB_GETDROPPEDSTATE, 0, 0), 0);
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  t::Click(GetCapture(), 20, 1 + 2 * row + row / 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(Notified(190, CBN_SELCHANGE), 1);
  // Destroying an open combo box takes its list along.
  SendMessageA(combo, CB_SHOWDROPDOWN, TRUE, 0);
  drop = GetCapture();
  DestroyWindow(combo);
  EXPECT_FALSE(IsWindow(drop));
}

TEST_F(ControlTest, EditTypesWithinItsLimit) {
  CEdit edit;
  edit.SubclassWindow(Child("Edit", ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN | WS_BORDER, 193, 10, 10, 200, 40));
  EXPECT_EQ(edit.GetLimitText(), 32767u);
  EXPECT_NE(SendMessageA(edit, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
  auto type = [&](const std::string& s) {
    for (unsigned char c : s) SendMessageA(edit, WM_CHAR, c, 0);
  };
  type("ab中");
  EXPECT_EQ(edit.GetWindowText(), "ab中");
  type("\r");
  EXPECT_EQ(edit.GetWindowText(), "ab中\r\n");
  type("\b");
  EXPECT_EQ(edit.GetWindowText(), "ab中");
  type("\b");
  EXPECT_EQ(edit.GetWindowText(), "ab");  // the whole character
  EXPECT_GE(Notified(193, EN_CHANGE), 4);

  edit.LimitText(4);
  type("c中d");  // "abc" fits, the double-byte character would pass 4 bytes
  EXPECT_EQ(edit.GetWindowText(), "abcd");
  EXPECT_EQ(Notified(193, EN_MAXTEXT), 1);
  type("e");
  EXPECT_EQ(edit.GetWindowText(), "abcd");
  EXPECT_EQ(Notified(193, EN_MAXTEXT), 2);
  // The program's text is not limited.
  edit.SetWindowText("0123456789");
  EXPECT_EQ(edit.GetWindowText(), "0123456789");
  edit.UnsubclassWindow();

  // A single-line edit takes no Enter and leaves it to the dialog.
  HWND single = Child("Edit", 0, 194, 10, 60, 100, 20);
  EXPECT_EQ(SendMessageA(single, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS, 0);
  SendMessageA(single, WM_CHAR, '\r', 0);
  SendMessageA(single, WM_CHAR, 'x', 0);
  char text[8] = {};
  GetWindowTextA(single, text, sizeof text);
  EXPECT_STREQ(text, "x");
}

}  // namespace
