// The magic-action preview grid (pages, cells, tips, clicks) and the two dialogs over the
// game folder's catalogue: opening the word dialog from a picture, the recipient list, the
// note, preview and send reaching the play table, the close zone and the Enter key; the
// snapshots of both dialogs; and the catalogue's pictures and movies as the table loads them.
#include <unistd.h>

#include <filesystem>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "table_framework/tests/session_fixture.h"
#include "table_ui/action_dialogs.h"
#include "table_ui/tests/dialog_fixture.h"

using namespace dialog_test;

namespace {

std::string GameRoot() {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(game ? game : TORVANE_BUILD_DIR "/game");
}

// A catalogue of `count` actions in two type sections, item 24 with a long Chinese name.
class Catalogue {
 public:
  explicit Catalogue(int count) {
    dir_ = std::filesystem::temp_directory_path() / ("torvane_preview_" + std::to_string(getpid()) + "_" +
                                                     std::to_string(counter_++));
    std::filesystem::create_directories(dir_ / "config");
    const int first = std::min(count, 20);
    std::string ini = "[PUBLIC]\ntypecount=2\n[TYPE0]\nitemcount=" + std::to_string(first) + "\n";
    auto item = [&](int i, int n) {
      std::string name = "动作" + std::to_string(n);
      if (n == 24)
        for (name.clear(); name.size() < 82;) name += "长";
      const std::string k = "item" + std::to_string(i);
      ini += k + "ID=" + std::to_string(n) + "\n" + k + "name=" + name + "\n" + k + "preview=p" + std::to_string(n) + ".png\n";
    };
    for (int i = 0; i < first; ++i) item(i, i);
    ini += "[TYPE1]\nitemcount=" + std::to_string(count - first) + "\n";
    for (int i = 0; i < count - first; ++i) item(i, first + i);
    root_ = platform::ToWindowsPath(dir_.string());
    platform::WriteWholeFile(root_ + "\\config\\actionconfig.ini", ini);
    manager.SetRootPath(root_.c_str());
    manager.LoadConfig();
  }
  ~Catalogue() { std::filesystem::remove_all(dir_); }
  CAction_Manager manager;

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string root_;
};

std::string Tip(CImage_Preview& grid, UINT_PTR id, bool* handled) {
  NMTTDISPINFOA info{};
  info.hdr = {grid.m_hWnd, id, TTN_GETDISPINFOA};
  *handled = SendMessageA(grid.m_hWnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&info)) != 0 || info.lpszText;
  return info.lpszText ? info.lpszText : "";
}

class PreviewGrid : public DialogFixture {
 protected:
  std::vector<WPARAM> Clicks() {
    std::vector<WPARAM> out;
    for (const auto& m : received())
      if (m.msg == WM_PREVIEW_ITEM) out.push_back(m.wParam);
    return out;
  }
  void Make(CImage_Preview& grid, CAction_Manager& catalogue) {
    const RECT rect{12, 33, 258, 207};
    ASSERT_TRUE(grid.Create(frame, rect, 33280));
    grid.SetItems(&catalogue, rect, 40, 40);
    grid.SetOwner(frame);
  }
};

