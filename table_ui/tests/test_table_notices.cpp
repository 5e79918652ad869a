// The play table's notices in its skinned dialogs: the exit question asked through the
// framework's reaction, the end-of-game notice, and the wait notice.
#include "table_framework/tests/session_fixture.h"
#include "table_ui/table_notices.h"
#include "table_ui/tests/dialog_fixture.h"

using namespace dialog_test;

namespace {

// A game's play table that shows its notices in the dialogs.
class NoticeTable : public session_test::TestTable {
 public:
  NoticeTable() : notices(this) {}
  void GetImageFolder(std::string& out) override { out = ImageFolder(); }
  void ShowEndOfGameNotice(const std::string& text) override { notices.ShowEndOfGameNotice(text); }
  // The base class runs first, then the notices show the dialog. Both steps take the same person,
  // text and life in milliseconds, so a change to the arguments must reach both calls.
  void OpenExitQuestion(const PersonRecord& p, const std::string& text, uint32_t ms) override {
    CPtbPokeSalonImp::OpenExitQuestion(p, text, ms);
    notices.OpenExitQuestion(p, text, ms);
  }
  void DestroyExitQuestion() override {
    CPtbPokeSalonImp::DestroyExitQuestion();
    notices.DestroyExitQuestion();
  }
  CTableNotices notices;
};

class TableNotices : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    game = std::make_unique<NoticeTable>();
    game->m_pTableWnd = table;
    game->me = game->AddPerson(7, "me_user", "me_nick", 1, kPersonStatusPlaying, 3);
    game->AddPerson(9, "yi", "玩家乙", 0, kPersonStatusPlaying, 3);
    game->SetSocket(&socket);
  }
  void TearDown() override {
    game.reset();
    DialogFixture::TearDown();
  }
  // The socket is declared after the game and so would be destroyed before it. TearDown resets the
  // game explicitly, which keeps the table from outliving the socket whose address it holds.
  std::unique_ptr<NoticeTable> game;
  session_test::FakeSocket socket;
};

TEST_F(TableNotices, ExitQuestionOfAnotherPlayerIsAnsweredOnceAndReplaced) {
  game->AskExitAgreement(9);
  CExitTimerDialog* first = game->notices.GetExitQuestion();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetText(), "玩家乙(yi)要退出,你同意吗?");
  EXPECT_EQ(first->GetElapse(), 4000);
  EXPECT_TRUE(IsWindowVisible(first->m_hWnd));
  // A second request replaces the first without an answer; the time-out refuses.
  game->AskExitAgreement(9);
  EXPECT_TRUE(socket.Sent(framework_code::kExitAnswer).empty());
  // 4000 ms is the whole life of the second question, so its time-out falls exactly here. One
  // answer in total shows that the replaced question left no timer behind that still answers.
  t::AdvanceClock(4000);
  auto sent = socket.Sent(framework_code::kExitAnswer);
  ASSERT_EQ(sent.size(), 1u);
  // Big-endian fields: the answering player 7 in four bytes, seat 1 in two, two zero bytes, the
  // requester 9 in four, seat 0 in two, and a final two-byte 1 for a refusal.
  EXPECT_EQ(sent[0].body, (std::vector<uint8_t>{0, 0, 0, 7, 0, 1, 0, 0, 0, 0, 0, 9, 0, 0, 0, 1}));
}

TEST_F(TableNotices, EndOfGameNoticeClosesTheMainWindow) {
  game->ShowEndOfGameNotice("由于网络故障,游戏结束");
  CMessageDialog* d = game->notices.GetMessageDialog();
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(IsWindowVisible(d->m_hWnd));
  t::Click(GetDlgItem(d->m_hWnd, 1), 10, 10);
  t::PumpMessages();
  EXPECT_EQ(Count(WM_CLOSE), 1);
}

TEST_F(TableNotices, WaitNoticeStandsLeftOfTheCentreAndGoes) {
  game->notices.ShowWaitNotice("连接服务器，请稍候..", 90000, true);
  CTimerDialog* w = game->notices.GetWaitNotice();
  ASSERT_NE(w, nullptr);
  RECT r = WindowRect(w->m_hWnd);
  // The notice stands 200 pixels left of the centred position on the 1024-pixel screen. A notice
  // 224 wide would be centred at 400 and so starts at 200.
  EXPECT_EQ(r.left, (1024 - (r.right - r.left)) / 2 - 200);
  EXPECT_EQ(r.bottom - r.top, 60);
  Snapshot(w->m_hWnd, "wait_notice");
  // The handle is copied first because the dialog object must not be read through w once the
  // notice is closed.
  HWND h = w->m_hWnd;
  game->notices.CloseWaitNotice();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_EQ(game->notices.GetWaitNotice(), nullptr);
}

}  // namespace
