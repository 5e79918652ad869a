// The board control's clicks, selection, links, events, messages and methods, on a control
// made directly from the class (its window from dialog 104 of this test's own resources).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "board_control/link_again.h"
#include "board_control/link_app.h"
#include "board_control/tests/control_fixture.h"

using namespace control_test;
using platform::com::ComPtr;
using platform::com::DispEventSink;
using platform::win::testing::Click;
using platform::win::testing::InjectMouse;

// Has static storage, so it is constructed before main runs and before the fixture's SetUp calls
// StartModuleApp.
CLinkApp theTestApp;

namespace {

// Table 400 x 400, no border, 4 x 4 cells of 100 pixels. Index = col + row * 4.
//   row 0:  7 .  .  7        (0,3): a straight pair
//   row 1:  . .  .  .
//   row 2:  3 .  .  .        3 and 4 are single tiles
//   row 3:  5 4  .  5        5 at 12 is walled in by 3 and 4: the two 5s cannot link
const NodeEntry kBoard[] = {{0, 7}, {3, 7}, {8, 3}, {12, 5}, {13, 4}, {15, 5}};
// The board goes to the control as a bare address with this count beside it, so the count must
// equal the number of entries in kBoard.
constexpr SHORT kBoardCount = 6;

// Clicks the centre of a cell. Index 7 is column 3, row 1, so the click lands at (350, 150). The
// sums hold for the 4-column table with 100-pixel cells at the window's origin; the 200 x 200
// table further down needs its own coordinates.
void ClickCell(HWND hwnd, int index) { Click(hwnd, (index % 4) * 100 + 50, (index / 4) * 100 + 50); }

// Gives each test a new parent window, a control with its own child window, and a sink that
// records the control's events in events_. No scene exists yet after SetUp: InitTable creates it,
// so a test calls Deal or InitTable before it uses G(), State or Sounds.
class Control : public ::testing::Test {
 protected:
  // The order matters: the window system is reset before any window is made, the control exists
  // before its window, and the sink is connected last, so events_ starts empty for the test body.
  void SetUp() override {
    platform::win::testing::ResetWindowSystem();
    // The module application is started once for the whole process, not once per test. If the
    // start fails the flag stays false and the next test tries again.
    static bool started = false;
    if (!started) started = platform::win::StartModuleApp(AfxGetInstanceHandle());
    parent_ = MakeParent();
    void* p = nullptr;
    // Creation hands back a counted reference as void*. It was asked for as ILinkAgain, so the
    // cast has to name that same interface, and Attach takes the reference over without adding
    // another.
    ASSERT_EQ(CLinkAgain::CreateInstance(nullptr, IID_ILinkAgain, &p), S_OK);
    ctl_.Attach(static_cast<ILinkAgain*>(p));
    // A borrowed pointer to the same object, for calls outside the interface such as Game() and
    // Window(). It holds no reference and is valid only while ctl_ is.
    obj_ = static_cast<CLinkAgain*>(ctl_.Get());
    HWND w = nullptr;
    RECT rc{0, 0, 400, 400};
    ASSERT_EQ(obj_->CreateControlWindow(parent_, &rc, 75009, &w), S_OK);
    hwnd_ = w;
    // The recorder keeps the address of events_, so a test may clear the vector between steps but
    // the vector itself must stay in place while the sink is connected.
    sink_.Attach(DispEventSink::Create(DIID__ILinkAgainEvents, Recorder(&events_)));
    ASSERT_EQ(platform::com::AdviseEvents(ctl_.Get(), DIID__ILinkAgainEvents, sink_.Get(), &cookie_), S_OK);
  }
  // The sink is disconnected while the control is still alive, since the cookie means something to
  // that control alone. The control goes next, and the window system is reset after it so that no
  // window is pulled from under a live control.
  void TearDown() override {
    platform::com::UnadviseEvents(ctl_.Get(), DIID__ILinkAgainEvents, cookie_);
    ctl_.Release();
    platform::win::testing::ResetWindowSystem();
  }