TEST_F(PreviewGrid, ThirtyActionsOnTwoPagesOfSixByFour) {
  Catalogue c(30);
  CImage_Preview grid;
  Make(grid, c.manager);
  EXPECT_EQ(grid.GetColumns(), 6);
  EXPECT_EQ(grid.GetRows(), 4);
  EXPECT_EQ(grid.GetPageCount(), 2);
  EXPECT_EQ(grid.GetLoadedCount(), 24);  // only the first page's pictures so far

  // The strips of 6 and 14 pixels at the right and bottom belong to no cell.
  const struct {
    POINT p;
    int cell;
  } hits[] = {{{0, 0}, 0}, {{45, 5}, 1}, {{239, 159}, 23}, {{240, 10}, -1}, {{245, 10}, -1}, {{10, 160}, -1}, {{10, 173}, -1}};
  for (const auto& h : hits) EXPECT_EQ(grid.HitTest(h.p), h.cell) << h.p.x << "," << h.p.y;

  t::Click(grid, 45, 5);
  EXPECT_FALSE(grid.PrevPage());
  EXPECT_EQ(grid.GetPage(), 0);
  EXPECT_TRUE(grid.NextPage());
  EXPECT_EQ(grid.GetLoadedCount(), 30);
  ASSERT_EQ(grid.GetTools().size(), 24u);
  EXPECT_EQ(grid.GetTools()[0].id, 25u);  // the first cell of page 1 is item 24
  EXPECT_EQ(grid.GetTools()[0].rect.right, 40);
  t::Click(grid, 45, 5);    // item 25
  t::Click(grid, 45, 45);   // cell 7: item 31, beyond the catalogue
  t::Click(grid, 242, 10);  // the strip
  EXPECT_EQ(Clicks(), (std::vector<WPARAM>{1, 25, 31, 0xFFFF}));
  EXPECT_FALSE(grid.NextPage());
  EXPECT_EQ(grid.GetPage(), 1);
  EXPECT_TRUE(grid.PrevPage());
  EXPECT_FALSE(grid.PrevPage());

  // The tip of tool 25 names item 24, cut on a character boundary to the tip's 79 bytes.
  bool handled = false;
  const std::string tip = Tip(grid, 25, &handled);
  EXPECT_TRUE(handled);
  EXPECT_EQ(tip.size(), 78u);
  EXPECT_EQ(tip, c.manager.GetItem(24)->Name().substr(0, 78));
  EXPECT_EQ(Tip(grid, 1, &handled), "动作0");
  Tip(grid, 0, &handled);
  EXPECT_FALSE(handled);
  Tip(grid, 31, &handled);
  EXPECT_FALSE(handled);

  // The tooltip control holds the current page's cells only and shows their names.
  HWND tips = grid.GetToolTipWindow();
  ASSERT_TRUE(IsWindow(tips));
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 24);
  SetActiveWindow(frame);
  t::InjectMouse(grid.m_hWnd, WM_MOUSEMOVE, 45, 5);
  EXPECT_EQ(t::ToolTipText(tips), "动作1");
  ASSERT_TRUE(grid.NextPage());
  EXPECT_EQ(SendMessageA(tips, TTM_GETTOOLCOUNT, 0, 0), 24);
  t::InjectMouse(grid.m_hWnd, WM_MOUSEMOVE, 5, 5);
  EXPECT_EQ(t::ToolTipText(tips), c.manager.GetItem(24)->Name().substr(0, 78));
  t::InjectMouse(grid.m_hWnd, WM_MOUSEMOVE, 45, 45);  // beyond the catalogue: no tip
  EXPECT_EQ(t::ToolTipText(tips), "");
}

TEST_F(PreviewGrid, PageCountsAtTheEdges) {
  for (auto [count, pages] : {std::pair{24, 1}, {25, 2}, {0, 1}, {48, 2}, {49, 3}}) {
    Catalogue c(count);
    CImage_Preview grid;
    Make(grid, c.manager);
    EXPECT_EQ(grid.GetPageCount(), pages) << count;
    EXPECT_FALSE(grid.PrevPage());
    int turns = 0;
    while (grid.NextPage()) ++turns;
    EXPECT_EQ(turns, pages - 1) << count;
    EXPECT_EQ(grid.GetLoadedCount(), count);
  }
}

// ---- The dialogs -----------------------------------------------------------------------------

struct SentAction {
  int32_t target;
  int16_t value;
  int32_t type, id;
  std::string note;
  bool hasNote;
};

class DialogTable : public session_test::TestTable {
 public:
  void GetImageFolder(std::string& out) override { out = ImageFolder(); }
  void SendMagicAction(int32_t target, int16_t value, int32_t type, int32_t id, const char* text) override {
    sent.push_back({target, value, type, id, text ? text : "", text != nullptr});
  }
  void ShowActionPopup(int32_t recipient, CActionItem* item, const char* note) override {
    previews.push_back({recipient, 0, item ? item->m_nTypeIndex : -1, item ? item->m_nID : -1, note ? note : "",
                        note != nullptr});
  }
  std::vector<SentAction> sent, previews;
};

class ActionDialogs : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    t::SetSystemMetric(SM_CXSCREEN, 1024);
    t::SetSystemMetric(SM_CYSCREEN, 768);
    owner = std::make_unique<DialogTable>();
    owner->me = owner->AddPerson(7, "me_user", "me_nick", 1, kPersonStatusPlaying);
    owner->AddPerson(9, "wu", "旁观者", 1, kPersonStatusWatching);
    owner->m_pTableWnd = table;
    owner->m_ActionManager.SetRootPath(GameRoot().c_str());
    owner->m_ActionManager.LoadConfig();
    CreateActionSelectDialog(*owner);
    CreateActionWordDialog(*owner);
    select = owner->m_pActionSelectDlg;
    word = owner->m_pActionWordDlg;
  }
  void TearDown() override {
    owner.reset();
    DialogFixture::TearDown();
  }
  void PressButton(int id) { t::Click(word->GetDlgItem(id), 10, 10); }

  std::unique_ptr<DialogTable> owner;
  CActionSelectDlg* select = nullptr;
  CActionWordDlg* word = nullptr;
};

