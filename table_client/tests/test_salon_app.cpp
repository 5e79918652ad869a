// The application object and the lobby's object in one process: start-up failures, the
// registration switches, the mutex of a start by hand, the table built once, the invitation
// and its answer, the resource libraries and sounds, and the exit routine.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/com/dispatch.h"
#include "platform/win/named_mutex.h"
#include "platform/win/play_sound.h"
#include "platform/win/testing.h"
#include "table_client/salon_app.h"
#include "table_client/start_game.h"

namespace {

using platform::win::StartupStep;

// Gives the whole test process its own registry folder: googletest runs SetUp before the first
// test and TearDown after the last one.
class Env : public ::testing::Environment {
 public:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the template must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/torvane-app-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // The last argument lets this path replace a value inherited from the shell.
    setenv("TORVANE_REGISTRY", (dir_ + "/registry").c_str(), 1);
  }
  void TearDown() override {
    std::string cmd = "rm -rf '" + dir_ + "'";
    // A failed removal is ignored: the tests have finished by then and their results stand.
    if (system(cmd.c_str()) != 0) {
    }
  }

 private:
  std::string dir_;
};
// Registered during static initialisation, before the tests run. googletest takes ownership of the
// object and deletes it.
const auto* kEnv = ::testing::AddGlobalTestEnvironment(new Env);

// Records every event it gets, arguments as they lie (reversed).
class Sink final : public platform::com::StackComObject<IDispatch> {
 public:
  struct Call {
    DISPID id;
    // These are shallow copies: a pointer inside a VARIANT still belongs to the caller, so after
    // the call only plain numbers such as lVal and iVal may be read.
    std::vector<VARIANT> args;
  };
  std::vector<Call> calls;
  // The events interface adds no methods of its own here, so whoever asks for it gets the
  // IDispatch pointer and reports through Invoke.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    return riid == DIID__IStartGameEvents ? platform::com::AnswerWith(static_cast<IDispatch*>(this), ppv)
                                          : E_NOINTERFACE;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
    // The argument array belongs to the caller and is valid only during the call, so it is copied
    // element by element.
    calls.push_back({id, std::vector<VARIANT>(p->rgvarg, p->rgvarg + p->cArgs)});
    return S_OK;
  }
};

// The structure starts zeroed and at most size - 1 bytes are copied, so a text that is too long is
// cut and still ends in a zero.
GAMESTR Str(const char* s) {
  GAMESTR g{};
  std::strncpy(g.str, s, sizeof g.str - 1);
  return g;
}

// Fields not passed in stay zero, desk and seat included; tests that look people up by place set
// those afterwards.
PERSON Person(uint32_t id, const char* name, int16_t status) {
  PERSON p{};
  p.id = id;
  std::strncpy(p.username, name, sizeof p.username - 1);
  p.status = status;
  return p;
}

// All tests here share the one global theApp, so each starts from fresh settings and ends with
// ExitInstance. Some tests call ExitInstance themselves, so it has to bear a second call.
class SalonApp : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    platform::win::testing::TakeMessageBoxes();
    platform::win::ClearPlayedSounds();
    theApp.Settings() = TableStartupSettings{};
    theApp.m_lpCmdLine.clear();
  }
  void TearDown() override {
    theApp.ExitInstance();
    // The failure switches outlive a test. Clearing them here also covers a test that an ASSERT
    // ended before it could switch its own failure off.
    for (auto step : {StartupStep::Winsock, StartupStep::WinsockVersion, StartupStep::Ole})
      platform::win::SetStartupFailure(step, false);
  }

  // A StartGame object with one advised sink, as the lobby holds it.
  IStartGame* NewGame(Sink* sink, DWORD* cookie) {
    IClassFactory* cf = NewStartGameClassFactory();
    IStartGame* game = nullptr;
    EXPECT_EQ(cf->CreateInstance(nullptr, IID_IStartGame, reinterpret_cast<void**>(&game)), S_OK);
    // The factory, the container and the connection point are released as soon as they have
    // served. The caller receives the one remaining reference to the game and must release it.
    cf->Release();
    IConnectionPointContainer* cpc = nullptr;
    game->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
    IConnectionPoint* cp = nullptr;
    EXPECT_EQ(cpc->FindConnectionPoint(DIID__IStartGameEvents, &cp), S_OK);
    // Without a sink nothing is advised and the cookie is not written, so a caller may pass null
    // for both. Nobody calls Unadvise: the sink is let go when the game object is.
    if (sink) {
      EXPECT_EQ(cp->Advise(sink, cookie), S_OK);
    }
    cp->Release();
    cpc->Release();
    return game;
  }

  // The person is added before being named as the local player, and both calls use id 7. Tests
  // that want the table call this before ShowWindow.
  void AddMe(IStartGame* game) {
    PERSON me = Person(7, "me", 4);
    game->AddPerson(&me);
    game->SetMyID(7);
  }
};