  // A fresh hand of kBoard, input unlocked.
  void Deal(SHORT play = 1, const NodeEntry* board = kBoard, SHORT count = kBoardCount) {
    // Each step prepares the next. InitTable replaces the scene and leaves input locked,
    // StartOneHand unlocks it and drops any grid, and InitCommNodes then lays the tiles. Laying
    // them before StartOneHand would leave the hand without a board.
    ctl_->InitTable(0, 0, 400, 400, 4, 4, 40, 40, 0);
    ctl_->SetPlayStyle(play);
    ctl_->StartOneHand();
    ctl_->InitCommNodes(0, 4, 4, count, reinterpret_cast<intptr_t>(board));
  }
  // Asks the control for the scene on each call because InitTable replaces it; a reference kept
  // across InitTable would dangle. Before the first InitTable, Game() is null and this must not be
  // called.
  CGame& G() { return *obj_->Game(); }
  // The index must lie on a loaded board, 0 to 15 for the 4 x 4 layout, because the node pointer
  // is used without a test.
  int16_t State(int index) { return G().m_Board.Node(index)->state; }
  // Returns a copy, so a result already taken is not changed when the scene plays or clears more
  // sounds.
  std::vector<std::string> Sounds() { return {G().m_SoundsPlayed.begin(), G().m_SoundsPlayed.end()}; }

  HWND parent_ = nullptr;
  HWND hwnd_ = nullptr;
  ComPtr<ILinkAgain> ctl_;
  CLinkAgain* obj_ = nullptr;
  ComPtr<DispEventSink> sink_;
  DWORD cookie_ = 0;
  std::vector<Event> events_;
};

TEST_F(Control, InputStartsLockedAndTheCursorTellsIt) {
  // StartOneHand is left out on purpose: tiles are laid, but input keeps the locked state that
  // InitTable gave it, and the click on tile 0 has no effect beyond the cursor.
  ctl_->InitTable(0, 0, 400, 400, 4, 4, 40, 40, 0);
  ctl_->InitCommNodes(0, 4, 4, kBoardCount, reinterpret_cast<intptr_t>(kBoard));
  ClickCell(hwnd_, 0);
  EXPECT_EQ(State(0), NodeNormal);
  EXPECT_EQ(G().m_nSelected, -1);
  EXPECT_TRUE(G().m_SoundsPlayed.empty());
  EXPECT_EQ(platform::win::testing::CursorResourceId(platform::win::testing::CurrentCursor()), 201);

  ctl_->StartMouse(1);
  // The move gives the control a mouse message on which to show the unlocked cursor, before any
  // tile is clicked.
  InjectMouse(hwnd_, WM_MOUSEMOVE, 10, 10);
  EXPECT_EQ(platform::win::testing::CursorResourceId(platform::win::testing::CurrentCursor()), 110);
  ClickCell(hwnd_, 0);
  EXPECT_EQ(State(0), NodeSelected);

  // The two lambdas have different types, so both are wrapped in std::function to share one list.
  // StartMouse(1) runs before each of them; without it the second check could pass on the lock
  // left by the first.
  for (auto lock : {std::function<void()>([&] { ctl_->GameOver(); }), std::function<void()>([&] { ctl_->StartMouse(0); })}) {
    ctl_->StartMouse(1);
    lock();
    EXPECT_EQ(G().m_bInputLocked, 1);
  }
  // Re-arranging unlocks only when it names cells.
  ctl_->ArrangeNodes(0, reinterpret_cast<intptr_t>(kBoard));
  EXPECT_EQ(G().m_bInputLocked, 1);
  ctl_->ArrangeNodes(1, reinterpret_cast<intptr_t>(kBoard));
  EXPECT_EQ(G().m_bInputLocked, 0);
}

TEST_F(Control, SelectDeselectAndRefusedPairs) {
  Deal();
  ClickCell(hwnd_, 0);
  EXPECT_EQ(State(0), NodeSelected);
  EXPECT_EQ(G().m_nSelected, 0);
  ClickCell(hwnd_, 0);  // the selected tile again: deselected
  EXPECT_EQ(State(0), NodeNormal);
  EXPECT_EQ(G().m_nSelected, -1);
  // Selecting and deselecting play the same sound, so two clicks on one tile give two equal
  // entries.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"butup.wav", "butup.wav"}));

  // Same type, no path: the refusal sound, and the second tile becomes the selected one.
  G().m_SoundsPlayed.clear();
  // Nothing is selected at this point, so 12 becomes the first tile of the pair and 15, also of
  // type 5, is tried against it.
  ClickCell(hwnd_, 12);
  ClickCell(hwnd_, 15);
  EXPECT_EQ(State(12), NodeNormal);
  EXPECT_EQ(State(15), NodeSelected);
  EXPECT_EQ(G().m_nSelected, 15);
  // Another type: the select sound, the selection moves on.
  ClickCell(hwnd_, 8);
  EXPECT_EQ(State(15), NodeNormal);
  EXPECT_EQ(State(8), NodeSelected);
  EXPECT_EQ(G().m_nSelected, 8);
  // One sound for each of the three clicks: 12 is selected, 15 is refused as a partner, 8 is
  // selected as a tile of another type.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"butup.wav", "modem.wav", "butup.wav"}));
  // Neither a refused pair nor a change of selection raises an event.
  EXPECT_TRUE(events_.empty());
  // Empty cells and points off the board are not hit.
  ClickCell(hwnd_, 14);
  // The table ends at x = 400, so x = 450 would be a fifth column. The click is dropped and does
  // not wrap to the next row; tile 8 stays selected.
  Click(hwnd_, 450, 50);
  EXPECT_EQ(G().m_nSelected, 8);
}

TEST_F(Control, LinkInPlayModeRemovesThePairOnce) {
  Deal();
  ClickCell(hwnd_, 0);
  ClickCell(hwnd_, 3);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, DISPID_LINKEV_Peek_On_Play);
  // The tile clicked last is the start of the link and the one selected earlier is its end.
  EXPECT_EQ(events_[0].start.index, 3);
  EXPECT_EQ(events_[0].end.index, 0);
  // Six tiles less the linked pair leaves 4. The match count is 0 although two 5s remain, because
  // it covers tiles that can be linked and not merely tiles of equal type.
  EXPECT_EQ(events_[0].left, 4);
  EXPECT_EQ(events_[0].match, 0);
  // Removal is a state of its own: the tiles are already out of the left count, while their cells
  // are not yet empty.
  EXPECT_EQ(State(0), NodeRemoving);
  EXPECT_EQ(State(3), NodeRemoving);
  EXPECT_EQ(G().m_nSelected, -1);
  // One removal covers the pair; it is not counted per tile.
  EXPECT_EQ(G().m_nRemovalsStarted, 1);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"butup.wav", "SWPCM166.WAV"}));

  // A tile being removed cannot be hit: it can be neither selected nor linked again.
  ClickCell(hwnd_, 3);
  EXPECT_EQ(G().m_nSelected, -1);
  ClickCell(hwnd_, 0);
  EXPECT_EQ(events_.size(), 1u);
  // The acknowledged pair is left to the removal.
  NodeEntry a{0, 7}, b{3, 7};
  ctl_->ClearNodes(reinterpret_cast<intptr_t>(&a), reinterpret_cast<intptr_t>(&b));
  EXPECT_EQ(State(0), NodeRemoving);
}

