// The magic-action catalogue, the profile readers it shares with the avatars, and the chat
// line of a received action (3040) and of the play-time notice (3045), checked byte by byte.
#include <unistd.h>

#include <filesystem>
#include <random>

#include "platform/base/path.h"
#include "table_framework/action_manager.h"
#include "table_framework/ini_readers.h"
#include "table_framework/tests/session_fixture.h"

using namespace session_test;

namespace {

// A game folder of its own with config\actionconfig.ini holding `ini` (cp936).
class GameFolder {
 public:
  // Process id and counter keep folders apart, both between test processes running together and
  // within one test. An empty text writes no file at all, which is how a missing catalogue is set
  // up; the config folder exists either way.
  explicit GameFolder(const std::string& ini) {
    dir_ = std::filesystem::temp_directory_path() / ("torvane_actions_" + std::to_string(getpid()) + "_" +
                                                     std::to_string(counter_++));
    std::filesystem::create_directories(dir_ / "config");
    // The same folder in two spellings: dir_ for the host's file system calls, root_ in the
    // Windows form that the code under test takes.
    root_ = platform::ToWindowsPath(dir_.string());
    if (!ini.empty()) platform::WriteWholeFile(root_ + "\\config\\actionconfig.ini", ini);
  }
  ~GameFolder() { std::filesystem::remove_all(dir_); }
  const std::string& Root() const { return root_; }
  std::string Ini() const { return root_ + "\\config\\actionconfig.ini"; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string root_;
};

// Three items in two sections. Id 5 stands in both, so an id alone does not name an item, and the
// second item's show size has no comma, to reach the default size.
const char* const kCatalogue =
    "[PUBLIC]\ntypecount=2\n"
    "[TYPE0]\nitemcount=2\n"
    "item0price=10金币\nitem0ID=5\nitem0preview=kiss.png\nitem0swf=kiss.gif\nitem0name=飞吻\nitem0showsize=320,240\n"
    "item1price=免费\nitem1ID=6\nitem1preview=rose.png\nitem1swf=rose.gif\nitem1name=玫瑰\nitem1showsize=400\n"
    "[TYPE1]\nitemcount=1\n"
    "item0price=2\nitem0ID=5\nitem0preview=egg.png\nitem0swf=egg.gif\nitem0name=鸡蛋\nitem0showsize=200,100\n";

TEST(IniReaders, ReadTheirKeysWithTheirBounds) {
  GameFolder folder(
      "[PUBLIC]\nint=12abc\nlong=1234567890123\npair=40,50\nbare=7\nr4=1,2,3,4\nr2=1,2\nr1=5\n"
      "wide=111111,222222,333333,444444\n");
  const std::string f = folder.Ini();
  // Reading stops at the first character that is no digit.
  EXPECT_EQ(ReadIniInt("PUBLIC", "int", f.c_str()), 12);
  EXPECT_EQ(ReadIniInt("PUBLIC", "long", f.c_str()), 123456789);  // 9 characters fit the buffer
  EXPECT_EQ(ReadIniInt("PUBLIC", "missing", f.c_str()), 0);
  EXPECT_EQ(ReadIniInt("PUBLIC", "int", "Z:\\no\\such\\file.ini"), 0);

  // Starting from -1 shows whether an output was written at all. A value without a comma and a
  // missing key both answer 0 and must leave the caller's numbers alone.
  int a = -1, b = -1;
  EXPECT_EQ(ReadIniPair("PUBLIC", "pair", f.c_str(), &a, &b), 1);
  EXPECT_EQ(a, 40);
  EXPECT_EQ(b, 50);
  a = b = -1;
  EXPECT_EQ(ReadIniPair("PUBLIC", "bare", f.c_str(), &a, &b), 0);
  EXPECT_EQ(ReadIniPair("PUBLIC", "missing", f.c_str(), &a, &b), 0);
  EXPECT_EQ(a, -1);
  EXPECT_EQ(b, -1);

  // Left, top and right are each taken only when a comma follows; what remains after the last
  // comma goes to bottom. So 1,2 gives left 1 and bottom 2, and a lone 5 gives bottom 5.
  struct Case {
    const char* key;
    RECT expected;
  } cases[] = {
      {"r4", {1, 2, 3, 4}}, {"r2", {1, 0, 0, 2}}, {"r1", {0, 0, 0, 5}}, {"missing", {0, 0, 0, 0}},
      // 24 characters are read: "111111,222222,333333,444" (bottom cut).
      {"wide", {111111, 222222, 333333, 444}},
  };
  for (const auto& c : cases) {
    // Unlike the pair reader, this one writes all four fields and answers 1 even for a missing
    // key, so the -1 values must be gone.
    RECT r{-1, -1, -1, -1};
    EXPECT_EQ(ReadIniRect("PUBLIC", c.key, f.c_str(), &r), 1);
    EXPECT_EQ(r.left, c.expected.left) << c.key;
    EXPECT_EQ(r.top, c.expected.top) << c.key;
    EXPECT_EQ(r.right, c.expected.right) << c.key;
    EXPECT_EQ(r.bottom, c.expected.bottom) << c.key;
  }
}

TEST(ActionCatalogue, ReadsTypesAndItemsInFileOrder) {
  GameFolder folder(kCatalogue);
  CAction_Manager m;
  // LoadConfig takes no path, so the root has to be set before it.
  m.SetRootPath(folder.Root().c_str());
  m.LoadConfig();
  EXPECT_EQ(m.m_strSwfFolder, folder.Root() + "\\QVMagicAction");
  EXPECT_EQ(m.m_strPreviewFolder, m.m_strSwfFolder);
  // Items are numbered straight through the sections: 0 and 1 come from TYPE0, 2 from TYPE1.
  ASSERT_EQ(m.GetCount(), 3);
  const CActionItem* kiss = m.GetItem(0);
  EXPECT_EQ(kiss->m_nID, 5);
  EXPECT_EQ(kiss->m_nTypeIndex, 0);
  EXPECT_EQ(kiss->Name(), "飞吻");
  EXPECT_EQ(kiss->Price(), "10金币");
  EXPECT_EQ(kiss->Preview(), folder.Root() + "\\QVMagicAction\\kiss.png");
  EXPECT_EQ(kiss->Swf(), folder.Root() + "\\QVMagicAction\\kiss.gif");
  EXPECT_EQ(kiss->m_sizeShow.cx, 320);
  EXPECT_EQ(kiss->m_sizeShow.cy, 240);
  // A show size without a comma is 300 x 300.
  EXPECT_EQ(m.GetItem(1)->m_sizeShow.cx, 300);
  EXPECT_EQ(m.GetItem(1)->m_sizeShow.cy, 300);
  // The same id in two type sections: the type index tells them apart.
  EXPECT_EQ(m.FindItem(0, 5), m.GetItem(0));
  EXPECT_EQ(m.FindItem(1, 5), m.GetItem(2));
  // Id 6 exists, but only under type 0; a match needs both numbers.
  EXPECT_EQ(m.FindItem(1, 6), nullptr);
  EXPECT_EQ(m.FindItem(0x10000 + 1, 5), m.GetItem(2));  // the type index is 16 bits
  EXPECT_EQ(m.GetItem(3), nullptr);
  EXPECT_EQ(m.GetItem(-1), nullptr);
}

TEST(ActionCatalogue, MissingFileAndHugeCounts) {
  GameFolder none("");
  CAction_Manager empty;
  empty.SetRootPath(none.Root().c_str());
  empty.LoadConfig();
  EXPECT_EQ(empty.GetCount(), 0);

  // The item count of TYPE0 is cut to the limit, the negative one adds nothing, and the types
  // without a section add nothing either. The total is therefore exactly one full type, and the
  // huge type count does no harm to it.
  GameFolder huge("[PUBLIC]\ntypecount=999999\n[TYPE0]\nitemcount=100000\n[TYPE1]\nitemcount=-5\n");
  CAction_Manager m;
  m.SetRootPath(huge.Root().c_str());
  m.LoadConfig();
  EXPECT_EQ(m.GetCount(), CAction_Manager::kMaxItemsPerType);
}

// ---- Received actions -----------------------------------------------------------------------

// 3040 as the server sends it (big-endian, 228 bytes).
std::vector<uint8_t> ActionBody(int32_t type, int32_t id, int32_t sender, int32_t target, int16_t value,
                                uint16_t noteLength, const std::string& note) {
  // The fields put the type at 4, the id at 8, the sender at 16, the target at 20, the value at
  // 24, the note length at 26 and the note at 28. The note field of 200 bytes then ends the body
  // at 228.
  std::vector<uint8_t> b = Cat({U16(2), U16(0), U32(uint32_t(type)), U32(uint32_t(id)), U16(target == -1),
                                U16(0), U32(uint32_t(sender)), U32(uint32_t(target)), U16(uint16_t(value)),
                                U16(noteLength)});
  b.resize(228, 0);
  // At most the field's 200 bytes are copied. The length field is set apart from the text, so a
  // test can make the two disagree.
  std::copy(note.begin(), note.begin() + std::min<size_t>(note.size(), 200), b.begin() + 28);
  return b;
}

struct Popup {
  int32_t sender, target;
  int16_t value;
  CActionItem* item;
  std::string note;
  // Tells a null note from an empty one, since both leave note empty.
  bool hasNote;
};

class ActionTable : public TestTable {
 public:
  void ShowMagicAction(int32_t sender, int32_t target, int16_t value, CActionItem* item, const char* note) override {
    popups.push_back({sender, target, value, item, note ? note : "", note != nullptr});
  }
  // The command value is the address of a chat line record. Its bytes are copied during the call,
  // so the tests need not rely on the record living on.
  void ChatControlCommand(intptr_t value) override {
    const auto* p = reinterpret_cast<const uint8_t*>(value);
    lines.emplace_back(p, p + sizeof(ActionChatLine));
  }
  // TestTable only records this notice. Going back to the real method makes it arrive through
  // ChatControlCommand, where its bytes can be checked.
  void ShowPlayTimeNotice(const std::string& text) override { CPtbPokeSalonImp::ShowPlayTimeNotice(text); }
  std::vector<Popup> popups;
  std::vector<std::vector<uint8_t>> lines;
};

// The chat line record is in memory order, low byte first, unlike the big-endian message body.
uint16_t Le16(const std::vector<uint8_t>& b, size_t at) { return uint16_t(b[at] | b[at + 1] << 8); }
// The text field is the 512 bytes from 16 up to 528; strnlen keeps a text without a zero from
// running into the lengths behind it.
std::string LineText(const std::vector<uint8_t>& b) {
  return std::string(reinterpret_cast<const char*>(&b[16]), strnlen(reinterpret_cast<const char*>(&b[16]), 512));
}

class ReceivedAction : public ::testing::Test {
 protected:
  void SetUp() override {
    table.me = table.AddPerson(7, "me_user", "me_nick", 1, kPersonStatusPlaying);
    table.AddPerson(9, "u9", "小明", 2, kPersonStatusPlaying);
    table.m_ActionManager.SetRootPath(folder.Root().c_str());
    table.m_ActionManager.LoadConfig();
  }
  // Declared before the table, so the folder is removed only after the table is gone.
  GameFolder folder{kCatalogue};
  ActionTable table;
};

TEST_F(ReceivedAction, ChatLineRecordWithAndWithoutNote) {
  struct Case {
    int32_t target;
    uint16_t noteLength;
    std::string note;
    std::string text;
    std::string line1;
  } cases[] = {
      {9, 0, "ignored", "me_nick(me_user) 给 小明(u9)发送了一个魔法动作 (玫瑰) ！",
       "me_nick(me_user) 给 小明(u9)发送了一个魔法动作"},
      {9, 5, "hello", "me_nick(me_user) 给 小明(u9)发送了一个魔法动作 (玫瑰) ！ 附言：hello",
       "me_nick(me_user) 给 小明(u9)发送了一个魔法动作"},
      {-1, 2, "hi", "me_nick(me_user) 给 大家发送了一个魔法动作 (玫瑰) ！ 附言：hi",
       "me_nick(me_user) 给 大家发送了一个魔法动作"},
      // A target no longer at the table, and target 0, are written as to everybody.
      {55, 0, "", "me_nick(me_user) 给 大家发送了一个魔法动作 (玫瑰) ！", "me_nick(me_user) 给 大家发送了一个魔法动作"},
      {0, 0, "", "me_nick(me_user) 给 大家发送了一个魔法动作 (玫瑰) ！", "me_nick(me_user) 给 大家发送了一个魔法动作"},
  };
  for (const auto& c : cases) {
    table.lines.clear();
    table.popups.clear();
    // Type 0 with id 6 is the second catalogue item, the one GetItem(1) gives below.
    auto body = ActionBody(0, 6, 7, c.target, 3, c.noteLength, c.note);
    table.HandleMagicAction(body.data(), body.size());
    ASSERT_EQ(table.lines.size(), 1u) << c.text;
    const auto& b = table.lines[0];
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ((std::vector<uint8_t>(b.begin() + 4, b.begin() + 8)), (std::vector<uint8_t>{0, 0, 0, 0}));
    EXPECT_EQ(LineText(b), c.text);
    // The rest of the text field has to be zero as well, so no leftover bytes travel with the
    // record.
    for (size_t i = 16 + c.text.size(); i < 528; ++i) ASSERT_EQ(b[i], 0) << i;
    // Lengths count UTF-16 units, not cp936 bytes. For target 9 the opening part has 34 units, so
    // the two lengths are 34 and 46; for everybody they are 30 and 42.
    const uint16_t first = uint16_t(platform::Cp936ToUtf16(c.line1).size());
    EXPECT_EQ(Le16(b, 528), first);
    EXPECT_EQ(Le16(b, 530), first + 2 + 10);  // "玫瑰" is two UTF-16 units
    const CActionItem* item;
    // The record holds the item's address at offset 532, which is not a multiple of 8, so it is
    // copied out and not read in place. It points into the catalogue, which must outlive the line.
    std::memcpy(&item, &b[532], sizeof item);
    EXPECT_EQ(item, table.m_ActionManager.GetItem(1));

    ASSERT_EQ(table.popups.size(), 1u);
    const Popup& p = table.popups[0];
    EXPECT_EQ(p.sender, 7);
    // The popup gets the target as received, even 55 or 0, though the text names everybody for
    // them.
    EXPECT_EQ(p.target, c.target);
    EXPECT_EQ(p.value, 3);
    EXPECT_EQ(p.item, table.m_ActionManager.GetItem(1));
    // The length field decides: with length 0 the note is passed as null although the field holds
    // text, as in the first case.
    EXPECT_EQ(p.hasNote, c.noteLength > 0);
    if (c.noteLength > 0) {
      EXPECT_EQ(p.note, c.note);
    }
  }
}

TEST_F(ReceivedAction, LengthsCountUtf16Units) {
  // The first form with 20 Chinese characters and 6 Latin ones: "一二三(四五) 给 六七八(九十)发送了一个魔法动作".
  std::strcpy(table.persons[0]->nickname, "一二三");
  std::strcpy(table.persons[0]->username, "四五");
  std::strcpy(table.persons[1]->nickname, "六七八");
  std::strcpy(table.persons[1]->username, "九十");
  // The item is now the one of TYPE1; its name has two units too, so the second length again adds
  // 2 and 10. Counted in cp936 bytes the opening would be 46, not 26, which is the mistake this
  // test would catch.
  auto body = ActionBody(1, 5, 7, 9, 0, 0, "");
  table.HandleMagicAction(body.data(), body.size());
  ASSERT_EQ(table.lines.size(), 1u);
  EXPECT_EQ(Le16(table.lines[0], 528), 26);
  EXPECT_EQ(Le16(table.lines[0], 530), 26 + 2 + 10);
}

TEST_F(ReceivedAction, UnknownSenderItemOrShortBodyWritesNoLine) {
  // The action is known but nobody at the table has id 77, so there is no name to write a line
  // with.
  auto unknownSender = ActionBody(0, 5, 77, 9, 0, 0, "");
  table.HandleMagicAction(unknownSender.data(), unknownSender.size());
  EXPECT_TRUE(table.lines.empty());
  EXPECT_EQ(table.popups.size(), 1u);  // the movie still plays at the target's seat

  table.popups.clear();
  // In turn: an id not in the catalogue, a type not in the catalogue, and a known action whose
  // sender is -1.
  for (auto body : {ActionBody(0, 99, 7, 9, 0, 0, ""), ActionBody(2, 5, 7, 9, 0, 0, ""), ActionBody(0, 5, -1, 9, 0, 0, "")})
    table.HandleMagicAction(body.data(), body.size());
  auto shortBody = ActionBody(0, 5, 7, 9, 0, 0, "");
  // 100 bytes still hold all the number fields, yet the body is refused for being shorter than the
  // full record.
  shortBody.resize(100);
  table.HandleMagicAction(shortBody.data(), shortBody.size());
  table.HandleMagicAction(nullptr, 0);
  EXPECT_TRUE(table.lines.empty());
  EXPECT_EQ(table.popups.size(), 1u);  // only the known action from the unknown sender id -1
}

TEST_F(ReceivedAction, NoteAndTextStayBounded) {
  // A note field with no zero and a length field far beyond it: the note is the field's 199
  // bytes, and the whole text is cut to 510 bytes on a character boundary.
  std::string note(200, 'x');
  auto body = ActionBody(0, 5, 7, 9, 0, 0xFFFF, note);
  table.HandleMagicAction(body.data(), body.size());
  ASSERT_EQ(table.lines.size(), 1u);
  // One byte of the 200 is given up for the closing zero, whatever the length field claims.
  EXPECT_EQ(table.popups[0].note, std::string(199, 'x'));
  const std::string text = LineText(table.lines[0]);
  EXPECT_EQ(text.substr(text.size() - 199), std::string(199, 'x'));

  // Long names, a long action name and a long note push the line past 510 bytes: it is cut
  // there on a whole character.
  std::string longName;
  while (longName.size() < 250) longName += "名";
  GameFolder longFolder("[PUBLIC]\ntypecount=1\n[TYPE0]\nitemcount=1\nitem0ID=5\nitem0name=" + longName + "\n");
  ActionTable other;
  other.AddPerson(7, "me_user", "一二三四五六七八九十一二三四五六", 1, kPersonStatusPlaying);
  other.AddPerson(9, "u9", "一二三四五六七八九十一二三四五六", 2, kPersonStatusPlaying);
  other.m_ActionManager.SetRootPath(longFolder.Root().c_str());
  other.m_ActionManager.LoadConfig();
  // One single-byte character and then two-byte ones make 199 bytes, the longest note that is
  // kept. The odd start shifts the characters against the byte count.
  std::string wide = "x";
  while (wide.size() < 199) wide += "字";
  body = ActionBody(0, 5, 7, 9, 0, uint16_t(wide.size()), wide);
  other.HandleMagicAction(body.data(), body.size());
  ASSERT_EQ(other.lines.size(), 1u);
  const std::string cut = LineText(other.lines[0]);
  // A cut that would split a two-byte character drops its first byte too, so the text may end one
  // byte short of the limit.
  EXPECT_GE(cut.size(), 509u);
  EXPECT_LE(cut.size(), 510u);
  // Half a character would not come back the same from the trip through UTF-8.
  EXPECT_EQ(platform::Utf8ToCp936(platform::Cp936ToUtf8(cut)), cut);  // no broken character at the end
  EXPECT_EQ(other.lines[0][16 + 510], 0);
  EXPECT_EQ(other.lines[0][16 + 511], 0);
}

TEST_F(ReceivedAction, RandomBodiesStayInsideTheRecord) {
  // A fixed seed gives the same bodies in every run, so a failure can be repeated.
  std::mt19937 rng(3040);
  const int32_t ids[] = {-1, 0, 7, 9, 55};
  for (int n = 0; n < 400; ++n) {
    // Sizes run from 0 to 239, on both sides of the 228 bytes of a full body.
    std::vector<uint8_t> body(size_t(rng() % 240));
    for (auto& b : body) b = uint8_t(rng());
    // The last number set below ends at byte 24, so shorter bodies stay wholly random.
    if (body.size() >= 24) {
      // Known senders, targets and actions often enough to reach the line.
      wire::PutI32(body.data(), 4, int32_t(rng() % 3));
      wire::PutI32(body.data(), 8, int32_t(rng() % 8));
      wire::PutI32(body.data(), 16, ids[rng() % 5]);
      wire::PutI32(body.data(), 20, ids[rng() % 5]);
    }
    auto heap = std::make_unique<uint8_t[]>(body.size());  // exactly the body, for the sanitizer
    std::copy(body.begin(), body.end(), heap.get());
    table.lines.clear();
    table.HandleMagicAction(heap.get(), body.size());
    // Many bodies give no line, and that is accepted; what counts is that a line, if written,
    // keeps its bounds.
    for (const auto& line : table.lines) {
      EXPECT_LE(LineText(line).size(), 510u);
      EXPECT_EQ(line[16 + 510], 0);
    }
  }
}

TEST_F(ReceivedAction, PlayTimeNoticeGoesOutAsALineWithoutAnAction) {
  table.ShowPlayTimeNotice("小明(u9)游戏时间累计超过3小时,本局赢分将减半");
  // The notice uses the same record as an action, with the same first byte, and differs in its
  // zero lengths and null item.
  ASSERT_EQ(table.lines.size(), 1u);
  const auto& b = table.lines[0];
  EXPECT_EQ(b[0], 1);
  EXPECT_EQ(LineText(b), "小明(u9)游戏时间累计超过3小时,本局赢分将减半");
  for (size_t i = 1; i < 16; ++i) EXPECT_EQ(b[i], 0) << i;
  for (size_t i = 528; i < b.size(); ++i) EXPECT_EQ(b[i], 0) << i;  // lengths 0, no item
}

TEST(Cp936Cut, NeverEndsInsideACharacter) {
  // The limit is in bytes. Cutting after 3 would split the last character, so it goes as a whole,
  // and a limit of 1 leaves nothing of a two-byte start. A text within the limit comes back
  // unchanged, even when it ends in a lone lead byte.
  struct Case {
    std::string text;
    size_t max;
    std::string expected;
  } cases[] = {{"ab中", 3, "ab"}, {"ab中", 4, "ab中"}, {"中文", 1, ""}, {"abc", 10, "abc"}, {"a\x81", 2, "a\x81"}};
  for (const auto& c : cases) EXPECT_EQ(CutCp936Text(c.text, c.max), c.expected) << c.text << " " << c.max;
}

}  // namespace