// After a '-' or '/', everything up to the end of the line must equal a switch, ignoring case; the
// answer has the standard spelling. In "x-y /RegServer" the rest after '-' does not match, so the
// search goes on to '/'. In "-RegServer -Embedding" neither rest matches and the answer is empty.
TEST(CommandLine, RegistrationSwitchesMatchTheWholeRestOfTheLine) {
  struct Case {
    const char* line;
    const char* sw;
  } cases[] = {
      {"/RegServer", "RegServer"},     {"-regserver", "RegServer"},   {"/UNREGSERVER", "UnregServer"},
      {"-UnregServer", "UnregServer"}, {"/RegServer now", ""},        {"-Embedding", ""},
      {"x-y /RegServer", "RegServer"}, {"-RegServer -Embedding", ""}, {"", ""},
      {"RegServer", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FindRegistrationSwitch(c.line), c.sw) << c.line;
  EXPECT_TRUE(IsComStart("-Embedding"));
  EXPECT_TRUE(IsComStart("/automation"));
  EXPECT_TRUE(IsComStart("/x -Embedding"));
  // The sign is required and the word must match to its end: a bare word or one extra letter is no
  // COM start.
  EXPECT_FALSE(IsComStart("Embedding"));
  EXPECT_FALSE(IsComStart("-Embeddingx"));
}

TEST_F(SalonApp, StartUpFailuresShowTheirTextsAndUndoWhatWasStarted) {
  platform::win::SetStartupFailure(StartupStep::Winsock, true);
  EXPECT_FALSE(theApp.InitInstance());
  auto boxes = platform::win::testing::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "WSAStartup failed with error \n");
  platform::win::SetStartupFailure(StartupStep::Winsock, false);

  // This failure is reported on stderr and not in a box, so the capture has to begin before
  // InitInstance. The count of 0 afterwards shows that the sockets were given back without
  // ExitInstance.
  platform::win::SetStartupFailure(StartupStep::WinsockVersion, true);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("\nWinSock version not supported\n"), std::string::npos);
  EXPECT_EQ(platform::win::GetStartupCounts().winsock, 0);
  platform::win::SetStartupFailure(StartupStep::WinsockVersion, false);

  // For this failure the socket count is checked only after ExitInstance, which may therefore be
  // what releases them.
  platform::win::SetStartupFailure(StartupStep::Ole, true);
  EXPECT_FALSE(theApp.InitInstance());
  boxes = platform::win::testing::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "OLE Initialization Failed!");
  theApp.ExitInstance();
  EXPECT_EQ(platform::win::GetStartupCounts().winsock, 0);
}

TEST_F(SalonApp, AStartByHandTakesTheLinkMutexAndEnds) {
  // FALSE is no failure here: a start by hand has nothing to run, yet the mutex stays until
  // ExitInstance.
  EXPECT_FALSE(theApp.InitInstance());
  HANDLE seen = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "link");
  ASSERT_NE(seen, nullptr);
  // A named mutex exists while any handle to it is open. If this one stayed open, the last
  // OpenMutexA would still find the name.
  CloseHandle(seen);
  theApp.ExitInstance();
  EXPECT_EQ(OpenMutexA(MUTEX_ALL_ACCESS, FALSE, "link"), nullptr);
  EXPECT_EQ(platform::win::GetStartupCounts().winsock, 0);
}

TEST_F(SalonApp, AStartByHandWithTheMutexHeldReleasesSocketsAtOnce) {
  // This handle stands for another instance that already holds the name. The socket count must
  // then be 0 straight after InitInstance, before ExitInstance has run.
  HANDLE other = CreateMutexA(nullptr, TRUE, "link");
  ASSERT_NE(other, nullptr);
  EXPECT_FALSE(theApp.InitInstance());
  EXPECT_EQ(platform::win::GetStartupCounts().winsock, 0);
  theApp.ExitInstance();
  CloseHandle(other);
}

