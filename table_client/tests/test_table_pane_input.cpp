// The chat and the person list at the whole table, driven by keys and clicks: a typed line
// goes out as 3009 before the start and 3021 after, a chat-banned person's line is refused
// with the notice, the lines' menu saves the chat, an action's line plays its action again;
// a right click on a person's row opens the information menu (with a PNG of the table with
// the menu open), a double click sets the chat target, and a person who has left raises
// nothing.
#include <filesystem>
#include <fstream>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/gfx/image.h"
#include "platform/win/common_dialogs.h"
#include "platform/win/menu.h"
#include "table_client/tests/table_fixture.h"
#include "table_ui/show_elements.h"

using namespace table_test;

namespace {

constexpr int kRowTop = 20, kRow = 20;  // the person list's header and row heights

class TablePanes : public TableFixture {
 protected:
  void TearDown() override {
    wt::SetMenuAnswer(nullptr);
    wt::SetSaveFileAnswer(nullptr);
    TableFixture::TearDown();
  }
  void OpenTable() {
    theApp.Settings().m_strCurrentDirectory = GameFolderWin();  // the lobby's folder: the room libraries
    Open(1024, 768);
    ASSERT_FALSE(theApp.IsPartFailed());
    chat_ = table->GameManager().m_pChat;
    list_ = table->GameManager().m_pPersonList->GetControlWindow();
    chat_->SetSocket(&socket);
    ASSERT_NE(list_, nullptr);
    ASSERT_NE(chat_->GetControlWindow(), nullptr);
    wt::TakeTrackedMenuCount();
  }
  HWND Chat() const { return chat_->GetControlWindow(); }
  RECT ChatClient() const {
    RECT r{};
    GetClientRect(Chat(), &r);
    return r;
  }
  // Types the text into the chat's input line as the keyboard does and presses Enter.
  void Say(const std::string& text) {
    const RECT c = ChatClient();
    wt::Click(Chat(), 20, c.bottom - 14);  // the input line takes the focus
    for (unsigned char ch : text) PostMessageA(Chat(), WM_CHAR, ch, 0);
    wt::PumpMessages();
    wt::InjectKey(VK_RETURN, 0, true);
    wt::InjectKey(VK_RETURN, 0, false);
    wt::PumpMessages();
  }
  void RightClickRow(int row) {
    wt::InjectMouse(list_, WM_RBUTTONDOWN, 60, kRowTop + row * kRow + 10);
    wt::InjectMouse(list_, WM_RBUTTONUP, 60, kRowTop + row * kRow + 10);
  }
  std::string Target() {
    VARIANT v{};
    platform::com::DispInvoke(chat_->m_wndChat->Dispatch(), ptb_controls::parley_dispid::kChatTarget,
                              DISPATCH_PROPERTYGET, {}, &v);
    std::string s = v.vt == VT_BSTR ? platform::Utf16ToCp936(std::u16string_view(v.bstrVal, SysStringLen(v.bstrVal))) : "";
    VariantClear(&v);
    return s;
  }
  CGameChatImp* chat_ = nullptr;
  HWND list_ = nullptr;
};

TEST_F(TablePanes, ATypedLineGoesOutAs3009BeforeTheStartAnd3021After) {
  OpenTable();
  CLinkSalonImp* t = table->GetTable();
  ASSERT_NE(t, nullptr);
  socket.calls.clear();
  Say("hi");
  t->m_bTableStarted = 1;
  Say("hi");
  Say("");  // an empty line sends nothing
  const auto sent = socket.Sent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].code, 3009);
  EXPECT_EQ(sent[1].code, 3021);
  // "玩家一(玩家一)说：hi" is 20 bytes in cp936: a body of 48 + 21, length field + 17, 49 more sent.
  for (const auto& f : sent) {
    EXPECT_EQ(f.body.size(), 69u);
    EXPECT_EQ(f.length, 86u);
    EXPECT_EQ(f.size, 118u);
    CPtbChatMessage_InDesk m;
    ASSERT_TRUE(m.Unpack(f.body.data(), f.body.size()));
    EXPECT_EQ(m.text, "玩家一(玩家一)说：hi");
    EXPECT_EQ(m.header.person_id, 1001);
    EXPECT_EQ(m.header.size, 9);
  }
}

