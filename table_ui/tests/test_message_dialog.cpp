// The message dialog: its layout on the screen, the modeless notice that can close the main
// window, one window for every notice, and the modal form.
#include "table_ui/message_dialog.h"
#include "table_ui/tests/dialog_fixture.h"

using namespace dialog_test;

namespace {

class MessageDialog : public DialogFixture {};

void CheckLayout(CMessageDialog& d) {
  const int w = TextWidth("宋体", -13, d.GetText().c_str()) + 50;
  RECT r = WindowRect(d.m_hWnd);
  EXPECT_EQ(r.left, (1024 - w) / 2);
  EXPECT_EQ(r.top, (768 - 85) / 2 + 85);
  EXPECT_EQ(r.right - r.left, w);
  EXPECT_EQ(r.bottom - r.top, 85);
  // The button keeps the template's size for its place: 25 x 10 dialog units of this font.
  SIZE bu = platform::win::DialogBaseUnits(10, "宋体");
  const int bw = MulDiv(25, bu.cx, 4), bh = MulDiv(10, bu.cy, 8);
  HWND ok = GetDlgItem(d.m_hWnd, 1);
  RECT b = ChildRect(ok);
  EXPECT_EQ(b.left, (w - bw) / 2);
  EXPECT_EQ(b.top, 73 - bh);
  EXPECT_EQ(b.right - b.left, 50);
  EXPECT_EQ(b.bottom - b.top, 20);
  EXPECT_EQ(GetFocus(), ok);
  EXPECT_EQ(SendMessageA(d.m_hWnd, DM_GETDEFID, 0, 0), MAKELONG(1, DC_HASDEFID));
}

TEST_F(MessageDialog, ModelessNoticeIsOneWindowAndClosesTheMainWindowWhenAsked) {
  CMessageDialog d;
  d.SetImagePath(ImageFolder().c_str());
  d.SetText("游戏服务器连接失败");
  d.ShowModeless(table, FALSE);
  HWND first = d.m_hWnd;
  ASSERT_TRUE(IsWindowVisible(first));
  CheckLayout(d);
  Snapshot(first, "message_dialog");
  t::Click(GetDlgItem(first, 1), 10, 10);
  t::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(first));  // hidden, kept
  EXPECT_EQ(Count(WM_CLOSE), 0);

  // The next notice: the same window, the new text laid out; its button closes the main window.
  d.SetText("由于网络故障,游戏结束");
  d.ShowModeless(table, TRUE);
  EXPECT_EQ(d.m_hWnd, first);
  EXPECT_TRUE(IsWindowVisible(first));
  CheckLayout(d);
  t::InjectKey(VK_RETURN, 0, true);  // Enter presses the button
  t::ResetKeyState();
  t::PumpMessages();
  EXPECT_EQ(Count(WM_CLOSE), 1);
  EXPECT_FALSE(IsWindowVisible(first));
  EXPECT_TRUE(d.GetCloseMain());  // back to its default
}

CMessageDialog* g_modal = nullptr;
int g_press = 0;  // 1: click the button, 2: Esc
void CALLBACK PressInside(HWND h, UINT, UINT_PTR id, DWORD) {
  KillTimer(h, id);
  if (g_press == 1) t::Click(GetDlgItem(g_modal->m_hWnd, 1), 10, 10);
  else t::InjectKey(VK_ESCAPE, 0, true);
  t::ResetKeyState();
}

TEST_F(MessageDialog, ModalNoticeReturnsToItsCallerAndClosesNothing) {
  for (int press : {1, 2}) {
    CMessageDialog d;
    d.SetImagePath(ImageFolder().c_str());
    d.SetText("网络故障,重连服务器");
    g_modal = &d;
    g_press = press;
    SetTimer(nullptr, 0, 200, PressInside);
    EXPECT_EQ(d.DoModal(), press == 1 ? IDOK : IDCANCEL);
    t::PumpMessages();
    EXPECT_EQ(Count(WM_CLOSE), 0);
    EXPECT_TRUE(IsWindow(frame));
  }
}

}  // namespace
