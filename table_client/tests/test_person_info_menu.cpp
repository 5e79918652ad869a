// The person list's information menu: the credit and break-rate arithmetic, the seven lines
// with the status and identity texts, the owner-drawn menu at the table window (with a PNG
// of it), and the control's events looked up by the person's id.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/host.h"
#include "platform/gfx/image.h"
#include "platform/win/menu.h"
#include "platform/win/testing.h"
#include "table_client/game_parts.h"
#include "table_client/salon_app.h"

namespace wt = platform::win::testing;

namespace {

// Checks what the table shows about a person, from plain numbers up to drawn menus. The first
// tests fill a PersonRecord by hand and compare the computed rates and text lines. The InfoMenu
// tests put records into the application's shared person list, let a CTablePersonListImp pop up
// its menus over a real owner window, and read back what the simulated window system tracked. That
// window has to pass the measure and draw messages on to CGameMenu, or the owner-drawn items would
// get neither size nor picture.
PersonRecord Counts(int32_t start, int32_t forced, int32_t breaks, int32_t links) {
  PersonRecord p;
  p.startgame_num = start;
  p.forceexit_num = forced;
  p.break_num = breaks;
  p.link_num = links;
  return p;
}

TEST(PersonInfo, CreditAndBreakRateStayWithinZeroToAHundred) {
  struct Case {
    int32_t start, forced, breaks, links;
    int16_t credit, breakRate;
  };
  // The expected values follow (start - forced) * 100 / start and breaks * 100 / links, cut off at
  // 0 and 100. Row two gives 7 * 100 / 10 = 70 and 2 * 100 / 8 = 25. In row four 10 * 100 / 5 =
  // 200 becomes 100. With INT_MAX games and one forced exit the exact rate is just below 100 and
  // truncates to 99, and the product needs more than 32 bits.
  const Case cases[] = {
      {0, 0, 0, 0, 0, 0},                        // no games, no links
      {10, 3, 2, 8, 70, 25},                     // truncating divisions
      {10, 15, 9, 3, 0, 100},                    // more forced exits than games; more breaks than links
      {5, -5, -4, 4, 100, 0},                    // negative counters
      {INT_MAX, 1, INT_MAX, INT_MAX, 99, 100},   // no overflow in the products
      {-3, 0, 1, -2, 0, 0},                      // negative totals count as none
  };
  for (const Case& c : cases) {
    const PersonRecord p = Counts(c.start, c.forced, c.breaks, c.links);
    EXPECT_EQ(PersonCredit(p), c.credit) << c.start << "/" << c.forced;
    EXPECT_EQ(PersonBreakRate(p), c.breakRate) << c.breaks << "/" << c.links;
  }
}

TEST(PersonInfo, TheStatusAndIdentityLines) {
  PersonRecord p;
  std::strcpy(p.username, "ann1");
  std::strcpy(p.nickname, "Ann");
  const char* states[] = {"无", "等待", "同意游戏", "游戏", "旁观", "忙碌", "外出吃饭", "休息", "不在线", "打电话",
                          "离开一会,马上回来"};
  for (int16_t s = 1; s <= 11; ++s) {
    // Statuses count from 1, hence the s - 1 into the texts.
    p.status = s;
    EXPECT_EQ(PersonStatusLine(p), std::string("用户名：ann1,昵称:Ann,当前状态：") + states[s - 1]);
  }
  // 0 and 12 are the nearest values outside the range. The whole line becomes empty then, names
  // included, not just the status part.
  for (int16_t s : {0, 12, -1}) {
    p.status = s;
    EXPECT_EQ(PersonStatusLine(p), "") << s;
  }
  struct Identity {
    int16_t priority, member;
    const char* line;
  };
  // Priority 1 wins whether or not the person is a member; membership counts only after that.
  // Priority 2 gives no title, so the test is for exactly 1 and not for any nonzero value.
  for (const Identity& c : {Identity{1, 1, "身份：玄羽管理员"}, Identity{1, 0, "身份：玄羽管理员"},
                            Identity{0, 1, "身份：玄羽会员"}, Identity{2, 0, "身份：无"}}) {
    p.priority = c.priority;
    p.ismember = c.member;
    EXPECT_EQ(PersonInfoMenuLines(p)[6], c.line) << c.priority << c.member;
  }
}

TEST(PersonInfo, TheSevenLines) {
  PersonRecord p;
  std::strcpy(p.username, "bob2");
  std::strcpy(p.nickname, "Bob");
  std::strcpy(p.school_name, "青龙派");
  std::strcpy(p.level_name, "高手");
  p.status = 4;
  p.deskno = 3;
  p.seatno = 1;
  p.watchno = -1;
  p.gamescore = 1200;
  p.winnum = 30;
  p.losenum = 12;
  p.equalnum = 2;
  p.wealth = 5000;
  p.money = 88;
  // 44 games with 11 forced exits give a credit of 33 * 100 / 44 = 75, and 1 break in 50 links
  // gives a break rate of 2.
  p.startgame_num = 44;
  p.forceexit_num = 11;
  p.break_num = 1;
  p.link_num = 50;
  p.wire_value1 = 640;
  // The line breaks at the end of the score, credit and school lines belong to the texts and have
  // to match; the other four lines have none.
  const std::vector<std::string> want = {
      "魔法动作",
      "用户名：bob2,昵称:Bob,当前状态：游戏",
      "桌子:3,座位:1,旁观号:-1",
      "积分:1200,赢:30,输:12,平:2,财富:5000,玄羽币值:88\n",
      "信用度:75,断线率:2,泡点:640\n",
      "游戏派别:青龙派,级别:高手\n",
      "身份：无",
  };
  EXPECT_EQ(PersonInfoMenuLines(p), want);
}

// ---- The menu at the table window -------------------------------------------------------------

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Windows sends the measure and draw requests of owner-drawn items to the menu's owner, so they
  // arrive here. TRUE reports them as handled; whatever CGameMenu declines goes on to the default
  // procedure.
  if ((msg == WM_MEASUREITEM || msg == WM_DRAWITEM) && CGameMenu::OnOwnerDrawMessage(msg, lp)) return TRUE;
  return DefWindowProcA(hwnd, msg, wp, lp);
}

class InfoMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    wt::ResetWindowSystem();
    // theApp outlives the single test, so its person list is emptied both before and after.
    theApp.Settings().DeletePersons();
    WNDCLASSA wc{};
    wc.lpfnWndProc = OwnerProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "InfoMenuOwner";
    RegisterClassA(&wc);
    owner_ = CreateWindowExA(0, "InfoMenuOwner", "table", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 800, 600, nullptr,
                             nullptr, GetModuleHandleA(nullptr), nullptr);
    // After the reset: the menus' brushes and fonts are GDI objects.
    list_ = std::make_unique<CTablePersonListImp>();
    // Both handles name the one test window, so the tracked owner and the resulting commands can
    // be checked in one place.
    list_->m_pWindow = owner_;
    list_->m_pParent = owner_;
  }
  void TearDown() override {
    // Drops an answer set by a test, which would otherwise go on choosing an item in the menus of
    // later tests.
    wt::SetMenuAnswer(nullptr);
    // The list goes before the reset, because its menus hold GDI objects that belong to the window
    // system being reset.
    list_.reset();
    theApp.Settings().DeletePersons();
    wt::ResetWindowSystem();
  }
  // The application's list owns the record and the caller gets a plain pointer to it. The pointer
  // stays good while more persons are added, since the list holds pointers and not the records,
  // but it ends with DeletePersons. The names must fit their fields, as strcpy does not check.
  PersonRecord* Add(uint32_t id, const char* user, const char* nick, int16_t status) {
    auto p = std::make_unique<PersonRecord>();
    p->id = id;
    std::strcpy(p->username, user);
    std::strcpy(p->nickname, nick);
    p->status = status;
    theApp.Settings().m_Persons.push_back(std::move(p));
    return theApp.Settings().m_Persons.back().get();
  }
  HWND owner_ = nullptr;
  std::unique_ptr<CTablePersonListImp> list_;
};