TEST_F(SalonApp, AComStartWaitsWithoutAWindow) {
  theApp.m_lpCmdLine = "-Embedding";
  // TRUE lets the program go on to its message loop, where it serves COM clients although there is
  // no window yet.
  EXPECT_TRUE(theApp.InitInstance());
  EXPECT_EQ(theApp.GetMainFrame(), nullptr);
  EXPECT_TRUE(platform::win::TopLevelWindowsBottomUp().empty());
  EXPECT_TRUE(theApp.Module().Running());
}

TEST_F(SalonApp, TheTableIsBuiltOnceAndOnlyWithALocalPerson) {
  IStartGame* game = NewGame(nullptr, nullptr);
  game->ShowWindow();  // nobody is the local player yet
  EXPECT_EQ(theApp.GetMainFrame(), nullptr);
  auto boxes = platform::win::testing::TakeMessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  MSG msg;
  // The refused ShowWindow also posted a quit message. PM_REMOVE takes it off the queue, so that
  // it cannot end a later message loop.
  EXPECT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));

  AddMe(game);
  game->ShowWindow();
  HWND frame = theApp.GetMainFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_TRUE(IsZoomed(frame));
  const size_t windows = platform::win::TopLevelWindowsBottomUp().size();  // the frame and its pop-ups
  game->ShowWindow();
  EXPECT_EQ(theApp.GetMainFrame(), frame);
  EXPECT_EQ(platform::win::TopLevelWindowsBottomUp().size(), windows);
  EXPECT_EQ(theApp.GetStartGame(), static_cast<CStartGame*>(game));
  game->Release();
  // Releasing the lobby's only reference clears the application's pointer, so that pointer neither
  // keeps the object alive nor outlasts it.
  EXPECT_EQ(theApp.GetStartGame(), nullptr);
}

TEST_F(SalonApp, OneInvitationIn60SecondsAndAgreementReachesTheLobbyReversed) {
  Sink sink;
  DWORD cookie = 0;
  IStartGame* game = NewGame(&sink, &cookie);
  GAMESTR bob = Str("bob");
  game->Join_Team(&bob, 11);  // before the table: there is no frame to ask in
  EXPECT_EQ(theApp.GetJoinQuestion(), nullptr);

  AddMe(game);
  // The 42 given here comes back in the event as its first declared argument.
  game->AddRoomInfo1(3, 0, 42);
  game->ShowWindow();
  game->Join_Team(&bob, 11);
  ASSERT_NE(theApp.GetJoinQuestion(), nullptr);
  EXPECT_EQ(theApp.GetJoinQuestion()->GetText(), "bob 邀请你加入他的团队，你同意吗？");
  EXPECT_EQ(theApp.GetJoinQuestion()->GetElapse(), 5000);
  GAMESTR carl = Str("carl");
  // A second invitation while the first is open is dropped, not queued: the question keeps id 11.
  game->Join_Team(&carl, 12);
  EXPECT_EQ(theApp.GetJoinQuestion()->GetJoinedId(), 11);

  // The player agrees: the question's first button tells the main frame.
  platform::win::testing::Click(GetDlgItem(theApp.GetJoinQuestion()->m_hWnd, IDOK), 5, 5);
  // In declared order the event carries 42, 1 and 11: the room, the agreement and the inviter's
  // id. Dispatch arguments lie last first, so args[0] is the id.
  ASSERT_EQ(sink.calls.size(), 1u);
  const auto& args = sink.calls[0].args;
  EXPECT_EQ(sink.calls[0].id, 1);
  ASSERT_EQ(args.size(), 3u);
  EXPECT_EQ(args[0].vt, VT_I4);
  EXPECT_EQ(args[0].lVal, 11);
  EXPECT_EQ(args[1].vt, VT_I2);
  EXPECT_EQ(args[1].iVal, 1);
  EXPECT_EQ(args[2].vt, VT_I2);
  EXPECT_EQ(args[2].iVal, 42);

  EXPECT_FALSE(IsWindowVisible(theApp.GetJoinQuestion()->m_hWnd));
  // 59999 ms is one short of the 60 seconds, and the single millisecond added later completes
  // them. The invitation dropped in between must not restart the wait, or the last one would be
  // dropped too.
  platform::win::testing::AdvanceClock(59999);
  game->Join_Team(&carl, 12);
  EXPECT_EQ(theApp.GetJoinQuestion()->GetJoinedId(), 11);  // dropped while locked
  platform::win::testing::AdvanceClock(1);
  game->Join_Team(&carl, 12);
  ASSERT_NE(theApp.GetJoinQuestion(), nullptr);
  EXPECT_EQ(theApp.GetJoinQuestion()->GetJoinedId(), 12);
  game->Release();
}