TEST_F(TablePanes, AChatBannedPersonsLineIsRefusedWithTheNotice) {
  OpenTable();
  theApp.Settings().m_pMe->forbidtype = 0x8000;
  socket.calls.clear();
  // The notice is a timed dialog: it holds the line's event for its 4 s on the virtual clock.
  const DWORD before = GetTickCount();
  Say("hi");
  EXPECT_GE(GetTickCount() - before, 4000u);
  EXPECT_TRUE(socket.Sent(3009).empty());
  EXPECT_TRUE(socket.Sent(3021).empty());
}

TEST_F(TablePanes, TheLinesMenuSavesTheChatThroughTheSaveDialog) {
  OpenTable();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / ("torvane_chat_" + std::to_string(getpid()) + ".txt");
  std::filesystem::remove(file);
  wt::TakeSaveFileDialogCount();
  wt::SetSaveFileAnswer([&](const OPENFILENAMEA&) { return platform::ToWindowsPath(file.string()); });
  wt::SetMenuAnswer([](const wt::TrackedMenu& m) { return m.texts == std::vector<std::string>{"保存聊天记录"} ? m.ids[0] : 0u; });
  wt::InjectMouse(Chat(), WM_RBUTTONDOWN, 40, 30);
  wt::InjectMouse(Chat(), WM_RBUTTONUP, 40, 30);
  EXPECT_EQ(wt::TakeSaveFileDialogCount(), 1);
  EXPECT_TRUE(std::filesystem::exists(file));
  std::filesystem::remove(file);
  // Dismissing the menu opens no dialog.
  wt::SetMenuAnswer(nullptr);
  wt::InjectMouse(Chat(), WM_RBUTTONUP, 40, 30);
  EXPECT_EQ(wt::TakeSaveFileDialogCount(), 0);
}

TEST_F(TablePanes, AnActionsLineClickedPlaysItAgainAndAForeignItemIsIgnored) {
  OpenTable();
  CLinkSalonImp* t = table->GetTable();
  ASSERT_NE(t, nullptr);
  auto item = std::make_unique<CActionItem>();
  item->SetName("鲜花");
  item->m_sizeShow = SIZE{120, 90};
  CActionItem* known = item.get();
  t->m_ActionManager.m_items.push_back(std::move(item));
  CActionItem foreign;
  const RECT c = ChatClient();
  auto clickLine = [&](CActionItem* action) {
    ActionChatLine line{};
    FillActionChatLine(line, "电脑二对你使用了[鲜花]", 10, 22, action);
    chat_->ControlCommand(reinterpret_cast<intptr_t>(&line));
    wt::Click(Chat(), 30, c.bottom - 26 - 4 - 8);  // the newest line, just above the input line
    wt::PumpMessages();
  };
  auto popupShown = [&] {
    CFlashWnd* w = t->FlashWnd(0);
    return w && w->GetHostWindow() && IsWindowVisible(w->GetHostWindow());
  };
  clickLine(&foreign);
  EXPECT_FALSE(popupShown());
  clickLine(known);
  EXPECT_TRUE(popupShown());
}

