// The main frame and the leave dialog: the frame's style, minimum sizes, restored position and
// accelerators; when WM_CLOSE closes at once and when it asks; what each answer of the leave
// dialog sends and whether the table closes.
#include "table_client/game_close_dialog.h"
#include "table_client/tests/table_fixture.h"

using namespace table_test;
using session_test::FakeSocket;
using session_test::TestTable;

namespace {

// Answers the next dialog that shows up (found by its button) by pressing that button.
struct DialogAnswer {
  static int& Button() {
    static int id = 0;
    return id;
  }
  static int& Seen() {
    static int n = 0;
    return n;
  }
  static void CALLBACK Tick(HWND h, UINT, UINT_PTR id, DWORD) {
    for (HWND w : platform::win::TopLevelWindowsBottomUp())
      if (HWND b = GetDlgItem(w, Button()); b && IsWindowVisible(w) && GetDlgItem(w, IDC_FORCE_LEAVE)) {
        ++Seen();
        KillTimer(h, id);
        SendMessageA(w, WM_COMMAND, MAKEWPARAM(Button(), BN_CLICKED), reinterpret_cast<LPARAM>(b));
        return;
      }
  }
  // The press happens from the dialog's own modal loop.
  static void Arm(HWND any, int button) {
    Button() = button;
    Seen() = 0;
    SetTimer(any, 4711, 10, Tick);
  }
};

TEST_F(TableFixture, FrameStyleMinimumSizesAndAccelerators) {
  Open(1024, 768);
  const DWORD style = static_cast<DWORD>(GetWindowLongA(frame->m_hWnd, GWL_STYLE));
  EXPECT_EQ(style & WS_CAPTION, 0u);
  EXPECT_NE(style & WS_THICKFRAME, 0u);
  EXPECT_NE(style & FWS_ADDTOTITLE, 0u);
  MINMAXINFO mmi{};
  SendMessageA(frame->m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, 800);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 600);
  EXPECT_EQ(mmi.ptMaxPosition.x, 0);
  // Accelerator table 102 has the class library's fourteen entries; Ctrl+N does nothing.
  ASSERT_NE(frame->GetAccelerators(), nullptr);
  EXPECT_EQ(CopyAcceleratorTableA(frame->GetAccelerators(), nullptr, 0), 14);
  wt::InjectKey(VK_CONTROL, 0, true);
  MSG n{frame->m_hWnd, WM_KEYDOWN, 'N', 0, 0, {}};
  EXPECT_TRUE(frame->TranslateAccelerator(&n));
  wt::InjectKey(VK_CONTROL, 0, false);
  wt::ResetKeyState();
  EXPECT_TRUE(IsWindow(frame->m_hWnd));
}

