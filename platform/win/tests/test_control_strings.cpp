// The strings of the list and combo boxes, one scenario run on both: rows inserted and deleted
// around the selection keep it on its string, a deleted selected row clears it, a sorted list
// places added strings by their text.
#include <gtest/gtest.h>

#include <string>

#include "platform/win/combo_box.h"
#include "platform/win/list_box.h"
#include "platform/win/tests/control_fixture.h"
#include "platform/win/win.h"

namespace {

struct Messages {
  const char* cls;
  UINT add, insert, remove, count, getSel, setSel, textLen, text;
  LRESULT err;
};
constexpr Messages kList{"ListBox", LB_ADDSTRING, LB_INSERTSTRING, LB_DELETESTRING, LB_GETCOUNT, LB_GETCURSEL,
                         LB_SETCURSEL, LB_GETTEXTLEN, LB_GETTEXT, LB_ERR};
constexpr Messages kCombo{"ComboBox", CB_ADDSTRING, CB_INSERTSTRING, CB_DELETESTRING, CB_GETCOUNT, CB_GETCURSEL,
                          CB_SETCURSEL, CB_GETLBTEXTLEN, CB_GETLBTEXT, CB_ERR};

class ControlStringsTest : public ControlFixture, public ::testing::WithParamInterface<Messages> {
 protected:
  HWND Make(DWORD style = 0) {
    return CreateWindowExA(0, GetParam().cls, "", WS_CHILD | WS_VISIBLE | style, 10, 10, 120, 100, parent,
                           reinterpret_cast<HMENU>(170), nullptr, nullptr);
  }
  LRESULT Send(HWND h, UINT msg, WPARAM w = 0, const char* text = nullptr) {
    return SendMessageA(h, msg, w, reinterpret_cast<LPARAM>(text));
  }
  std::string Row(HWND h, int row) {
    const Messages& m = GetParam();
    LRESULT n = Send(h, m.textLen, static_cast<WPARAM>(row));
    if (n < 0) return "<none>";
    std::string s(static_cast<size_t>(n) + 1, '\0');
    SendMessageA(h, m.text, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(n));
    return s;
  }
  std::string Rows(HWND h) {
    std::string all;
    for (int i = 0; i < Send(h, GetParam().count); ++i) all += (i ? "," : "") + Row(h, i);
    return all;
  }
};

TEST_P(ControlStringsTest, InsertAndDeleteKeepTheSelectionOnItsString) {
  const Messages& m = GetParam();
  HWND h = Make();
  for (const char* s : {"a", "b", "c"}) Send(h, m.add, 0, s);
  Send(h, m.setSel, 1);
  EXPECT_EQ(Send(h, m.insert, 0, "x"), 0);
  EXPECT_EQ(Send(h, m.getSel), 2);
  EXPECT_EQ(Send(h, m.insert, static_cast<WPARAM>(-1), "end"), 4);  // outside the list: at the end
  EXPECT_EQ(Send(h, m.insert, 99, "far"), 5);
  EXPECT_EQ(Rows(h), "x,a,b,c,end,far");
  EXPECT_EQ(Send(h, m.remove, 0), 5);  // answers the rows left
  EXPECT_EQ(Send(h, m.getSel), 1);
  EXPECT_EQ(Row(h, Send(h, m.getSel)), "b");
  EXPECT_EQ(Send(h, m.remove, 3), 4);  // after the selection: it stays
  EXPECT_EQ(Send(h, m.getSel), 1);
  EXPECT_EQ(Send(h, m.remove, 1), 3);  // the selected row
  EXPECT_EQ(Send(h, m.getSel), -1);
  EXPECT_EQ(Send(h, m.remove, 3), m.err);
  EXPECT_EQ(Send(h, m.remove, static_cast<WPARAM>(-1)), m.err);
  EXPECT_EQ(Rows(h), "a,c,far");
  EXPECT_EQ(Row(h, 3), "<none>");
}

INSTANTIATE_TEST_SUITE_P(ListAndCombo, ControlStringsTest, ::testing::Values(kList, kCombo),
                         [](const auto& info) { return std::string(info.param.cls); });

// Where the two controls part ways.
class ControlStringsDifferences : public ControlFixture {};

TEST_F(ControlStringsDifferences, ASortedListPlacesAddedStringsByTextAndAComboShowsItsSelection) {
  HWND list = CreateWindowExA(0, "ListBox", "", WS_CHILD | WS_VISIBLE | LBS_SORT, 0, 0, 100, 100, parent, nullptr,
                              nullptr, nullptr);
  for (const char* s : {"m", "c", "x", "c"}) SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(list, LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("z")), 0);  // inserted where asked
  char text[4] = {};
  std::string order;
  for (int i = 0; i < 5; ++i) {
    SendMessageA(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    order += text;
  }
  EXPECT_EQ(order, "zccmx");
  EXPECT_EQ(SendMessageA(list, LB_GETTEXT, 0, 0), LB_ERR);  // the list needs a buffer

  HWND combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, 0, 100, 100, parent,
                               nullptr, nullptr, nullptr);
  for (const char* s : {"m", "c"}) SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXT, 0, 0), 1);  // the combo answers the length without one
  SendMessageA(combo, CB_SETCURSEL, 1, 0);
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "c");
  SendMessageA(combo, CB_DELETESTRING, 1, 0);
  GetWindowTextA(combo, text, sizeof text);
  EXPECT_STREQ(text, "");  // the deleted selection leaves the face
}

}  // namespace
