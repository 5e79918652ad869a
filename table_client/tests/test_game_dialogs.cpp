// The game's own dialogs: the map choice (one answer per showing, the preview, the random
// box, no preview board), the sound setting (the switch applied and stored, cancel, the
// close mark) and the style chooser (previews by list position, the first choice to every
// board, later ones to the own board), with snapshots of all three.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/com/tests/module_fixture.h"
#include "table_client/game_dialog_ids.h"
#include "table_client/map_dialog.h"
#include "table_client/set_dialog.h"
#include "table_client/style_dialog.h"
#include "table_client/tests/fake_link_board.h"
#include "table_framework/game_manager.h"
#include "table_framework/tests/session_fixture.h"
#include "table_ui/tests/dialog_fixture.h"

using namespace dialog_test;

namespace {

// Drives the three dialogs as a player would, with clicks, keys and a clock moved by hand, and
// checks what reaches the table behind them. The map and style dialogs talk to a host interface,
// whose recording versions here keep the choices; the sound dialog works on a test table, a
// callback and the registry. Each fixture builds on DialogFixture, whose table window is the
// parent the dialogs stand over. Host data has to be in place before a dialog is created or run,
// since the lists are filled from it then. The style dialog is modal, so its checks run from a
// timer inside its loop.
std::string GameLinkFolder() {
  const char* game = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(std::string(game ? game : TORVANE_BUILD_DIR "/game") + "/link");
}

// Only the first cell is set here; its value marks the map, so a test can tell which one reached
// the preview.
MapInfo Map(const char* name, int rows, int cols, int16_t firstCell) {
  MapInfo m;
  std::snprintf(m.name, sizeof m.name, "%s", name);
  m.rows = rows, m.cols = cols;
  m.cells[0] = firstCell;
  return m;
}

// ---- The map dialog ----------------------------------------------------------------------------

class RecordingMapTable : public MapDialogHost {
 public:
  // Handed out by reference, so a test can change a map after the dialog has filled its list.
  std::vector<MapInfo>& GetMapList() override { return maps; }
  std::string GetLinkFolder() override { return link; }
  // Appended rather than overwritten, so a second answer from one showing would be noticed.
  void SendMapChoice(int32_t choice) override { choices.push_back(choice); }

  std::vector<MapInfo> maps;
  std::string link = "C:\\game\\link";
  std::vector<int32_t> choices;
};

// The dialog with a recording board (which outlives it) in a plain preview window, or with none.
class TestMapDialog : public CMapInfoDlg {
 public:
  // The board is held by reference. The fixture owns it and the dialogs are locals of the tests,
  // which gives the needed order of destruction.
  TestMapDialog(MapDialogHost* table, FakeLinkBoard& board, bool withBoard = true)
      : CMapInfoDlg(table), board(board), withBoard_(withBoard) {}
  FakeLinkBoard& board;

