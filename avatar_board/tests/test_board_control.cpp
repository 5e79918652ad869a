// The avatar board control as the table hosts it: the module registered in a temporary
// registry, the control created through the COM runtime by its ProgID, given the program's
// folder and the local person, and painted into its window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "avatar_board/board_interface.h"
#include "platform/base/path.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/display/display.h"
#include "platform/win/testing.h"
#include "avatar_board/my_board.h"
#include "table_framework/avatar_item.h"

using platform::com::AxControl;
using platform::com::ComPtr;
using namespace module_test;

namespace {

std::string GameFolderWin() {
  const char* dir = std::getenv("TORVANE_GAME_DIR");
  return platform::ToWindowsPath(std::filesystem::absolute(dir ? dir : ".").string());
}

bool NearTextColour(uint32_t px) {
  const int r = (px >> 16) & 0xFF, g = (px >> 8) & 0xFF, b = px & 0xFF;
  // The text colour and its smoothed edges: dark, blue above red.
  return (r + g + b) / 3 < 150 && b >= r;
}

// Pixels of the text colour inside a box of the composed window.
int TextPixels(const platform::gfx::ImageBuffer& img, int x, int y, int w, int h) {
  int n = 0;
  for (int yy = std::max(y, 0); yy < std::min(y + h, img.height); ++yy)
    for (int xx = std::max(x, 0); xx < std::min(x + w, img.width); ++xx) n += NearTextColour(img.at(xx, yy));
  return n;
}

class BoardControl : public ModuleHostTest {
 protected:
  BoardControl() : ModuleHostTest(GameModulePath("Pavolet.so")) {}
  void TearDown() override {
    board_.Release();
    control_.reset();
    platform::win::testing::ResetSystemMetrics();
    ModuleHostTest::TearDown();
  }

  void CreateBoard() {
    ASSERT_EQ(AxControl::Create(kBoardProgId, parent_, 32785, RECT{0, 0, 400, 300}, &control_), S_OK);
    board_ = control_->Query<IBoard>();
    ASSERT_TRUE(board_);
  }

  // The fields the control reads, at their positions in the table's person record.
  struct Person {
    uint8_t bytes[256] = {};
    void Name(size_t at, const char* text) { std::strcpy(reinterpret_cast<char*>(bytes + at), text); }
    void Int(size_t at, int32_t v) { std::memcpy(bytes + at, &v, sizeof v); }
    intptr_t Address() { return reinterpret_cast<intptr_t>(bytes); }
  };
  static Person MakePerson() {
    Person p;
    p.Name(board_person::kUsername, "linker01");
    p.Name(board_person::kNickname, "小明");
    p.Int(board_person::kGameScore, 1234);
    p.Int(board_person::kMoney, 56);
    p.Int(board_person::kWealth, 7890);
    return p;
  }