TEST_F(ActionDialogs, PictureOpensTheWordDialogAboveTheSelection) {
  ASSERT_GE(owner->m_ActionManager.GetCount(), 10);
  ASSERT_TRUE(select->m_hWnd && word->m_hWnd);
  EXPECT_FALSE(select->IsWindowVisible());
  EXPECT_FALSE(word->IsWindowVisible());

  select->ShowAt(table);
  RECT s = WindowRect(select->m_hWnd);
  EXPECT_EQ(s.left, 800 - 275);  // from the screen origin, not from the table window
  EXPECT_EQ(s.top, 600 - 234);
  EXPECT_EQ(s.right - s.left, 270);
  EXPECT_EQ(s.bottom - s.top, 234);
  EXPECT_NE(GetWindowLongA(select->m_hWnd, GWL_EXSTYLE) & WS_EX_TOPMOST, 0);
  EXPECT_EQ(ChildRect(select->Grid()).left, 12);
  EXPECT_EQ(ChildRect(select->PageButtons()).left, 188);
  EXPECT_EQ(ChildRect(select->PageButtons()).top, 212);
  Snapshot(select->m_hWnd, "action_select_dialog");

  // The page buttons are the table's page bar: their tips through its tooltip control.
  const SIZE bar = select->PageButtons().GetImageSize();
  ASSERT_GT(bar.cx, 0);
  SetActiveWindow(select->m_hWnd);
  t::InjectMouse(select->PageButtons().m_hWnd, WM_MOUSEMOVE, 2, 2);
  EXPECT_EQ(t::ToolTipText(select->PageButtons().GetToolTipWindow()), action_text::kPreviousPage);
  t::InjectMouse(select->PageButtons().m_hWnd, WM_MOUSEMOVE, bar.cx - 2, 2);
  EXPECT_EQ(t::ToolTipText(select->PageButtons().GetToolTipWindow()), action_text::kNextPage);

  t::Click(select->Grid(), 45, 5);  // the second action
  ASSERT_TRUE(word->IsWindowVisible());
  EXPECT_EQ(word->GetSelectedItem(), owner->m_ActionManager.GetItem(1));
  RECT w = WindowRect(word->m_hWnd);
  EXPECT_EQ(w.right, s.right - 5);
  EXPECT_EQ(w.bottom, s.top);

  // Everybody first, then every person in list order, watchers marked, the local player too.
  CComboBox& to = word->Recipients();
  ASSERT_EQ(to.GetCount(), 3);
  EXPECT_EQ(to.GetLBText(0), "全部");
  EXPECT_EQ(to.GetLBText(1), "me_nick(me_user)");
  EXPECT_EQ(to.GetLBText(2), "旁观者(wu)(旁观)");
  EXPECT_EQ(static_cast<intptr_t>(to.GetItemData(0)), -1);
  EXPECT_EQ(to.GetItemData(2), 9u);
  EXPECT_EQ(to.GetCurSel(), 0);

  // Another picture while the word dialog is open changes only the action.
  to.SetCurSel(2);
  SetDlgItemTextA(word->m_hWnd, action_ids::kNote, "你好");
  t::Click(select->Grid(), 5, 45);  // cell 6: the first action of the second type
  EXPECT_EQ(word->GetSelectedItem(), owner->m_ActionManager.GetItem(6));
  EXPECT_EQ(to.GetCurSel(), 2);
  char note[16] = {};
  GetDlgItemTextA(word->m_hWnd, action_ids::kNote, note, sizeof note);
  EXPECT_STREQ(note, "你好");
  // A cell beyond the catalogue is ignored.
  t::Click(select->Grid(), 45, 125);
  EXPECT_EQ(word->GetSelectedItem(), owner->m_ActionManager.GetItem(6));
  Snapshot(word->m_hWnd, "action_word_dialog");
}