TEST_F(TableFixture, ASmallScreenAllowsSixHundredFortyByFourEighty) {
  Open(800, 600);
  MINMAXINFO mmi{};
  SendMessageA(frame->m_hWnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  EXPECT_EQ(mmi.ptMinTrackSize.x, 640);
  EXPECT_EQ(mmi.ptMinTrackSize.y, 480);
}

TEST_F(TableFixture, RestoringPutsTheFrameAtTenTenAndTheTableFollowsTheClientSize) {
  Open(1024, 768);
  ShowWindow(frame->m_hWnd, SW_RESTORE);
  RECT r{};
  GetWindowRect(frame->m_hWnd, &r);
  EXPECT_EQ(r.left, 10);
  EXPECT_EQ(r.top, 10);
  // A move without a size change leaves it where it was dropped.
  SetWindowPos(frame->m_hWnd, nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  GetWindowRect(frame->m_hWnd, &r);
  EXPECT_EQ(r.left, 200);
  RECT table{};
  GetClientRect(frame->TableWnd().m_hWnd, &table);
  RECT client{};
  GetClientRect(frame->m_hWnd, &client);
  EXPECT_EQ(table.right, client.right);
  EXPECT_EQ(table.bottom, client.bottom);
}

// WM_CLOSE: a failed start, hand review, the end of the game and a reconnection close at once.
TEST_F(TableFixture, CloseWithoutAQuestion) {
  struct Case {
    const char* name;
    int what;
  } cases[] = {{"part failed", 0}, {"review", 1}, {"game over", 2}, {"reconnecting", 3}};
  for (const Case& c : cases) {
    TearDown();
    SetUp();
    Open(1024, 768);
    CLinkSalonImp* t = frame->TableWnd().GetTable();
    ASSERT_NE(t, nullptr);
    if (c.what == 0) theApp.SetPartFailed();
    if (c.what == 1) theApp.Settings().m_bReview = 1;
    if (c.what == 2) t->m_bGameOver = 1;
    if (c.what == 3) t->m_bReconnecting = 1;
    HWND h = frame->m_hWnd;
    DialogAnswer::Arm(h, IDCANCEL);
    SendMessageA(h, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(h)) << c.name;
    EXPECT_EQ(DialogAnswer::Seen(), 0) << c.name;
  }
}

TEST_F(TableFixture, CloseAsksAndACancelledQuestionKeepsTheTable) {
  Open(1024, 768);
  HWND h = frame->m_hWnd;
  CLinkSalonImp* t = frame->TableWnd().GetTable();
  ASSERT_NE(t, nullptr);
  ASSERT_FALSE(theApp.IsPartFailed());
  ASSERT_FALSE(t->m_bGameOver);
  ASSERT_FALSE(t->m_bReconnecting);
  DialogAnswer::Arm(h, IDCANCEL);
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(DialogAnswer::Seen(), 1);
  EXPECT_TRUE(IsWindow(h));
  // "强制退出" before the start: 3005, and the frame goes.
  socket.calls.clear();
  DialogAnswer::Arm(h, IDC_FORCE_LEAVE);
  SendMessageA(h, WM_CLOSE, 0, 0);
  EXPECT_EQ(DialogAnswer::Seen(), 1);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(socket.Sent(3005).size(), 1u);
}

// ---- The leave dialog on its own -------------------------------------------------------------

class LeaveDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ResetWindowSystem();
    ResetTableModeGlobals();
    main = CreateWindowExA(0, "Static", "main", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr, nullptr,
                           nullptr);
    table.me = table.AddPerson(7, "me", "me", 0, kPersonStatusPlaying);
    table.SetSocket(&socket);
    // The application's main window is the one the dialog closes.
    mainWnd.SubclassWindow(main);
    theApp.m_pMainWnd = &mainWnd;
  }
  void TearDown() override {
    theApp.m_pMainWnd = nullptr;
    mainWnd.UnsubclassWindow();
    table.SetSocket(nullptr);
    ResetTableModeGlobals();
    wt::ResetWindowSystem();
  }
  HWND main = nullptr;
  CWnd mainWnd;
  FakeSocket socket;
  TestTable table;
};

// A dialog whose timed question is answered by the test.
class AnsweredDialog : public CGameCloseDialog {
 public:
  int asked = 0;
  BOOL answer = FALSE;

 protected:
  BOOL AskDeserterQuestion() override {
    ++asked;
    return answer;
  }
};

// What each button sends, whether the question is asked and whether the table closes.
TEST_F(LeaveDialog, ForceAndRequestTables) {
  struct Case {
    const char* name;
    UINT button;
    bool review, player, started, hand, agree;
    uint16_t code;  // 0: nothing sent
    bool close;
    int asked;
  } cases[] = {
      {"force review", IDC_FORCE_LEAVE, true, true, true, true, false, 0, true, 0},
      {"force watcher", IDC_FORCE_LEAVE, false, false, true, true, false, 3027, true, 0},
      {"force before start", IDC_FORCE_LEAVE, false, true, false, false, false, 3005, true, 0},
      {"force between hands", IDC_FORCE_LEAVE, false, true, true, false, false, 3026, true, 0},
      {"force in a hand", IDC_FORCE_LEAVE, false, true, true, true, false, 0, true, 0},
      {"request review", IDC_REQUEST_LEAVE, true, true, true, true, false, 0, true, 0},
      {"request watcher", IDC_REQUEST_LEAVE, false, false, true, true, false, 3027, true, 0},
      {"request before start", IDC_REQUEST_LEAVE, false, true, false, false, false, 3005, true, 0},
      {"request between hands", IDC_REQUEST_LEAVE, false, true, true, false, false, 3026, true, 0},
      {"request in a hand, agreed", IDC_REQUEST_LEAVE, false, true, true, true, true, 3031, false, 1},
      {"request in a hand, refused", IDC_REQUEST_LEAVE, false, true, true, true, false, 0, false, 1},
  };
  for (const Case& c : cases) {
    socket.calls.clear();
    GetTableModeGlobals().isPlayer = c.player ? 1 : 0;
    GetTableModeGlobals().reviewMode = c.review ? 1 : 0;
    table.m_bTableStarted = c.started;
    table.m_bHandRunning = c.hand;
    table.m_bGameOver = 0;
    table.m_nExitRequests = 0;
    table.m_bExitRequestAllowed = 1;
    AnsweredDialog d;
    d.SetImagePath(GameFolderWin() + "\\image");
    d.SetTable(&table);
    d.SetModes(c.review, c.player);
    d.answer = c.agree;
    ASSERT_TRUE(d.Create(IDD_GAME_CLOSE, nullptr)) << c.name;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d.m_hWnd, IDC_REQUEST_LEAVE))) << c.name;
    SendMessageA(d.m_hWnd, WM_COMMAND, MAKEWPARAM(c.button, BN_CLICKED), 0);
    const auto sent = socket.Sent();
    if (c.code) {
      ASSERT_EQ(sent.size(), 1u) << c.name;
      EXPECT_EQ(sent[0].code, c.code) << c.name;
    } else {
      EXPECT_TRUE(sent.empty()) << c.name;
    }
    EXPECT_EQ(d.ShouldClose() != 0, c.close) << c.name;
    EXPECT_EQ(d.asked, c.asked) << c.name;
    MSG m;
    bool closePosted = false;
    while (PeekMessageA(&m, main, WM_CLOSE, WM_CLOSE, PM_REMOVE)) closePosted = true;
    EXPECT_EQ(closePosted, c.close) << c.name;
    d.DestroyWindow();
  }
}