TEST_F(Control, WatchModeKeepsBothHighlightedAndStartsAnewOnTheNextClick) {
  // Play style 0 is watching. The same two clicks on the same board as in play mode now report the
  // link without taking the tiles away.
  Deal(0);
  ClickCell(hwnd_, 0);
  ClickCell(hwnd_, 3);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, DISPID_LINKEV_Peek_On_Watch);
  EXPECT_EQ(events_[0].start.index, 3);
  EXPECT_EQ(events_[0].start.type, 7);
  EXPECT_EQ(events_[0].end.index, 0);
  EXPECT_EQ(events_[0].end.type, 7);
  // Both tiles stay highlighted while m_nSelected is -1, so a tile's state does not tell which one
  // is the current selection. The next click is therefore a first click.
  EXPECT_EQ(State(0), NodeSelected);
  EXPECT_EQ(State(3), NodeSelected);
  EXPECT_EQ(G().m_nSelected, -1);
  EXPECT_EQ(G().m_nRemovalsStarted, 0);
  // Only the first click is heard; the linking click adds neither the select sound nor the removal
  // sound.
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"butup.wav"}));
  ClickCell(hwnd_, 8);
  EXPECT_EQ(G().m_nSelected, 8);
  EXPECT_EQ(events_.size(), 1u);
}