TEST_F(SalonApp, AnAgreementAfterTheLobbysObjectWentFiresNothing) {
  Sink sink;
  DWORD cookie = 0;
  IStartGame* game = NewGame(&sink, &cookie);
  AddMe(game);
  game->ShowWindow();
  HWND frame = theApp.GetMainFrame();
  game->Release();
  // The message goes straight to the frame, which outlives the lobby's object, so its handler must
  // cope with there being no object to fire through.
  SendMessageA(frame, WM_JOIN_TEAM_AGREED, 5, 0);
  EXPECT_TRUE(sink.calls.empty());
  EXPECT_EQ(sink.RefCount(), 1u);  // the object let its sink go
}

TEST_F(SalonApp, EveryMethodAnswersTheSameByDispatchIdAsByInterface) {
  // Each setter once through the interface and once through Invoke, into two fresh settings.
  GAMESTR a = Str("alpha"), b = Str("beta"), c = Str("gamma"), d = Str("delta");
  BIG_GAMESTR big{};
  PERSON p1 = Person(1, "one", 4), p2 = Person(2, "two", 5);
  SHORT levels[2] = {1, 2};
  // This list and the dispatch list must stay in step, call for call and value for value, because
  // the test compares the settings they leave behind.
  auto byInterface = [&](IStartGame* g) {
    g->AddPerson(&p1);
    g->AddPerson(&p2);
    // The buffer is refilled just before the call on both routes, so each passes the same text
    // whatever happened to it earlier; "delta" is never sent.
    g->SetMe(&(d = Str("two")));
    g->SetSeatNum(4);
    g->SetGameSockIp(&a, 7001);
    g->SetChatSockIp(&b, 7002);
    g->AddRoomInfo(1, 2, levels);
    g->SetWatchStyle(0);
    g->SetFontFactor(&a, 134);
    g->SetSubType(3, 5, 7, 9);
    g->SetAdvUrl(&a, &b);
    g->SetProxyStyle(1, 2, 1);
    g->SetProxy(&a, 1080, &b, &c);
    g->SetListHead(&big, 0);
    g->SetComInfo(&c);
    g->SetReviewFileName(&b);
    g->SetDoubleStyle(1);
    g->SetDllFileName(&a);
    g->SetCurrentDirectory(&b);
    g->SetLevel(100);
    g->AddLevelInfo(&c);
    g->AddRoomInfo1(2, 3, 77);
    // This follows SetMe("two"), and the later call decides: the description is expected to say
    // me=1.
    g->SetMyID(1);
    g->SetPageUrl(&c, &a);
  };
  using platform::com::VarI2;
  using platform::com::VarI4;
  using platform::com::VarPtr;
  // Arguments are written in declared order, each with the type of its parameter: 134, 100 and the
  // person id travel as VT_I4, other numbers as VT_I2. Ids 1 and 20, ShowWindow and Join_Team, are
  // left out because they work on windows instead of filling settings.
  auto byDispatch = [&](IDispatch* g) {
    auto call = [&](DISPID id, std::vector<VARIANT> args) {
      EXPECT_EQ(platform::com::DispInvoke(g, id, DISPATCH_METHOD, args), S_OK) << id;
    };
    call(2, {VarPtr(&p1)});
    call(2, {VarPtr(&p2)});
    call(3, {VarPtr(&(d = Str("two")))});
    call(4, {VarI2(4)});
    call(5, {VarPtr(&a), VarI2(7001)});
    call(6, {VarPtr(&b), VarI2(7002)});
    call(7, {VarI2(1), VarI2(2), VarPtr(levels)});
    call(8, {VarI2(0)});
    call(9, {VarPtr(&a), VarI4(134)});
    call(10, {VarI2(3), VarI2(5), VarI2(7), VarI2(9)});
    call(11, {VarPtr(&a), VarPtr(&b)});
    call(12, {VarI2(1), VarI2(2), VarI2(1)});
    call(13, {VarPtr(&a), VarI2(1080), VarPtr(&b), VarPtr(&c)});
    call(14, {VarPtr(&big), VarI2(0)});
    call(15, {VarPtr(&c)});
    call(16, {VarPtr(&b)});
    call(17, {VarI2(1)});
    call(18, {VarPtr(&a)});
    call(19, {VarPtr(&b)});
    call(22, {VarI4(100)});
    call(23, {VarPtr(&c)});
    call(24, {VarI2(2), VarI2(3), VarI2(77)});
    call(25, {VarI4(1)});
    call(27, {VarPtr(&c), VarPtr(&a)});
  };
  IStartGame* game = NewGame(nullptr, nullptr);
  byInterface(game);
  const std::string viaInterface = theApp.Settings().Describe();
  // Without this reset, values from the first route would hide a dispatch id that does nothing,
  // and the persons would be added to the same list again.
  theApp.Settings() = TableStartupSettings{};
  byDispatch(game);
  EXPECT_EQ(theApp.Settings().Describe(), viaInterface);
  // Equal descriptions alone would also pass if both routes stored nothing, so a few values are
  // looked up in the text.
  EXPECT_NE(viaInterface.find("game_server=alpha:7001"), std::string::npos);
  EXPECT_NE(viaInterface.find("types=3,5,7"), std::string::npos);
  EXPECT_NE(viaInterface.find("me=1"), std::string::npos);
  EXPECT_NE(viaInterface.find("room=77"), std::string::npos);

  // Wrong counts and unknown members are refused without touching anything.
  EXPECT_EQ(platform::com::DispInvoke(game, 4, DISPATCH_METHOD, {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(platform::com::DispInvoke(game, 28, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(platform::com::DispInvoke(game, DISPID_TestDescribeSettings, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  ISupportErrorInfo* info = nullptr;
  ASSERT_EQ(game->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&info)), S_OK);
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IStartGame), S_OK);
  // S_FALSE is a success code too, so the exact value has to be compared; a SUCCEEDED test could
  // not tell the two answers apart.
  EXPECT_EQ(info->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  info->Release();

  // A late-binding lobby finds the members by name, in interface order.
  const std::pair<std::u16string, DISPID> named[] = {
      {u"ShowWindow", 1}, {u"join_team", 20}, {u"SetMyID", 25}, {u"SetPageUrl", 27}, {u"Nothing", DISPID_UNKNOWN}};
  // The pair is copied on purpose: LPOLESTR needs writable characters, which data() gives only for
  // a string that is not const. The entry "join_team" shows that letter case does not matter.
  for (auto [name, want] : named) {
    LPOLESTR names[] = {name.data()};
    DISPID id = 0;
    EXPECT_EQ(game->GetIDsOfNames(IID_NULL, names, 1, 0, &id), want == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK);
    EXPECT_EQ(id, want);
  }
  game->Release();
}

TEST(AdvMessage, TheLobbysStyleBytesAreBoundedAndTheFaceStaysTerminated) {
  BIG_GAMESTR info;
  // Filling every byte leaves no terminator in the source, so the zero at the end of the face can
  // only come from AdvMessageStyle.
  std::memset(info.str, 'A', sizeof info.str);
  const ChatTextStyle defaults;
  struct Case {
    SHORT size;
    bool faceCopied;
    bool colourCopied;
  } cases[] = {{-5, false, false}, {0, false, false}, {8, false, false}, {28, true, false}, {44, true, true},
               {500, true, true}};
  // A size of 28 covers the face but not the colour, and 44 covers both. Negative, zero and short
  // sizes keep the defaults, and 500 gives no more than 44 does. The copied colour is four 'A'
  // bytes, 0x41414141.
  for (const Case& c : cases) {
    ChatTextStyle s = AdvMessageStyle(&info, c.size);
    EXPECT_EQ(s.face[ChatTextStyle::kFaceSize - 1], '\0') << c.size;
    EXPECT_EQ(std::string(s.face), c.faceCopied ? std::string(19, 'A') : std::string(defaults.face)) << c.size;
    EXPECT_EQ(s.colour, c.colourCopied ? 0x41414141u : defaults.colour) << c.size;
  }
  // A null pointer yields the defaults even when the size claims a full block.
  ChatTextStyle none = AdvMessageStyle(nullptr, 44);
  EXPECT_EQ(std::string(none.face), std::string(defaults.face));
}

TEST_F(SalonApp, PersonLookupsAndLevelNames) {
  TableStartupSettings& s = theApp.Settings();
  PERSON a = Person(1, "a", 4), b = Person(2, "b", 4), w = Person(3, "w", 5);
  a.deskno = 1, a.seatno = 2;
  b.deskno = 2, b.seatno = 2;
  w.deskno = 2, w.seatno = 2;
  s.AddPerson(&a);
  s.AddPerson(&b);
  s.AddPerson(&w);
  // Both a and b sit on seat 2 with status 4, and the one added first is found. Status 5 singles
  // out w on the same seat number.
  EXPECT_EQ(theApp.FindPersonBySeat(2, 4)->id, 1u);
  EXPECT_EQ(theApp.FindPersonBySeat(2, 5)->id, 3u);
  EXPECT_EQ(theApp.FindPersonBySeat(3, 4), nullptr);
  EXPECT_EQ(theApp.FindPersonByDeskSeat(2, 2, 4)->id, 1u);  // one desk: the seat alone counts
  // With two desks the desk number counts as well, so desk 2, seat 2 finds b. Setting the review
  // flag below makes the seat alone decide again, which gives a.
  s.m_bDoubleDesk = 1;
  EXPECT_EQ(theApp.FindPersonByDeskSeat(2, 2, 4)->id, 2u);
  s.m_bReview = 1;
  EXPECT_EQ(theApp.FindPersonByDeskSeat(2, 2, 4)->id, 1u);

  s.m_nScorePerLevel = 100;
  s.m_LevelNames = {"zero", "one-level-name-longer-than-nineteen"};
  // The list keeps ownership of the record; this pointer is good only while the entry stays in it.
  PersonRecord* p = s.m_Persons[0].get();
  // The name's index is the whole part of score / score per level: 150 / 100 gives 1, and 99 / 100
  // below gives 0. The long name is cut to 19 characters plus the terminator.
  p->gamescore = 150;
  theApp.SetPersonLevelName(p);
  EXPECT_STREQ(p->level_name, "one-level-name-long");
  p->gamescore = 99;
  theApp.SetPersonLevelName(p);
  EXPECT_STREQ(p->level_name, "zero");
  p->gamescore = 400;  // level 3: no such name, the field stays
  theApp.SetPersonLevelName(p);
  EXPECT_STREQ(p->level_name, "zero");
}

TEST_F(SalonApp, LibrariesComeFromTheDllFolderAndSoundsStopBeforeTheyGo) {
  const char* gameDir = std::getenv("TORVANE_GAME_DIR");
  ASSERT_NE(gameDir, nullptr);
  theApp.Settings().m_strDllFileName = platform::ToWindowsPath(std::string(gameDir) + "/qarnis01.dll");
  // The width is set before the libraries are loaded, and the small-screen answer below depends on
  // it.
  platform::win::testing::SetSystemMetric(SM_CXSCREEN, 800);
  theApp.LoadResourceLibraries(nullptr);
  EXPECT_FALSE(theApp.IsLargeScreen());
  ASSERT_NE(theApp.GetGameLibrary(), nullptr);
  ASSERT_NE(theApp.GetPictureLibrary(), nullptr);

  for (const char* name : {"IDW_ADV", "IDW_FINDMESSAGE", "IDW_FAIL", "IDW_SHUN", "IDW_ONLINE", "IDW_OFFLINE"}) {
    // Clearing the record for each name makes the count of exactly one apply to that sound alone.
    platform::win::ClearPlayedSounds();
    theApp.PlayResourceSound(name);
    auto played = platform::win::PlayedSounds();
    ASSERT_EQ(played.size(), 1u) << name;
    EXPECT_EQ(played[0].bytes.substr(0, 4), "RIFF");
    EXPECT_EQ(played[0].flags, SND_ASYNC | SND_MEMORY);
  }
  platform::win::ClearPlayedSounds();
  theApp.PlayResourceSound("IDW_NONE");
  EXPECT_TRUE(platform::win::PlayedSounds().empty());

  // The sound plays asynchronously from memory that must stay valid while it runs. ExitInstance
  // therefore has to stop it before the library goes; afterwards both the playing memory and the
  // library are null.
  theApp.PlayResourceSound("IDW_ADV");
  EXPECT_NE(platform::win::PlayingSoundMemory(), nullptr);
  theApp.ExitInstance();
  EXPECT_EQ(platform::win::PlayingSoundMemory(), nullptr);
  EXPECT_EQ(theApp.GetGameLibrary(), nullptr);
  theApp.PlayResourceSound("IDW_ADV");  // no library: nothing plays
  EXPECT_EQ(platform::win::PlayingSoundMemory(), nullptr);
}

}  // namespace