  std::unique_ptr<AxControl> control_;
  ComPtr<IBoard> board_;
};

TEST_F(BoardControl, RegistersTheClassAndTypeLibraryTheHostChecks) {
  EXPECT_EQ(ReadKey("Pavolet.Board"), "Board Class");
  EXPECT_EQ(ReadKey("Pavolet.Board\\CurVer"), "Pavolet.Board.1");
  EXPECT_EQ(ReadKey("CLSID\\{E889ED7E-205C-402A-8E21-067ED6984690}\\TypeLib"), "{D35E589C-C1D4-4064-A610-922826EB3D1C}");
  EXPECT_EQ(platform::com::CheckTypeLibVersion(LIBID_PAVOLETLib, 1, 0), S_OK);
  EXPECT_NE(platform::com::CheckTypeLibVersion(LIBID_PAVOLETLib, 1, 1), S_OK);
  CreateBoard();
  // The show-board interface and IBoard are one object; show-board calls change nothing.
  ComPtr<IShowBoard> show = control_->Query<IShowBoard>();
  ASSERT_TRUE(show);
  EXPECT_EQ(show->SetString(0, 139, 3, reinterpret_cast<intptr_t>("abc")), S_OK);
  EXPECT_EQ(show->AddPoke(1, 2, 3, 4, 5, 6, 7, 8), S_OK);
  OLE_COLOR c = 1;
  EXPECT_EQ(show->put_BackColor(0xFF), S_OK);
  EXPECT_EQ(show->get_BackColor(&c), S_OK);
  EXPECT_EQ(c, 0u);
}

TEST_F(BoardControl, PaintsTheBackgroundAndFourLinesOfThePerson) {
  CreateBoard();
  const std::string folder = GameFolderWin();
  ASSERT_EQ(board_->SetImagePath(reinterpret_cast<intptr_t>(folder.c_str())), S_OK);
  Person person = MakePerson();
  ASSERT_EQ(board_->SetAvactItem(person.Address(), 0), S_OK);
  ASSERT_EQ(board_->Redraw(), S_OK);
  platform::win::testing::PumpMessages();

  platform::gfx::ImageBuffer img;
  ASSERT_TRUE(platform::display::ComposeWindow(control_->Window(), &img));
  ASSERT_EQ(img.width, 400);
  // The background covers the window: no pixel is left black.
  EXPECT_NE(img.at(390, 290) & 0xFFFFFF, 0u);
  EXPECT_NE(img.at(5, 5) & 0xFFFFFF, 0u);
  // On a 1024-wide screen the lines start at (100, 20) and follow 30 pixels apart; nothing is
  // written between them or left of them.
  for (int line = 0; line < 4; ++line) EXPECT_GT(TextPixels(img, 100, 20 + 30 * line, 150, 20), 10) << line;
  EXPECT_EQ(TextPixels(img, 100, 135, 150, 40), 0);
  EXPECT_EQ(TextPixels(img, 0, 170, 100, 100), 0);

  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  const std::string png = std::string(out ? out : ".") + "/avatar_board.png";
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(control_->Window(), png));

  // The person is read in place at every paint.
  person.Int(board_person::kGameScore, 0);
  person.Name(board_person::kUsername, "");
  ASSERT_EQ(board_->Redraw(), S_OK);
  platform::win::testing::PumpMessages();
  ASSERT_TRUE(platform::display::ComposeWindow(control_->Window(), &img));
  EXPECT_GT(TextPixels(img, 100, 20, 150, 20), 10);
}

TEST_F(BoardControl, ANarrowScreenMovesTheLinesBesideTheSmallerBox) {
  platform::win::testing::SetSystemMetric(SM_CXSCREEN, 800);
  CreateBoard();
  const std::string folder = GameFolderWin();
  Person person = MakePerson();
  board_->SetImagePath(reinterpret_cast<intptr_t>(folder.c_str()));
  board_->SetAvactItem(person.Address(), 0);
  board_->Redraw();
  platform::win::testing::PumpMessages();
  platform::gfx::ImageBuffer img;
  ASSERT_TRUE(platform::display::ComposeWindow(control_->Window(), &img));
  for (int line = 0; line < 4; ++line) EXPECT_GT(TextPixels(img, 55, 30 * line, 150, 20), 10) << line;
  EXPECT_EQ(TextPixels(img, 0, 0, 50, 120), 0);
  platform::win::testing::ResetSystemMetrics();
}

TEST_F(BoardControl, WithoutAPersonOnlyTheBackgroundIsDrawn) {
  CreateBoard();
  const std::string folder = GameFolderWin();
  board_->SetImagePath(reinterpret_cast<intptr_t>(folder.c_str()));
  board_->Redraw();
  platform::win::testing::PumpMessages();
  platform::gfx::ImageBuffer img;
  ASSERT_TRUE(platform::display::ComposeWindow(control_->Window(), &img));
  EXPECT_EQ(TextPixels(img, 0, 0, 400, 300), 0);
}