TEST_F(Control, SelectionIsClearedWhenTheBoardChangesTheSelectedTile) {
  // Captured by reference in two of the cases and passed on as addresses, so they must outlive the
  // loop that runs the cases.
  NodeEntry sel{0, 7}, other{3, 7};
  struct Case {
    const char* what;
    std::function<void(ILinkAgain*)> change;
  };
  const Case cases[] = {
      {"re-arranged", [](ILinkAgain* c) {
         NodeEntry e[] = {{0, 7}};
         c->ArrangeNodes(1, reinterpret_cast<intptr_t>(e));
       }},
      {"friend-marked", [&](ILinkAgain* c) {
         c->HelpByFriend(reinterpret_cast<intptr_t>(&sel), reinterpret_cast<intptr_t>(&other));
       }},
      {"emptied", [&](ILinkAgain* c) {
         c->ClearNodes(reinterpret_cast<intptr_t>(&sel), reinterpret_cast<intptr_t>(&other));
       }},
      {"new layout", [](ILinkAgain* c) { c->InitCommNodes(0, 4, 4, kBoardCount, reinterpret_cast<intptr_t>(kBoard)); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new board for each case, since the one before may have emptied or marked tiles 0 and 3.
    // Recorded events outlive a deal and are cleared separately.
    Deal();
    events_.clear();
    ClickCell(hwnd_, 0);
    ASSERT_EQ(G().m_nSelected, 0);
    c.change(ctl_.Get());
    EXPECT_EQ(G().m_nSelected, -1);
    // The next click starts a new selection instead of linking with the stale one.
    if (G().m_Board.Node(3)->state != NodeEmpty) {
      // Tiles 0 and 3 are a straight pair of 7s, so a selection left on 0 would link here and
      // raise an event. A silent click that selects 3 shows it is gone. When the change emptied
      // cell 3 there is nothing to click and the check is skipped.
      ClickCell(hwnd_, 3);
      EXPECT_TRUE(events_.empty());
      EXPECT_EQ(G().m_nSelected, 3);
    }
  }
}

TEST_F(Control, MethodsOnTheSceneState) {
  Deal();
  ctl_->SetBkColor(122, 165, 235, 255);
  // The arguments are red, green, blue and alpha, packed as alpha, red, green, blue: 122, 165, 235
  // and 255 are 7A, A5, EB and FF, which gives 0xFF7AA5EB.
  EXPECT_EQ(G().m_dwClearColor, 0xFF7AA5EBu);
  // 0x17A keeps 7A and -1 becomes FF; with blue and alpha 0 the packed value is 0x007AFF00.
  ctl_->SetBkColor(0x17A, -1, 0, 0);  // only the low 8 bits count
  EXPECT_EQ(G().m_dwClearColor, 0x007AFF00u);

  ctl_->ShowScore(1, 2, 200, 100);
  EXPECT_EQ(G().m_bShowBanner, 1);
  EXPECT_EQ(G().m_Banner.m_nRank, 2);
  // Starting a hand hides the banner, sets its rank back to -1 and drops the grid, so tiles have
  // to be laid again afterwards. The hint part below calls Deal for that reason.
  ctl_->StartOneHand();
  EXPECT_EQ(G().m_bShowBanner, 0);
  EXPECT_EQ(G().m_Banner.m_nRank, -1);
  EXPECT_FALSE(G().m_Board.HasGrid());

  // Null out-pointers and a null folder are ignored.
  EXPECT_EQ(ctl_->GetLeftNum(nullptr), S_OK);
  EXPECT_EQ(ctl_->GetMatchNum(nullptr), S_OK);
  EXPECT_EQ(ctl_->GetSystemHelpNum(nullptr), S_OK);
  char folder[] = "C:\\game\\link";
  // The folder travels as an address inside an integer. The null call after it succeeds and leaves
  // the folder set here in place.
  ctl_->SetResourceDir(reinterpret_cast<intptr_t>(folder));
  EXPECT_EQ(ctl_->SetResourceDir(0), S_OK);
  EXPECT_EQ(G().m_strResourceDir, folder);

  // A sheet description is copied, its path cut at 249 characters.
  FileInfo fi{};
  fi.frame_width = 40;
  // Fills the whole array and leaves no terminator, so the control has to bound the copy itself.
  // The check uses strnlen for the same reason: an unterminated copy would return the array size
  // instead of reading past it.
  std::memset(fi.path, 'x', sizeof fi.path);
  ctl_->InitLineImage(reinterpret_cast<intptr_t>(&fi));
  EXPECT_EQ(G().m_LineInfo.frame_width, 40);
  EXPECT_EQ(strnlen(G().m_LineInfo.path, sizeof fi.path), 249u);
  EXPECT_EQ(ctl_->InitLineImage(0), S_OK);

  // The system hint: at most six a hand, then SystemHelpOut.
  Deal();
  // Starts at -1 so that a getter which wrote nothing would not pass for a count.
  SHORT used = -1;
  ctl_->SystemHelp();
  ctl_->GetSystemHelpNum(&used);
  EXPECT_EQ(used, 1);
  EXPECT_EQ(State(0), NodeSystemHint);
  // Puts the count at the limit directly instead of asking for five more hints. The next request
  // then raises the event, and its being the sole event shows that the first hint raised none.
  ctl_->SetSystemHelpNum(6);
  ctl_->SystemHelp();
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].id, DISPID_LINKEV_SystemHelpOut);
}

