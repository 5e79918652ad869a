// The framework's dispatcher and the table's reactions: which codes it takes, the timers
// around them, exactly one read of the next header per frame, and the texts shown.
#include "table_framework/dispatch.h"
#include "table_framework/tests/session_fixture.h"

using namespace session_test;
using namespace framework_code;

namespace {

// Starts each test from a logged-in table, with id 7 as the local person. The recorded socket
// calls and notices of the login are dropped, so tests count only what they cause themselves.
class Dispatch : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    Login(1, 0, 100);
    socket.calls.clear();
    table->notices.clear();
  }
  // Delivers a checked frame and answers how many header reads it caused.
  int Reads(uint16_t code, const std::vector<uint8_t>& body) {
    socket.calls.clear();
    EXPECT_TRUE(Send(code, body)) << code;
    int n = 0;
    // A receive call with the single argument 32 is a request for a frame header. Reads of other
    // lengths are not counted.
    for (const auto& c : socket.calls)
      if (c.id == socket_dispid::kReceive && c.ints == std::vector<int64_t>{32}) ++n;
    return n;
  }
  // The eight-byte body of a leave message: the id, a zero in the seat's place and the reason.
  std::vector<uint8_t> Leave(uint32_t id, int16_t reason) { return Cat({U32(id), U16(0), U16(uint16_t(reason))}); }
};

TEST_F(Dispatch, EveryTakenCodeAsksForExactlyOneHeader) {
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusWatching);
  // The bodies only need the size and ids their codes expect. The last two codes are not taken by
  // the framework and check that the routine fills in with its own request, without doubling it
  // for the others.
  const std::vector<std::pair<uint16_t, std::vector<uint8_t>>> frames = {
      {kKeepAlive, {}},
      {kEnterState, Cat({U32(9), U16(0), U16(1)})},
      {kPlayerOffline, Cat({U32(9), U16(0), U16(0)})},
      {kExitRequest, Cat({U32(9), U16(0), U16(1)})},
      {kExitAnswer, std::vector<uint8_t>(16, 0)},
      {kFinishHandFirst, std::vector<uint8_t>(12, 0)},
      {kMagicAction, std::vector<uint8_t>(228, 0)},
      {kMagicActionFailed, std::vector<uint8_t>(20, 0)},
      {kPlayTimeNotice, Cat({U16(3), U16(3), U32(0)})},
      {kRefereeList, {}},
      {kRefereeEnter, std::vector<uint8_t>(8, 0)},
      {kRefereeLeave, Cat({U32(55), U32(0)})},
      {kWatcherLeave, Cat({U32(9), U16(2), U16(1), U32(0)})},
      {3106, {}},
      {3157, {}},
      {3460, {}},
      {3511, {}},
      {700, {}},   // not the framework's: the routine asks once itself
      {3108, {}},  // not a family member
  };
  // With no request the session would stop reading after that frame, and with two the second would
  // take bytes meant for something else.
  for (const auto& [code, body] : frames) EXPECT_EQ(Reads(code, body), 1) << code;
  // 3040 and 3041 are taken, so the routine offers them no further.
  EXPECT_TRUE(table->DispatchFrameworkMessage(kMagicAction, 228 + 17, wnd, std::vector<uint8_t>(228).data(), 245));
  // The lengths include the 17-byte trailer, so a body of 20 bytes is passed as 37 and an empty
  // one as 17.
  EXPECT_TRUE(table->DispatchFrameworkMessage(kMagicActionFailed, 37, wnd, std::vector<uint8_t>(20).data(), 37));
  EXPECT_FALSE(table->DispatchFrameworkMessage(700, 17, wnd, nullptr, 17));
  // Person and referee messages reach their handler.
  EXPECT_EQ(table->personCodes, (std::vector<uint16_t>{kRefereeList, kRefereeEnter, kRefereeLeave, kWatcherLeave,
                                                       3106, 3157, 3460, 3511}));
}

// An unknown code returns false and leaves the socket alone, so asking for the next header stays
// with the routine.
TEST_F(Dispatch, UnknownCodeArmsNothing) {
  EXPECT_FALSE(table->DispatchFrameworkMessage(3999, 17, wnd, nullptr, 17));
  EXPECT_FALSE(table->DispatchFrameworkMessage(3112, 17, wnd, nullptr, 17));
  EXPECT_TRUE(socket.calls.empty());
  uint16_t off = 0;
  // 3507 splits into a family start of 3500 and the offset 7.
  EXPECT_TRUE(IsPersonFamilyCode(3507, &off));
  EXPECT_EQ(off, 7);
  EXPECT_FALSE(IsPersonFamilyCode(3556));
  EXPECT_FALSE(IsPersonFamilyCode(3099));
}

