// The board control as its host sees it: the module registered in a temporary registry, the
// control created through the COM runtime as a child window, events sunk, clicks injected.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "board_control/link_host.h"
#include "board_control/tests/control_fixture.h"
#include "platform/base/path.h"

using namespace control_test;
using platform::com::AxControl;
using platform::com::DispCall;
using platform::com::VarI2;
using platform::com::VarI2Ref;
using platform::com::VarIntPtr;
using platform::com::VarPtr;

namespace {

// The ids are written out as text and not built from the headers' constants, so an id changed in
// the code makes the lookups fail.
const std::string kClsidKey = "CLSID\\{5412C91D-3E03-412B-92F7-AE762D7C4E2B}";
const std::string kLibKey = "TypeLib\\{EB2E3510-9D9A-409F-9736-6AE280B7FDA0}";

// Registration, unregistration and the unload query all go through this one path; the query finds
// the loaded module by it.
std::string ModulePath() { return module_test::GameModulePath("link.so"); }

// A 4 x 4 board on a 400 x 400 table without border: cells of 100 x 100 pixels.
// Type 7 at (0,0) and (0,3): a straight link along row 0. Type 2 at (1,1) and (2,2): linkable
// round a corner. Type 9 at (3,0) alone.
const NodeEntry kLayout[] = {{0, 7}, {3, 7}, {5, 2}, {10, 2}, {12, 9}};
// Has to equal the number of entries in kLayout, which is passed as a bare pointer.
constexpr SHORT kLayoutCount = 5;

// The module's own answer to whether it may be unloaded.
HRESULT DllCanUnloadNowForTest() {
  void* h = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (!h) return E_FAIL;
  auto fn = reinterpret_cast<HRESULT (*)()>(dlsym(h, "DllCanUnloadNow"));
  HRESULT hr = fn ? fn() : E_FAIL;
  dlclose(h);
  return hr;
}

// Index 6 is column 2, row 1, so its centre is (250, 150). Valid for the 4-column layout with
// 100-pixel cells.
POINT CellCentre(int index) { return {(index % 4) * 100 + 50, (index / 4) * 100 + 50}; }

void ClickCell(HWND hwnd, int index) {
  POINT p = CellCentre(index);
  platform::win::testing::Click(hwnd, p.x, p.y);
}

// Runs each test against the registered module, not against the class directly. The controls made
// by Create are owned here, and tests work with borrowed pointers to them.
class ControlHost : public module_test::ModuleHostTest {
 protected:
  ControlHost() : ModuleHostTest(ModulePath()) {}
  void TearDown() override {
    // Members of this class would outlive the base TearDown, so the controls are released first,
    // while what the base set up is still there.
    controls_.clear();
    ModuleHostTest::TearDown();
  }

  // Returns a borrowed pointer, or null after recording the failure. EXPECT is used because ASSERT
  // cannot return from a function with a result, so callers test for null. The vector holds
  // unique_ptrs, so adding a second control moves the owners and not the controls, and earlier
  // pointers stay valid.
  AxControl* Create(UINT id) {
    std::unique_ptr<AxControl> c;
    EXPECT_EQ(CreateLinkAgainControl(parent_, id, RECT{0, 0, 400, 400}, &c), S_OK);
    if (!c) return nullptr;
    controls_.push_back(std::move(c));
    return controls_.back().get();
  }