TEST_F(Control, MessagesRaiseTheirEvents) {
  Deal();
  InjectMouse(hwnd_, WM_RBUTTONDOWN, 123, 45);
  SendMessageA(hwnd_, WM_USER + 2, 0, 0);
  SendMessageA(hwnd_, WM_USER + 3, 0, 0);
  SendMessageA(hwnd_, WM_USER + 4, 0, 0);
  SendMessageA(hwnd_, WM_USER + 5, 0, 0);
  SendMessageA(hwnd_, WM_USER + 6, 0, 0);
  // Activation sets a flag and raises no event: seven messages are sent and six ids are expected,
  // in sending order.
  SendMessageA(hwnd_, WM_ACTIVATE, WA_ACTIVE, 0);
  EXPECT_EQ(G().m_bActive, 1);
  std::vector<DISPID> ids;
  for (auto& e : events_) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<DISPID>{DISPID_LINKEV_DClick, DISPID_LINKEV_SystemHelpOut, DISPID_LINKEV_GetFriendHelp,
                                      DISPID_LINKEV_Arrange, DISPID_LINKEV_ChangeStyle, DISPID_LINKEV_ReloadStyle}));
  // The right-button event carries the point of the press, which is why the two coordinates
  // differ: swapping them would show.
  EXPECT_EQ(events_[0].px, 123);
  EXPECT_EQ(events_[0].ly, 45);
}

TEST_F(Control, ErrorRaisedInAnEventSinkIsContained) {
  Deal();
  ComPtr<DispEventSink> thrower, after;
  std::vector<Event> afterEvents;
  // Calling through an empty smart pointer raises an error inside the sink, in the middle of the
  // control's own event call. It must not stop the remaining sinks or the click that raised the
  // event.
  thrower.Attach(DispEventSink::Create(DIID__ILinkAgainEvents, [](DISPID, const DISPPARAMS*) -> HRESULT {
    ILinkAgainPtr none;
    none.StartOneHand();  // raises E_POINTER
    return S_OK;
  }));
  after.Attach(DispEventSink::Create(DIID__ILinkAgainEvents, Recorder(&afterEvents)));
  DWORD c1 = 0, c2 = 0;
  ASSERT_EQ(platform::com::AdviseEvents(ctl_.Get(), DIID__ILinkAgainEvents, thrower.Get(), &c1), S_OK);
  ASSERT_EQ(platform::com::AdviseEvents(ctl_.Get(), DIID__ILinkAgainEvents, after.Get(), &c2), S_OK);
  ClickCell(hwnd_, 0);
  ClickCell(hwnd_, 3);
  // The fixture's recorder was connected before the failing sink and the other one after it. One
  // event in each shows that delivery went on past the error, and tile 3 shows that the link was
  // still completed.
  EXPECT_EQ(events_.size(), 1u);
  EXPECT_EQ(afterEvents.size(), 1u);
  EXPECT_EQ(State(3), NodeRemoving);
  // Disconnected here because afterEvents is a local that the recorder points to.
  platform::com::UnadviseEvents(ctl_.Get(), DIID__ILinkAgainEvents, c1);
  platform::com::UnadviseEvents(ctl_.Get(), DIID__ILinkAgainEvents, c2);
}

TEST_F(Control, HostMayStartANewHandFromInsideTheLinkEvent) {
  Deal();
  ComPtr<DispEventSink> restarter;
  // The lambda takes a plain pointer. A counted one would make the control and its sink hold each
  // other until the sink is disconnected.
  ILinkAgain* ctl = ctl_.Get();
  restarter.Attach(DispEventSink::Create(DIID__ILinkAgainEvents, [ctl](DISPID, const DISPPARAMS*) {
    ctl->InitTable(0, 0, 400, 400, 4, 4, 40, 40, 0);  // replaces the scene under the click
    return S_OK;
  }));
  DWORD c = 0;
  ASSERT_EQ(platform::com::AdviseEvents(ctl, DIID__ILinkAgainEvents, restarter.Get(), &c), S_OK);
  ClickCell(hwnd_, 0);
  ClickCell(hwnd_, 3);
  EXPECT_EQ(events_.size(), 1u);
  // The new scene has had no tiles laid. When the event returns, the click must not go on working
  // with the scene it started in, which has been replaced.
  EXPECT_FALSE(G().m_Board.HasGrid());
  platform::com::UnadviseEvents(ctl, DIID__ILinkAgainEvents, c);
}