TEST_F(ActionDialogs, PreviewAndSendReachThePlayTable) {
  select->ShowAt(table);
  t::Click(select->Grid(), 125, 5);  // cell 3
  CActionItem* item = owner->m_ActionManager.GetItem(3);
  ASSERT_EQ(word->GetSelectedItem(), item);

  // Only spaces: no note. The preview leaves the dialog open.
  SetDlgItemTextA(word->m_hWnd, action_ids::kNote, "  \r\n ");
  PressButton(action_ids::kPreview);
  ASSERT_EQ(owner->previews.size(), 1u);
  EXPECT_EQ(owner->previews[0].target, -1);
  EXPECT_EQ(owner->previews[0].id, item->m_nID);
  EXPECT_FALSE(owner->previews[0].hasNote);
  EXPECT_TRUE(word->IsWindowVisible());

  // Before the table has started: a notice, nothing sent, both dialogs stay.
  word->Recipients().SetCurSel(2);
  SetDlgItemTextA(word->m_hWnd, action_ids::kNote, "  hi there \r\n");
  PressButton(action_ids::kSend);
  EXPECT_TRUE(owner->sent.empty());
  EXPECT_EQ(owner->Texts("timed"), std::vector<std::string>{action_text::kNotStarted});
  EXPECT_TRUE(word->IsWindowVisible());
  EXPECT_TRUE(select->IsWindowVisible());

  owner->m_bTableStarted = 1;
  PressButton(action_ids::kSend);
  ASSERT_EQ(owner->sent.size(), 1u);
  const SentAction& a = owner->sent[0];
  EXPECT_EQ(a.target, 9);
  EXPECT_EQ(a.value, 0);
  EXPECT_EQ(a.type, item->m_nTypeIndex);
  EXPECT_EQ(a.id, item->m_nID);
  EXPECT_TRUE(a.hasNote);
  EXPECT_EQ(a.note, "hi there");
  EXPECT_FALSE(word->IsWindowVisible());
  EXPECT_FALSE(select->IsWindowVisible());

  // With no recipient chosen nothing happens.
  word->ShowFor(TRUE, item);
  word->Recipients().SetCurSel(-1);
  PressButton(action_ids::kSend);
  PressButton(action_ids::kPreview);
  EXPECT_EQ(owner->sent.size(), 1u);
  EXPECT_EQ(owner->previews.size(), 1u);
}

TEST_F(ActionDialogs, CloseZoneHidesOnlyThePressedDialogAndEnterHidesBoth) {
  select->ShowAt(table);
  t::Click(select->Grid(), 5, 5);
  ASSERT_TRUE(word->IsWindowVisible());
  RECT rc;
  select->GetClientRect(&rc);
  t::InjectMouse(select->m_hWnd, WM_LBUTTONDOWN, rc.right - 20, 20);
  t::InjectMouse(select->m_hWnd, WM_LBUTTONUP, rc.right - 20, 20);
  t::PumpMessages();
  EXPECT_FALSE(select->IsWindowVisible());
  EXPECT_TRUE(word->IsWindowVisible());

  // A press elsewhere on the surface hides nothing.
  select->ShowAt(table);
  t::Click(select->m_hWnd, 100, 220);
  t::PumpMessages();
  EXPECT_TRUE(select->IsWindowVisible());

  SendMessageA(select->m_hWnd, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_FALSE(select->IsWindowVisible());
  EXPECT_FALSE(word->IsWindowVisible());

  // The page buttons turn the grid's pages (one page here: nothing changes).
  select->ShowAt(table);
  SendMessageA(select->m_hWnd, WM_PAGE_NEXT, 0, 0);
  EXPECT_EQ(select->Grid().GetPage(), 0);

  // The table deletes both dialogs with it.
  HWND s = select->m_hWnd, w = word->m_hWnd;
  owner.reset();
  EXPECT_FALSE(IsWindow(s));
  EXPECT_FALSE(IsWindow(w));
}

TEST_F(ActionDialogs, CataloguePicturesAndMoviesLoad) {
  for (int i = 0; i < owner->m_ActionManager.GetCount(); ++i) {
    const CActionItem* item = owner->m_ActionManager.GetItem(i);
    auto preview = LoadPicture(item->Preview());
    EXPECT_EQ(preview->GetWidth(), 40u) << item->Preview();
    auto movie = LoadPicture(item->Swf());
    EXPECT_EQ(movie->GetWidth(), 160u) << item->Swf();
    EXPECT_GT(movie->GetFrameCount(&Gdiplus::FrameDimensionTime), 1u) << item->Swf();
  }
}

}  // namespace
