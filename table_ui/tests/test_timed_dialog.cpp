// The timed dialog and its two answering variants: layout, life and counter on the virtual
// clock, the buttons and their results, the invitation's message and the exit answer 3032.
#include <cstring>

#include "table_framework/tests/session_fixture.h"
#include "table_ui/tests/dialog_fixture.h"
#include "table_ui/timed_dialog.h"

using namespace dialog_test;

namespace {

constexpr const char* kShort = "请稍候";                                 // width + 50 <= 150
constexpr const char* kLong = "%s(%s)要退出,你同意吗? 玩家甲(jia)要退出";  // width + 50 > 150

// Plain values copied out of the live dialog, so that they can still be compared after a modal
// dialog has returned and its window is gone.
struct Layout {
  RECT window;
  RECT first, second;
  bool firstVisible, secondVisible;
  bool focusOnSecond;
  LRESULT defId;
};

// The buttons are found by control ids 1 and 2, which equal IDOK and IDCANCEL. This must run while
// the dialog is shown, since visibility and focus are read from the live windows.
Layout Read(CTimerDialog& d) {
  HWND ok = GetDlgItem(d.m_hWnd, 1), cancel = GetDlgItem(d.m_hWnd, 2);
  return Layout{WindowRect(d.m_hWnd), ChildRect(ok), ChildRect(cancel), IsWindowVisible(ok) != 0,
                IsWindowVisible(cancel) != 0, GetFocus() == cancel, SendMessageA(d.m_hWnd, DM_GETDEFID, 0, 0)};
}

// The layout of a modal dialog, read from inside its loop.
CTimerDialog* g_modal = nullptr;
Layout g_modalLayout;
// The timer belongs to no window, so h is null and the pair of null and id is what KillTimer
// needs. It is stopped before the reading, which makes this a single shot.
void CALLBACK ReadModal(HWND h, UINT, UINT_PTR id, DWORD) {
  KillTimer(h, id);
  g_modalLayout = Read(*g_modal);
}

class TimedDialog : public DialogFixture {};

TEST_F(TimedDialog, TwoButtonLayoutFollowsTheTextWidth) {
  struct Case {
    const char* text;
    int form;  // 0 modal, 1 modeless over the table window, 2 modeless Ex over it, 3 Ex alone
  } cases[] = {{kShort, 0}, {kShort, 1}, {kShort, 2}, {kLong, 0}, {kLong, 1}, {kLong, 2}, {kLong, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " form " + std::to_string(c.form));
    // The window is as wide as its text plus 50 pixels. The text is measured exactly as given, so
    // the %s marks in kLong count as ordinary characters.
    const int w = TextWidth("Arial", -12, c.text) + 50;
    const bool wide = w > 150;
    EXPECT_EQ(wide, c.text == kLong);
    CTimerDialog d;
    d.SetText(c.text);
    d.SetImagePath(ImageFolder().c_str());
    d.ShowButtons();
    Layout l;
    if (c.form == 0) {
      g_modal = &d;
      // DoModal does not return until the dialog ends, so the reading has to be scheduled
      // beforehand. It fires after 100 ms, well within the default life of 3000 ms, whose time-out
      // then gives IDCANCEL.
      SetTimer(nullptr, 0, 100, ReadModal);
      EXPECT_EQ(d.DoModal(), IDCANCEL);
      l = g_modalLayout;
    } else {
      HWND over = c.form == 3 ? nullptr : table;
      if (c.form == 1) d.ShowModeless(over);
      else d.ShowModelessEx(over);
      l = Read(d);
      EXPECT_TRUE(GetWindowLongA(d.m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST);
    }
    EXPECT_EQ(l.window.right - l.window.left, w);
    EXPECT_EQ(l.window.bottom - l.window.top, 85);
    // The buttons' height depends on the way the dialog is shown: modal puts them at 60 or 50 by
    // width, ShowModeless at 50 and ShowModelessEx at 70, although the window is 85 high in each
    // case.
    const int y = c.form == 0 ? (wide ? 60 : 50) : c.form == 1 ? 50 : 70;
    // In a wide window the pair forms a centred block of 150: for w = 250 the buttons start at 50
    // and 150. In a narrow one they keep 10 pixels from the edges: for w = 120 they start at 10
    // and 60, and the second ends at 110.
    const int x1 = wide ? (w - 150) / 2 : 10, x2 = wide ? x1 + 100 : w - 60;
    EXPECT_EQ(l.first.left, x1);
    EXPECT_EQ(l.first.top, y);
    EXPECT_EQ(l.second.left, x2);
    EXPECT_EQ(l.second.top, y);
    EXPECT_EQ(l.first.right - l.first.left, 50);
    EXPECT_EQ(l.second.bottom - l.second.top, 20);
    EXPECT_TRUE(l.firstVisible && l.secondVisible);
    EXPECT_TRUE(l.focusOnSecond);
    // The low word names the second button as the default and the high word says that a default
    // exists. Enter therefore refuses.
    EXPECT_EQ(l.defId, MAKELONG(2, DC_HASDEFID));
    // Placement: centred over the window (the modal one by the class library over its owner,
    // here none: the screen), or left of the screen's centre for Ex without a window.
    int left = c.form == 0 ? (1024 - w) / 2 : c.form == 3 ? (1024 - w) / 2 - 200 : 100 + (800 - w) / 2;
    // The halves round down: on the screen (768 - 85) / 2 gives 341, and over the table window 50
    // + (600 - 85) / 2 gives 50 + 257 = 307.
    int top = c.form == 0 || c.form == 3 ? (768 - 85) / 2 : 50 + (600 - 85) / 2;
    EXPECT_EQ(l.window.left, left);
    EXPECT_EQ(l.window.top, top);
  }
}

TEST_F(TimedDialog, MessageOnlyNoticeHasNoButtons) {
  for (bool modal : {false, true}) {
    CTimerDialog d;
    d.SetText(kLong);
    d.HideButtons();
    Layout l;
    if (modal) {
      g_modal = &d;
      SetTimer(nullptr, 0, 100, ReadModal);
      d.DoModal();
      l = g_modalLayout;
    } else {
      d.ShowModeless(table);
      l = Read(d);
    }
    EXPECT_EQ(l.window.right - l.window.left, TextWidth("Arial", -12, kLong) + 50);
    // Without buttons the window is 60 high and not 85, while the width follows the same rule as
    // before.
    EXPECT_EQ(l.window.bottom - l.window.top, 60);
    EXPECT_FALSE(l.firstVisible || l.secondVisible);
  }
}

TEST_F(TimedDialog, LivesItsTimeAndCountsTheSeconds) {
  // Modal, default life: back to the caller after exactly 3000 ms, neither agreed nor cancelled.
  {
    CTimerDialog d;
    d.SetText(kShort);
    d.SetImagePath(ImageFolder().c_str());
    EXPECT_EQ(d.GetElapse(), 3000);
    DWORD start = GetTickCount();
    EXPECT_EQ(d.DoModal(), IDCANCEL);
    // An exact match is possible because the ticks come from the virtual clock and not from real
    // time.
    EXPECT_EQ(GetTickCount() - start, 3000u);
    // A time-out returns the same IDCANCEL as a refusal, so the caller has to ask the two flags to
    // learn that nobody answered.
    EXPECT_FALSE(d.IsAgreed() || d.IsCancelled());
  }
  // Modeless, 4500 ms: "[1]" after one second, "[2]" after two, ended at 4500.
  CTimerDialog d;
  d.SetText(kShort);
  d.SetImagePath(ImageFolder().c_str());
  d.HideButtons();
  d.SetElapse(4500);
  d.ShowModeless(table);
  const RECT counter{4, 25, 30, 50};
  // The clock stops one millisecond short of the first tick, so the check below also shows that no
  // "[0]" is drawn before the counter starts.
  t::AdvanceClock(999);
  t::PumpMessages();
  EXPECT_EQ(d.GetCounter(), 0);
  EXPECT_EQ(DarkPixels(d.m_hWnd, counter), 0);
  t::AdvanceClock(1);
  t::PumpMessages();
  EXPECT_EQ(d.GetCounter(), 1);
  const int one = DarkPixels(d.m_hWnd, counter);
  EXPECT_GT(one, 0);
  Snapshot(d.m_hWnd, "timed_dialog_notice");
  t::AdvanceClock(1000);
  t::PumpMessages();
  EXPECT_EQ(d.GetCounter(), 2);
  // A different number of dark pixels shows that the area was repainted with the new figure and
  // not just counted on.
  EXPECT_NE(DarkPixels(d.m_hWnd, counter), one);
  // The steps so far add up to 999 + 1 + 1000 = 2000 ms. This one leads to 4499, where the notice
  // must still stand, and the next millisecond ends it.
  t::AdvanceClock(2499);
  EXPECT_TRUE(IsWindowVisible(d.m_hWnd));
  t::AdvanceClock(1);
  EXPECT_FALSE(IsWindowVisible(d.m_hWnd));
  INT_PTR result = 0;
  // The ended dialog is hidden but its window handle is still valid, so the result can be read
  // from it and the same object can be shown again.
  EXPECT_TRUE(platform::win::DialogEnded(d.m_hWnd, &result));
  EXPECT_EQ(result, IDCANCEL);
  // The ticks fall at 1000, 2000, 3000 and 4000 ms. The life ends at 4500, before a fifth.
  EXPECT_EQ(d.GetCounter(), 4);
  // Shown again: the counter starts over, the timers are not armed again.
  d.ShowModeless(table);
  EXPECT_EQ(d.GetCounter(), 0);
  t::AdvanceClock(10000);
  EXPECT_TRUE(IsWindowVisible(d.m_hWnd));
  EXPECT_EQ(d.GetCounter(), 0);
}

TEST_F(TimedDialog, ButtonsKeysAndTimeOutSetTheResults) {
  // Five of the six ways end with IDCANCEL, so the result alone does not tell a refusal from a
  // time-out or a Close. The flags do: Esc, Enter and the second button set cancelled, the other
  // two leave both clear.
  struct Case {
    const char* what;
    int action;  // 1, 2: click that button; 3 Esc; 4 Enter; 5 time-out; 6 Close
    INT_PTR result;
    bool agreed, cancelled;
  } cases[] = {
      {"first button", 1, IDOK, true, false},  {"second button", 2, IDCANCEL, false, true},
      {"Esc", 3, IDCANCEL, false, true},       {"Enter: the second is the default", 4, IDCANCEL, false, true},
      {"time-out", 5, IDCANCEL, false, false}, {"Close", 6, IDCANCEL, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTimerDialog d;
    d.SetText(kShort);
    d.SetImagePath(ImageFolder().c_str());
    d.ShowModeless(table);
    switch (c.action) {
      case 1: case 2: t::Click(GetDlgItem(d.m_hWnd, c.action), 10, 10); break;
      case 3: t::InjectKey(VK_ESCAPE, 0, true); break;
      case 4: t::InjectKey(VK_RETURN, 0, true); break;
      case 5: t::AdvanceClock(3000); break;
      case 6: d.Close(); break;
    }
    // Forgets the injected key, so that it does not still count as held down in the next case.
    t::ResetKeyState();
    INT_PTR result = 0;
    EXPECT_TRUE(platform::win::DialogEnded(d.m_hWnd, &result));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(d.IsAgreed() != 0, c.agreed);
    EXPECT_EQ(d.IsCancelled() != 0, c.cancelled);
    // The time-out case is left out because its counter has already ticked during the 3000 ms.
    if (c.action != 5) {  // the timers went with the answer
      t::AdvanceClock(5000);
      EXPECT_EQ(d.GetCounter(), 0);
    }
    // Close clears both flags even after an answer, so a caller must read the answer before
    // closing.
    d.Close();
    EXPECT_FALSE(d.IsAgreed() || d.IsCancelled());
  }
  // Close before any window: only the results change, no window is made.
  CTimerDialog never;
  never.Close();
  EXPECT_EQ(never.m_hWnd, nullptr);
}

TEST_F(TimedDialog, DraggedByItsSurface) {
  CTimerDialog d;
  d.SetText(kLong);
  d.SetImagePath(ImageFolder().c_str());
  d.ShowModeless(table);
  RECT before = WindowRect(d.m_hWnd);
  // The mouse is fed in screen coordinates because the dialog moves under the pointer. The pointer
  // goes from (5,5) to (45,-15) relative to the old corner, so the window must shift by 40 and
  // -20.
  platform::win::FeedMouseScreen(WM_LBUTTONDOWN, before.left + 5, before.top + 5, 0);
  t::PumpMessages();
  platform::win::FeedMouseScreen(WM_MOUSEMOVE, before.left + 45, before.top - 15, MK_LBUTTON);
  platform::win::FeedMouseScreen(WM_LBUTTONUP, before.left + 45, before.top - 15, 0);
  RECT after = WindowRect(d.m_hWnd);
  EXPECT_EQ(after.left - before.left, 40);
  EXPECT_EQ(after.top - before.top, -20);
}

TEST_F(TimedDialog, AcceptedInvitationTellsTheWindowOnce) {
  struct Case {
    int action;  // 1 first button, 2 second button, 5 time-out
    int messages;
    // Unlike the plain dialog, whose time-out leaves both flags clear, an invitation that runs out
    // counts as cancelled.
    bool cancelled;
  } cases[] = {{1, 1, false}, {2, 0, true}, {5, 0, true}};
  for (const Case& c : cases) {
    received().clear();
    CJoinTeamTimerDialog d(77, frame);
    d.SetText("%s 邀请你加入他的团队，你同意吗？");
    d.SetElapse(5000);
    d.ShowButtons();
    // With no window given, this form centres on the screen and does not shift 200 pixels left as
    // ShowModelessEx does.
    d.ShowModeless(static_cast<HWND>(nullptr));
    RECT r = WindowRect(d.m_hWnd);
    EXPECT_EQ(r.left, (1024 - (r.right - r.left)) / 2);  // centred on the screen
    if (c.action == 5) t::AdvanceClock(5000);
    else t::Click(GetDlgItem(d.m_hWnd, c.action), 10, 10);
    ASSERT_EQ(Count(WM_USER + 200), c.messages);
    if (c.messages) {
      // The number given to the constructor comes back as wParam, which tells the receiver which
      // invitation was accepted. A refusal or time-out sends no message at all.
      EXPECT_EQ(received().back().wParam, 77u);
      EXPECT_EQ(received().back().lParam, 0);
    }
    EXPECT_EQ(d.IsCancelled() != 0, c.cancelled);
    EXPECT_FALSE(IsWindowVisible(d.m_hWnd));
  }
}

class ExitDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    game.m_pTableWnd = table;
    game.me = game.AddPerson(7, "me_user", "me_nick", 1, kPersonStatusPlaying, 3);
    // The four bytes of this id differ, so a wrong byte order in the answer would show. The seat 2
    // also differs from the answering player's seat 1, which would reveal swapped fields.
    game.AddPerson(0x01020304, "jia", "玩家甲", 2, kPersonStatusPlaying, 3);
    game.SetSocket(&socket);
  }
  void TearDown() override {
    // The socket is declared after the game and is destroyed before it, so the game must let go of
    // the pointer here.
    game.SetSocket(nullptr);
    DialogFixture::TearDown();
  }
  session_test::TestTable game;
  session_test::FakeSocket socket;
};

TEST_F(ExitDialog, SendsOneAnswerWithTheRecordsSeats) {
  struct Case {
    const char* what;
    int action;  // 1, 2 buttons; 3 Esc; 5 time-out
    uint8_t refused;
  } cases[] = {{"agree", 1, 0}, {"refuse", 2, 1}, {"Esc refuses", 3, 1}, {"time-out refuses", 5, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    socket.calls.clear();
    CExitTimerDialog d(&game, 0x01020304, nullptr);
    d.SetText("玩家甲(jia)要退出,你同意吗?");
    d.SetElapse(4000);
    d.ShowButtons();
    d.ShowModeless(table);
    if (c.action == 5) t::AdvanceClock(4000);
    else if (c.action == 3) t::InjectKey(VK_ESCAPE, 0, true);
    else t::Click(GetDlgItem(d.m_hWnd, c.action), 10, 10);
    t::ResetKeyState();
    // Ten more seconds pass after the answer, so that a timer still running would send a second
    // one and break the count below.
    t::AdvanceClock(10000);  // nothing more comes
    auto sent = socket.Sent(framework_code::kExitAnswer);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size, 16u + 49u);
    // The requester's id and seat follow the answering player's own, and the last two bytes are 0
    // for consent and 1 for refusal. The dialog was given just the id, so the seat comes from the
    // person record.
    const std::vector<uint8_t> body{0, 0, 0, 7, 0, 1, 0, 0, 0x01, 0x02, 0x03, 0x04, 0, 2, 0, c.refused};
    EXPECT_EQ(sent[0].body, body);
    d.Close();
  }
  // An unknown requester gets no answer; closing the question answers nothing either.
  socket.calls.clear();
  {
    // No person with id 999 was added to the game, so there is no record to take a seat from, and
    // even a click on the first button sends nothing.
    CExitTimerDialog unknown(&game, 999, nullptr);
    unknown.ShowModeless(table);
    t::Click(GetDlgItem(unknown.m_hWnd, 1), 10, 10);
    CExitTimerDialog closed(&game, 0x01020304, nullptr);
    closed.ShowModeless(table);
    closed.Close();
  }
  // The check stands after the block, so the destruction of both dialogs is covered too and must
  // send nothing.
  EXPECT_TRUE(socket.Sent(framework_code::kExitAnswer).empty());
}

TEST_F(ExitDialog, APressThatComesAfterTheAnswerSendsNothingMore) {
  // A double click, or a key and a click, reach the dialog before it has gone: only the first
  // answers; showing the question again asks nothing anew either.
  struct Case {
    const char* what;
    int first, second;  // IDOK or IDCANCEL
    uint8_t refused;
  } cases[] = {{"agree twice", IDOK, IDOK, 0},
               {"agree, then refuse", IDOK, IDCANCEL, 0},
               {"refuse, then agree", IDCANCEL, IDOK, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    socket.calls.clear();
    CExitTimerDialog d(&game, 0x01020304, nullptr);
    d.SetText("玩家甲(jia)要退出,你同意吗?");
    d.SetElapse(4000);
    d.ShowButtons();
    d.ShowModeless(table);
    // Both commands are posted before either is handled, so the second is already queued when the
    // first ends the dialog. Real clicks one after the other would not produce this.
    PostMessageA(d.m_hWnd, WM_COMMAND, MAKEWPARAM(c.first, BN_CLICKED), 0);
    PostMessageA(d.m_hWnd, WM_COMMAND, MAKEWPARAM(c.second, BN_CLICKED), 0);
    t::PumpMessages();
    // The second showing follows an answer already given by the same object. Neither the click nor
    // the time-out below may send another, so a new question needs a new dialog.
    d.ShowModeless(table);
    t::Click(GetDlgItem(d.m_hWnd, 1), 10, 10);
    t::AdvanceClock(10000);  // and the time-out of the second showing
    auto sent = socket.Sent(framework_code::kExitAnswer);
    ASSERT_EQ(sent.size(), 1u);
    // The last byte holds the low part of the refusal field, so it tells which of the two presses
    // was sent: it must be the first.
    EXPECT_EQ(sent[0].body.back(), c.refused);
    d.Close();
  }
}

TEST_F(ExitDialog, SnapshotOfTheQuestion) {
  CExitTimerDialog d(&game, 0x01020304, nullptr);
  d.SetText("玩家甲(jia)要退出,你同意吗?");
  d.SetImagePath(ImageFolder().c_str());
  d.ShowButtons();
  d.ShowModeless(table);
  // One second lets the counter tick once, so the picture shows it together with the buttons.
  t::AdvanceClock(1000);
  Snapshot(d.m_hWnd, "timed_dialog_question");
  d.Close();
}

}  // namespace
