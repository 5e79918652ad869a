// The chat's and the person list's input: typing into the chat's input line (cp936 bytes,
// Backspace by character, Enter and "发送"), its command keys, its lines' menu, a magic
// action's line and the scrolling; the person list's clicks; and the window text both answer.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/controls/outside_controls.h"
#include "platform/controls/ptb_controls.h"
#include "platform/win/menu.h"
#include "platform/win/testing.h"

using platform::com::AxControl;
using platform::com::ComPtr;
using namespace ptb_controls;
namespace wt = platform::win::testing;

namespace {

// One event as a sink saw it: the id, the pointer-sized arguments, and the texts and style
// bytes they addressed, read during the event.
struct Event {
  DISPID id;
  std::vector<intptr_t> args;
  std::string text;
  std::vector<uint8_t> style;
};

class PaneInput : public module_test::ModuleHostTest {
 protected:
  PaneInput() : ModuleHostTest(module_test::GameModulePath("PtbControls.so")) {}
  void TearDown() override {
    wt::SetMenuAnswer(nullptr);
    wt::ResetKeyState();
    control_.reset();
    ModuleHostTest::TearDown();
  }
  HWND Create(const CLSID& clsid, const IID& events, int w, int h) {
    EXPECT_EQ(AxControl::Create(clsid, parent_, 100, RECT{0, 0, w, h}, &control_), S_OK);
    if (!control_) return nullptr;
    const bool chat = IsEqualIID(events, kDiidParleyEvents);
    control_->Advise(events, [this, chat](DISPID id, const DISPPARAMS* p) -> HRESULT {
      Event e{id, {}, {}, {}};
      for (UINT i = 0; p && i < p->cArgs; ++i) {
        intptr_t v = 0;
        platform::com::DispArgIntPtr(p, i, &v, nullptr);
        e.args.push_back(v);
      }
      if (chat && (id == parley_event::kSend || id == parley_event::kCommand)) {
        e.style.assign(reinterpret_cast<const uint8_t*>(e.args[0]), reinterpret_cast<const uint8_t*>(e.args[0]) + 44);
        e.text = reinterpret_cast<const char*>(e.args[2]);
      }
      events_.push_back(e);
      return S_OK;
    });
    return control_->Window();
  }
  void Type(HWND hwnd, const std::string& bytes) {
    for (unsigned char c : bytes) PostMessageA(hwnd, WM_CHAR, c, 0);
    wt::PumpMessages();
  }
  void Enter(HWND hwnd) {
    PostMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
    wt::PumpMessages();
  }
  static std::string Text(HWND hwnd) {
    std::string s(static_cast<size_t>(GetWindowTextLengthA(hwnd)) + 1, '\0');
    s.resize(static_cast<size_t>(GetWindowTextA(hwnd, s.data(), static_cast<int>(s.size()))));
    return s;
  }
  std::vector<Event> Take() { return std::exchange(events_, {}); }

  std::unique_ptr<AxControl> control_;
  std::vector<Event> events_;
};

TEST_F(PaneInput, TheChatSendsItsTypedLineWithItsStyleAndClearsIt) {
  HWND chat = Create(kClsidParley, kDiidParleyEvents, 280, 200);
  ASSERT_NE(chat, nullptr);
  // A click in the input line gives the chat the focus; keys then reach it.
  wt::Click(chat, 40, 185);
  EXPECT_EQ(GetFocus(), chat);
  wt::InjectKey('H', 0, true);
  wt::InjectKey('H', 0, false);
  wt::PumpMessages();
  Type(chat, "i\xC4\xE3");  // "你": two bytes, one character
  Type(chat, "\b");         // removes "你" whole
  Type(chat, "\xC4");       // a lead byte and no trail: dropped with the control byte after it
  Type(chat, "\x01");
  Enter(chat);
  std::vector<Event> sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].id, parley_event::kSend);
  ASSERT_EQ(sent[0].args.size(), 3u);
  EXPECT_EQ(sent[0].args[1], 0);
  EXPECT_EQ(sent[0].text, "hi");
  // The style record: person 0, face "宋体", colour 0, size 9.
  EXPECT_STREQ(reinterpret_cast<const char*>(sent[0].style.data() + 8), "宋体");
  int16_t size = 0;
  std::memcpy(&size, sent[0].style.data() + 32, sizeof size);
  EXPECT_EQ(size, 9);
  EXPECT_EQ(sent[0].style[28] | sent[0].style[29] | sent[0].style[30] | sent[0].style[0], 0);
  // The line was cleared: Enter again sends nothing, nor does "发送" on an empty line.
  Enter(chat);
  wt::Click(chat, 255, 185);
  EXPECT_TRUE(Take().empty());
  // "发送" sends like Enter; a whole double-byte character survives Backspace of the next.
  Type(chat, "\xC4\xE3!\b");
  wt::Click(chat, 255, 185);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, "\xC4\xE3");
  // The input line takes at most 399 bytes.
  Type(chat, std::string(450, 'x'));
  Enter(chat);
  sent = Take();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].text, std::string(399, 'x'));
}

