// The dialog manager: modal loops, Enter and Esc with the default button, owner-drawn push
// buttons, dragging a caption-less dialog by its surface, and mouse-leave tracking.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/afxwin.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace t = platform::win::testing;
using platform::win::DialogItem;
using platform::win::DialogTemplate;

namespace {

// Builds dialogs from two in-memory templates, feeds them keys, mouse input and timers, and
// compares what their procedure received. SetUp resets the window system, registers the templates,
// empties `seen` and creates the owner window. The modal test runs inside DialogBoxParamA and is
// driven by a timer, while the others open a modeless dialog through Modeless and serve the queue
// themselves. RecordingProc writes into the global `seen`, so a test that checks commands over
// several cases clears them before each input.
constexpr int kPlainDialog = 300, kDefaultDialog = 301;

// The templates place buttons 1, 2 and 7 low in the dialog, which leaves its upper left corner
// bare. The drag and mouse-leave tests rely on that to hit the dialog's own surface.
DialogItem Button(int id, DWORD type, int x, int y) {
  DialogItem b;
  b.style = WS_VISIBLE | WS_TABSTOP | type;
  b.x = x, b.y = y, b.cx = 40, b.cy = 14;
  b.id = id;
  b.className = "Button";
  b.text = "按钮";
  return b;
}

// Two templates registered as this test program's own resources: buttons 1, 2 and 7, and the
// same with button 5 as the template's default push button.
void RegisterTemplates() {
  // SetUp calls this before each test, but the resources are registered once per process.
  static bool done = false;
  if (done) return;
  done = true;
  DialogTemplate t;
  t.style = WS_POPUP;
  t.cx = 160, t.cy = 60;
  t.fontPointSize = 9;
  t.fontFace = "Arial";
  t.items = {Button(IDOK, BS_PUSHBUTTON, 4, 40), Button(IDCANCEL, BS_PUSHBUTTON, 50, 40),
             Button(7, BS_OWNERDRAW, 100, 40)};
  // Copied before button 5 is added, so the plain template keeps no default push button.
  DialogTemplate d = t;
  d.items.push_back(Button(5, BS_DEFPUSHBUTTON, 100, 4));
  std::vector<platform::win::ResourceEntry> entries(2);
  for (int i = 0; i < 2; ++i) {
    entries[i].type.number = 5;
    // Entry 0 becomes dialog 300 from `t`, entry 1 becomes dialog 301 from `d`.
    entries[i].name.number = static_cast<uint16_t>(i ? kDefaultDialog : kPlainDialog);
    entries[i].data = platform::win::WriteDialogTemplate(i ? d : t);
  }
  // Static, because the registration receives a pointer into these bytes and dialogs are created
  // long after this function returns.
  static std::string table = platform::win::WriteResourceTable(entries);
  platform::win::RegisterModuleResources(reinterpret_cast<const void*>(&RegisterTemplates),
                                         reinterpret_cast<const unsigned char*>(table.data()), table.size());
}

// What the dialog procedures saw.
struct Seen {
  // Control ids only: the low word of each WM_COMMAND, without the notification code.
  std::vector<int> commands;
  // Copies, since the structure behind lParam belongs to the sender and need not outlive the
  // message.
  std::vector<DRAWITEMSTRUCT> draws;
  bool ownerDisabled = false;
  HWND owner = nullptr;
  HWND dialog = nullptr;
  int endWith = 0;  // > 0: the first WM_COMMAND ends the dialog with its id
} seen;

// Dialog procedure shared by all the tests. TRUE marks a message as handled, and FALSE at the end
// leaves it to the dialog manager's default handling, which the keyboard and default-button tests
// depend on.
INT_PTR CALLBACK RecordingProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      seen.dialog = h;
      return TRUE;
    case WM_COMMAND:
      seen.commands.push_back(LOWORD(static_cast<uintptr_t>(wParam)));
      if (seen.endWith) EndDialog(h, LOWORD(static_cast<uintptr_t>(wParam)));
      return TRUE;
    case WM_DRAWITEM:
      seen.draws.push_back(*reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
      return TRUE;
    case WM_TIMER:
      // Inside the modal loop: the owner is disabled; an Enter arrives as a queued key.
      seen.ownerDisabled = !IsWindowEnabled(seen.owner);
      KillTimer(h, 1);
      // Posted, not sent: only a message taken from the queue passes through the modal loop's
      // keyboard handling. With no focused control the key goes to the dialog itself.
      if (wParam == 1) PostMessageA(GetFocus() ? GetFocus() : h, WM_KEYDOWN, VK_RETURN, 0);
      if (wParam == 2) EndDialog(h, 42);
      return TRUE;
    // A press on the bare surface is turned into a caption press, which is what lets a dialog
    // without a caption be dragged. WM_NCLBUTTONDOWN carries screen coordinates, hence the
    // conversion. Being posted, it takes effect only when the queue is next served.
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      ClientToScreen(h, &p);
      PostMessageA(h, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(p.x, p.y));
      return TRUE;
    }
  }
  return FALSE;
}