TEST_F(Control, InitTableAgainReplacesTheScene) {
  Deal();
  ClickCell(hwnd_, 0);
  CGame* first = obj_->Game();
  ASSERT_NE(first, nullptr);
  // A 200 x 200 table: the same 4 x 4 layout with 50-pixel cells; input locked again.
  ctl_->InitTable(0, 0, 200, 200, 4, 4, 40, 40, 0);
  EXPECT_EQ(G().m_nSelected, -1);
  EXPECT_EQ(G().m_bInputLocked, 1);
  // Needed before the clicks because it lifts the lock set by InitTable, and before InitCommNodes
  // because it drops the grid.
  ctl_->StartOneHand();
  ctl_->InitCommNodes(0, 4, 4, kBoardCount, reinterpret_cast<intptr_t>(kBoard));
  EXPECT_EQ(G().m_Board.CellWidth(), 50);
  // The scene keeps the control window's font, the dialog's "黑体".
  platform::win::FontInfo font;
  ASSERT_TRUE(platform::win::GetFontInfo(G().m_hFont, &font));
  EXPECT_EQ(font.face, "黑体");
  // With 50-pixel cells, (25, 25) is the centre of cell 0 and (175, 25) that of cell 3. The
  // expected single event also shows that the selection from before the new table took no part.
  Click(hwnd_, 25, 25);
  Click(hwnd_, 175, 25);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].start.index, 3);
}

TEST_F(Control, BeforeInitTableEverythingAnswersAndNothingHappens) {
  // With no scene the getter reports success but leaves its output as it was, so a caller has to
  // initialise the variable; the 7 survives.
  SHORT n = 7;
  EXPECT_EQ(ctl_->GetLeftNum(&n), S_OK);
  EXPECT_EQ(n, 7);
  EXPECT_EQ(ctl_->InitCommNodes(0, 4, 4, kBoardCount, reinterpret_cast<intptr_t>(kBoard)), S_OK);
  EXPECT_EQ(ctl_->StartOneHand(), S_OK);
  ClickCell(hwnd_, 0);
  SendMessageA(hwnd_, WM_ERASEBKGND, 0, 0);
  // Asks the control directly, since G() would dereference the null scene. Laying tiles and
  // starting a hand do not create one; that takes InitTable.
  EXPECT_EQ(obj_->Game(), nullptr);
}

TEST_F(Control, WindowGoesWithItsParentAndTheControlKeepsAnswering) {
  Deal();
  // Destroying the parent destroys its child windows, but the control object lives on through the
  // reference in ctl_. Both the control and its scene have to forget the window handle.
  DestroyWindow(parent_);
  EXPECT_FALSE(IsWindow(hwnd_));
  EXPECT_EQ(obj_->Window(), nullptr);
  EXPECT_EQ(G().m_hWnd, nullptr);
  // A non-null start value, so the test can tell that the failing call writes null and does not
  // just leave the output alone.
  HWND w = reinterpret_cast<HWND>(1);
  ComPtr<IControlWindow> cw = ComPtr<IControlWindow>::From(ctl_.Get());
  EXPECT_EQ(cw->GetControlWindow(&w), E_FAIL);
  EXPECT_EQ(w, nullptr);
  SHORT left = 0;
  EXPECT_EQ(ctl_->GetLeftNum(&left), S_OK);
  // The board belongs to the scene and not to the window, so all six tiles are still counted.
  EXPECT_EQ(left, 6);
  EXPECT_EQ(ctl_->Update(), S_OK);
}