TEST_F(PaneInput, TheChatsCommandKeysMenuAndActionLines) {
  HWND chat = Create(kClsidParley, kDiidParleyEvents, 280, 200);
  ASSERT_NE(chat, nullptr);
  ComPtr<IParley> parley = control_->Query<IParley>();
  wt::Click(chat, 40, 185);
  // Ctrl+3 is a command key; its digit is not typed.
  wt::InjectKey(VK_CONTROL, 0, true);
  wt::InjectKey('3', 0, true);
  wt::InjectKey('3', 0, false);
  wt::InjectKey(VK_CONTROL, 0, false);
  wt::PumpMessages();
  std::vector<Event> got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, parley_event::kCommand);
  EXPECT_EQ(got[0].text, "Ctrl+3");
  Enter(chat);
  EXPECT_TRUE(Take().empty());

  // The lines' menu: "保存聊天记录" raises event 5; dismissed, nothing.
  std::vector<std::string> texts;
  wt::SetMenuAnswer([&](const wt::TrackedMenu& m) {
    texts = m.texts;
    return m.ids.empty() ? 0u : m.ids[0];
  });
  wt::InjectMouse(chat, WM_RBUTTONDOWN, 60, 60);
  wt::InjectMouse(chat, WM_RBUTTONUP, 60, 60);
  EXPECT_EQ(texts, std::vector<std::string>{"保存聊天记录"});
  got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, parley_event::kSaveLog);
  EXPECT_TRUE(got[0].args.empty());
  wt::SetMenuAnswer(nullptr);
  wt::InjectMouse(chat, WM_RBUTTONUP, 60, 60);
  wt::InjectMouse(chat, WM_RBUTTONUP, 60, 185);  // the input line has no menu
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(wt::TakeTrackedMenuCount(), 2);

  // A magic action's line, then 30 more lines: it scrolls out of view at the top; the wheel
  // and the up arrow bring it back, and a click on it raises event 7 with its item.
  std::vector<uint8_t> record(532 + sizeof(void*), 0);
  record[0] = 1;
  std::strcpy(reinterpret_cast<char*>(record.data() + 16), "安妮对大家使用了[鲜花]");
  int item = 0;
  const void* itemAddress = &item;
  std::memcpy(record.data() + 532, &itemAddress, sizeof itemAddress);
  ASSERT_EQ(parley->Op39(reinterpret_cast<intptr_t>(record.data())), S_OK);
  const RECT lastRow{6, 154, 260, 170};  // the newest line sits at the bottom
  wt::Click(chat, 30, lastRow.top + 8);
  got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, parley_event::kAction);
  EXPECT_EQ(got[0].args, (std::vector<intptr_t>{reinterpret_cast<intptr_t>(&item), 0}));
  for (int i = 0; i < 30; ++i) {
    const std::string line = "line " + std::to_string(i);
    parley->Op11(0, 0, reinterpret_cast<intptr_t>(line.c_str()));
  }
  const int topRow = 170 - 10 * 16 + 8;  // ten rows in view
  wt::Click(chat, 30, topRow);
  EXPECT_TRUE(Take().empty());
  SendMessageA(chat, WM_MOUSEWHEEL, MAKEWPARAM(0, 120 * 6), 0);  // 18 rows up
  for (int i = 0; i < 3; ++i) wt::Click(chat, 270, 8);           // the up arrow: one row each
  wt::Click(chat, 30, topRow);
  got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, parley_event::kAction);
  // An ordinary line clicked raises nothing; the wheel down to the newest again.
  SendMessageA(chat, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120 * 20)), 0);
  wt::Click(chat, 30, topRow);
  EXPECT_TRUE(Take().empty());
}

TEST_F(PaneInput, TheChatTargetIsKeptAndAnswered) {
  HWND chat = Create(kClsidParley, kDiidParleyEvents, 280, 200);
  ASSERT_NE(chat, nullptr);
  ComPtr<IParley> parley = control_->Query<IParley>();
  ASSERT_EQ(parley->Op22(reinterpret_cast<intptr_t>("小猫")), S_OK);
  VARIANT got{};
  ASSERT_EQ(platform::com::DispInvoke(control_->Dispatch(), parley_dispid::kChatTarget, DISPATCH_PROPERTYGET, {}, &got),
            S_OK);
  ASSERT_EQ(got.vt, VT_BSTR);
  EXPECT_EQ(platform::Utf16ToCp936(std::u16string_view(got.bstrVal, SysStringLen(got.bstrVal))), "小猫");
  VariantClear(&got);
}