TEST_F(Dispatch, PersonListsAndAvatarListsStopTheRetryTimers) {
  for (uint16_t code : {uint16_t(3106), uint16_t(3110), uint16_t(kRefereeList)}) {
    table->SetTableTimer(table_timer::kRetry, table_timer::kRetryMs);
    table->SetTableTimer(table_timer::kLongRetry, 1000);
    Send(code, {});
    // Without these the 45 s watchdog would run out within the 60 s of this round and connect by
    // itself, which would look like a retry timer that was not stopped.
    Send(kKeepAlive, {});  // keeps the watchdog quiet
    Advance(30000);
    Send(kKeepAlive, {});
    Advance(30000);
    EXPECT_EQ(table->connects, 0) << code;
  }
}

TEST_F(Dispatch, StartAbortWhileIgnoringGameMessagesOnlyRestartsTheWatchdog) {
  table->m_bIgnoreGameMessages = 1;
  Advance(40000);  // the watchdog is 40 s old
  // Would fire one second later, so it also shows up in the connect count if the message fails to
  // stop it.
  table->SetTableTimer(table_timer::kRetry, 1000);
  socket.calls.clear();
  // Returns false and makes no receive call, although it does act on the timers: the caller is
  // left to ask for the next header. The length 29 is the 12-byte record and the 17-byte trailer.
  EXPECT_FALSE(table->DispatchFrameworkMessage(kStartAbort, 29, wnd, std::vector<uint8_t>(12).data(), 29));
  EXPECT_EQ(socket.Count(socket_dispid::kReceive), 0);
  EXPECT_EQ(table->m_bGameOver, 0);
  // Counted from the old start the watchdog would run out after 5 more seconds. That nothing
  // happens for 44.999 s, and a connect comes 1 ms later, shows it was started anew by the
  // message.
  Advance(44999);
  EXPECT_EQ(table->connects, 0);  // 203 was killed, 205 restarted
  Advance(1);
  EXPECT_EQ(table->connects, 1);
}

TEST_F(Dispatch, StartAbortTexts) {
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying);
  // A known id gives a text with nickname and user name, an unknown one such as 1234 a text
  // without a name. Kind -1 stands apart from the others: 0 and 3 both report a person who did not
  // connect.
  struct Case {
    int16_t kind;
    uint32_t id;
    const char* text;
  } cases[] = {
      {-1, 9, "n9(u9) 退出,结束游戏"},
      {-1, 1234, "在启动过程中,某个用户退出,结束游戏"},
      {0, 9, "n9(u9) 没连接上来,结束游戏"},
      {3, 1234, "在一定时间内，某个用户没连接上来,结束游戏"},
  };
  for (const Case& c : cases) {
    table->notices.clear();
    // The flag is cleared for each case, so the check below proves that this very message set it.
    table->m_bGameOver = 0;
    socket.calls.clear();
    table->DispatchFrameworkMessage(kStartAbort, 29, wnd,
                                    Cat({U16(0), U16(0), U16(uint16_t(c.kind)), U16(0), U32(c.id)}).data(), 29);
    EXPECT_EQ(table->Texts("end"), std::vector<std::string>{c.text});
    EXPECT_EQ(table->m_bGameOver, 1);
    // Closing the connection is the first socket call, before anything else the reaction may ask
    // of it.
    EXPECT_EQ(socket.calls.front().id, socket_dispid::kClose);
  }
  // A connection state in the record goes to the connection-state reaction.
  table->notices.clear();
  table->m_bGameOver = 0;
  // The second 16-bit value is the connection state. With 2 there the kind and id no longer choose
  // an end text, and the table goes on waiting instead of ending.
  table->DispatchFrameworkMessage(kStartAbort, 29, wnd, Cat({U16(0), U16(2), U16(0), U16(0), U32(9)}).data(), 29);
  EXPECT_EQ(table->m_bIgnoreGameMessages, 1);
  EXPECT_TRUE(table->Texts("end").empty());
}