// The last argument of DialogBoxParamA arrives here as lParam and becomes the timer id, so the
// caller picks the ending: timer 1 posts an Enter, timer 2 ends the dialog with 42.
INT_PTR CALLBACK TimerOnInit(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) SetTimer(h, static_cast<UINT_PTR>(lParam), 500, nullptr);
  return RecordingProc(h, msg, wParam, lParam);
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    RegisterTemplates();
    // Must come before the owner is stored below, or the assignment would wipe it.
    seen = Seen{};
    owner_ = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, nullptr, nullptr, nullptr,
                             nullptr);
    seen.owner = owner_;
  }
  HWND Modeless(int id) {
    HWND d = CreateDialogParamA(platform::win::ThisModuleInstance(), MAKEINTRESOURCEA(id), owner_, RecordingProc, 0);
    // The template style has no WS_VISIBLE, so the dialog stays hidden until it is shown here.
    ShowWindow(d, SW_SHOW);
    return d;
  }
  HWND owner_ = nullptr;
};

TEST_F(Dialogs, ModalLoopRunsUntilEndDialogWithTheOwnerDisabled) {
  struct Case {
    LPARAM timer;
    bool endOnCommand;
    INT_PTR result;
    std::vector<int> commands;
  } cases[] = {
      {2, false, 42, {}},            // EndDialog from a timer
      {1, true, IDOK, {IDOK}},       // a queued Enter: the loop's own keyboard handling
  };
  // With timer 2 no command arrives and the result is 42. With timer 1 the Enter becomes command
  // IDOK, and as endWith is set, RecordingProc ends the dialog with that id.
  for (const Case& c : cases) {
    seen.commands.clear();
    seen.endWith = c.endOnCommand;
    DWORD start = GetTickCount();
    INT_PTR r = DialogBoxParamA(platform::win::ThisModuleInstance(), MAKEINTRESOURCEA(kPlainDialog), owner_,
                                TimerOnInit, c.timer);
    EXPECT_EQ(r, c.result);
    EXPECT_EQ(seen.commands, c.commands);
    EXPECT_TRUE(seen.ownerDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner_));
    EXPECT_EQ(GetTickCount() - start, 500u);  // the clock ran to the timer, no further
    EXPECT_FALSE(IsWindow(seen.dialog));  // destroyed
  }
  // No template has id 999, so the call fails with -1 instead of entering a loop.
  EXPECT_EQ(DialogBoxParamA(platform::win::ThisModuleInstance(), MAKEINTRESOURCEA(999), owner_, TimerOnInit, 2), -1);
}

