// The game manager: part creation and initialisation order, review mode, the socket
// handed to the parts, the sound switch from the registry and destruction.
#include <unistd.h>

#include <filesystem>

#include "platform/win/registry.h"
#include "table_framework/game_manager.h"
#include "table_framework/tests/session_fixture.h"

using namespace session_test;

namespace {

// The parts, the table and the manager below append to this one log, so comparing it whole checks
// the order across classes.
std::vector<std::string> g_log;

// The name is a template argument so that each part becomes a class of its own, with its own
// createOk; the named arrays below exist because a string literal cannot be such an argument.
template <const char* Name>
class Part : public VRoomImp {
 public:
  ~Part() override { g_log.push_back(std::string("delete ") + Name); }
  void Init() override { g_log.push_back(std::string("init ") + Name); }
  void Init2() override { g_log.push_back(std::string("init2 ") + Name); }
  BOOL Create(HWND, HWND) override {
    g_log.push_back(std::string("create ") + Name);
    return createOk;
  }
  void SetSocket(IDispatch* s) { socket = s; }
  void RegisterSkinWindow() { g_log.push_back(std::string("register ") + Name); }
  static inline BOOL createOk = TRUE;
  IDispatch* socket = nullptr;
};
constexpr char kSeat[] = "seat";
constexpr char kChat[] = "chat";
constexpr char kHand[] = "hand";
constexpr char kList[] = "list";
using SeatBoard = Part<kSeat>;
using Chat = Part<kChat>;
using HandBoard = Part<kHand>;
using PersonListPart = Part<kList>;

// These overrides log and do not call the base class, so neither connecting nor loading a review
// does real work here.
class LoggedTable : public TestTable {
 public:
  ~LoggedTable() override { g_log.push_back("delete table"); }
  void OnInit() override { g_log.push_back("init table"); }
  void Connect() override { g_log.push_back("connect"); }
  void LoadHandReview() override { g_log.push_back("review"); }
};

class Manager : public CPtbCommGameManagerWithHandReview_With_SubType<LoggedTable, SeatBoard, Chat, HandBoard,
                                                                       PersonListPart> {
 public:
  void LoadTableBitmaps() override { g_log.push_back("bitmaps"); }
  LoggedTable* NewTable(int16_t) override {
    // The table is stored in m_pTable and not deleted by the tests; its deletion is logged when
    // the manager is destroyed.
    m_pTable = new LoggedTable;
    return m_pTable;
  }
};

class GameManager : public SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    // The process id in the name keeps parallel runs apart, and a leftover file is removed so that
    // a test starts with no sound setting.
    registry = std::filesystem::temp_directory_path() / ("session_registry_" + std::to_string(getpid()) + ".txt");
    std::filesystem::remove(registry);
    setenv("TORVANE_REGISTRY", registry.c_str(), 1);
    g_log.clear();
    // createOk is static and outlives a test, so a FALSE left by an earlier one has to be undone.
    SeatBoard::createOk = TRUE;
    Chat::createOk = TRUE;
  }
  void TearDown() override {
    std::filesystem::remove(registry);
    SessionFixture::TearDown();
  }
  // The table window's part creation.
  BOOL Build(Manager& m) {
    // The table and the socket come before the parts. SetUpTable follows the boards because the
    // table receives pointers to them, and InitParts runs last, once all windows exist.
    m.NewTable(1);
    m.SetGameTypes(1, 2, 3);
    m.AttachSocket(&socket);
    g_log.push_back("socket");
    if (!m.CreateSeatShowBoard(wnd, wnd)) return FALSE;
    if (!m.CreatePersonList(wnd, wnd)) return FALSE;
    if (GetTableModeGlobals().reviewMode ? !m.CreateHandShowBoard(wnd, wnd) : !m.CreateChat(wnd, wnd)) return FALSE;
    if (!m.SetUpTable(wnd, wnd)) return FALSE;
    m.InitParts();
    return TRUE;
  }
  void SetSound(const char* text) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kSoundSettingKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    // A null value name writes the key's default value; the size counts the ending zero.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), DWORD(strlen(text) + 1));
    RegCloseKey(key);
  }
  std::filesystem::path registry;
};

TEST_F(GameManager, PartsAreCreatedConnectedAndInitialisedInOrder) {
  {
    // The inner block ends the manager's life before the log is compared, so the deletions after
    // "end" are included.
    Manager m;
    ASSERT_TRUE(Build(m));
    EXPECT_EQ(m.m_pChat->socket, &socket);
    EXPECT_EQ(m.m_pTable->m_pSocket, &socket);
    EXPECT_EQ(m.m_pTable->m_pSeatShowBoard, m.m_pSeatShowBoard);
    EXPECT_EQ(m.m_pTable->m_pHandShowBoard, nullptr);
    EXPECT_EQ(m.m_pTable->m_pPersonList, m.m_pPersonList);
    EXPECT_EQ(GetTableModeGlobals().subType, 3);
    g_log.push_back("end");
  }
  // The hand board is deleted though no "create hand" was logged: the part objects exist even when
  // Create is not called on them.
  const std::vector<std::string> expected = {
      "socket",     "create seat", "create list", "register list", "create chat", "register chat",
      "connect",    "init chat",   "init seat",   "init table",    "init list",   "end",
      "delete list", "delete seat", "delete chat", "delete table",  "delete hand"};
  EXPECT_EQ(g_log, expected);
  // The manager's own socket is closed on destruction.
  EXPECT_EQ(socket.calls.back().id, socket_dispid::kClose);
}