// The local player's avatar: the first item with an identifier gets the avatar window, in the
// box beside the lines; the picture animates on the window's own timer.
CAvact_Adv_Item AvatarItem(const std::string& picture, int32_t id) {
  CAvact_Adv_Item item;
  item.m_nId = id;
  item.m_nType = 1;
  const std::string path = GameFolderWin() + "\\qvshow\\" + picture;
  std::strncpy(item.m_szPath, path.c_str(), sizeof item.m_szPath - 1);
  return item;
}

HWND AvatarWindowOf(HWND control) {
  for (HWND child = GetWindow(control, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    char cls[32] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (std::string(cls) == "avactwnd") return child;
  }
  return nullptr;
}

TEST_F(BoardControl, TheFirstItemWithAnIdentifierGetsTheAvatarWindowInTheBox) {
  const struct {
    int screen;
    RECT box;
  } screens[] = {{1024, {5, 5, 95, 165}}, {800, {-15, 0, 75, 160}}};
  for (const auto& s : screens) {
    platform::win::testing::SetSystemMetric(SM_CXSCREEN, s.screen);
    CreateBoard();
    const std::string folder = GameFolderWin();
    board_->SetImagePath(reinterpret_cast<intptr_t>(folder.c_str()));
    Person person = MakePerson();
    CAvact_Adv_Item none;  // no identifier: no window
    ASSERT_EQ(board_->SetAvactItem(person.Address(), reinterpret_cast<intptr_t>(&none)), S_OK);
    EXPECT_EQ(AvatarWindowOf(control_->Window()), nullptr);
    CAvact_Adv_Item robot = AvatarItem("robot.gif", 1001), cat = AvatarItem("cat.gif", 1002);
    ASSERT_EQ(board_->SetAvactItem(person.Address(), reinterpret_cast<intptr_t>(&robot)), S_OK);
    ASSERT_EQ(board_->SetAvactItem(person.Address(), reinterpret_cast<intptr_t>(&cat)), S_OK);
    board_->Redraw();
    platform::win::testing::PumpMessages();
    HWND avatar = AvatarWindowOf(control_->Window());
    ASSERT_NE(avatar, nullptr) << s.screen;
    EXPECT_EQ(GetDlgCtrlID(avatar) % 10, 0);
    EXPECT_GE(GetDlgCtrlID(avatar), 5000);
    RECT r{};
    GetWindowRect(avatar, &r);
    POINT origin{0, 0};
    ClientToScreen(control_->Window(), &origin);
    EXPECT_EQ(r.left - origin.x, s.box.left) << s.screen;
    EXPECT_EQ(r.top - origin.y, s.box.top);
    EXPECT_EQ(r.right - r.left, 90);
    EXPECT_EQ(r.bottom - r.top, 160);

    // The robot, not the cat: its antenna light changes on timer 230, 400 ms a frame.
    platform::gfx::ImageBuffer a, b;
    ASSERT_TRUE(platform::display::ComposeWindow(avatar, &a));
    EXPECT_FALSE(KillTimer(avatar, 250));  // the table client's timer is not this module's
    platform::win::testing::AdvanceClock(400);
    platform::win::testing::PumpMessages();
    ASSERT_TRUE(platform::display::ComposeWindow(avatar, &b));
    EXPECT_NE(a.at(45, 31) & 0xFFFFFF, b.at(45, 31) & 0xFFFFFF);
    EXPECT_EQ(a.at(45, 140) & 0xFFFFFF, b.at(45, 140) & 0xFFFFFF);  // the robot's chest plate, not the cat's fur

    if (s.screen == 1024) {
      const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
      EXPECT_TRUE(platform::display::SnapshotWindowToPNG(control_->Window(),
                                                         std::string(out ? out : ".") + "/avatar_board_avatar.png"));
    }
    board_.Release();
    control_.reset();
  }
  platform::win::testing::ResetSystemMetrics();
}

}  // namespace