TEST_F(TablePanes, ARightClickOnARowOpensTheInformationMenuAndADoubleClickSetsTheTarget) {
  OpenTable();
  // A few lines in the chat, as a table shows them.
  const struct {
    const char* text;
    uint32_t colour;
  } lines[] = {{"电脑二(电脑二)说：大家好，开始吧", 0x000000}, {"看客(看客[旁观<玩家一>])说：加油!", 0x808000},
               {"电脑三(电脑三)说：这局我先来，谁也别想赢我，哈哈哈哈", 0x000000}, {"系统：看客进入了房间", 0x0000C0}};
  for (const auto& l : lines) {
    ChatTextStyle style;
    style.colour = l.colour;
    chat_->ShowInstantMessage(style, l.text);
  }
  wt::PumpMessages();
  // The table with the menu open, as the user sees it.
  platform::gfx::ImageBuffer shot;
  wt::TrackedMenu menu;
  wt::SetMenuAnswer([&](const wt::TrackedMenu& m) {
    menu = m;
    platform::display::ComposeWindow(frame->m_hWnd, &shot);
    return 0u;
  });
  RightClickRow(1);  // 电脑二
  ASSERT_EQ(wt::TakeTrackedMenuCount(), 1);
  ASSERT_EQ(menu.texts.size(), 7u);
  EXPECT_EQ(menu.texts[0], "魔法动作");
  EXPECT_EQ(menu.texts[1], "用户名：电脑二,昵称:电脑二,当前状态：游戏");
  EXPECT_EQ(menu.texts[2], "桌子:1,座位:1,旁观号:-1");
  EXPECT_EQ(menu.texts[6], "身份：无");
  EXPECT_EQ(menu.owner, table->m_hWnd);
  RECT frameRect{};
  GetWindowRect(frame->m_hWnd, &frameRect);
  ASSERT_GT(shot.width, 0);
  for (int y = 0; y < menu.height; ++y)
    for (int x = 0; x < menu.width; ++x) {
      const int sx = menu.at.x - frameRect.left + x, sy = menu.at.y - frameRect.top + y;
      if (sx >= 0 && sy >= 0 && sx < shot.width && sy < shot.height)
        shot.px[static_cast<size_t>(sy) * static_cast<size_t>(shot.width) + static_cast<size_t>(sx)] =
            menu.pixels[static_cast<size_t>(y) * static_cast<size_t>(menu.width) + static_cast<size_t>(x)];
    }
  const std::filesystem::path dir = std::filesystem::path(TORVANE_BUILD_DIR) / "snapshots";
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(platform::gfx::WritePng((dir / "table_person_menu.png").string(), shot.view(), true));

  // A double click on 看客's row makes it the chat's target.
  SendMessageA(list_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(60, kRowTop + 3 * kRow + 10));
  EXPECT_EQ(Target(), "看客");
  EXPECT_EQ(wt::TakeTrackedMenuCount(), 0);
}

TEST_F(TablePanes, APersonWhoLeftRaisesNothing) {
  OpenTable();
  CLinkSalonImp* t = table->GetTable();
  ASSERT_NE(t, nullptr);
  // 看客 (1004, the fourth row) leaves: 3027 with the id.
  std::vector<uint8_t> leave(12, 0);
  leave[2] = 0x03;
  leave[3] = 0xEC;
  t->HandlePersonMessage(3027, static_cast<int32_t>(leave.size() + 17), leave.data(), static_cast<int32_t>(leave.size() + 17));
  wt::PumpMessages();
  ASSERT_EQ(theApp.Settings().m_Persons.size(), 3u);
  char text[256] = {};
  GetWindowTextA(list_, text, sizeof text);
  EXPECT_EQ(std::string(text).find("看客"), std::string::npos);
  RightClickRow(3);
  SendMessageA(list_, WM_LBUTTONDBLCLK, 0, MAKELPARAM(60, kRowTop + 3 * kRow + 10));
  EXPECT_EQ(wt::TakeTrackedMenuCount(), 0);
  EXPECT_EQ(Target(), "");
  // The rows still there still answer.
  RightClickRow(2);
  EXPECT_EQ(wt::TakeTrackedMenuCount(), 1);
}

// The game folder's picture library holds everything the caption and person-list elements
// read, with real pictures: the caption's five icons and two bitmaps, the list's values and
// background, the five status icons, the room-library prefix.
TEST(PictureLibrary, HoldsTheCaptionAndPersonListPieces) {
  wt::ResetWindowSystem();
  HINSTANCE lib = LoadLibraryExA((GameFolderWin() + "\\imgpack11.dll").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(lib, nullptr);
  {
    CTableShowElements e;
    e.LoadSkin(lib);
    CCaptionShowElements* caption = e.GetCaptionElements();
    for (HICON icon : caption->m_icons) EXPECT_NE(icon, nullptr);
    EXPECT_NE(caption->m_bmpMenuBack, nullptr);
    EXPECT_NE(caption->m_bmpDialogBack, nullptr);
    CTable_PersonListShowElements* list = e.GetPersonListElements();
    EXPECT_EQ(list->m_nValues[0], 20);
    EXPECT_EQ(list->m_nColors[3], 16777215);
    EXPECT_NE(list->m_bmpBack, nullptr);
    ASSERT_EQ(list->SkinIcons().size(), 5u);
    for (HICON icon : list->SkinIcons()) EXPECT_NE(icon, nullptr);
    EXPECT_STREQ(list->Prefix(), "room");
  }
  FreeLibrary(lib);
}

}  // namespace
