// The owner-drawn text button: presses in and out of toggle mode, the check cleared when the
// focus moves to another such button, the button's own focus-loss handling wherever the focus
// goes, and the checked and unchecked looks.
#include "table_ui/game_button.h"
#include "table_ui/tests/dialog_fixture.h"

using namespace dialog_test;

namespace {

// A parent that hands its owner-drawn buttons' WM_DRAWITEM to their CGameButton.
LRESULT CALLBACK DrawingParentProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (auto* b = dynamic_cast<CGameButton*>(CWnd::FromHandlePermanent(dis->hwndItem))) b->DrawItem(dis);
    return TRUE;
  }
  return DefWindowProcA(h, msg, wParam, lParam);
}

class GameButton : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DrawingParentProc;
    wc.lpszClassName = "GameButtonParent";
    RegisterClassA(&wc);
    parent = CreateWindowExA(0, "GameButtonParent", "", WS_CHILD | WS_VISIBLE, 0, 0, 300, 100, table, nullptr,
                             nullptr, nullptr);
    font = CreateFontA(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  }
  void TearDown() override {
    DialogFixture::TearDown();
    DeleteObject(font);
  }
  HWND Attach(CGameButton& b, int id, int x) {
    HWND h = CreateWindowExA(0, "Button", "音效", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_OWNERDRAW, x, 10, 60, 20,
                             parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
    SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    EXPECT_TRUE(b.SubclassWindow(h));
    return h;
  }
  HWND parent = nullptr;
  HFONT font = nullptr;
};

TEST_F(GameButton, InToggleModeEachPressFlipsTheCheckOutsideItAReleaseLeavesItClear) {
  CGameButton b;
  HWND h = Attach(b, 251, 10);
  b.SetChecked(TRUE);
  t::InjectMouse(h, WM_LBUTTONDOWN, 5, 5);
  EXPECT_FALSE(b.IsChecked());  // outside toggle mode a press clears
  t::InjectMouse(h, WM_LBUTTONUP, 5, 5);
  EXPECT_FALSE(b.IsChecked());

  b.SetToggle(TRUE, FALSE);
  for (bool expected : {true, false, true}) {
    t::Click(h, 5, 5);
    EXPECT_EQ(b.IsChecked(), expected);
  }
  // A click still reaches the parent as the button's command.
  EXPECT_EQ(GetFocus(), h);
}

TEST_F(GameButton, TheFirstDrawingPutsEveryButtonInToggleMode) {
  CGameButton b;
  HWND h = Attach(b, 251, 10);
  EXPECT_FALSE(b.IsToggle());
  t::PumpMessages();
  EXPECT_TRUE(b.IsToggle());
  t::Click(h, 5, 5);
  EXPECT_TRUE(b.IsChecked());
}

TEST_F(GameButton, TheCheckClearsOnlyWhenTheFocusMovesToAnotherGameButton) {
  CGameButton a, other;
  HWND ha = Attach(a, 251, 10), hOther = Attach(other, 252, 100);
  HWND plain = CreateWindowExA(0, "Button", "plain", WS_CHILD | WS_VISIBLE, 200, 10, 60, 20, parent, nullptr,
                               nullptr, nullptr);
  a.SetToggle(TRUE, TRUE);
  t::Click(ha, 5, 5);
  ASSERT_TRUE(a.IsChecked());
  SetFocus(plain);
  EXPECT_TRUE(a.IsChecked());
  SetFocus(ha);
  SetFocus(hOther);
  EXPECT_FALSE(a.IsChecked());

  // Without the flag the check stays.
  a.SetToggle(TRUE, FALSE);
  t::Click(ha, 5, 5);
  SetFocus(hOther);
  EXPECT_TRUE(a.IsChecked());
}

TEST_F(GameButton, ThePressedLookEndsWhereverTheFocusGoes) {
  CGameButton b;
  HWND h = Attach(b, 251, 10);
  HWND plain = CreateWindowExA(0, "Button", "plain", WS_CHILD | WS_VISIBLE, 200, 10, 60, 20, parent, nullptr,
                               nullptr, nullptr);
  t::InjectMouse(h, WM_LBUTTONDOWN, 5, 5);
  ASSERT_TRUE(SendMessageA(h, BM_GETSTATE, 0, 0) & BST_PUSHED);
  ReleaseCapture();
  SetFocus(plain);
  EXPECT_FALSE(SendMessageA(h, BM_GETSTATE, 0, 0) & BST_PUSHED);
}

TEST_F(GameButton, ACheckedButtonShowsTheMarkBeforeItsTextAndTheLargerSquare) {
  CGameButton b;
  HWND h = Attach(b, 251, 10);
  b.SetColors(RGB(0xFC, 0xBF, 0x82), RGB(0, 0, 0));
  auto draw = [&] {
    InvalidateRect(h, nullptr, TRUE);
    t::PumpMessages();
    return platform::win::GetWindowSurface(h);
  };
  platform::win::Surface* s = draw();
  const uint32_t face = 0xFFFCBF82;
  // Unchecked: a 15-pixel square (its top edge dotted up to x = 14), the text at the right.
  EXPECT_NE(s->Row(0)[14], face);
  EXPECT_EQ(s->Row(0)[16], face);
  EXPECT_EQ(s->Row(19)[30], face);  // nothing at the bottom centre
  EXPECT_GT(DarkPixels(h, RECT{35, 0, 60, 20}), 0);

  b.SetChecked(TRUE);
  s = draw();
  EXPECT_NE(s->Row(0)[16], face);                       // the 18-pixel square
  EXPECT_GT(DarkPixels(h, RECT{20, 6, 42, 20}), 0);     // "√  音效" centred at the bottom
  EXPECT_EQ(DarkPixels(h, RECT{54, 0, 60, 6}), 0);      // nothing top right
  Snapshot(parent, "game_button_checked");
}

}  // namespace