TEST_F(Dialogs, EnterPressesTheDefaultButtonAndEscCancels) {
  struct Case {
    const char* what;
    int dialog;
    UINT key;
    int focus;     // control given the focus first, 0 for none
    int setDefId;  // DM_SETDEFID first, 0 for none
    int disable;   // control disabled first, 0 for none
    std::vector<int> commands;
  } cases[] = {
      {"no default: IDOK", kPlainDialog, VK_RETURN, 0, 0, 0, {IDOK}},
      {"the template's default", kDefaultDialog, VK_RETURN, 0, 0, 0, {5}},
      {"a default set later", kDefaultDialog, VK_RETURN, 0, IDCANCEL, 0, {IDCANCEL}},
      {"the focused push button", kDefaultDialog, VK_RETURN, 7, 0, 0, {7}},
      {"a disabled default does nothing", kDefaultDialog, VK_RETURN, 0, 0, 5, {}},
      {"Esc", kDefaultDialog, VK_ESCAPE, 7, 0, 0, {IDCANCEL}},
  };
  // Each case gets a fresh dialog. Focus on button 7 wins over default button 5, and disabling
  // button 5 yields no command at all: Enter does not fall back to IDOK.
  for (const Case& c : cases) {
    HWND d = Modeless(c.dialog);
    ASSERT_TRUE(d) << c.what;
    if (c.setDefId) SendMessageA(d, DM_SETDEFID, static_cast<WPARAM>(c.setDefId), 0);
    if (c.focus) SetFocus(GetDlgItem(d, c.focus));
    if (c.disable) EnableWindow(GetDlgItem(d, c.disable), FALSE);
    // Cleared after the preparation, so that only commands caused by the key are compared. Press
    // and release together must give one command at most.
    seen.commands.clear();
    t::InjectKey(c.key, 0, true);
    t::InjectKey(c.key, 0, false);
    EXPECT_EQ(seen.commands, c.commands) << c.what;
    DestroyWindow(d);
  }
  // DM_SETDEFID moves the default look between plain push buttons.
  HWND d = Modeless(kDefaultDialog);
  SendMessageA(d, DM_SETDEFID, IDOK, 0);
  // The mask isolates the button type from the other style bits, such as WS_VISIBLE and
  // WS_TABSTOP.
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, IDOK), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_DEFPUSHBUTTON));
  EXPECT_EQ(GetWindowLongA(GetDlgItem(d, 5), GWL_STYLE) & BS_TYPEMASK, static_cast<LONG>(BS_PUSHBUTTON));
  // The answer packs the id in the low word and the DC_HASDEFID flag in the high word.
  EXPECT_EQ(SendMessageA(d, DM_GETDEFID, 0, 0), MAKELONG(IDOK, DC_HASDEFID));
}

TEST_F(Dialogs, OwnerDrawnButtonIsDrawnByItsDialogAndClicksOnRelease) {
  HWND d = Modeless(kPlainDialog);
  HWND b = GetDlgItem(d, 7);
  ASSERT_TRUE(b);
  t::PumpMessages();  // first paint
  ASSERT_FALSE(seen.draws.empty());
  EXPECT_EQ(seen.draws.back().CtlType, ODT_BUTTON);
  EXPECT_EQ(seen.draws.back().CtlID, 7u);
  EXPECT_EQ(seen.draws.back().hwndItem, b);
  EXPECT_EQ(seen.draws.back().itemState & ODS_SELECTED, 0u);
  RECT rc;
  GetClientRect(b, &rc);
  EXPECT_TRUE(EqualRect(&seen.draws.back().rcItem, &rc));

  // Pressed: drawn selected and focused; released inside: one click.
  t::InjectMouse(b, WM_LBUTTONDOWN, 5, 5);
  // A state change reaches `draws` only when the repaint is served, so the queue is pumped before
  // looking at the last entry.
  t::PumpMessages();
  EXPECT_EQ(seen.draws.back().itemState & (ODS_SELECTED | ODS_FOCUS), ODS_SELECTED | ODS_FOCUS);
  EXPECT_TRUE(seen.commands.empty());
  t::InjectMouse(b, WM_LBUTTONUP, 5, 5);
  t::PumpMessages();
  EXPECT_EQ(seen.commands, std::vector<int>{7});
  EXPECT_EQ(seen.draws.back().itemState & ODS_SELECTED, 0u);

  // Released outside: no click. Disabled: drawn so, and deaf to the mouse.
  t::InjectMouse(b, WM_LBUTTONDOWN, 5, 5);
  // The coordinates are relative to the button, so x = 500 lies far outside it although the
  // messages still name the button.
  t::InjectMouse(b, WM_MOUSEMOVE, 500, 5);
  t::InjectMouse(b, WM_LBUTTONUP, 500, 5);
  EXPECT_EQ(seen.commands.size(), 1u);
  EnableWindow(b, FALSE);
  t::PumpMessages();
  EXPECT_TRUE(seen.draws.back().itemState & ODS_DISABLED);
  t::Click(b, 5, 5);
  EXPECT_EQ(seen.commands.size(), 1u);
}