 protected:
  // On false neither out parameter is written. On success the window carries kPreviewId, the id
  // under which the dialog's preview can be found as a child.
  bool CreatePreviewBoard(ILinkAgainPtr* out, HWND* window) override {
    if (!withBoard_) return false;
    *window = CreateWindowExA(0, "Static", "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, m_hWnd,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(kPreviewId)), nullptr, nullptr);
    *out = ILinkAgainPtr(&board);
    return true;
  }

 private:
  bool withBoard_;
};

class MapDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // Filled before any test calls Create, which copies the names into the list. The first cells
    // 1, 2 and 3 tell the maps apart, and the small 2 x 3 map has sides that cannot be mixed up
    // unnoticed.
    host.maps = {Map("满盘", 11, 11, 1), Map("回字", 11, 11, 2), Map("小", 2, 3, 3)};
  }
  HWND Item(CMapInfoDlg& d, int id) { return GetDlgItem(d.GetSafeHwnd(), id); }
  // Clicks the middle of the control in its own coordinates: a control at {20, 20, 120, 120} is
  // clicked at (50, 50).
  void ClickItem(CMapInfoDlg& d, int id) {
    RECT r = ChildRect(Item(d, id));
    t::Click(Item(d, id), (r.right - r.left) / 2, (r.bottom - r.top) / 2);
  }
  // A real click on the row, because LB_SETCURSEL would move the selection without notifying the
  // dialog. The row has to be in view for its rectangle to be clickable.
  void SelectRow(CMapInfoDlg& d, int row) {
    HWND list = Item(d, IDC_ITEM_LIST);
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    t::Click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  RecordingMapTable host;
  FakeLinkBoard board;
};

TEST_F(MapDialog, CreationSetsUpThePreviewBoardAndListsTheMapsInOrder) {
  TestMapDialog d(&host, board);
  ASSERT_TRUE(d.Create(table));
  EXPECT_FALSE(IsWindowVisible(d.GetSafeHwnd()));
  // The whole sequence is compared, so the indexes used below are fixed: 0 is InitTable, 2 the
  // border picture and 3 the small card picture.
  EXPECT_EQ(d.board.Names(), (std::vector<std::string>{"InitTable", "SetBkColor", "InitBorderImage", "InitSmallCardImage"}));
  EXPECT_EQ(d.board.calls[0].rows, 11);
  EXPECT_EQ(d.board.calls[2].path, "C:\\game\\link\\image\\tableborder.bmp");
  EXPECT_EQ(d.board.calls[3].path, "C:\\game\\link\\image\\map.bmp");
  HWND list = Item(d, IDC_ITEM_LIST);
  ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
  char name[50] = {};
  SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(name));
  EXPECT_STREQ(name, "回字");
}