TEST_F(Dispatch, EnterStateReactions) {
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying);
  // Set beforehand so that the clearing of the flag can be seen. The open wait notice serves the
  // same purpose for the first message.
  table->m_bReconnecting = 1;
  table->ShowConnectWaitNotice("wait", 90000);

  // The body is the id, a failure flag and the state. For another person state 2 plays the sound,
  // closes the wait notice and writes a chat line.
  Send(kEnterState, Cat({U32(9), U16(0), U16(2)}));  // another person is back
  EXPECT_EQ(table->sounds, std::vector<std::string>{"IDW_ONLINE"});
  EXPECT_FALSE(table->m_bConnectWaitOpen);
  EXPECT_EQ(table->chat, std::vector<std::string>{"n9(u9)进入牌桌"});

  // The same state for the local id 7 ends the reconnecting and makes the table ignore game
  // messages, while the person remains a player.
  Send(kEnterState, Cat({U32(7), U16(0), U16(2)}));  // the local person waits again
  EXPECT_EQ(table->m_bReconnecting, 0);
  EXPECT_EQ(table->m_bIgnoreGameMessages, 1);
  EXPECT_EQ(GetTableModeGlobals().isPlayer, 1);

  table->chat.clear();
  // State 3 turns the local person into a non-player and writes no chat line.
  Send(kEnterState, Cat({U32(7), U16(0), U16(3)}));
  EXPECT_TRUE(table->chat.empty());
  EXPECT_EQ(GetTableModeGlobals().isPlayer, 0);

  // State 4 for the local person arms the 45 s retry.
  Send(kEnterState, Cat({U32(7), U16(0), U16(4)}));
  Advance(44000);
  // The watchdog also runs 45 s. Restarting it at 44 s leaves the retry as the only timer that can
  // cause the connect one second later.
  Send(kKeepAlive, {});
  EXPECT_EQ(table->connects, 0);
  Advance(1000);
  EXPECT_EQ(table->connects, 1);

  // A failure flag ends the game whatever the state.
  Status(1);
  Send(kEnterState, Cat({U32(9), U16(1), U16(1)}));
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"由于网络故障,游戏结束"});
}

// Most reasons name the person, here with the user name first and the nickname in brackets, the
// reverse of the other notices. Reason 12 has no text of its own and falls back to the one that 7
// gives.
TEST_F(Dispatch, PlayerLeftTexts) {
  const std::pair<int16_t, const char*> cases[] = {
      {0, "u9(n9)正常退出游戏"},
      {1, "u9(n9)强行退出游戏"},
      {2, "u9(n9)断线，游戏结束"},
      {3, "经大家许可，u9(n9)退出游戏"},
      {4, "u9(n9)金币值太低,游戏结束"},
      {5, "u9(n9)关数低于该桌子的关数"},
      {6, "玄羽管理员结束游戏"},
      {7, "其他原因，游戏结束"},
      {8, "打完了所有比赛局数，游戏结束"},
      {9, "裁判员结束该桌游戏，游戏结束"},
      {10, "不在比赛时间，游戏结束"},
      {11, "打完了该轮比赛局数，游戏结束"},
      {12, "其他原因，游戏结束"},
  };
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying);
  for (const auto& [reason, text] : cases) {
    table->notices.clear();
    // Each reason must end the game by itself, so the flag is put back before every call.
    table->m_bGameOver = 0;
    table->OnPlayerLeft(9, reason);
    EXPECT_EQ(table->Texts("end"), std::vector<std::string>{text}) << reason;
    EXPECT_EQ(table->m_bGameOver, 1);
  }
}