TEST_F(Dialogs, CaptionlessDialogMovesWithTheMouseWhileTheButtonIsHeld) {
  HWND d = Modeless(kPlainDialog);
  SetWindowPos(d, nullptr, 100, 100, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // The dialog stands at (100, 100), so the mouse grabs it at offset (10, 5). That offset is kept:
  // the mouse at (150, 135) puts the corner at (140, 130).
  platform::win::FeedMouseScreen(WM_LBUTTONDOWN, 110, 105, 0);
  t::PumpMessages();  // the posted caption press starts the move
  platform::win::FeedMouseScreen(WM_MOUSEMOVE, 150, 135, MK_LBUTTON);
  RECT r;
  GetWindowRect(d, &r);
  EXPECT_EQ(r.left, 140);
  EXPECT_EQ(r.top, 130);
  // The release position counts too: (160, 125) less (10, 5) leaves the dialog at (150, 120).
  platform::win::FeedMouseScreen(WM_LBUTTONUP, 160, 125, 0);
  platform::win::FeedMouseScreen(WM_MOUSEMOVE, 300, 300, 0);  // released: no further move
  GetWindowRect(d, &r);
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 120);
  // A caption press served after the button is up starts nothing.
  PostMessageA(d, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(150, 120));
  t::PumpMessages();
  platform::win::FeedMouseScreen(WM_MOUSEMOVE, 400, 400, 0);
  GetWindowRect(d, &r);
  EXPECT_EQ(r.left, 150);
}

TEST_F(Dialogs, MouseLeaveIsPostedOnceTheMouseIsElsewhere) {
  HWND d = Modeless(kPlainDialog);
  HWND b = GetDlgItem(d, IDOK);
  // The mouse has to be over the button before tracking starts, otherwise the leave message would
  // be due at once.
  t::InjectMouse(b, WM_MOUSEMOVE, 2, 2);
  TRACKMOUSEEVENT tme{sizeof tme, TME_LEAVE, b, 0};
  ASSERT_TRUE(TrackMouseEvent(&tme));
  t::InjectMouse(b, WM_MOUSEMOVE, 3, 3);
  MSG m;
  // The filter names one window and one message, so other queued messages stay where they are.
  EXPECT_FALSE(PeekMessageA(&m, b, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));
  t::InjectMouse(d, WM_MOUSEMOVE, 1, 1);
  // Removing the message matters: the last check could otherwise find this one again instead of
  // proving that no second was posted.
  EXPECT_TRUE(PeekMessageA(&m, b, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));
  t::InjectMouse(d, WM_MOUSEMOVE, 2, 1);
  EXPECT_FALSE(PeekMessageA(&m, b, WM_MOUSELEAVE, WM_MOUSELEAVE, PM_REMOVE));  // once
}

}  // namespace