TEST_F(LeaveDialog, RequestIsDisabledAfterTwoRequestsAndTheQuestionTimesOutAsARefusal) {
  GetTableModeGlobals().isPlayer = 1;
  table.m_bTableStarted = 1;
  table.m_bHandRunning = 1;
  table.m_nExitRequests = 2;
  {
    CGameCloseDialog d;
    d.SetImagePath(GameFolderWin() + "\\image");
    d.SetTable(&table);
    ASSERT_TRUE(d.Create(IDD_GAME_CLOSE, nullptr));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d.m_hWnd, IDC_REQUEST_LEAVE)));
    // The dialog takes the background picture's size.
    RECT r{};
    GetWindowRect(d.m_hWnd, &r);
    EXPECT_EQ(r.right - r.left, 300);
    EXPECT_EQ(r.bottom - r.top, 85);
    d.DestroyWindow();
  }
  table.m_nExitRequests = 0;
  CGameCloseDialog d;
  d.SetImagePath(GameFolderWin() + "\\image");
  d.SetTable(&table);
  ASSERT_TRUE(d.Create(IDD_GAME_CLOSE, nullptr));
  const DWORD before = GetTickCount();
  SendMessageA(d.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_REQUEST_LEAVE, BN_CLICKED), 0);
  EXPECT_GE(GetTickCount() - before, 8000u);  // "你想当逃兵吗？" for 8 s
  EXPECT_TRUE(socket.Sent().empty());
  EXPECT_FALSE(d.ShouldClose());
  d.DestroyWindow();
}

TEST_F(LeaveDialog, APressInTheCornerCancelsAndAMissingBackgroundKeepsTheTemplateSize) {
  CGameCloseDialog d;
  d.SetImagePath("Z:\\nowhere");
  d.SetTable(&table);
  ASSERT_TRUE(d.Create(IDD_GAME_CLOSE, nullptr));
  RECT r{};
  GetClientRect(d.m_hWnd, &r);
  EXPECT_GT(r.right, 100);
  EXPECT_GT(r.bottom, 30);
  SendMessageA(d.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(r.right - 20, 20));
  EXPECT_FALSE(d.ShouldClose());
  EXPECT_TRUE(socket.Sent().empty());
  d.DestroyWindow();
  wt::PumpMessages();  // the caption press posted to the gone dialog is dropped
}

}  // namespace

namespace {

// Without the board control's type library the play table refuses its controls: the table is
// marked as failed, says so, and the frame closes at once after it is shown.
TEST_F(TableFixture, AMissingTypeLibraryClosesTheTable) {
  ASSERT_EQ(UnRegisterTypeLib(LIBID_LINKLib, 1, 3, 0, 1), S_OK);
  wt::TakeMessageBoxes();
  Open(1024, 768);
  HWND h = frame->m_hWnd;
  EXPECT_TRUE(theApp.IsPartFailed());
  bool told = false;
  for (const auto& box : wt::TakeMessageBoxes()) told = told || box.text == "组件版本不符,请重新下载游戏";
  EXPECT_TRUE(told);
  DialogAnswer::Arm(h, IDCANCEL);
  wt::PumpMessages();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(DialogAnswer::Seen(), 0);
}

}  // namespace