  std::vector<std::unique_ptr<AxControl>> controls_;
};

TEST_F(ControlHost, RegistrationWritesTheClassProgIdsAndTypeLibrary) {
  EXPECT_EQ(ReadKey("Link.LinkAgain"), "LinkAgain Class");
  EXPECT_EQ(ReadKey("Link.LinkAgain\\CLSID"), "{5412C91D-3E03-412B-92F7-AE762D7C4E2B}");
  EXPECT_EQ(ReadKey("Link.LinkAgain\\CurVer"), "Link.LinkAgain.1");
  EXPECT_EQ(ReadKey("Link.LinkAgain.1"), "LinkAgain Class");
  EXPECT_EQ(ReadKey("Link.LinkAgain.1\\CLSID"), "{5412C91D-3E03-412B-92F7-AE762D7C4E2B}");
  EXPECT_EQ(ReadKey(kClsidKey), "LinkAgain Class");
  EXPECT_EQ(ReadKey(kClsidKey + "\\ProgID"), "Link.LinkAgain.1");
  EXPECT_EQ(ReadKey(kClsidKey + "\\VersionIndependentProgID"), "Link.LinkAgain");
  std::string module = ReadKey(kClsidKey + "\\InprocServer32");
  // Both sides go through the same conversion, so the comparison does not depend on how the
  // registered path spells its drive and separators.
  EXPECT_EQ(platform::ToLinuxPath(module), platform::ToLinuxPath(platform::ToWindowsPath(ModulePath())));
  EXPECT_EQ(ReadKey(kClsidKey + "\\InprocServer32", "ThreadingModel"), "Apartment");
  EXPECT_TRUE(KeyExists(kClsidKey + "\\Programmable"));
  EXPECT_TRUE(KeyExists(kClsidKey + "\\Control"));
  EXPECT_TRUE(KeyExists(kClsidKey + "\\Insertable"));
  EXPECT_EQ(ReadKey(kClsidKey + "\\ToolboxBitmap32"), module + ", 102");
  EXPECT_EQ(ReadKey(kClsidKey + "\\MiscStatus"), "0");
  EXPECT_EQ(ReadKey(kClsidKey + "\\MiscStatus\\1"), "131473");
  EXPECT_EQ(ReadKey(kClsidKey + "\\TypeLib"), "{EB2E3510-9D9A-409F-9736-6AE280B7FDA0}");
  EXPECT_EQ(ReadKey(kClsidKey + "\\Version"), "1.0");
  EXPECT_EQ(ReadKey(kLibKey + "\\1.3"), "link 1.3 Type Library");
  EXPECT_EQ(ReadKey("Interface\\{994042C5-FFE0-4B95-BFCA-DD0F0B9442D8}"), "ILinkAgain");
  EXPECT_EQ(ReadKey("Interface\\{13081A01-CE79-4B52-B1F2-7B1C8969DF91}"), "_ILinkAgainEvents");

  // Unregistering must take away what registration wrote, both ProgIDs, the class, the library and
  // the two interfaces, but leave the root that other classes share.
  ASSERT_EQ(platform::com::UnregisterServerModule(ModulePath()), S_OK);
  for (const std::string& key : {std::string("Link.LinkAgain"), std::string("Link.LinkAgain.1"), kClsidKey, kLibKey,
                                 std::string("Interface\\{994042C5-FFE0-4B95-BFCA-DD0F0B9442D8}"),
                                 std::string("Interface\\{13081A01-CE79-4B52-B1F2-7B1C8969DF91}")})
    EXPECT_FALSE(KeyExists(key)) << key;
  EXPECT_TRUE(KeyExists("CLSID"));  // shared root, never removed
  std::unique_ptr<AxControl> c;
  // Without registration the control cannot be created, and the output stays null instead of
  // holding a half-made host.
  EXPECT_NE(CreateLinkAgainControl(parent_, 75009, RECT{0, 0, 400, 400}, &c), S_OK);
  EXPECT_EQ(c, nullptr);
}

TEST_F(ControlHost, PlayThroughTheTypedInterface) {
  AxControl* host = Create(75009);
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(GetDlgItem(parent_, 75009), host->Window());
  EXPECT_EQ(GetParent(host->Window()), parent_);
  std::vector<Event> events;
  // A cookie of 0 means the connection failed. It is asserted because the event checks below would
  // otherwise fail with a misleading cause.
  ASSERT_NE(host->Advise(DIID__ILinkAgainEvents, Recorder(&events)), 0u);

  // The typed wrapper returns counts as values, unlike the raw interface, which fills an output
  // parameter.
  ILinkAgainPtr ctl = ILinkAgainPtr::From(host->Unknown());
  ctl.InitTable(0, 0, 400, 400, 4, 4, 40, 40, 0);
  ctl.SetPlayStyle(1);
  ctl.StartOneHand();
  ctl.InitCommNodes(0, 4, 4, kLayoutCount, kLayout);
  EXPECT_EQ(ctl.GetLeftNum(), 5);
  // The two 7s and the two 2s can be linked; the 9 has no partner, so 4 of the 5 tiles count.
  EXPECT_EQ(ctl.GetMatchNum(), 4);

  ClickCell(host->Window(), 0);
  ClickCell(host->Window(), 3);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].id, DISPID_LINKEV_Peek_On_Play);
  EXPECT_EQ(events[0].start.index, 3);  // the tile clicked last
  EXPECT_EQ(events[0].start.type, 7);
  EXPECT_EQ(events[0].end.index, 0);
  EXPECT_EQ(events[0].end.type, 7);
  // The event already reports the board without the linked pair: 5 - 2 = 3 tiles and 4 - 2 = 2
  // matches. GetLeftNum agrees with it.
  EXPECT_EQ(events[0].left, 3);
  EXPECT_EQ(events[0].match, 2);
  EXPECT_EQ(ctl.GetLeftNum(), 3);

  // Clicked with the higher index first. The start is then 5, while in the first link it was the
  // higher index 3, so click order decides and not position. The 9 is the one tile left.
  ClickCell(host->Window(), 10);
  ClickCell(host->Window(), 5);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[1].start.index, 5);
  EXPECT_EQ(events[1].start.type, 2);
  EXPECT_EQ(events[1].end.index, 10);
  EXPECT_EQ(events[1].left, 1);
  EXPECT_EQ(events[1].match, 0);
}