TEST_F(Dispatch, PlayerLeftByWhoLeft) {
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying);
  table->AddPerson(11, "w11", "nw11", 2, kPersonStatusWatching);

  // A playing person ends the game: the connection closes and keep-alive and watchdog stop.
  Send(kLeaveTable, Leave(9, 1));
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(socket.Count(socket_dispid::kClose), 1);
  socket.calls.clear();
  // 200 s is well beyond both the 30 s keep-alive and the 45 s watchdog, so a timer still running
  // would show as a send or a connect.
  Advance(200000);
  EXPECT_EQ(table->connects, 0);
  EXPECT_EQ(socket.Count(socket_dispid::kSend), 0);

  // A watcher leaving is a chat line.
  table->m_bGameOver = 0;
  table->OnPlayerLeft(11, 0);
  EXPECT_EQ(table->chat, std::vector<std::string>{"nw11(w11)离开了"});
  EXPECT_EQ(table->chatColours, std::vector<uint32_t>{0x8000});
  EXPECT_EQ(table->m_bGameOver, 0);

  // The local person while not playing: the table closes without a message and without asking.
  table->me->status = kPersonStatusWatching;
  table->notices.clear();
  table->OnPlayerLeft(7, 0);
  EXPECT_EQ(table->closed, 1);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_TRUE(table->notices.empty());

  // Nobody of that id.
  table->notices.clear();
  // The text carries the id, since there is no record to take a name from.
  table->OnPlayerLeft(1234, 0);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"用户强退，游戏结束,玩家id=1234"});
  table->notices.clear();
  // With id 0 the message is about the table and not a person. Reason 9 keeps its referee text,
  // while a reason that needs a name, such as 2, becomes the general one.
  table->OnPlayerLeft(0, 9);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"裁判员结束该桌游戏，游戏结束"});
  table->notices.clear();
  table->OnPlayerLeft(0, 2);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"其他原因，游戏结束"});
}

TEST_F(Dispatch, PlayerOffline) {
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying);
  Send(kPlayerOffline, Cat({U32(9), U16(0), U16(0)}));
  // An unknown id still plays the sound but writes no chat line, so two sounds stand against one
  // line.
  Send(kPlayerOffline, Cat({U32(4321), U16(0), U16(0)}));
  EXPECT_EQ(table->sounds, (std::vector<std::string>{"IDW_OFFLINE", "IDW_OFFLINE"}));
  EXPECT_EQ(table->chat, std::vector<std::string>{"n9(u9)已经断线，请等待重连"});
  EXPECT_EQ(table->chatColours, std::vector<uint32_t>{0xFF});
}

TEST_F(Dispatch, ConnectionStateZeroEndsTheGameAndClosesTheConnection) {
  table->ShowConnectWaitNotice("wait", 90000);
  // State 0 means the connection is lost: the wait notice goes away, the connection is closed
  // exactly once and the end text appears.
  table->OnConnectionState(0);
  EXPECT_FALSE(table->m_bConnectWaitOpen);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(socket.Count(socket_dispid::kClose), 1);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"由于网络故障,游戏结束"});
}

TEST_F(Dispatch, ConnectRefusedEndsTheGame) {
  Send(kConnectRefused, std::vector<uint8_t>(8, 0));
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_EQ(table->Texts("end"), std::vector<std::string>{"不能连接服务器，游戏结束"});
  socket.calls.clear();
  // A later connection status must not start a new login, so after the end of the game nothing may
  // be sent.
  Status(1);
  EXPECT_EQ(socket.Count(socket_dispid::kSend), 0);
}

TEST_F(Dispatch, TimedNoticesForTheLocalPerson) {
  // The second number is the person concerned. Id 9 is somebody else, so the local person sees
  // nothing.
  Send(kFinishHandFirst, Cat({U32(0), U32(9), U32(0)}));
  EXPECT_TRUE(table->notices.empty());
  Send(kFinishHandFirst, Cat({U32(0), U32(7), U32(0)}));
  ASSERT_EQ(table->notices.size(), 1u);
  EXPECT_EQ(table->notices[0].text, "请你打完这一局再退吧！");
  EXPECT_EQ(table->notices[0].ms, 4000u);

  // Reasons 1 to 4 have a text of their own; 7 stands for a reason without one and gives the bare
  // failure text.
  const std::pair<uint16_t, const char*> reasons[] = {
      {1, "动作失败-没有资格"}, {2, "动作失败-财富不足"}, {3, "动作失败-频率太高"},
      {4, "动作失败-超出上限"}, {7, "动作失败"}};
  for (const auto& [reason, text] : reasons) {
    table->notices.clear();
    Send(kMagicActionFailed, Cat({U32(0), U32(7), U32(0), U32(0), U16(reason), U16(0)}));
    EXPECT_EQ(table->Texts("timed"), std::vector<std::string>{text});
  }
  table->notices.clear();
  Send(kMagicActionFailed, Cat({U32(0), U32(9), U32(0), U32(0), U16(1), U16(0)}));
  EXPECT_TRUE(table->notices.empty());
}