// Each showing ends in exactly one answer, by the first of OK, Cancel and the time-out.
TEST_F(MapDialog, EachShowingGivesOneAnswer) {
  // One row per way of ending a showing; answer is the single value SendMapChoice must get.
  struct Case {
    const char* name;
    int row;      // clicked in the list, -1 for none
    bool random;  // "使用随机" checked first
    const char* end;
    int32_t answer;
  } cases[] = {
      {"NothingSelectedOkIsMinusOne", -1, false, "ok", -1},
      {"FirstMapOkIsZero", 0, false, "ok", 0},
      {"RandomCheckedStillSendsTheSelection", 2, true, "ok", 2},
      {"CancelIsMinusOne", 1, false, "cancel", -1},
      {"EscIsCancel", 1, false, "esc", -1},
      {"SixtySecondsWithoutAnswerIsZero", 2, false, "time", 0},
  };
  // One dialog serves all the cases, so anything left over from an earlier showing would upset a
  // later one.
  TestMapDialog d(&host, board);
  ASSERT_TRUE(d.Create(table));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host.choices.clear();
    // The dialog is only hidden between showings, so the selection of the previous case is removed
    // by hand.
    SendMessageA(Item(d, IDC_ITEM_LIST), LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    d.ShowAt(table);
    ASSERT_TRUE(IsWindowVisible(d.GetSafeHwnd()));
    if (c.row >= 0) SelectRow(d, c.row);
    if (c.random) {
      ClickItem(d, IDC_RANDOM_MAP);
      // The random box only locks the list; the row chosen before it stays selected, and OK sends
      // that row.
      EXPECT_FALSE(IsWindowEnabled(Item(d, IDC_ITEM_LIST)));
    }
    std::string end = c.end;
    if (end == "ok") ClickItem(d, IDOK);
    if (end == "cancel") ClickItem(d, IDCANCEL);
    if (end == "esc") {
      // The key goes to the window with the focus, so the focus is first put inside the dialog.
      SetFocus(Item(d, IDC_ITEM_LIST));
      t::InjectKey(VK_ESCAPE, 0, true);
      t::InjectKey(VK_ESCAPE, 0, false);
    }
    if (end == "time") {
      // 59990 ms must not be enough; the next 10 ms complete the 60000 and bring the answer 0,
      // although row 2 is selected.
      t::AdvanceClock(59990);
      EXPECT_TRUE(host.choices.empty());
      t::AdvanceClock(10);
    }
    EXPECT_EQ(host.choices, std::vector<int32_t>{c.answer});
    EXPECT_FALSE(IsWindowVisible(d.GetSafeHwnd()));
    // Nothing more comes of this showing: not the timer, not a late OK.
    t::AdvanceClock(120000);
    SendMessageA(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    EXPECT_EQ(host.choices.size(), 1u);
    // The box keeps its check when the dialog hides. It is cleared here because the next cases
    // click rows, which needs an enabled list. The extra answer from this Cancel is dropped by the
    // clear at the start of the next case.
    if (c.random) {
      d.ShowAt(table);
      ClickItem(d, IDC_RANDOM_MAP);  // unchecked again: the list is back in use
      EXPECT_TRUE(IsWindowEnabled(Item(d, IDC_ITEM_LIST)));
      ClickItem(d, IDCANCEL);
    }
  }
}

TEST_F(MapDialog, SelectingAMapShowsItOnThePreviewBoard) {
  TestMapDialog d(&host, board);
  ASSERT_TRUE(d.Create(table));
  d.ShowAt(table);
  EXPECT_EQ(ChildRect(d.GetPreviewWindow()), (RECT{20, 20, 120, 120}));
  // Drops the calls made at creation, so that index 0 below is the first call caused by the
  // selection.
  d.board.calls.clear();
  SelectRow(d, 2);
  ASSERT_EQ(d.board.Names(), (std::vector<std::string>{"InitNodes", "Update"}));
  EXPECT_EQ(d.board.calls[0].rows, 2);
  EXPECT_EQ(d.board.calls[0].cols, 3);
  // The full cell array is handed over, not just the 2 x 3 = 6 cells this map uses.
  ASSERT_EQ(d.board.calls[0].cells.size(), 250u);
  EXPECT_EQ(d.board.calls[0].cells[0], 3);

  // A map that does not fit the board is never drawn, whatever put it in the list.
  host.maps[1].rows = 50;
  d.board.calls.clear();
  SelectRow(d, 1);
  EXPECT_TRUE(d.board.calls.empty());
}

// The host still offers three maps, but without a board none is listed. Nothing can be selected,
// so OK gives the same -1 as an OK without a choice.
TEST_F(MapDialog, WithoutAPreviewBoardTheListStaysEmptyAndOkSendsMinusOne) {
  TestMapDialog d(&host, board, false);
  ASSERT_TRUE(d.Create(table));
  d.ShowAt(table);
  EXPECT_EQ(SendMessageA(Item(d, IDC_ITEM_LIST), LB_GETCOUNT, 0, 0), 0);
  t::PumpMessages();
  // The background is painted all the same.
  EXPECT_EQ(platform::win::GetWindowSurface(d.GetSafeHwnd())->Row(5)[5], 0xFFD6D6D6u);
  ClickItem(d, IDOK);
  EXPECT_EQ(host.choices, std::vector<int32_t>{-1});
}

TEST_F(MapDialog, TheDialogStandsCentredOverTheTableWindow) {
  MoveWindow(table, 40, 30, 700, 500, TRUE);  // at (140, 80) on the screen
  TestMapDialog d(&host, board);
  ASSERT_TRUE(d.Create(table));
  d.ShowAt(table);
  RECT r = WindowRect(d.GetSafeHwnd());
  // Half of the spare width is added to the table's left edge: a dialog 300 wide would stand at
  // 140 + (700 - 300) / 2 = 340.
  EXPECT_EQ(r.left, 140 + (700 - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, 80 + (500 - (r.bottom - r.top)) / 2);
}

TEST_F(MapDialog, OpenMapDialogReadsTheMapsAndCreatesTheDialogOnce) {
  // Emptied so that the six maps found below can only come from the game folder.
  host.maps.clear();
  host.link = GameLinkFolder();
  std::unique_ptr<CMapInfoDlg> dialog;
  OpenMapDialog(&dialog, &host, table);
  ASSERT_NE(dialog, nullptr);
  CMapInfoDlg* first = dialog.get();
  EXPECT_EQ(host.maps.size(), 6u);
  EXPECT_STREQ(host.maps[0].name, "满盘");
  // Shortens the list as a marker: a second reading would bring it back to six, so five shows that
  // the maps were left alone.
  host.maps.pop_back();
  OpenMapDialog(&dialog, &host, table);
  EXPECT_EQ(dialog.get(), first);
  EXPECT_EQ(host.maps.size(), 5u);
}

// The real board control as the preview, on the game folder's maps and pictures.
class MapDialogWithBoard : public MapDialog {
 protected:
  // COM is started before the board control's module is registered. The temporary registry is a
  // member and so exists before this runs.
  void SetUp() override {
    MapDialog::SetUp();
    CoInitialize(nullptr);
    ASSERT_EQ(platform::com::RegisterServerModule(module_test::GameModulePath("link.so")), S_OK);
  }
  // The windows go first, then unused modules are unloaded, and COM is closed last.
  void TearDown() override {
    MapDialog::TearDown();
    CoFreeUnusedLibraries();
    CoUninitialize();
  }
  module_test::TempRegistry registry_;
};

TEST_F(MapDialogWithBoard, TheBoardControlDrawsTheSelectedMap) {
  host.maps.clear();
  host.link = GameLinkFolder();
  std::unique_ptr<CMapInfoDlg> dialog;
  OpenMapDialog(&dialog, &host, table);
  ASSERT_NE(dialog->GetPreviewWindow(), nullptr);
  EXPECT_EQ(GetDlgItem(dialog->GetSafeHwnd(), CMapInfoDlg::kPreviewId), dialog->GetPreviewWindow());
  dialog->ShowAt(table);
  SelectRow(*dialog, 0);
  t::AdvanceClock(100);
  Snapshot(dialog->GetSafeHwnd(), "map_dialog");
  // Tiles are drawn over the board's blue.
  EXPECT_GT(DarkPixels(dialog->GetPreviewWindow(), RECT{0, 0, 100, 100}), 100);
  ClickItem(*dialog, IDOK);
  EXPECT_EQ(host.choices, std::vector<int32_t>{0});
  dialog.reset();
}

// ---- The sound-setting dialog ---------------------------------------------------------------------

std::string StoredSound() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kSoundSettingKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "<no key>";
  char value[16] = {};
  DWORD size = sizeof value, type = 0;
  LSTATUS rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(value) : "<no value>";
}

class SetDialog : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // Sound starts switched on, so the first press of the box in each test turns it off.
    table_.m_bSoundOn = 1;
    table_.m_crDialog2 = RGB(0xFC, 0xBF, 0x82);
    dialog.SetTable(&table_, [this](int32_t on) { switched.push_back(on); });
    dialog.SetImagePath(ImageFolder().c_str());
  }
  // The dialog is a member and would outlive the table window, so its window is destroyed before
  // the base fixture cleans up.
  void TearDown() override {
    dialog.DestroyWindow();
    DialogFixture::TearDown();
  }
  void Press(int id) {
    HWND h = GetDlgItem(dialog.GetSafeHwnd(), id);
    t::Click(h, 5, 5);
  }
  module_test::TempRegistry registry_;
  session_test::TestTable table_;
  CSetDialog dialog;
  std::vector<int32_t> switched;
};

