// Chat at the table: the frames a typed line makes (3009 before the start, 3021 after, the
// 399-byte cap), the speaker's labels, the chat ban, the label a receiver builds from its own
// record of the sender, the lobby's lines and the saved chat log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/com/host.h"
#include "platform/win/common_dialogs.h"
#include "platform/win/testing.h"
#include "table_client/game_parts.h"
#include "table_client/lobby_chat.h"
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"
#include "table_framework/tests/session_fixture.h"

namespace wt = platform::win::testing;

namespace {

// Exercises chat in both directions without a window or a network. Typed lines go from the table
// through the chat part to a fake socket, whose recorded frames are unpacked and measured;
// received bodies are passed straight to the chat part, whose display calls are recorded here.
// Both directions depend on the person list and local person in the global theApp, so the fixture
// rebuilds them around each test. The log tests add a temporary working folder and scripted
// answers to the save dialog.
struct Shown {
  std::string text;
  uint32_t colour;
  int32_t personId;
};

// The chat part without a control: what it would show is recorded.
class RecordingChat : public CGameChatImp {
 public:
  void ShowInstantMessage(const ChatTextStyle& style, const char* text) override {
    shown.push_back({text, style.colour, style.person_id});
  }
  void ShowAdvMessage(const ChatTextStyle& style, const char* link, const char* text) override {
    // Link and text are joined with a bar, so an advert whose link was dropped shows up as a
    // leading "|".
    adverts.push_back({std::string(link) + "|" + text, style.colour, style.person_id});
  }
  std::vector<Shown> shown, adverts;
};

// The play table recording its notices and sounds.
class ChatTable : public CLinkSalonImp {
 public:
  void PlaySound(const char* name) override { sounds.push_back(name); }
  // The duration is appended after a slash, letting one string comparison check both wording and
  // time.
  void ShowTimedNotice(const std::string& text, uint32_t ms) override { notices.push_back(text + "/" + std::to_string(ms)); }
  std::vector<std::string> sounds, notices;
};

// Produces the body a receiver would get by packing a real message and cutting off its framing. A
// textLength of 0 or more overwrites the length field only; the text bytes stay, so the field can
// disagree with them.
std::vector<uint8_t> ChatBody(int32_t sender, const std::string& text, int textLength = -1) {
  CPtbChatMessage_InDesk m;
  m.header.person_id = sender;
  m.SetText(text);
  TableFrameBuffer frame;
  TableFrameHeader header(3021, static_cast<uint32_t>(m.GetSize()));
  m.Pack(frame, &header);
  // 32 bytes precede the body and 17 follow it, together the 49 by which a sent frame exceeds its
  // body.
  std::vector<uint8_t> body(frame.GetData() + 32, frame.GetData() + frame.GetSize() - 17);
  if (textLength >= 0) {  // the length field (offset 44, big-endian)
    body[44] = uint8_t(textLength >> 8);
    body[45] = uint8_t(textLength);
  }
  return body;
}

class TableChat : public ::testing::Test {
 protected:
  void SetUp() override {
    // The mode globals and theApp outlive a test, so they are cleared here as well as in TearDown.
    ResetTableModeGlobals();
    theApp.Settings().DeletePersons();
    me_ = Add(1, "ann1", "Ann", 0, kPersonStatusPlaying, -1);
    Add(2, "bob2", "Bob", 1, kPersonStatusPlaying, -1);
    Add(3, "eve3", "Eve", 1, kPersonStatusWatching, 0);
    Add(4, "fay4", "Fay", 3, kPersonStatusWatching, 1);  // seat 3 has no player
    theApp.Settings().m_pMe = me_;
    chat_.SetSocket(&socket_);
  }
  void TearDown() override {
    chat_.SetSocket(nullptr);
    theApp.Settings().DeletePersons();
    ResetTableModeGlobals();
  }
  // Appends directly to the list instead of using AddPerson, so status, seat and watch number stay
  // exactly as given. The returned pointer remains valid while the list grows, because the vector
  // moves only the owning pointers, not the records.
  PersonRecord* Add(uint32_t id, const char* user, const char* nick, int16_t seat, int16_t status, int16_t watchno) {
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::snprintf(p->username, sizeof p->username, "%s", user);
    std::snprintf(p->nickname, sizeof p->nickname, "%s", nick);
    p->seatno = seat;
    p->status = status;
    p->watchno = watchno;
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
  PersonRecord* Person(int i) { return theApp.Settings().m_Persons[static_cast<size_t>(i)].get(); }

  RecordingChat chat_;
  session_test::FakeSocket socket_;
  PersonRecord* me_ = nullptr;
};

TEST_F(TableChat, ATypedLineIsFramedWithItsLabelAs3009BeforeTheStartAnd3021After) {
  ChatTable table;
  table.SetChatPart(&chat_);
  ChatTextStyle style;
  table.SendChat(style, 0, "hi");
  table.m_bTableStarted = 1;
  table.SendChat(style, 0, "hi");
  const auto sent = socket_.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, 3009);
  EXPECT_EQ(sent[1].code, 3021);
  // "Ann(ann1)说：hi" is 15 bytes in cp936: a body of 48 + 16, length field + 17, 49 more sent.
  for (const auto& f : sent) {
    EXPECT_EQ(f.body.size(), 64u);
    EXPECT_EQ(f.length, 81u);
    EXPECT_EQ(f.size, 113u);
    CPtbChatMessage_InDesk m;
    ASSERT_TRUE(m.Unpack(f.body.data(), f.body.size()));
    EXPECT_EQ(m.text, "Ann(ann1)说：hi");
    EXPECT_EQ(m.header.text_length, 15);
    EXPECT_EQ(m.header.person_id, 1);
    EXPECT_EQ(m.header.watchno, -1);
  }
  // The cap: 399 bytes of line and a zero.
  socket_.calls.clear();
  // The cap covers the label too: its 13 bytes leave room for 386 of the 1000 x's.
  table.SendChat(style, 0, std::string(1000, 'x').c_str());
  ASSERT_EQ(socket_.Sent().size(), 1u);
  EXPECT_EQ(socket_.Sent()[0].length, 48u + 400u + 17u);
  EXPECT_EQ(socket_.Sent()[0].size, 48u + 400u + 49u);
  table.SetChatPart(nullptr);
}

TEST_F(TableChat, ABarredPersonHearsTheFailureAndIsToldAndNothingIsSent) {
  ChatTable table;
  table.SetChatPart(&chat_);
  // me_ is also the settings' local person, so the flag bars the speaker itself.
  me_->forbidtype = 0x8000;
  table.SendChat(ChatTextStyle(), 0, "hi");
  EXPECT_TRUE(socket_.Sent().empty());
  EXPECT_EQ(table.sounds, std::vector<std::string>{"IDW_FAIL"});
  EXPECT_EQ(table.notices, std::vector<std::string>{"对不起，这段时间你被剥夺聊天的权利/4000"});
  table.SetChatPart(nullptr);
}

TEST_F(TableChat, TheLabelsOfPlayersAndWatchers) {
  struct Case {
    int person;
    const char* label;
  };
  // A watcher's label names the player in the same seat: Eve watches seat 1, where Bob plays.
  // Fay's seat 3 has no player, so the angle brackets disappear.
  for (const Case& c : {Case{0, "Ann(ann1)说"}, Case{2, "Eve(eve3[旁观<Bob>])说"}, Case{3, "Fay(fay4[旁观])说"}}) {
    // SpeakerLabel describes the local person, so each case takes that role in turn;
    // SpeakerLabelOf must agree when given the same record.
    theApp.Settings().m_pMe = Person(c.person);
    EXPECT_EQ(chat_.SpeakerLabel(), c.label);
    EXPECT_EQ(chat_.SpeakerLabelOf(*Person(c.person)), c.label);
  }
}

TEST_F(TableChat, AReceivedLineGetsTheReceiversLabelOfItsSender) {
  // The label is rebuilt from the sender's id and only the words after the received label are
  // kept; text without a label is kept whole. Ids not in the list, 99 and 0, are dropped.
  struct Case {
    int32_t sender;
    std::string text;
    // 18 covers the 13-byte label and "hello", cutting " there" although those bytes are still in
    // the body.
    int textLength;
    const char* shown;  // nullptr: dropped
  };
  const Case cases[] = {
      {3, "Eve(eve3[旁观<Bob>])说：hello", -1, "Eve(eve3[旁观<Bob>])说：hello"},
      // A sender claiming another name is shown under this table's name for it.
      {2, "Boss(admin)说：pay now", -1, "Bob(bob2)说：pay now"},
      {2, "no label", -1, "Bob(bob2)说：no label"},
      // The text ends at its length field.
      {2, "Bob(bob2)说：hello there", 18, "Bob(bob2)说：hello"},
      {99, "X(x)说：who", -1, nullptr},
      {0, "system", -1, nullptr},
  };
  for (const Case& c : cases) {
    chat_.shown.clear();
    socket_.calls.clear();
    const std::vector<uint8_t> body = ChatBody(c.sender, c.text, c.textLength);
    // The length argument counts the 17 trailing bytes that the body itself lacks.
    EXPECT_TRUE(chat_.OnNetMessage(3819, static_cast<int32_t>(body.size() + 17), nullptr, body.data(),
                                   static_cast<int32_t>(body.size())));
    // A dropped line must still ask for the next header, or reading would stop at the first
    // unknown sender.
    EXPECT_EQ(socket_.Count(socket_dispid::kReceive), 1) << c.text;  // the next header, in every case
    if (!c.shown) {
      EXPECT_TRUE(chat_.shown.empty()) << c.text;
      continue;
    }
    ASSERT_EQ(chat_.shown.size(), 1u) << c.text;
    EXPECT_EQ(chat_.shown[0].text, c.shown);
    EXPECT_EQ(chat_.shown[0].personId, c.sender);
  }
  // A body shorter than its header shows nothing.
  chat_.shown.clear();
  const std::vector<uint8_t> shortBody(30, 0);
  // 30 bytes cannot hold the 48 that precede the text; 47 is again the body plus 17.
  EXPECT_TRUE(chat_.OnNetMessage(3021, 47, nullptr, shortBody.data(), 30));
  EXPECT_TRUE(chat_.shown.empty());
}

TEST_F(TableChat, EventFourSendsNothingWithoutCommands) {
  chat_.SendCommandByKey(ChatTextStyle(), 0, "F1");
  EXPECT_TRUE(socket_.Sent().empty());
}

TEST_F(TableChat, TheLobbysAdvertAndInstantLinesReachOnlyAnOpenTablesChat) {
  ChatTable table;
  BIG_GAMESTR info{}, text{}, message{};
  GAMESTR link{};
  ChatTextStyle style;
  style.colour = 0x00FF00;
  // The style travels as raw bytes at the front of a string record; the number passed with it says
  // how many bytes to take.
  std::memcpy(info.str, &style, sizeof style);
  std::snprintf(text.str, sizeof text.str, "%s", "新桌开张");
  std::memset(message.str, 'm', 300);
  ShowLobbyAdvMessage(&info, 44, &link, &text);  // no open table: nothing
  ShowLobbyInstantMessage(&message);
  EXPECT_TRUE(table.sounds.empty());

  SetOpenTable(&table, &chat_);
  // Six characters are too short for a link and it is shown empty; the seven set below pass
  // through.
  std::snprintf(link.str, sizeof link.str, "%s", "abcdef");
  ShowLobbyAdvMessage(&info, 44, &link, &text);
  std::snprintf(link.str, sizeof link.str, "%s", "abcdefg");
  ShowLobbyAdvMessage(&info, 4, &link, &text);  // only the person id is copied over the defaults
  ShowLobbyInstantMessage(&message);
  // After this the second instant line must leave no trace, hence one IDW_FINDMESSAGE in the
  // sounds, not two.
  ForgetOpenTable(&table);
  ShowLobbyInstantMessage(&message);

  EXPECT_EQ(table.sounds, (std::vector<std::string>{"IDW_ADV", "IDW_ADV", "IDW_FINDMESSAGE"}));
  ASSERT_EQ(chat_.adverts.size(), 2u);
  EXPECT_EQ(chat_.adverts[0].text, "|新桌开张");
  EXPECT_EQ(chat_.adverts[0].colour, 0x00FF00u);
  EXPECT_EQ(chat_.adverts[1].text, "abcdefg|新桌开张");
  EXPECT_EQ(chat_.adverts[1].colour, 0u);
  ASSERT_EQ(chat_.shown.size(), 1u);
  // The 300 m's are cut to 199 bytes.
  EXPECT_EQ(chat_.shown[0].text, std::string(199, 'm'));
  EXPECT_EQ(chat_.shown[0].colour, 0x0000FFu);
}

class ChatLog : public TableChat {
 protected:
  void SetUp() override {
    TableChat::SetUp();
    // The process id keeps test runs going on at the same time out of each other's folder.
    dir_ = std::filesystem::temp_directory_path() / ("chatlog_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_ / "saved");
    start_ = std::filesystem::current_path();
    // Working inside the temporary folder makes a changed current directory detectable after a
    // save.
    std::filesystem::current_path(dir_);
  }
  void TearDown() override {
    // The installed answer captures locals of the test body, so it must not outlive the test.
    wt::SetSaveFileAnswer(nullptr);
    // Step out of the folder before deleting it; the working directory would otherwise no longer
    // exist.
    std::filesystem::current_path(start_);
    std::filesystem::remove_all(dir_);
    TableChat::TearDown();
  }
  std::string Win(const std::filesystem::path& p) { return platform::ToWindowsPath(p.string()); }
  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::filesystem::path dir_, start_;
};

TEST_F(ChatLog, SavingCopiesEveryLineAndRestoresTheFolder) {
  const std::string lines = "first\n" + std::string(1200, 'y') + "\nlast\n";
  // The temporary stream closes at the end of this statement, so the log is complete on disk
  // before it is copied.
  std::ofstream(dir_ / "log0", std::ios::binary) << lines;
  chat_.m_strLogFile = Win(dir_ / "log0");
  DWORD flags = 0;
  wt::SetSaveFileAnswer([&](const OPENFILENAMEA& o) {
    flags = o.Flags;
    return Win(dir_ / "saved" / "chat.txt");
  });
  chat_.SaveChatLogAs();
  EXPECT_EQ(flags, DWORD(OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT));
  EXPECT_EQ(Read(dir_ / "saved" / "chat.txt"), lines);  // the long line and the one after it
  EXPECT_EQ(std::filesystem::current_path(), dir_);

  // Without a log the saved file is empty; a cancelled dialog writes nothing.
  chat_.m_strLogFile.clear();
  // The earlier answer is still installed, so this save targets the same chat.txt and must empty
  // it.
  chat_.SaveChatLogAs();
  EXPECT_EQ(Read(dir_ / "saved" / "chat.txt"), "");
  // An empty path stands for a cancelled dialog.
  wt::SetSaveFileAnswer([](const OPENFILENAMEA&) { return std::string(); });
  chat_.SaveChatLogAs();
  // The cancelled dialog counts as well: one full save, one empty save, one cancel.
  EXPECT_EQ(wt::TakeSaveFileDialogCount(), 3);
  EXPECT_FALSE(std::filesystem::exists(dir_ / "chat.txt"));
  EXPECT_EQ(std::filesystem::current_path(), dir_);
}

}  // namespace