TEST_F(ControlHost, PlayAndWatchThroughDispatch) {
  AxControl* play = Create(75009);
  // The second one by its class id.
  std::unique_ptr<AxControl> byClsid;
  // Creates the control through the general host class with the id as text, without the helper
  // that the fixture's Create uses. The host is then moved into controls_, and the pointer taken
  // before the move stays valid.
  ASSERT_EQ(AxControl::Create("{5412C91D-3E03-412B-92F7-AE762D7C4E2B}", parent_, 75010, RECT{0, 0, 400, 400}, &byClsid),
            S_OK);
  AxControl* watch = byClsid.get();
  controls_.push_back(std::move(byClsid));
  ASSERT_TRUE(play && watch);
  EXPECT_EQ(GetDlgItem(parent_, 75010), watch->Window());
  std::vector<Event> playEvents, watchEvents, secondSink;
  play->Advise(DIID__ILinkAgainEvents, Recorder(&playEvents));
  play->Advise(DIID__ILinkAgainEvents, Recorder(&secondSink));
  watch->Advise(DIID__ILinkAgainEvents, Recorder(&watchEvents));

  // The only pair is the last one: the event reports 0 tiles left and 0 matches.
  const NodeEntry lastPair[] = {{0, 7}, {3, 7}};
  // Both controls get the same calls and the same clicks and differ only in the play style, so the
  // difference in their results comes from that alone. Both live at once, which also shows that
  // they share neither board nor events.
  for (AxControl* c : {play, watch}) {
    IDispatch* d = c->Dispatch();
    ASSERT_NE(d, nullptr);
    DispCall(d, DISPID_LINK_InitTable,
             {VarIntPtr(0), VarI2(0), VarI2(400), VarI2(400), VarI2(4), VarI2(4), VarI2(40), VarI2(40), VarI2(0)});
    DispCall(d, DISPID_LINK_SetPlayStyle, {VarI2(c == play ? 1 : 0)});
    DispCall(d, DISPID_LINK_StartOneHand, {});
    DispCall(d, DISPID_LINK_InitCommNodes, {VarI2(0), VarI2(4), VarI2(4), VarI2(2), VarPtr(lastPair)});
    // Negative start values cannot be mistaken for a real count, so the 2 has to come from the
    // control.
    SHORT left = -1, match = -1;
    DispCall(d, DISPID_LINK_GetLeftNum, {VarI2Ref(&left)});
    DispCall(d, DISPID_LINK_GetMatchNum, {VarI2Ref(&match)});
    EXPECT_EQ(left, 2);
    EXPECT_EQ(match, 2);
    ClickCell(c->Window(), 0);
    ClickCell(c->Window(), 3);
  }
  ASSERT_EQ(playEvents.size(), 1u);
  EXPECT_EQ(playEvents[0].id, DISPID_LINKEV_Peek_On_Play);
  EXPECT_EQ(playEvents[0].start.index, 3);
  EXPECT_EQ(playEvents[0].end.index, 0);
  // The play control counts 2 tiles before the clicks and reports 0 after them, so the final pair
  // of a hand is announced like the others.
  EXPECT_EQ(playEvents[0].left, 0);
  EXPECT_EQ(playEvents[0].match, 0);
  ASSERT_EQ(secondSink.size(), 1u);  // every sink hears it
  EXPECT_EQ(secondSink[0].start.index, 3);

  ASSERT_EQ(watchEvents.size(), 1u);
  EXPECT_EQ(watchEvents[0].id, DISPID_LINKEV_Peek_On_Watch);
  EXPECT_EQ(watchEvents[0].start.index, 3);
  EXPECT_EQ(watchEvents[0].start.type, 7);
  EXPECT_EQ(watchEvents[0].end.index, 0);
  // Watching removes nothing: both tiles are still on the board.
  SHORT left = -1;
  DispCall(watch->Dispatch(), DISPID_LINK_GetLeftNum, {VarI2Ref(&left)});
  EXPECT_EQ(left, 2);
}

TEST_F(ControlHost, HostRefusesWithoutTypeLibraryVersion13) {
  // The class stays registered and only the library version changes from 1.3 to 1.2, so the
  // refusal comes from the version check. An older library must not be taken as a substitute.
  ASSERT_EQ(UnRegisterTypeLib(LIBID_LINKLib, 1, 3, 0, 0), S_OK);
  ASSERT_EQ(RegisterTypeLibrary(LIBID_LINKLib, 1, 2, "link 1.2 Type Library", "Z:\\old\\link.so"), S_OK);
  std::unique_ptr<AxControl> c;
  EXPECT_EQ(CreateLinkAgainControl(parent_, 75009, RECT{0, 0, 400, 400}, &c), TYPE_E_LIBNOTREGISTERED);
  EXPECT_EQ(c, nullptr);
  // The refusal leaves no child window behind under the control's id.
  EXPECT_EQ(GetDlgItem(parent_, 75009), nullptr);
}

TEST_F(ControlHost, ReleasingTheHostDestroysTheWindowAndLetsTheModuleGo) {
  AxControl* host = Create(75009);
  ASSERT_NE(host, nullptr);
  // Copied now, because the host pointer dangles once controls_ is cleared.
  HWND w = host->Window();
  // A live control keeps the module in use. The later S_OK needs each object from the module to be
  // gone, and this control is the only one the test creates.
  EXPECT_EQ(DllCanUnloadNowForTest(), S_FALSE);
  controls_.clear();
  EXPECT_FALSE(IsWindow(w));
  EXPECT_EQ(DllCanUnloadNowForTest(), S_OK);
}

}  // namespace