TEST_F(SetDialog, SoundOffAndOkSilencesTheBoardAndStoresZeroInANewKey) {
  // Makes sure the key does not exist yet, so that the store below has to create it.
  ASSERT_EQ(StoredSound(), "<no key>");
  dialog.ShowOver(table);
  ASSERT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));
  EXPECT_TRUE(dialog.SoundBox().IsChecked());
  t::PumpMessages();
  Snapshot(dialog.GetSafeHwnd(), "set_dialog");
  Press(IDC_SOUND_BOX);
  EXPECT_FALSE(dialog.SoundBox().IsChecked());
  Press(IDOK);
  // OK hides the window without destroying it; the same dialog is shown again further down.
  EXPECT_FALSE(IsWindowVisible(dialog.GetSafeHwnd()));
  EXPECT_EQ(table_.m_bSoundOn, 0);
  EXPECT_EQ(switched, std::vector<int32_t>{0});
  EXPECT_EQ(StoredSound(), "0");

  // Back on: the existing key takes "1".
  dialog.ShowOver(table);
  Press(IDC_SOUND_BOX);
  Press(IDOK);
  EXPECT_EQ(table_.m_bSoundOn, 1);
  EXPECT_EQ(StoredSound(), "1");
}

TEST_F(SetDialog, CancelChangesNothingAndTheBoxKeepsItsLastLook) {
  dialog.ShowOver(table);
  Press(IDC_SOUND_BOX);
  Press(IDCANCEL);
  EXPECT_FALSE(IsWindowVisible(dialog.GetSafeHwnd()));
  EXPECT_EQ(table_.m_bSoundOn, 1);
  EXPECT_TRUE(switched.empty());
  // Cancel does not even create the key.
  EXPECT_EQ(StoredSound(), "<no key>");
  // The box is set from the table only once: the cancelled change still shows.
  dialog.ShowOver(table);
  EXPECT_FALSE(dialog.SoundBox().IsChecked());
}

