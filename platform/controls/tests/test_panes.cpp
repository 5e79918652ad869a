// The stand-in panes as the table shows them: the browser keeps the address it is sent to and
// shows its panel; the chat, person-list and ranking-list controls draw what they were given.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <string>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/controls/outside_controls.h"
#include "platform/controls/ptb_controls.h"
#include "platform/display/display.h"
#include "platform/win/testing.h"

using platform::com::AxControl;
using platform::com::ComPtr;
using namespace ptb_controls;

namespace {

// The result owns its BSTR, so the caller must hand it to VariantClear once the call it was made
// for is over.
VARIANT Bstr(const char* text) {
  VARIANT v{};
  v.vt = VT_BSTR;
  v.bstrVal = platform::com::BstrFromCp936(text);
  return v;
}

// Pixels that differ from the pane's plain background.
int Drawn(HWND hwnd, const RECT& box) {
  // A window that can't be composed gives -1, which fails both an "is blank" check for 0 and a
  // "has text" check for more than some count, so a failed capture can't pass as an empty pane.
  platform::gfx::ImageBuffer img;
  if (!platform::display::ComposeWindow(hwnd, &img)) return -1;
  int n = 0;
  // The box is clipped to the image, with right and bottom exclusive, so a box larger than the
  // window counts just the pixels that exist.
  for (int y = std::max<int>(box.top, 0); y < std::min<int>(box.bottom, img.height); ++y)
    for (int x = std::max<int>(box.left, 0); x < std::min<int>(box.right, img.width); ++x) {
      const uint32_t p = img.at(x, y) & 0xFFFFFF;
      const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
      // A pixel counts when the mean of its channels is under 160. Pure red (255, 0, 0) has mean
      // 85 and counts; light grey (192, 192, 192) and white do not, so light backgrounds and pale
      // lines stay out of the result.
      n += (r + g + b) / 3 < 160;
    }
  return n;
}

// RDW_UPDATENOW paints before the call returns, and the pump then handles messages still in the
// queue. Call this between changing a control and counting its pixels, or the count may see the
// old picture.
void Repaint(HWND hwnd) {
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  platform::win::testing::PumpMessages();
}

// The image is for people to look at and is not compared with anything. Without the environment
// variable it goes to the current directory; a failed write fails the test but lets it run on.
void Snapshot(HWND hwnd, const char* name) {
  const char* out = std::getenv("TORVANE_SNAPSHOT_DIR");
  EXPECT_TRUE(platform::display::SnapshotWindowToPNG(hwnd, std::string(out ? out : ".") + "/" + name));
}

// Each test makes one control through Create, talks to it through its dispatch or a queried
// interface, repaints it and then judges the result by counting dark pixels in chosen bands.
class Panes : public module_test::ModuleHostTest {
 protected:
  Panes() : ModuleHostTest(module_test::GameModulePath("PtbControls.so")) {}
  void TearDown() override {
    // The control has to be gone before the base fixture starts its own teardown, because it was
    // created inside parent_.
    control_.reset();
    ModuleHostTest::TearDown();
  }
  // Returns null when creation failed. EXPECT is used because the ASSERT macros return without a
  // value and so can't stand in a function that returns a window.
  HWND Create(const CLSID& clsid, int w, int h) {
    EXPECT_EQ(AxControl::Create(clsid, parent_, 100, RECT{0, 0, w, h}, &control_), S_OK);
    return control_ ? control_->Window() : nullptr;
  }
  std::unique_ptr<AxControl> control_;
};

TEST_F(Panes, TheBrowserKeepsTheAddressItNavigatesTo) {
  EXPECT_EQ(module_test::ReadKey("Shell.Explorer.2\\CLSID"), "{8856F961-340A-11D0-A96B-00C04FD705A2}");
  HWND hwnd = Create(kClsidWebBrowser, 280, 60);
  ASSERT_NE(hwnd, nullptr);
  VARIANT empty{};
  VARIANT url = Bstr("http://ads.example/table?id=7");
  ASSERT_EQ(platform::com::DispInvoke(control_->Dispatch(), browser_dispid::kNavigate, DISPATCH_METHOD,
                                      {url, empty, empty, empty, empty}),
            S_OK);
  // The caller's string is freed before the address is read back, so the comparison below holds
  // only if the control kept a copy of its own.
  VariantClear(&url);
  VARIANT got{};
  ASSERT_EQ(platform::com::DispInvoke(control_->Dispatch(), browser_dispid::kLocationUrl, DISPATCH_PROPERTYGET, {},
                                      &got),
            S_OK);
  ASSERT_EQ(got.vt, VT_BSTR);
  // The length comes from the BSTR's own count rather than from a search for the terminator. The
  // UTF-16 text is converted back to code page 936 to compare it with the bytes that went in.
  EXPECT_EQ(platform::Utf16ToCp936(std::u16string_view(got.bstrVal, SysStringLen(got.bstrVal))),
            "http://ads.example/table?id=7");
  VariantClear(&got);
  // A number is no address.
  EXPECT_EQ(platform::com::DispInvoke(control_->Dispatch(), browser_dispid::kNavigate, DISPATCH_METHOD,
                                      {platform::com::VarI4(5)}),
            DISP_E_TYPEMISMATCH);
  Repaint(hwnd);
  // The panel must still draw after the rejected call above.
  EXPECT_GT(Drawn(hwnd, RECT{0, 0, 280, 60}), 20);
  Snapshot(hwnd, "browser_pane.png");
}

TEST_F(Panes, TheChatShowsItsLinesNewestAtTheBottom) {
  HWND hwnd = Create(kClsidParley, 280, 200);
  ComPtr<IParley> chat = control_->Query<IParley>();
  ASSERT_TRUE(chat);
  Repaint(hwnd);
  // Dark pixels of the pane before any line is added. The later check asks one 30-pixel band to
  // hold over 10 more than this whole area did, so furniture of the empty pane can't satisfy it.
  const int empty = Drawn(hwnd, RECT{0, 0, 280, 170});
  uint8_t style[44] = {};
  const uint32_t red = 0x0000C0;
  // The line's colour goes into the style record at byte 28; memcpy writes it without assuming
  // that the byte array is aligned for a 32-bit value.
  std::memcpy(style + 28, &red, sizeof red);
  ASSERT_EQ(chat->Op11(reinterpret_cast<intptr_t>(style), 0, reinterpret_cast<intptr_t>("玩家1(user1)说：你好")), S_OK);
  char text[32] = "第二行";
  // A zero style address is accepted, so a line can be added without a style record.
  ASSERT_EQ(chat->Op11(0, 0, reinterpret_cast<intptr_t>(text)), S_OK);
  std::strcpy(text, "changed");  // the line was copied during the call
  Repaint(hwnd);
  EXPECT_GT(Drawn(hwnd, RECT{0, 140, 280, 170}), empty + 10);
  // With two lines the upper part must be entirely blank, which shows that they were placed from
  // the bottom up. The box ends at x = 260 to leave out the scroll bar.
  EXPECT_EQ(Drawn(hwnd, RECT{0, 0, 260, 100}), 0);  // the scroll bar is beside the lines
  Snapshot(hwnd, "chat_pane.png");
}

TEST_F(Panes, ThePersonListDrawsAHeaderAndOneRowPerPerson) {
  HWND hwnd = Create(kClsidCohortPane, 280, 160);
  ComPtr<ICohortPane> list = control_->Query<ICohortPane>();
  ASSERT_TRUE(list);
  // The control receives just the address of this struct, so the order and types of its members
  // are the layout it reads and must not be changed here alone.
  struct Column {
    const char* title;
    int16_t index;
  };
  // The indices name fields and need not be consecutive: 3 is skipped, and the fourth column shows
  // field 4.
  const Column columns[] = {{"用户名", 0}, {"昵称", 1}, {"性别", 2}, {"游戏积分", 4}};
  for (const Column& c : columns) ASSERT_EQ(list->Op24(reinterpret_cast<intptr_t>(&c)), S_OK);
  // Two persons at the byte positions of the table's person record.
  uint8_t a[372] = {}, b[372] = {};
  std::strcpy(reinterpret_cast<char*>(a + 4), "user1");
  std::strcpy(reinterpret_cast<char*>(a + 38), "玩家1");
  std::strcpy(reinterpret_cast<char*>(b + 4), "user2");
  // The second person has a score but no nickname, so its row also covers an empty text cell.
  const int32_t score = 1500;
  std::memcpy(b + 128, &score, sizeof score);
  ASSERT_EQ(list->Op8(reinterpret_cast<intptr_t>(a)), S_OK);
  ASSERT_EQ(list->Op8(reinterpret_cast<intptr_t>(b)), S_OK);
  // This person is already in the list. The blank area checked below the second row shows that the
  // call adds no third one.
  ASSERT_EQ(list->Op21(reinterpret_cast<intptr_t>(a)), S_OK);
  Repaint(hwnd);
  EXPECT_GT(Drawn(hwnd, RECT{20, 20, 280, 40}), 10);  // first row
  EXPECT_GT(Drawn(hwnd, RECT{20, 40, 280, 60}), 10);  // second row
  // Rows are 20 pixels high beneath a 20-pixel header, so two rows end at y = 60; starting at 62
  // leaves a little room for the edge.
  EXPECT_EQ(Drawn(hwnd, RECT{20, 62, 280, 160}), 0);
  Snapshot(hwnd, "person_pane.png");
  // Takes the second person out again, after which its band must be blank.
  ASSERT_EQ(list->Op23(reinterpret_cast<intptr_t>(b)), S_OK);
  Repaint(hwnd);
  EXPECT_EQ(Drawn(hwnd, RECT{20, 42, 280, 60}), 0);
}

// The ranking list asks a row for the text of each of its columns while the row is added and
// keeps copies: the row may go right after. Removing all rows clears the list.
TEST_F(Panes, TheRankingListCopiesItsRowsWhenTheyAreAdded) {
  HWND hwnd = Create(kClsidRosterPane, 300, 128);
  ComPtr<IRosterPane> list = control_->Query<IRosterPane>();
  ASSERT_TRUE(list);
  static const char* const kTitles[] = {"名次", "玩家", "剩余"};
  for (const char* t : kTitles) ASSERT_EQ(list->Op14(100, reinterpret_cast<intptr_t>(t)), S_OK);

  // Records which columns it is asked for and answers with text that differs by column: "0", the
  // player's name, "2".
  struct Row : CListItem {
    std::vector<short> asked;
    void GetText(std::string& out, short column) override {
      asked.push_back(column);
      out = column == 1 ? "玩家1" : std::to_string(column);
    }
  };
  {
    auto row = std::make_unique<Row>();
    ASSERT_EQ(list->Op15(reinterpret_cast<intptr_t>(row.get())), S_OK);
    // Three columns were added above, so the row must have been asked once for each, in order,
    // before Op15 returned.
    EXPECT_EQ(row->asked, (std::vector<short>{0, 1, 2}));
  }  // the row is gone; the list draws its copies
  Repaint(hwnd);
  EXPECT_GT(Drawn(hwnd, RECT{2, 34, 298, 62}), 10);
  EXPECT_EQ(Drawn(hwnd, RECT{2, 66, 298, 94}), 0);
  Snapshot(hwnd, "ranking_pane.png");

  // A null row is refused with an error, not ignored.
  EXPECT_EQ(list->Op15(0), E_POINTER);
  ASSERT_EQ(list->Op16(), S_OK);
  Repaint(hwnd);
  // The same band that held the row's text must now be blank.
  EXPECT_EQ(Drawn(hwnd, RECT{2, 34, 298, 62}), 0);
}

}  // namespace