// Every method of the interface by its dispatch id, with arguments of the declared kinds.
TEST_F(Control, EveryMethodIsReachableByDispatchId) {
  using namespace platform::com;
  // The cases below hold the addresses of these locals, which therefore have to live until the
  // last call.
  SHORT out = -1;
  NodeEntry e[2] = {{0, 7}, {3, 7}};
  FileInfo fi{};
  char folder[] = "C:\\game";
  struct Case {
    DISPID id;
    std::vector<VARIANT> args;
  };
  const VARIANT s = VarI2(1), p = VarPtr(&fi);
  // The rows run in this order on one control, so the order matters: InitTable comes first to
  // create the scene the others act on, and SetSystemHelpNum follows StartOneHand.
  const std::vector<Case> cases = {
      {DISPID_LINK_InitTable, {VarIntPtr(0), VarI2(0), VarI2(400), VarI2(400), VarI2(4), VarI2(4), VarI2(40),
                               VarI2(40), VarI2(0)}},
      {DISPID_LINK_SetScale, {s, s, s}},
      {DISPID_LINK_SetBkColor, {VarI2(122), VarI2(165), VarI2(235), VarI2(255)}},
      {DISPID_LINK_InitCardImage, {p, p, p, p}},
      {DISPID_LINK_InitClearImage, {p}},
      {DISPID_LINK_InitLineImage, {p}},
      {DISPID_LINK_InitBorderImage, {p}},
      {DISPID_LINK_InitScoreImage, {p}},
      {DISPID_LINK_ShowScore, {s, s, VarI2(200), VarI2(100)}},
      {DISPID_LINK_InitNodes, {s, VarI2(4), VarI2(4), VarI2(0), VarPtr(nullptr)}},
      {DISPID_LINK_Update, {}},
      {DISPID_LINK_InitNodes_OnDemo, {s, VarI2(4), VarI2(4), VarI2(0), VarPtr(nullptr)}},
      {DISPID_LINK_InitCommNodes, {s, VarI2(4), VarI2(4), VarI2(2), VarPtr(e)}},
      {DISPID_LINK_SetPlayStyle, {s}},
      {DISPID_LINK_HelpByFriend, {VarPtr(&e[0]), VarPtr(&e[1])}},
      {DISPID_LINK_ClearNodes, {VarPtr(&e[0]), VarPtr(&e[1])}},
      {DISPID_LINK_GetSystemHelpNum, {VarI2Ref(&out)}},
      {DISPID_LINK_ArrangeNodes, {VarI2(2), VarPtr(e)}},
      {DISPID_LINK_StartOneHand, {}},
      {DISPID_LINK_SetSystemHelpNum, {VarI2(3)}},
      {DISPID_LINK_SystemHelp, {}},
      {DISPID_LINK_GameOver, {}},
      {DISPID_LINK_SetResourceDir, {VarPtr(folder)}},
      {DISPID_LINK_InitMouse, {VarIntPtr(0)}},
      {DISPID_LINK_GetMatchNum, {VarI2Ref(&out)}},
      {DISPID_LINK_AddLinkImage, {p}},
      {DISPID_LINK_InitSmallCardImage, {p}},
      {DISPID_LINK_GetLeftNum, {VarI2Ref(&out)}},
      {DISPID_LINK_StartReloadLinkImage, {}},
      {DISPID_LINK_ExitReloadLinkImage, {}},
      {DISPID_LINK_EnableSound, {s}},
      {DISPID_LINK_EnableCartoon, {s}},
      {DISPID_LINK_StartMouse, {s}},
      {DISPID_LINK_SetActive, {s}},
      {DISPID_LINK_ReloadStyle, {}},
  };
  // Guards the table itself, so a row dropped by mistake is noticed and not silently left
  // untested.
  ASSERT_EQ(cases.size(), 35u);
  IDispatch* d = ctl_.Get();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(DispInvoke(d, c.id, DISPATCH_METHOD, c.args), S_OK);
    std::vector<VARIANT> more = c.args;
    // One argument too many must be refused, also for methods that take none.
    more.push_back(VarI2(0));
    EXPECT_EQ(DispInvoke(d, c.id, DISPATCH_METHOD, more), DISP_E_BADPARAMCOUNT);
    if (!c.args.empty()) {
      std::vector<VARIANT> wrong = c.args;
      VARIANT bad{};
      // A string is not accepted as the first argument of any row. The variant is zeroed, so its
      // string pointer is null and there is nothing to free. Methods without arguments have no
      // type to get wrong and skip this step.
      bad.vt = VT_BSTR;
      wrong[0] = bad;
      EXPECT_EQ(DispInvoke(d, c.id, DISPATCH_METHOD, wrong), DISP_E_TYPEMISMATCH);
    }
  }
  // The calls reached the control: the colour, the hints used, the folder.
  EXPECT_EQ(G().m_dwClearColor, 0xFF7AA5EBu);
  // SystemHelp runs after the count is set to 3 and does not raise it: StartOneHand has dropped
  // the grid by then, so there is no pair to hint at.
  EXPECT_EQ(G().m_Board.SystemHintsUsed(), 3);
  EXPECT_EQ(G().m_strResourceDir, folder);
  EXPECT_EQ(DispInvoke(d, 0x24, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
  // I4 is accepted where an I2 is declared when the value fits, not otherwise.
  EXPECT_EQ(DispInvoke(d, DISPID_LINK_SetSystemHelpNum, DISPATCH_METHOD, {VarI4(4)}), S_OK);
  // A 16-bit integer ends at 32767, so 70000 is reported as an overflow and not cut down to its
  // low bits.
  EXPECT_EQ(DispInvoke(d, DISPID_LINK_SetSystemHelpNum, DISPATCH_METHOD, {VarI4(70000)}), DISP_E_OVERFLOW);

  // Names map to the same ids.
  std::u16string name = u"getleftnum";
  LPOLESTR names[] = {name.data()};
  DISPID id = 0;
  EXPECT_EQ(d->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
  EXPECT_EQ(id, DISPID_LINK_GetLeftNum);
}

TEST_F(Control, StockPropertiesStoreNotifyAndMarkDirty) {
  using namespace platform::com;
  IDispatch* d = ctl_.Get();
  VARIANT v = VarI4(0x00FF8040);
  EXPECT_EQ(DispInvoke(d, DISPID_BACKCOLOR, DISPATCH_PROPERTYPUT, {v}), S_OK);
  VARIANT r{};
  EXPECT_EQ(DispInvoke(d, DISPID_BACKCOLOR, DISPATCH_PROPERTYGET, {}, &r), S_OK);
  EXPECT_EQ(r.lVal, 0x00FF8040);
  EXPECT_TRUE(obj_->RequiresSave());
  ASSERT_EQ(ctl_->put_ForeColor(0x123456), S_OK);
  OLE_COLOR c = 0;
  EXPECT_EQ(ctl_->get_ForeColor(&c), S_OK);
  EXPECT_EQ(c, 0x123456u);
  // Starts as a non-null value so that the getter has to write the null itself when there is no
  // picture.
  IPictureDisp* pic = reinterpret_cast<IPictureDisp*>(1);
  EXPECT_EQ(ctl_->get_Picture(&pic), S_OK);
  EXPECT_EQ(pic, nullptr);
  // The id exists, but as a property. The kind of call is part of the lookup, so invoking it as a
  // method finds no member.
  EXPECT_EQ(DispInvoke(d, DISPID_BACKCOLOR, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);

  ComPtr<ISupportErrorInfo> sei = ComPtr<ISupportErrorInfo>::From(ctl_.Get());
  ASSERT_TRUE(sei);
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_ILinkAgain), S_OK);
  // S_FALSE is the regular answer for an interface without rich error information; it is a success
  // code, so a test with SUCCEEDED would not tell the two answers apart.
  EXPECT_EQ(sei->InterfaceSupportsErrorInfo(IID_IDispatch), S_FALSE);
  ComPtr<IProvideClassInfo2> ci = ComPtr<IProvideClassInfo2>::From(ctl_.Get());
  GUID g{};
  ASSERT_TRUE(ci);
  // Through this id a host can learn which event interface to connect to without knowing the
  // class.
  EXPECT_EQ(ci->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &g), S_OK);
  EXPECT_EQ(g, DIID__ILinkAgainEvents);
}