TEST_F(SetDialog, StandsCentredOverTheTableAndThePictureCloseMarkCancels) {
  dialog.ShowOver(table);
  RECT r = WindowRect(dialog.GetSafeHwnd());
  // The table window stands at (100, 50) and measures 800 x 600; half of what the dialog leaves
  // free goes on each side.
  EXPECT_EQ(r.left, 100 + (800 - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, 50 + (600 - (r.bottom - r.top)) / 2);
  EXPECT_EQ(ChildRect(GetDlgItem(dialog.GetSafeHwnd(), IDOK)).right - ChildRect(GetDlgItem(dialog.GetSafeHwnd(), IDOK)).left, 50);
  int width = r.right - r.left;
  // Both clicks are measured from the right edge: 45 pixels in misses the mark, 25 pixels in hits
  // it.
  t::Click(dialog.GetSafeHwnd(), width - 45, 20);  // outside the mark: still shown
  t::PumpMessages();
  EXPECT_TRUE(IsWindowVisible(dialog.GetSafeHwnd()));
  t::Click(dialog.GetSafeHwnd(), width - 25, 20);
  t::PumpMessages();
  EXPECT_FALSE(IsWindowVisible(dialog.GetSafeHwnd()));
  EXPECT_EQ(StoredSound(), "<no key>");
}

// ---- The style dialog -------------------------------------------------------------------------------

class RecordingStyleTable : public StyleDialogHost {
 public:
  std::vector<StyleInfo>& GetStyleList() override { return styles; }
  std::string GetLinkFolder() override { return link; }
  int16_t GetCurrentStyle() override { return current; }
  // Both setters log their name with the style and update current, so the next showing starts from
  // the style just chosen.
  void LoadStyleImages(int16_t s) override {
    calls.push_back("LoadStyleImages " + std::to_string(s));
    current = s;
  }
  void ChangeStyle(int16_t s) override {
    calls.push_back("ChangeStyle " + std::to_string(s));
    current = s;
  }
  std::vector<StyleInfo> styles;
  std::string link = GameLinkFolder();
  // -1 stands for no style loaded yet, the state in which the choice goes to LoadStyleImages.
  int16_t current = -1;
  std::vector<std::string> calls;
};

class StyleDialog : public DialogFixture {
 protected:
  // Runs the dialog modally; `during` acts on it from inside its loop.
  void Run(std::function<void(HWND)> during) {
    struct Ctx {
      std::function<void(HWND)> f;
    };
    // A timer callback has to be a lambda without captures, so it reaches the context through a
    // static pointer. The context itself is a local that stays alive because Run is blocked for as
    // long as the dialog is open.
    static Ctx* ctx;
    Ctx c{std::move(during)};
    ctx = &c;
    // A timer of the table window reaches into the modal loop once the dialog is up.
    SetTimer(table, 1, 10, [](HWND h, UINT, UINT_PTR id, DWORD) {
      // Stopped before f runs, since f may pump messages and the timer would otherwise fire again
      // in the middle of it.
      KillTimer(h, id);
      HWND dlg = FindWindowA(nullptr, "风格");
      ctx->f(dlg);
    });
    ShowStyleDialog(&host);
  }
  static HWND Item(HWND d, int id) { return GetDlgItem(d, id); }
  // Gives the handle the picture control holds, so a test can compare it with the preview kept in
  // the host's list.
  static HBITMAP Shown(HWND d) {
    return reinterpret_cast<HBITMAP>(SendMessageA(Item(d, IDC_STYLE_PICTURE), STM_GETIMAGE, IMAGE_BITMAP, 0));
  }
  static void Select(HWND d, int row) {
    HWND list = Item(d, IDC_ITEM_LIST);
    RECT r{};
    SendMessageA(list, LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    t::Click(list, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  RecordingStyleTable host;
};

TEST_F(StyleDialog, TheListFollowsStyleTxtAndThePreviewComesFromTheListPosition) {
  Run([&](HWND d) {
    ASSERT_NE(d, nullptr);
    HWND list = Item(d, IDC_ITEM_LIST);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 3);
    char name[50] = {};
    SendMessageA(list, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(name));
    EXPECT_STREQ(name, "青瓷");
    // The first row is preselected even though current is still -1.
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);
    EXPECT_EQ(Shown(d), host.styles[0].preview);
    EXPECT_NE(host.styles[0].preview, nullptr);
    // The picture control takes the preview's size.
    RECT pic = ChildRect(Item(d, IDC_STYLE_PICTURE));
    EXPECT_EQ(pic.right - pic.left, 140);
    Select(d, 2);
    EXPECT_EQ(Shown(d), host.styles[2].preview);
    t::PumpMessages();
    Snapshot(d, "style_dialog");
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  // Before any style is loaded the choice goes to every board.
  EXPECT_EQ(host.calls, std::vector<std::string>{"LoadStyleImages 2"});
}

// A list that already has entries is used as it is: two styles stay two, although the folder's own
// list has three. Row 1 has the id 0, yet the call is ChangeStyle 1, so the position is what is
// sent.
TEST_F(StyleDialog, LaterChoicesGoToTheOwnBoardAndThePreviewsAreLoadedOnce) {
  // Ids in the file differ from the positions: the preview is still by position.
  host.styles.resize(2);
  host.styles[0].id = 9, host.styles[1].id = 0;
  std::snprintf(host.styles[1].name, sizeof host.styles[1].name, "青瓷");
  // A style counts as loaded, which turns the choice into ChangeStyle instead of LoadStyleImages.
  host.current = 0;
  HBITMAP first = nullptr;
  Run([&](HWND d) {
    EXPECT_EQ(SendMessageA(Item(d, IDC_ITEM_LIST), LB_GETCOUNT, 0, 0), 2);
    first = host.styles[1].preview;
    BITMAP bm{};
    // Succeeds only for a live bitmap, so the preview was really loaded and is not just a leftover
    // value.
    EXPECT_TRUE(GetObjectA(first, sizeof bm, &bm));
    Select(d, 1);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(host.calls, std::vector<std::string>{"ChangeStyle 1"});
  Run([&](HWND d) { SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0); });
  // The same handle after a second showing means the picture was not loaded again.
  EXPECT_EQ(host.styles[1].preview, first);
  EXPECT_EQ(host.calls.size(), 1u);
}

TEST_F(StyleDialog, WithNoStyleTheListIsEmptyAndOkChangesNothing) {
  // There is no style list to read at this path and the host has no styles of its own, so OK finds
  // nothing selected.
  host.link = "C:\\nowhere\\link";
  Run([&](HWND d) {
    EXPECT_EQ(SendMessageA(Item(d, IDC_ITEM_LIST), LB_GETCOUNT, 0, 0), 0);
    EXPECT_EQ(Shown(d), nullptr);
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_TRUE(host.calls.empty());
}

}  // namespace