TEST_F(PaneInput, TheWindowTextIsTheContent) {
  HWND chat = Create(kClsidParley, kDiidParleyEvents, 280, 200);
  ASSERT_NE(chat, nullptr);
  ComPtr<IParley> parley = control_->Query<IParley>();
  EXPECT_EQ(Text(chat), "");
  parley->Op11(0, 0, reinterpret_cast<intptr_t>("安妮(ann1)说：你好"));
  parley->Op11(0, 0, reinterpret_cast<intptr_t>("two\nparts\tand a tab"));
  parley->Op19(0, reinterpret_cast<intptr_t>("http://x.example"), reinterpret_cast<intptr_t>("广告"));
  EXPECT_EQ(Text(chat), "安妮(ann1)说：你好\ntwo parts and a tab\n广告 http://x.example");
  // A small buffer gets the beginning, zero-ended.
  char small[6] = {};
  EXPECT_EQ(GetWindowTextA(chat, small, sizeof small), 5);
  EXPECT_STREQ(small, "安妮\x28");
  // Typed text is not a line yet.
  Type(chat, "abc");
  EXPECT_EQ(Text(chat).find("abc"), std::string::npos);
}

TEST_F(PaneInput, PersonListClicksNameThePersonAsGivenAndARemovedRowIsGone) {
  HWND list = Create(kClsidCohortPane, kDiidCohortPaneEvents, 280, 160);
  ASSERT_NE(list, nullptr);
  ComPtr<ICohortPane> pane = control_->Query<ICohortPane>();
  struct Column {
    const char* title;
    int16_t index;
  };
  const Column columns[] = {{"用户名", 0}, {"昵称", 1}, {"游戏积分", 4}};
  for (const Column& c : columns) pane->Op24(reinterpret_cast<intptr_t>(&c));
  uint8_t a[372] = {}, b[372] = {};
  std::strcpy(reinterpret_cast<char*>(a + 4), "ann1");
  std::strcpy(reinterpret_cast<char*>(a + 38), "安妮");
  std::strcpy(reinterpret_cast<char*>(b + 4), "bob2");
  std::strcpy(reinterpret_cast<char*>(b + 38), "a\tb");
  const int32_t score = 1500;
  std::memcpy(b + 128, &score, sizeof score);
  pane->Op8(reinterpret_cast<intptr_t>(a));
  pane->Op8(reinterpret_cast<intptr_t>(b));
  // One row per person, the cells tab-separated in column order.
  EXPECT_EQ(Text(list), "ann1\t安妮\t0\nbob2\ta b\t1500");

  const int rowA = 30, rowB = 50;  // the rows under the 20-pixel header
  wt::InjectMouse(list, WM_RBUTTONDOWN, 100, rowB);
  wt::InjectMouse(list, WM_RBUTTONUP, 100, rowB);
  SendMessageA(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, rowA));
  // The header, the empty area and a right click released on another row raise nothing.
  wt::InjectMouse(list, WM_RBUTTONDOWN, 100, 10);
  wt::InjectMouse(list, WM_RBUTTONUP, 100, 10);
  SendMessageA(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, 120));
  wt::InjectMouse(list, WM_RBUTTONDOWN, 100, rowA);
  wt::InjectMouse(list, WM_RBUTTONUP, 100, rowB);
  std::vector<Event> got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].id, cohort_event::kRightClick);
  EXPECT_EQ(got[0].args, std::vector<intptr_t>{reinterpret_cast<intptr_t>(b)});
  EXPECT_EQ(got[1].id, cohort_event::kDoubleClick);
  EXPECT_EQ(got[1].args, std::vector<intptr_t>{reinterpret_cast<intptr_t>(a)});

  // A person removed between the press and the release, or before a click, is named by no
  // event; the row below moves up.
  wt::InjectMouse(list, WM_RBUTTONDOWN, 100, rowA);
  pane->Op23(reinterpret_cast<intptr_t>(a));
  wt::InjectMouse(list, WM_RBUTTONUP, 100, rowA);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Text(list), "bob2\ta b\t1500");
  SendMessageA(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, rowB));
  SendMessageA(list, WM_LBUTTONDBLCLK, 0, MAKELPARAM(100, rowA));
  got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].args, std::vector<intptr_t>{reinterpret_cast<intptr_t>(b)});
}

}  // namespace