TEST_F(GameManager, ReviewModeBuildsTheHandBoardInsteadOfTheChatAndDoesNotConnect) {
  GetTableModeGlobals().reviewMode = 1;
  Manager m;
  ASSERT_TRUE(Build(m));
  // "review" and "init hand" take the places of "connect" and "init chat"; no deletions appear, as
  // m is still alive.
  const std::vector<std::string> expected = {"socket",    "create seat", "create list", "register list",
                                             "create hand", "review",    "init hand",   "init seat",
                                             "init table", "init list"};
  EXPECT_EQ(g_log, expected);
  EXPECT_EQ(m.m_pTable->m_pHandShowBoard, m.m_pHandShowBoard);
  EXPECT_EQ(m.m_pTable->m_pSocket, nullptr);
  EXPECT_TRUE(m.CreateChat(wnd, wnd));
}

TEST_F(GameManager, FailingTableCreateStopsSetUp) {
  Manager m;
  m.NewTable(1);
  m.AttachSocket(&socket);
  m.m_pTable->createOk = FALSE;
  // With 0 stored, m_nSound still being 1 afterwards shows that the failed SetUpTable did not get
  // as far as the registry.
  SetSound("0");
  EXPECT_FALSE(m.SetUpTable(wnd, wnd));
  EXPECT_EQ(m.m_pTable->m_pSocket, nullptr);
  EXPECT_EQ(m.m_pTable->m_pPersonList, nullptr);
  EXPECT_EQ(std::count(g_log.begin(), g_log.end(), "connect"), 0);
  EXPECT_EQ(m.m_nSound, 1);  // not read
  // A failing part makes its step fail.
  Chat::createOk = FALSE;
  EXPECT_FALSE(m.CreateChat(wnd, wnd));
}

TEST_F(GameManager, SoundSwitchFromTheRegistry) {
  // Digits are read up to the first other character, no digits give 0 and a value too large is
  // capped. The 19 digits of the last case plus the ending zero just fill the 20-byte buffer.
  const std::pair<const char*, int> cases[] = {{"0", 0}, {"1", 1}, {"7x", 7}, {"off", 0}, {"1234567890123456789", INT32_MAX}};
  for (const auto& [text, sound] : cases) {
    SetSound(text);
    Manager m;
    m.ReadSoundSetting();
    EXPECT_EQ(m.m_nSound, sound) << text;
  }
  // Longer than the 20-byte buffer, or missing: on.
  SetSound("00000000000000000000000");
  {
    Manager m;
    // Starting from 0 makes the 1 afterwards the work of ReadSoundSetting.
    m.m_nSound = 0;
    m.ReadSoundSetting();
    EXPECT_EQ(m.m_nSound, 1);
  }
  RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\zeltro");
  {
    // The key without its default value: on.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\zeltro\\insound", 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(key);
    Manager m;
    m.m_nSound = 0;
    m.ReadSoundSetting();
    EXPECT_EQ(m.m_nSound, 1);
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\zeltro");
  }
  {
    Manager m;
    m.m_nSound = 0;
    m.ReadSoundSetting();
    EXPECT_EQ(m.m_nSound, 1);
    // Written back in the same form, and the table gets it.
    m.m_nSound = 0;
    m.WriteSoundSetting();
    // Set to the opposite value first, so the 0 can only come from the registry.
    m.m_nSound = 1;
    m.ReadSoundSetting();
    EXPECT_EQ(m.m_nSound, 0);
    m.NewTable(1);
    m.AttachSocket(&socket);
    ASSERT_TRUE(m.SetUpTable(wnd, wnd));
    EXPECT_EQ(m.m_pTable->m_bSoundOn, 0);
  }
}

TEST_F(GameManager, WithoutTheSocketControlNothingIsSent) {
  Manager m;
  m.CreateSocket(wnd, 9);  // nothing registers the control in this test
  EXPECT_EQ(m.m_pSocket, nullptr);
  EXPECT_EQ(GetTableModeGlobals().seatCount, 6);
  EXPECT_EQ(g_log, std::vector<std::string>{"bitmaps"});
  m.NewTable(1);
  ASSERT_TRUE(m.SetUpTable(wnd, wnd));
  // These calls run with a null socket; Advance after RestartKeepAlive lets a timer that comes due
  // meet it too.
  EXPECT_NO_THROW({
    m.m_pTable->OnSocketConnected();
    m.m_pTable->LeaveTable(0);
    m.m_pTable->RestartKeepAlive();
    Advance(60000);
  });
}

TEST_F(GameManager, ManagerClosedEarlyDeletesItsPartsAndClosesNothing) {
  {
    Manager m;
  }
  // Without NewTable there is no table to delete, and without AttachSocket there is no close call,
  // unlike in the first test.
  EXPECT_EQ(g_log, (std::vector<std::string>{"delete list", "delete seat", "delete chat", "delete hand"}));
  EXPECT_TRUE(socket.calls.empty());
}

}  // namespace