TEST_F(InfoMenu, ShowsSevenOwnerDrawnLinesSizedByTheStatusAndScoreLines) {
  PersonRecord* p = Add(7, "cat7", "小猫", 5);
  p->priority = 1;
  p->gamescore = 950;
  p->startgame_num = 20;
  p->forceexit_num = 1;
  p->link_num = 40;
  p->break_num = 3;
  std::strcpy(p->school_name, "白虎派");
  std::strcpy(p->level_name, "新手");
  list_->ShowPersonInfoMenu(p);
  ASSERT_EQ(wt::TakeTrackedMenuCount(), 1);
  const wt::TrackedMenu& m = wt::LastTrackedMenu();
  EXPECT_EQ(m.owner, owner_);
  ASSERT_EQ(m.ids, std::vector<UINT>(std::begin(kPersonInfoMenuIds), std::end(kPersonInfoMenuIds)));
  EXPECT_EQ(m.texts[1], "用户名：cat7,昵称:小猫,当前状态：旁观");
  EXPECT_EQ(m.texts[6], "身份：玄羽管理员");
  // Every line is owner-drawn, 20 high and as wide as the wider of the status and score lines.
  HDC dc = GetDC(owner_);
  // Measures the two candidate lines with the owner's device context, so that the expected width
  // comes from the font in use and not from a fixed number.
  SIZE status{}, score{};
  GetTextExtentPoint32A(dc, m.texts[1].c_str(), static_cast<int>(m.texts[1].size()), &status);
  GetTextExtentPoint32A(dc, m.texts[3].c_str(), static_cast<int>(m.texts[3].size()), &score);
  ReleaseDC(owner_, dc);
  for (size_t i = 0; i < m.items.size(); ++i) {
    EXPECT_EQ(m.items[i].bottom - m.items[i].top, 20) << i;
    EXPECT_EQ(m.items[i].right - m.items[i].left, std::max(status.cx, score.cx)) << i;
    EXPECT_TRUE(GetMenuState(list_->m_menuPopup, kPersonInfoMenuIds[i], MF_BYCOMMAND) & MF_OWNERDRAW) << i;
  }
  EXPECT_EQ(list_->m_menuInfo.m_nItemHeight, 20);
  // The command menu takes the score line's width alone, while the items above take the wider of
  // the two lines.
  EXPECT_EQ(list_->m_menuCommand.m_nItemWidth, score.cx);
  // Drawn by the menu: the green background inside the first line.
  const RECT& first = m.items[0];
  // Picks the pixel one row below the item's top edge and two columns from its right end, where
  // the short first line leaves bare background. The index is row * width + column, and the mask
  // drops the top byte so that only the colour is compared.
  EXPECT_EQ(m.pixels[static_cast<size_t>(first.top + 1) * static_cast<size_t>(m.width) + static_cast<size_t>(first.right - 2)] &
                0xFFFFFFu,
            0x008000u);

  // The environment variable chooses the folder for the picture; without it the file goes to the
  // current directory.
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  std::vector<uint32_t> px = m.pixels;
  EXPECT_TRUE(platform::gfx::WritePng(std::string(out ? out : ".") + "/person_info_menu.png",
                                      platform::gfx::PixelView{px.data(), m.width, m.height, m.width}, true));

  // A second menu replaces the first; a status outside 1..11 gives an empty line, and the
  // menu still pops up.
  p->status = 42;
  list_->ShowPersonInfoMenu(p);
  EXPECT_EQ(wt::TakeTrackedMenuCount(), 1);
  EXPECT_EQ(wt::LastTrackedMenu().texts[1], "");
  EXPECT_EQ(wt::LastTrackedMenu().items.size(), 7u);
}

TEST_F(InfoMenu, ControlEventsFindThePersonAmongTheTablesPersons) {
  PersonRecord* eve = Add(3, "eve3", "Eve", 5);
  PersonRecord gone;  // a record that is not (or no longer) at the table
  list_->OnControlEvent(1, reinterpret_cast<intptr_t>(&gone), nullptr);
  list_->OnControlEvent(1, 0, nullptr);
  // One check for both calls above: neither an unlisted record nor a zero parameter may open a
  // menu.
  EXPECT_EQ(wt::TakeTrackedMenuCount(), 0);
  list_->OnControlEvent(1, reinterpret_cast<intptr_t>(eve), nullptr);
  EXPECT_EQ(wt::TakeTrackedMenuCount(), 1);
  EXPECT_EQ(wt::LastTrackedMenu().texts[1], "用户名：eve3,昵称:Eve,当前状态：旁观");
}