TEST(ControlAggregation, OuterObjectGetsTheInnerUnknown) {
  struct Outer : platform::com::StackComObject<IUnknown> {
  } outer;
  void* p = nullptr;
  // An object created as part of an outer one may be asked for IUnknown alone. Any other interface
  // would delegate its counting to the outer object and leave the creator without the inner
  // object's own reference.
  EXPECT_EQ(CLinkAgain::CreateInstance(&outer, IID_ILinkAgain, &p), CLASS_E_NOAGGREGATION);
  ASSERT_EQ(CLinkAgain::CreateInstance(&outer, IID_IUnknown, &p), S_OK);
  auto* inner = static_cast<IUnknown*>(p);
  ILinkAgain* ctl = nullptr;
  ASSERT_EQ(inner->QueryInterface(IID_ILinkAgain, reinterpret_cast<void**>(&ctl)), S_OK);
  EXPECT_EQ(outer.RefCount(), 2u);  // references on the interface go to the outer object
  // The count falls back to 1 while the inner object is still alive, so the inner object holds no
  // counted reference to its outer one, which would be a cycle.
  ctl->Release();
  EXPECT_EQ(outer.RefCount(), 1u);
  // This pointer counts on the inner object itself. It is released last, and while the outer
  // object still exists.
  inner->Release();
}

}  // namespace