TEST_F(Dispatch, PlayTimeNotice) {
  // The notice names a seat and not an id, so the person has to sit at desk 3, the local one, to
  // be found.
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying, /*desk=*/3);
  // Level 1 is the text for 3 hours and level 2 the one for 5 hours. Level 3 shows nothing, and
  // neither does seat 4, where nobody sits.
  Send(kPlayTimeNotice, Cat({U16(2), U16(1), U32(0)}));
  Send(kPlayTimeNotice, Cat({U16(2), U16(2), U32(0)}));
  Send(kPlayTimeNotice, Cat({U16(2), U16(3), U32(0)}));
  Send(kPlayTimeNotice, Cat({U16(4), U16(1), U32(0)}));
  EXPECT_EQ(table->Texts("playtime"), (std::vector<std::string>{"n9(u9)游戏时间累计超过3小时,本局赢分将减半",
                                                                "n9(u9)游戏时间累计超过5小时,本局赢分为0"}));
}

TEST_F(Dispatch, LocalWatcherOrRefereeLeavingClosesTheTable) {
  // For the local id the message closes the table and stops there. For another id it would go on
  // to the person handler.
  Send(kWatcherLeave, Cat({U32(7), U16(1), U16(1), U32(0)}));
  EXPECT_EQ(table->closed, 1);
  EXPECT_EQ(table->m_bGameOver, 1);
  EXPECT_TRUE(table->personCodes.empty());
}

// ---- Leaving and the exit vote --------------------------------------------------------------

TEST_F(Dispatch, LeaveMessagesCarryTheServerSeat) {
  // The server counts the seats of two desks as one row: local seat 1 plus the 4 seats of a desk
  // gives 5.
  GetTableModeGlobals().doubleDesk = 1;
  GetTableModeGlobals().seatCount = 4;  // desk 3, seat 1: server seat 5
  table->LeaveTable(1);
  table->LeaveBeforeStart();
  // From here on the local person counts as a watcher, so LeaveTable switches to the watcher
  // message, which carries the watch number 2 in place of a reason.
  GetTableModeGlobals().isPlayer = 0;
  table->me->watchno = 2;
  table->LeaveTable(0);
  table->LeaveBeforeStart();  // a watcher sends nothing
  auto sent = socket.Sent();
  // Four calls but three messages, since the last one is silent for a watcher.
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].code, kLeaveTable);
  EXPECT_EQ(sent[0].body, Cat({U32(7), U16(5), U16(1)}));
  EXPECT_EQ(sent[1].code, kLeaveBeforeStart);
  EXPECT_EQ(sent[1].body, Cat({U32(7), U16(5), U16(0)}));
  EXPECT_EQ(sent[2].code, kWatcherLeave);
  EXPECT_EQ(sent[2].body, Cat({U32(7), U16(5), U16(2), U32(0)}));
}

TEST_F(Dispatch, LeaveBeforeStartDoesNotRestartTheKeepAlive) {
  Advance(20000);
  // A received keep-alive, which restarts the watchdog but not the sending timer. The rest of the
  // test takes 40 s, still inside the 45 s.
  Send(kKeepAlive, {});
  table->LeaveBeforeStart();
  Advance(10000);  // 30 s after the last keep-alive
  // The keep-alive goes out on its old schedule, 30 s after the start, although LeaveBeforeStart
  // sent something at 20 s.
  EXPECT_EQ(socket.Sent(kKeepAlive).size(), 1u);
  socket.calls.clear();
  // This send does restart the keep-alive: nothing follows for 29.999 s and one message goes out
  // at 30 s.
  table->LeaveTable(0);
  Advance(29999);
  EXPECT_EQ(socket.Sent(kKeepAlive).size(), 0u);
  Advance(1);
  EXPECT_EQ(socket.Sent(kKeepAlive).size(), 1u);
}

TEST_F(Dispatch, ExitVoteSendsAtMostTwoRequests) {
  EXPECT_TRUE(table->CanRequestExit());
  table->RequestExit();
  EXPECT_FALSE(table->CanRequestExit());
  // Called without asking CanRequestExit, so the limit of two has to hold inside RequestExit as
  // well.
  table->RequestExit();
  table->RequestExit();
  auto sent = socket.Sent(kExitRequest);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].body, Cat({U32(7), U16(1), U16(1)}));

  // Through the leave dialog: a second request only 45 s after the first, none after it.
  table = std::make_unique<TestTable>();
  s_table = table.get();
  // No login ran for this table, so its local person, window and socket are set by hand.
  table->me = table->AddPerson(7, "me", "me", 1, kPersonStatusPlaying);
  table->m_pTableWnd = wnd;
  table->SetSocket(&socket);
  socket.calls.clear();
  int requests = 0;
  // Each round is one second, and the received keep-alive stops the watchdog from reconnecting
  // during the 200 s. The second request is expected at t = 45 exactly, and none in the 155 rounds
  // after it.
  for (int t = 0; t < 200; ++t) {
    if (table->CanRequestExit()) {
      table->RequestExit();
      ++requests;
      EXPECT_TRUE(requests == 1 ? t == 0 : t == 45) << t;
    }
    Advance(1000);
    Send(kKeepAlive, {});
  }
  EXPECT_EQ(requests, 2);
  EXPECT_EQ(socket.Sent(kExitRequest).size(), 2u);
}