TEST(GameMenu, MakesItemsOwnerDrawnKeepingIdsTextsAndSubMenus) {
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 50004, "快点");
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING | MF_CHECKED, 50001, "朋友");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  // MF_POPUP hands sub over to menu, so it must not be destroyed separately.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "作动作");
  {
    // The inner block ends CGameMenu's life before the menu's, which the checks after it rely on.
    CGameMenu gm;
    gm.SetItemSize(60, 20);
    gm.MakeOwnerDraw(menu);
    EXPECT_TRUE(GetMenuState(menu, 50001, MF_BYCOMMAND) & MF_OWNERDRAW);
    EXPECT_TRUE(GetMenuState(menu, 50001, MF_BYCOMMAND) & MF_CHECKED);
    // The submenu item is looked up by position, as it has no command id of its own.
    EXPECT_TRUE(GetMenuState(menu, 2, MF_BYPOSITION) & MF_OWNERDRAW);
    EXPECT_EQ(GetSubMenu(menu, 2), sub);
    // Only the top menu was passed in, so this shows that the conversion goes down into submenus.
    EXPECT_TRUE(GetMenuState(sub, 50004, MF_BYCOMMAND) & MF_OWNERDRAW);
    char text[32] = {};
    GetMenuStringA(menu, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ(text, "作动作");
    // The third field is the item id; width and height start at 0 for MeasureItem to fill in.
    MEASUREITEMSTRUCT mi{ODT_MENU, 0, 50001, 0, 0, 0};
    gm.MeasureItem(&mi);
    EXPECT_EQ(mi.itemWidth, 60u);
    EXPECT_EQ(mi.itemHeight, 20u);
    // Id 0 is the one the separator was appended with, and it gets 10 instead of the set height of
    // 20.
    mi.itemID = 0;
    gm.MeasureItem(&mi);
    EXPECT_EQ(mi.itemHeight, 10u);  // a separator
  }
  // The menu outlives the CGameMenu that drew it.
  EXPECT_TRUE(IsMenu(menu));
  EXPECT_TRUE(DestroyMenu(menu));
  // DestroyMenu takes attached submenus along, so sub is gone only if the conversion left it
  // attached.
  EXPECT_FALSE(IsMenu(sub));
}

}  // namespace

namespace {

TEST_F(InfoMenu, TheProgramsCommandMenuIsLoadedOwnerDrawnAndShownWithItsChecks) {
  list_->LoadMenu(158);
  HMENU menu = list_->m_menuInfo.GetSafeHmenu();
  ASSERT_NE(menu, nullptr);
  // Three commands and, at position 3, the submenu that starts with 50004.
  ASSERT_EQ(GetMenuItemCount(menu), 4);
  EXPECT_EQ(GetMenuItemID(menu, 0), 50001u);
  EXPECT_EQ(GetMenuItemID(menu, 2), 50003u);
  HMENU sub = GetSubMenu(menu, 3);
  ASSERT_NE(sub, nullptr);
  EXPECT_EQ(GetMenuItemID(sub, 0), 50004u);
  char text[32] = {};
  GetMenuStringA(menu, 1, text, sizeof text, MF_BYPOSITION);
  EXPECT_STREQ(text, "不受欢迎");
  EXPECT_TRUE(GetMenuState(sub, 50004, MF_BYCOMMAND) & MF_OWNERDRAW);

  PersonRecord* p = Add(8, "gus8", "Gus", 4);
  // The friend flag drives the check mark of item 50001; 50002 stays unchecked.
  p->ismyfriend = 1;
  const POINT at{100, 120};
  list_->ShowCommandMenu(p, &at);
  ASSERT_EQ(wt::TakeTrackedMenuCount(), 1);
  EXPECT_EQ(wt::LastTrackedMenu().at.x, 100);
  EXPECT_EQ(wt::LastTrackedMenu().items[0].bottom - wt::LastTrackedMenu().items[0].top, 20);
  // The command menu has fixed 60 x 20 items, unlike the information menu, whose width follows its
  // text.
  EXPECT_EQ(wt::LastTrackedMenu().items[0].right - wt::LastTrackedMenu().items[0].left, 60);
  EXPECT_TRUE(GetMenuState(menu, 50001, MF_BYCOMMAND) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(menu, 50002, MF_BYCOMMAND) & MF_CHECKED);
  // A choice reaches the owner as a command.
  wt::SetMenuAnswer([](const wt::TrackedMenu&) { return 50002u; });
  // The same menu is shown a second time, so the mark from the first showing has to be taken off,
  // not merely left unset.
  p->ismyfriend = 0;
  list_->ShowCommandMenu(p, &at);
  EXPECT_FALSE(GetMenuState(menu, 50001, MF_BYCOMMAND) & MF_CHECKED);
  MSG msg{};
  // Finding the command in the queue shows that it was posted; a sent message would have gone
  // straight to the window procedure.
  ASSERT_TRUE(PeekMessageA(&msg, owner_, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  // The whole wParam is compared, so the high word must be 0, as it is for a command from a menu.
  EXPECT_EQ(msg.wParam, 50002u);
}

}  // namespace