TEST_F(Dispatch, ExitRequestOfAWatcherLeaves) {
  GetTableModeGlobals().isPlayer = 0;
  // A watcher has no vote, so the request turns into the message for leaving.
  table->RequestExit();
  auto sent = socket.Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].code, kWatcherLeave);
}

TEST_F(Dispatch, ExitQuestions) {
  table->AddPerson(9, "u9", "n9", 2, kPersonStatusPlaying);
  table->AddPerson(10, "u10", "n10", 3, kPersonStatusPlaying);
  // The server sends a request back to the one who made it, and a player must not be asked about
  // their own.
  Send(kExitRequest, Cat({U32(7), U16(1), U16(1)}));  // the own request echoed
  EXPECT_TRUE(table->notices.empty());
  Send(kExitRequest, Cat({U32(9), U16(2), U16(1)}));
  ASSERT_EQ(table->notices.size(), 1u);
  EXPECT_EQ(table->notices[0].text, "n9(u9)要退出,你同意吗?");
  EXPECT_EQ(table->notices[0].ms, 4000u);
  // Only the latest question matters, so the check looks at the last text and not at the number of
  // notices.
  Send(kExitRequest, Cat({U32(10), U16(3), U16(1)}));  // replaces the open question
  EXPECT_EQ(table->Texts("exit").back(), "n10(u10)要退出,你同意吗?");
  // A watcher is asked even about the own id.
  GetTableModeGlobals().isPlayer = 0;
  Send(kExitRequest, Cat({U32(7), U16(1), U16(1)}));
  EXPECT_EQ(table->Texts("exit").back(), "me_nick(me_user)要退出,你同意吗?");
}

// The body is 28 bytes of fields and a 200-byte note, 228 in all. A receiver of -1 means
// everybody: it sets the mark at byte 12 and is sent as FF FF FF FF in bytes 20 to 23. The
// sender's id comes just before it.
TEST_F(Dispatch, MagicActionOnlyWhileTheTableHasStarted) {
  table->SendMagicAction(-1, 3, 2, 17, "hello");
  EXPECT_TRUE(socket.Sent().empty());
  table->m_bTableStarted = 1;
  std::string longNote(300, 'x');
  table->SendMagicAction(-1, 3, 2, 17, longNote.c_str());
  auto sent = socket.Sent(kMagicAction);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].body.size(), 228u);
  const auto& b = sent[0].body;
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 2), U16(1));                  // own seat
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 4, b.begin() + 12), Cat({U32(2), U32(17)}));
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 12, b.begin() + 14), U16(1));            // to all
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 16, b.begin() + 24), Cat({U32(7), U32(0xFFFFFFFF)}));
  // Of the 300 characters 199 are kept, the last at note position 198, and position 199 is always
  // the closing zero.
  EXPECT_EQ(b[28 + 198], 'x');
  EXPECT_EQ(b[28 + 199], 0);
}

TEST_F(Dispatch, MagicActionNoteIsCutOnACharacterBoundary) {
  table->m_bTableStarted = 1;
  // After 198 single bytes there is room for one more, too little for the multi-byte character
  // that follows. It is dropped whole instead of being cut in half.
  std::string note(198, 'x');
  note += "字";  // its first byte would be the field's 199th
  table->SendMagicAction(9, 0, 1, 5, note.c_str());
  auto sent = socket.Sent(kMagicAction);
  ASSERT_EQ(sent.size(), 1u);
  const auto& b = sent[0].body;
  EXPECT_EQ(b[26] << 8 | b[27], 198);  // the length of what is sent
  EXPECT_EQ(b[28 + 197], 'x');
  EXPECT_EQ(b[28 + 198], 0);
}

}  // namespace
