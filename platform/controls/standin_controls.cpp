#include "platform/controls/standin_controls.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/controls/control_base.h"
#include "platform/controls/outside_controls.h"
#include "platform/win/menu.h"

namespace ptb_controls {

namespace {

// ---- Drawing shared by the panes ----------------------------------------------------------

constexpr COLORREF kPaneBack = RGB(246, 250, 253);
constexpr COLORREF kPaneHeader = RGB(66, 114, 160);
constexpr COLORREF kPaneGrid = RGB(208, 220, 233);
constexpr COLORREF kPaneText = RGB(28, 40, 60);
constexpr COLORREF kPaneMine = RGB(255, 240, 200);

void Fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FillRect(dc, &r, b);
  DeleteObject(b);
}

void Frame(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH b = CreateSolidBrush(colour);
  FrameRect(dc, &r, b);
  DeleteObject(b);
}

// Text in the panes' font (Song, 12 pixels), clipped to the rectangle.
class PaneText {
 public:
  explicit PaneText(HDC dc, int height = 12) : dc_(dc) {
    font_ = CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
    old_ = SelectObject(dc, font_);
    mode_ = SetBkMode(dc, TRANSPARENT);
    colour_ = GetTextColor(dc);
  }
  ~PaneText() {
    SetTextColor(dc_, colour_);
    SetBkMode(dc_, mode_);
    SelectObject(dc_, old_);
    DeleteObject(font_);
  }
  PaneText(const PaneText&) = delete;
  PaneText& operator=(const PaneText&) = delete;
  void Draw(const std::string& text, RECT r, COLORREF colour, UINT format = DT_LEFT) {
    SetTextColor(dc_, colour);
    DrawTextA(dc_, text.c_str(), static_cast<int>(text.size()), &r, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  }

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ old_;
  int mode_;
  COLORREF colour_;
};

// A zero-terminated cp936 text at an address handed by the caller, copied during the call.
std::string TextAt(intptr_t address, size_t max = 400) {
  const char* p = reinterpret_cast<const char*>(address);
  if (!p) return {};
  size_t n = 0;
  while (n < max && p[n]) ++n;
  return std::string(p, n);
}

void Invalidate(HWND hwnd) {
  if (hwnd) InvalidateRect(hwnd, nullptr, TRUE);
}

// Every dispatch id is accepted and answers nothing.
#define PTB_ACCEPT_INVOKE                                                                             \
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override { \
    if (result) VariantInit(result);                                                                  \
    return S_OK;                                                                                      \
  }

// ---- Input and text shared by the chat and the person list ----------------------------------

// A cp936 text as one line of a window text: line breaks and tabs inside it become spaces, so
// that "\n" and "\t" separate only lines and cells.
std::string OneLine(const std::string& text) {
  std::string s = text;
  for (char& c : s)
    if (c == '\n' || c == '\r' || c == '\t') c = ' ';
  return s;
}

// WM_GETTEXT / WM_GETTEXTLENGTH of a control answering with its content.
bool AnswerText(UINT msg, WPARAM wParam, LPARAM lParam, const std::string& text, LRESULT* result) {
  if (msg == WM_GETTEXTLENGTH) {
    *result = static_cast<LRESULT>(text.size());
    return true;
  }
  if (msg != WM_GETTEXT) return false;
  *result = 0;
  if (wParam == 0 || !lParam) return true;
  const size_t n = std::min<size_t>(text.size(), static_cast<size_t>(wParam) - 1);
  std::memcpy(reinterpret_cast<char*>(lParam), text.data(), n);
  reinterpret_cast<char*>(lParam)[n] = 0;
  *result = static_cast<LRESULT>(n);
  return true;
}

POINT PointOf(LPARAM lParam) {
  return POINT{static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))), static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)))};
}

bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Where each character of a cp936 text starts (a lead byte and its trail are one character).
std::vector<size_t> CharStarts(const std::string& s) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < s.size(); i += platform::IsCp936LeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1)
    starts.push_back(i);
  return starts;
}

int TextWidth(HDC dc, const std::string& s) {
  SIZE size{};
  GetTextExtentPoint32A(dc, s.data(), static_cast<int>(s.size()), &size);
  return size.cx;
}

// Raises an event on the control's events interface. The control is kept alive through the
// event: a sink may release it.
template <class Control>
void RaiseEvent(Control* control, platform::com::ConnectionPoint* point, DISPID id, const std::vector<VARIANT>& args) {
  if (!point) return;
  control->AddRef();
  point->FireDispatch(id, args);
  control->Release();
}

// ---- The chat --------------------------------------------------------------------------------

// The style record the chat hands with a typed line (the table's chat text style): person id
// 0, 0, face "宋体", colour 0 (black), size 9, no effects.
struct TypedLineStyle {
  int32_t personId = 0;
  int32_t spare = 0;
  char face[20] = "宋体";
  uint32_t colour = 0;
  int16_t size = 9;
  int16_t effects[5] = {};
};
static_assert(sizeof(TypedLineStyle) == 44 && offsetof(TypedLineStyle, face) == 8 &&
              offsetof(TypedLineStyle, colour) == 28 && offsetof(TypedLineStyle, size) == 32 &&
              offsetof(TypedLineStyle, effects) == 34);

// A magic action's chat line record: kind (1) at byte 0, the text (cp936, zero-ended, at most
// 512 bytes) at byte 16, the action's item address at byte 532.
constexpr size_t kActionLineText = 16, kActionLineTextSize = 512, kActionLineItem = 532;

constexpr COLORREF kActionLineColour = RGB(128, 52, 150);
constexpr COLORREF kInputFocus = RGB(66, 114, 160);
constexpr int kChatRow = 16;
constexpr size_t kChatLinesKept = 500;
constexpr size_t kInputLimit = 399;  // bytes: what the table sends of a line
constexpr UINT kSaveLogCommand = 1;

// The chat: the lines it was given, newest at the bottom, wrapped to the pane's width, over an
// input line with a "发送" button. See standin_controls.h for its input, events and text.
class Parley final : public ControlObject<IParley>, public ControlWindowHandler {
 public:
  Parley() : ControlObject<IParley>(true) { events_ = AddEventPoint(kDiidParleyEvents); }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*, UINT*) override {
    if (result) VariantInit(result);
    if (id == parley_dispid::kChatTarget && (flags & DISPATCH_PROPERTYGET) && result) {
      result->vt = VT_BSTR;
      result->bstrVal = platform::com::BstrFromCp936(target_);
    }
    return S_OK;
  }
  void OnControlMessage(UINT, WPARAM, LPARAM) override {}

  bool OnControlPaint(HDC dc, const RECT& client) override {
    Fill(dc, client, kPaneBack);
    const Layout l = LayOut(client);
    PaneText text(dc);
    // The lines.
    const std::vector<Row> rows = VisibleRows(dc, l);
    for (const Row& r : rows) text.Draw(r.text, r.box, r.colour);
    // The scroll bar: two arrows and the thumb over its track.
    Fill(dc, l.bar, RGB(232, 239, 246));
    Frame(dc, l.bar, kPaneGrid);
    DrawArrow(dc, l.up, true);
    DrawArrow(dc, l.down, false);
    RECT thumb{};
    if (Thumb(l, &thumb)) {
      Fill(dc, thumb, RGB(160, 188, 214));
      Frame(dc, thumb, RGB(120, 152, 186));
    }
    // The input line and the button.
    const bool focused = GetFocus() == m_hWnd;
    Fill(dc, l.input, RGB(255, 255, 255));
    Frame(dc, l.input, focused ? kInputFocus : kPaneGrid);
    RECT field{l.input.left + 3, l.input.top, l.input.right - 3, l.input.bottom};
    if (!target_.empty()) {
      const std::string label = "对" + target_ + "说:";
      const int w = std::min<int>(TextWidth(dc, label), (field.right - field.left) / 2);
      text.Draw(label, RECT{field.left, field.top, field.left + w, field.bottom}, kPaneHeader);
      field.left += w + 3;
    }
    // The end of the typed text stays in view.
    std::string shown = input_;
    const std::vector<size_t> starts = CharStarts(input_);
    for (size_t i = 0; i < starts.size() && TextWidth(dc, shown) > field.right - field.left - 2; ++i)
      shown = input_.substr(starts[i]);
    text.Draw(shown, field, kPaneText);
    if (focused) {
      const int x = std::min<int>(field.left + TextWidth(dc, shown), field.right - 1);
      Fill(dc, RECT{x, field.top + 4, x + 1, field.bottom - 4}, kPaneText);
    }
    Fill(dc, l.send, kPaneHeader);
    text.Draw("发送", l.send, RGB(255, 255, 255), DT_CENTER);
    return true;
  }

  bool OnControlWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    switch (msg) {
      case WM_GETTEXT:
      case WM_GETTEXTLENGTH:
        return AnswerText(msg, wParam, lParam, AllLines(), result);
      case WM_CHAR:
        Type(static_cast<unsigned char>(wParam));
        return true;
      case WM_KEYDOWN:
        return OnKey(static_cast<UINT>(wParam));
      case WM_SETFOCUS:
      case WM_KILLFOCUS:
        Invalidate(hwnd);
        return false;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        OnLeftClick(PointOf(lParam));
        return true;
      case WM_RBUTTONUP:
        OnRightClick(PointOf(lParam));
        return true;
      case WM_MOUSEWHEEL:
        ScrollBy(static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))) / 120 * 3);
        return true;
      default:
        return false;
    }
  }

  HRESULT Op11(intptr_t style, LONG, intptr_t text) override {
    AddLine(style, TextAt(text), nullptr);
    return S_OK;
  }
  HRESULT Op19(intptr_t style, intptr_t link, intptr_t text) override {
    std::string line = TextAt(text);
    const std::string address = TextAt(link);
    if (!address.empty()) line += " " + address;
    AddLine(style, line, nullptr);
    return S_OK;
  }
  // The target of the following lines, shown before the input line; empty for everybody.
  HRESULT Op22(intptr_t text) override {
    target_ = TextAt(text, 64);
    Invalidate(m_hWnd);
    return S_OK;
  }
  // A magic action's chat line record: its line, and the action it replays when clicked.
  HRESULT Op39(intptr_t record) override {
    if (!record) return S_OK;
    const auto* r = reinterpret_cast<const uint8_t*>(record);
    const char* text = reinterpret_cast<const char*>(r + kActionLineText);
    const void* item = nullptr;
    if (r[0] == 1) std::memcpy(&item, r + kActionLineItem, sizeof item);
    AddLine(0, std::string(text, strnlen(text, kActionLineTextSize)), item);
    return S_OK;
  }

 private:
  struct Line {
    std::string text;
    COLORREF colour;
    const void* item;                // a magic action's item, else null
    int wrappedTo = -1;              // the width the rows were wrapped to
    std::vector<std::string> rows;   // the line as it is shown, wrapped at character boundaries
  };
  struct Row {
    std::string text;
    RECT box;
    COLORREF colour;
    const void* item;
  };
  struct Layout {
    RECT lines, bar, up, down, input, send;
    int visible;  // rows the lines area shows
  };
  static Layout LayOut(const RECT& c) {
    Layout l{};
    l.input = RECT{c.left + 4, c.bottom - 26, c.right - 52, c.bottom - 4};
    l.send = RECT{c.right - 48, c.bottom - 26, c.right - 4, c.bottom - 4};
    l.lines = RECT{c.left + 6, c.top + 2, c.right - 20, l.input.top - 4};
    l.bar = RECT{c.right - 16, c.top + 2, c.right - 4, l.input.top - 4};
    l.up = RECT{l.bar.left, l.bar.top, l.bar.right, l.bar.top + 12};
    l.down = RECT{l.bar.left, l.bar.bottom - 12, l.bar.right, l.bar.bottom};
    l.visible = std::max<int>(0, (l.lines.bottom - l.lines.top) / kChatRow);
    return l;
  }
  static void DrawArrow(HDC dc, const RECT& box, bool up) {
    Fill(dc, box, RGB(214, 226, 238));
    Frame(dc, box, RGB(150, 178, 204));
    const int cx = (box.left + box.right) / 2, top = (box.top + box.bottom) / 2 - 2;
    for (int i = 0; i < 4; ++i) {
      const int y = up ? top + i : top + 3 - i;
      Fill(dc, RECT{cx - i, y, cx + i + 1, y + 1}, kPaneHeader);
    }
  }
  void Wrap(HDC dc, Line& line, int width) {
    if (line.wrappedTo == width) return;
    line.wrappedTo = width;
    line.rows.clear();
    std::string row;
    for (size_t i = 0; i < line.text.size();) {
      const size_t n = platform::IsCp936LeadByte(static_cast<unsigned char>(line.text[i])) && i + 1 < line.text.size() ? 2 : 1;
      const std::string next = row + line.text.substr(i, n);
      if (!row.empty() && TextWidth(dc, next) > width) {
        line.rows.push_back(row);
        row = line.text.substr(i, n);
      } else {
        row = next;
      }
      i += n;
    }
    line.rows.push_back(row);
  }
  int TotalRows(HDC dc, int width) {
    int n = 0;
    for (Line& line : lines_) {
      Wrap(dc, line, width);
      n += static_cast<int>(line.rows.size());
    }
    return n;
  }
  // The rows in view, from the top, in the panes' font; the scroll position is kept within
  // the lines there are.
  std::vector<Row> VisibleRows(HDC dc, const Layout& l) {
    const int width = l.lines.right - l.lines.left;
    total_ = TotalRows(dc, width);
    visible_ = l.visible;
    scroll_ = std::clamp(scroll_, 0, std::max(0, total_ - visible_));
    const int last = total_ - scroll_;  // one past the bottom row in view
    const int first = std::max(0, last - visible_);
    std::vector<Row> rows;
    int index = 0;
    int y = l.lines.bottom - (last - first) * kChatRow;
    for (const Line& line : lines_) {
      for (const std::string& r : line.rows) {
        if (index >= first && index < last) {
          rows.push_back({r, RECT{l.lines.left, y, l.lines.right, y + kChatRow}, line.item ? kActionLineColour : line.colour,
                          line.item});
          y += kChatRow;
        }
        ++index;
      }
    }
    return rows;
  }
  bool Thumb(const Layout& l, RECT* thumb) const {
    const int track = l.down.top - l.up.bottom;
    if (total_ <= visible_ || track <= 8) return false;
    const int h = std::max(8, track * visible_ / total_);
    const int range = total_ - visible_;
    const int top = l.up.bottom + (track - h) * (range - scroll_) / range;
    *thumb = RECT{l.bar.left + 1, top, l.bar.right - 1, top + h};
    return true;
  }
  template <class F>
  auto WithPaneFont(F f) {
    HDC dc = GetDC(m_hWnd);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    auto r = [&] {
      PaneText text(dc);
      return f(dc, LayOut(client));
    }();
    ReleaseDC(m_hWnd, dc);
    return r;
  }
  void ScrollBy(int rows) {
    if (rows == 0) return;
    WithPaneFont([&](HDC dc, const Layout& l) {
      total_ = TotalRows(dc, l.lines.right - l.lines.left);
      visible_ = l.visible;
      scroll_ = std::clamp(scroll_ + rows, 0, std::max(0, total_ - visible_));
      return 0;
    });
    Invalidate(m_hWnd);
  }

  void AddLine(intptr_t style, std::string text, const void* item) {
    COLORREF colour = kPaneText;
    // The colour of a ChatTextStyle lies at byte 28.
    if (style) std::memcpy(&colour, reinterpret_cast<const uint8_t*>(style) + 28, sizeof colour);
    lines_.push_back({std::move(text), colour & 0xFFFFFF, item, -1, {}});
    if (lines_.size() > kChatLinesKept) lines_.pop_front();
    Invalidate(m_hWnd);
  }
  std::string AllLines() const {
    std::string all;
    for (size_t i = 0; i < lines_.size(); ++i) {
      if (i) all += '\n';
      all += OneLine(lines_[i].text);
    }
    return all;
  }

  // One byte of typed text. Double-byte characters come as their two bytes; Backspace removes
  // the last whole character; Enter is taken from its key (WM_KEYDOWN); bytes typed with Ctrl
  // held belong to a command key.
  void Type(unsigned char c) {
    if (c == commandChar_) {
      commandChar_ = 0;
      return;
    }
    if (GetKeyState(VK_CONTROL) < 0) return;
    if (lead_ >= 0) {
      const int lead = lead_;
      lead_ = -1;
      if (c >= 0x40 && c != 0x7F && c != 0xFF) {
        if (input_.size() + 2 <= kInputLimit) input_ += std::string{static_cast<char>(lead), static_cast<char>(c)};
        Invalidate(m_hWnd);
        return;
      }
    }
    if (platform::IsCp936LeadByte(c)) {
      lead_ = c;
    } else if (c == VK_BACK) {
      const std::vector<size_t> starts = CharStarts(input_);
      if (!starts.empty()) input_.resize(starts.back());
    } else if (c >= 0x20 && c != 0x7F) {
      if (input_.size() < kInputLimit) input_ += static_cast<char>(c);
    }
    Invalidate(m_hWnd);
  }
  bool OnKey(UINT vk) {
    if (vk == VK_RETURN) {
      Send();
      return true;
    }
    if (GetKeyState(VK_CONTROL) < 0 && vk >= '1' && vk <= '9') {
      const std::string key = "Ctrl+" + std::string(1, static_cast<char>(vk));
      commandChar_ = static_cast<unsigned char>(vk);  // the digit's character that follows
      RaiseEvent(this, events_, parley_event::kCommand,
                 {platform::com::VarPtr(&style_), platform::com::VarI4(0), platform::com::VarPtr(key.c_str())});
      return true;
    }
    if (vk == VK_PRIOR || vk == VK_NEXT) {
      RECT client{};
      GetClientRect(m_hWnd, &client);
      const int page = std::max(1, LayOut(client).visible - 1);
      ScrollBy(vk == VK_PRIOR ? page : -page);
      return true;
    }
    return false;
  }
  // The typed line goes out (an empty one does not) and the input line is cleared before the
  // event: a sink may run a modal loop in which more is typed.
  void Send() {
    if (input_.empty()) return;
    const std::string line = input_;
    input_.clear();
    lead_ = -1;
    scroll_ = 0;
    Invalidate(m_hWnd);
    RaiseEvent(this, events_, parley_event::kSend,
               {platform::com::VarPtr(&style_), platform::com::VarI4(0), platform::com::VarPtr(line.c_str())});
  }
  void OnLeftClick(POINT p) {
    SetFocus(m_hWnd);
    RECT client{};
    GetClientRect(m_hWnd, &client);
    const Layout l = LayOut(client);
    if (Inside(l.send, p)) return Send();
    if (Inside(l.up, p)) return ScrollBy(1);
    if (Inside(l.down, p)) return ScrollBy(-1);
    if (Inside(l.bar, p)) {
      RECT thumb{};
      if (Thumb(l, &thumb) && !Inside(thumb, p)) ScrollBy((p.y < thumb.top ? 1 : -1) * std::max(1, l.visible - 1));
      return;
    }
    if (!Inside(l.lines, p)) return;
    // A magic action's line plays its action again.
    const void* item = WithPaneFont([&](HDC dc, const Layout& layout) -> const void* {
      for (const Row& r : VisibleRows(dc, layout))
        if (Inside(r.box, p)) return r.item;
      return nullptr;
    });
    if (item)
      RaiseEvent(this, events_, parley_event::kAction, {platform::com::VarPtr(item), platform::com::VarI4(0)});
  }
  // The lines' menu: "保存聊天记录" asks the table to save the chat.
  void OnRightClick(POINT p) {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (!Inside(LayOut(client).lines, p)) return;
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING, kSaveLogCommand, "保存聊天记录");
    POINT at = p;
    ClientToScreen(m_hWnd, &at);
    const UINT chosen =
        static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
    DestroyMenu(menu);
    if (chosen == kSaveLogCommand) RaiseEvent(this, events_, parley_event::kSaveLog, {});
  }

  ControlWindowHandler* WindowHandler() override { return this; }
  platform::com::ConnectionPoint* events_ = nullptr;
  std::deque<Line> lines_;
  std::string input_;
  int lead_ = -1;  // the first byte of a double-byte character being typed
  unsigned char commandChar_ = 0;  // the character of the command key just pressed, not typed
  std::string target_;
  TypedLineStyle style_;
  int scroll_ = 0;  // rows scrolled up from the newest
  int total_ = 0, visible_ = 0;

 public:
  HRESULT Op7(LONG) override { return S_OK; }
  HRESULT Op8() override { return S_OK; }
  HRESULT Op9(LONG) override { return S_OK; }
  HRESULT Op10() override { return S_OK; }
  HRESULT Op12() override { return S_OK; }
  HRESULT Op13(intptr_t) override { return S_OK; }
  HRESULT Op14(intptr_t) override { return S_OK; }
  HRESULT Op15(intptr_t) override { return S_OK; }
  HRESULT Op16(intptr_t) override { return S_OK; }
  HRESULT Op17(LONG) override { return S_OK; }
  HRESULT Op18() override { return S_OK; }
  HRESULT Op20(intptr_t) override { return S_OK; }
  HRESULT Op21(LONG) override { return S_OK; }
  HRESULT Op23() override { return S_OK; }
  HRESULT Op24() override { return S_OK; }
  HRESULT Op25() override { return S_OK; }
  HRESULT Op26() override { return S_OK; }
  HRESULT Op27() override { return S_OK; }
  HRESULT Op28() override { return S_OK; }
  HRESULT Op29(intptr_t) override { return S_OK; }
  HRESULT Op30() override { return S_OK; }
  HRESULT Op31() override { return S_OK; }
  HRESULT Op32() override { return S_OK; }
  HRESULT Op33(intptr_t) override { return S_OK; }
  HRESULT Op34(intptr_t) override { return S_OK; }
  HRESULT Op35() override { return S_OK; }
  HRESULT Op36() override { return S_OK; }
  HRESULT Op37() override { return S_OK; }
  HRESULT Op38() override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Parlance.Parley"; }
};

// ---- The person list -------------------------------------------------------------------------

constexpr int kPersonRow = 20;
constexpr COLORREF kPaneSelected = RGB(204, 226, 248);

// The person list: a header with the columns and one row per person, each with the person's
// icon and status icon, the local person marked, the chosen one selected. Person records are
// read in place at every paint; columns are copied when added. See standin_controls.h for its
// events and text.
class CohortPane final : public ControlObject<ICohortPane>, public ControlWindowHandler {
 public:
  CohortPane() : ControlObject<ICohortPane>(true) { events_ = AddEventPoint(kDiidCohortPaneEvents); }
  PTB_ACCEPT_INVOKE
  void OnControlMessage(UINT, WPARAM, LPARAM) override {}
  bool OnControlPaint(HDC dc, const RECT& client) override {
    Fill(dc, client, kPaneBack);
    PaneText text(dc);
    RECT header{client.left, client.top, client.right, client.top + kPersonRow};
    Fill(dc, header, kPaneHeader);
    const int width = ColumnWidth(client);
    int x = client.left + kCellsLeft;
    for (const Column& c : columns_) {
      text.Draw(c.title, RECT{x + 2, header.top, x + width, header.bottom}, RGB(255, 255, 255));
      x += width;
    }
    top_ = std::clamp(top_, 0, std::max(0, static_cast<int>(persons_.size()) - 1));
    int y = header.bottom;
    for (size_t i = static_cast<size_t>(top_); i < persons_.size() && y < client.bottom; ++i) {
      const uint8_t* p = persons_[i];
      RECT row{client.left, y, client.right, y + kPersonRow};
      if (p == selected_) Fill(dc, row, kPaneSelected);
      else if (p == me_) Fill(dc, row, kPaneMine);
      DrawPersonIcon(dc, p, client.left + 2, y + 2);
      if (HICON status = StatusIcon(p)) DrawIconEx(dc, client.left + 20, y + 2, status, 16, 16, 0, nullptr, DI_NORMAL);
      x = client.left + kCellsLeft;
      for (const Column& c : columns_) {
        text.Draw(Cell(p, c.index), RECT{x + 2, y, x + width, y + kPersonRow}, kPaneText);
        x += width;
      }
      Fill(dc, RECT{client.left, y + kPersonRow - 1, client.right, y + kPersonRow}, kPaneGrid);
      y += kPersonRow;
    }
    return true;
  }
  bool OnControlWindowMessage(HWND, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override {
    switch (msg) {
      case WM_GETTEXT:
      case WM_GETTEXTLENGTH:
        return AnswerText(msg, wParam, lParam, AllRows(), result);
      case WM_LBUTTONDOWN:
        Select(PersonAt(PointOf(lParam)));
        return true;
      case WM_RBUTTONDOWN:
        pressed_ = PersonAt(PointOf(lParam));
        Select(pressed_);
        return true;
      case WM_RBUTTONUP: {
        // A right click on a row (pressed and released on it) asks for the person's menu.
        const uint8_t* p = PersonAt(PointOf(lParam));
        const bool same = p && p == pressed_;
        pressed_ = nullptr;
        if (!same) return true;
        UpdateWindow(m_hWnd);  // the selection shows before the person's menu opens
        RaiseEvent(this, events_, cohort_event::kRightClick, {platform::com::VarPtr(p)});
        return true;
      }
      case WM_LBUTTONDBLCLK:
        if (const uint8_t* p = PersonAt(PointOf(lParam))) {
          Select(p);
          RaiseEvent(this, events_, cohort_event::kDoubleClick, {platform::com::VarPtr(p)});
        }
        return true;
      case WM_MOUSEWHEEL: {
        const int rows = static_cast<SHORT>(HIWORD(static_cast<DWORD>(wParam))) / 120;
        top_ = std::clamp(top_ - rows, 0, std::max(0, static_cast<int>(persons_.size()) - 1));
        Invalidate(m_hWnd);
        return true;
      }
      default:
        return false;
    }
  }
  // The two image lists of 16 x 16 icons: the persons' pictures (by their picture number) and
  // the status icons (waiting, ready, playing, watching, away).
  HRESULT Op7(intptr_t persons, intptr_t statuses) override {
    personIcons_ = reinterpret_cast<HIMAGELIST>(persons);
    statusIcons_ = reinterpret_cast<HIMAGELIST>(statuses);
    Invalidate(m_hWnd);
    return S_OK;
  }
  HRESULT Op8(intptr_t person) override {
    if (person) persons_.push_back(reinterpret_cast<const uint8_t*>(person));
    Invalidate(m_hWnd);
    return S_OK;
  }
  HRESULT Op16() override {
    Invalidate(m_hWnd);
    return S_OK;
  }
  HRESULT Op21(intptr_t person) override {
    me_ = reinterpret_cast<const uint8_t*>(person);
    Invalidate(m_hWnd);
    return S_OK;
  }
  // The person goes from the list at once: no event names it afterwards.
  HRESULT Op23(intptr_t person) override {
    const auto* p = reinterpret_cast<const uint8_t*>(person);
    persons_.erase(std::remove(persons_.begin(), persons_.end(), p), persons_.end());
    if (me_ == p) me_ = nullptr;
    if (selected_ == p) selected_ = nullptr;
    if (pressed_ == p) pressed_ = nullptr;
    Invalidate(m_hWnd);
    return S_OK;
  }
  // A column record: the title's address, then the 16-bit column index.
  HRESULT Op24(intptr_t column) override {
    struct Record {
      const char* title;
      int16_t index;
    };
    if (!column) return E_POINTER;
    const auto* r = reinterpret_cast<const Record*>(column);
    columns_.push_back({TextAt(reinterpret_cast<intptr_t>(r->title), 64), r->index});
    Invalidate(m_hWnd);
    return S_OK;
  }
  HRESULT Op25() override {
    columns_.clear();
    return S_OK;
  }

 private:
  static constexpr int kCellsLeft = 38;
  struct Column {
    std::string title;
    int16_t index;
  };
  static int16_t Int16At(const uint8_t* p, size_t at) {
    int16_t v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
  }
  static int32_t Int32At(const uint8_t* p, size_t at) {
    int32_t v;
    std::memcpy(&v, p + at, sizeof v);
    return v;
  }
  // The person record's fields by column: user name, nickname, sex, member, score, wins,
  // losses, draws (byte positions of the table's person record).
  static std::string Cell(const uint8_t* p, int16_t index) {
    switch (index) {
      case 0: return TextAt(reinterpret_cast<intptr_t>(p + 4), 33);
      case 1: return TextAt(reinterpret_cast<intptr_t>(p + 38), 33);
      case 2: return Int16At(p, 72) == 0 ? "女" : "男";
      case 3: return Int16At(p, 76) == 1 ? "是" : "否";
      case 4: return std::to_string(Int32At(p, 128));
      case 5: return std::to_string(Int32At(p, 132));
      case 6: return std::to_string(Int32At(p, 136));
      case 7: return std::to_string(Int32At(p, 140));
      default: return {};
    }
  }
  int ColumnWidth(const RECT& client) const {
    if (columns_.empty()) return 0;
    return std::max(40, static_cast<int>((client.right - client.left - kCellsLeft) / std::min<size_t>(columns_.size(), 4)));
  }
  // The person's picture (number at byte 74) from the first image list, else a badge: blue for
  // a man, red for a woman, gold for a member.
  void DrawPersonIcon(HDC dc, const uint8_t* p, int x, int y) const {
    const int16_t picture = Int16At(p, 74);
    HICON icon = picture >= 0 && picture < ImageList_GetImageCount(personIcons_) ? ImageList_GetIcon(personIcons_, picture, 0)
                                                                                   : nullptr;
    if (icon) {
      DrawIconEx(dc, x, y, icon, 16, 16, 0, nullptr, DI_NORMAL);
      return;
    }
    const int16_t sex = Int16At(p, 72), member = Int16At(p, 76);
    Fill(dc, RECT{x + 3, y + 3, x + 13, y + 13},
         member == 1 ? RGB(228, 176, 40) : (sex == 0 ? RGB(220, 90, 110) : RGB(70, 130, 200)));
  }
  // The status icon by the kind of the status (at byte 152): waiting (1 无, 2 等待), ready (3
  // 同意游戏), playing (4), watching (5), away (6 忙碌 to 11 离开); none for other values.
  HICON StatusIcon(const uint8_t* p) const {
    const int16_t status = Int16At(p, 152);
    if (status < 1 || status > 11) return nullptr;
    const int kind = status <= 2 ? 0 : status <= 5 ? status - 2 : 4;
    return kind < ImageList_GetImageCount(statusIcons_) ? ImageList_GetIcon(statusIcons_, kind, 0) : nullptr;
  }
  const uint8_t* PersonAt(POINT p) const {
    RECT client{};
    GetClientRect(m_hWnd, &client);
    if (p.x < client.left || p.x >= client.right || p.y < client.top + kPersonRow) return nullptr;
    const size_t i = static_cast<size_t>(top_ + (p.y - client.top - kPersonRow) / kPersonRow);
    return i < persons_.size() ? persons_[i] : nullptr;
  }
  void Select(const uint8_t* p) {
    if (p == selected_) return;
    selected_ = p;
    Invalidate(m_hWnd);
  }
  std::string AllRows() const {
    std::string all;
    for (size_t i = 0; i < persons_.size(); ++i) {
      if (i) all += '\n';
      for (size_t c = 0; c < columns_.size(); ++c) {
        if (c) all += '\t';
        all += OneLine(Cell(persons_[i], columns_[c].index));
      }
    }
    return all;
  }
  ControlWindowHandler* WindowHandler() override { return this; }
  platform::com::ConnectionPoint* events_ = nullptr;
  std::vector<Column> columns_;
  std::vector<const uint8_t*> persons_;
  const uint8_t* me_ = nullptr;
  const uint8_t* selected_ = nullptr;
  const uint8_t* pressed_ = nullptr;
  HIMAGELIST personIcons_ = nullptr;
  HIMAGELIST statusIcons_ = nullptr;
  int top_ = 0;  // the first row in view

 public:
  HRESULT Op9(intptr_t) override { return S_OK; }
  HRESULT Op10(intptr_t) override { return S_OK; }
  HRESULT Op11(intptr_t) override { return S_OK; }
  HRESULT Op12(intptr_t) override { return S_OK; }
  HRESULT Op13(intptr_t) override { return S_OK; }
  HRESULT Op14(intptr_t) override { return S_OK; }
  HRESULT Op15(intptr_t) override { return S_OK; }
  HRESULT Op17(intptr_t) override { return S_OK; }
  HRESULT Op18(intptr_t) override { return S_OK; }
  HRESULT Op19() override { return S_OK; }
  HRESULT Op20() override { return S_OK; }
  HRESULT Op22(intptr_t) override { return S_OK; }
  HRESULT Op26() override { return S_OK; }
  HRESULT Op27() override { return S_OK; }
  HRESULT Op28(intptr_t) override { return S_OK; }
  HRESULT Op29(intptr_t, intptr_t) override { return S_OK; }
  HRESULT Op30(intptr_t) override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Cohort.CohortPane"; }
};

// The ranking list: its columns over its background; the rows come with the results.
class RosterPane final : public ControlObject<IRosterPane>, public ControlWindowHandler {
 public:
  RosterPane() : ControlObject<IRosterPane>(true) {}
  PTB_ACCEPT_INVOKE
  void OnControlMessage(UINT, WPARAM, LPARAM) override {}
  bool OnControlPaint(HDC dc, const RECT& client) override {
    Fill(dc, client, kPaneBack);
    RECT header{client.left, client.top, client.right, client.top + 32};
    Fill(dc, header, kPaneHeader);
    PaneText text(dc, 14);
    int x = client.left;
    for (const auto& c : columns_) {
      text.Draw(c.second, RECT{x, header.top, x + c.first, header.bottom}, RGB(255, 255, 255), DT_CENTER);
      x += c.first;
      RECT line{x - 1, client.top, x, client.bottom};
      Fill(dc, line, kPaneGrid);
    }
    PaneText rowText(dc, 12);
    int top = header.bottom;
    for (const auto& row : rows_) {
      int left = client.left;
      for (size_t c = 0; c < columns_.size() && c < row.size(); ++c) {
        rowText.Draw(row[c], RECT{left + 2, top, left + columns_[c].first - 2, top + 32}, kPaneText, DT_CENTER);
        left += columns_[c].first;
      }
      top += 32;
    }
    for (int y = header.bottom + 31; y < client.bottom; y += 32) Fill(dc, RECT{client.left, y, client.right, y + 1}, kPaneGrid);
    Frame(dc, client, kPaneHeader);
    return true;
  }
  // One row: the texts of every column, asked for now and kept.
  HRESULT Op15(intptr_t item) override {
    auto* row = reinterpret_cast<CListItem*>(item);
    if (!row) return E_POINTER;
    std::vector<std::string> texts;
    for (size_t c = 0; c < columns_.size(); ++c) {
      std::string text;
      row->GetText(text, static_cast<short>(c));
      texts.push_back(std::move(text));
    }
    rows_.push_back(std::move(texts));
    Invalidate(m_hWnd);
    return S_OK;
  }
  HRESULT Op16() override {
    rows_.clear();
    Invalidate(m_hWnd);
    return S_OK;
  }

  HRESULT Op14(LONG width, intptr_t title) override {
    columns_.push_back({static_cast<int>(width), TextAt(title, 64)});
    Invalidate(m_hWnd);
    return S_OK;
  }

 private:
  ControlWindowHandler* WindowHandler() override { return this; }
  std::vector<std::pair<int, std::string>> columns_;
  std::vector<std::vector<std::string>> rows_;

 public:
  HRESULT Op7() override { return S_OK; }
  HRESULT Op8() override { return S_OK; }
  HRESULT Op9() override { return S_OK; }
  HRESULT Op10() override { return S_OK; }
  HRESULT Op11(intptr_t, LONG, LONG width, LONG height) override {
    m_width = static_cast<SHORT>(width);
    m_height = static_cast<SHORT>(height);
    return S_OK;
  }
  HRESULT Op12(LONG, LONG, LONG, LONG) override { return S_OK; }
  // The size it was set up with, so that the table can place it.
  HRESULT Op13(SHORT* width, SHORT* height) override {
    if (width) *width = m_width;
    if (height) *height = m_height;
    return S_OK;
  }
  HRESULT Op17() override { return S_OK; }
  HRESULT Op18(intptr_t) override { return S_OK; }
  HRESULT Op19(intptr_t, intptr_t) override { return S_OK; }
  HRESULT Op20(intptr_t) override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Roster.RosterPane"; }

 private:
  SHORT m_width = 0;
  SHORT m_height = 0;
};

class Vitrine final : public ControlObject<IShowBoard> {
 public:
  Vitrine() : ControlObject<IShowBoard>(true) {}
  PTB_ACCEPT_INVOKE
  HRESULT put_BackColor(OLE_COLOR c) override {
    m_back = c;
    return S_OK;
  }
  HRESULT get_BackColor(OLE_COLOR* c) override {
    if (!c) return E_POINTER;
    *c = m_back;
    return S_OK;
  }
  HRESULT put_ForeColor(OLE_COLOR c) override {
    m_fore = c;
    return S_OK;
  }
  HRESULT get_ForeColor(OLE_COLOR* c) override {
    if (!c) return E_POINTER;
    *c = m_fore;
    return S_OK;
  }
  HRESULT putref_Picture(IDispatch*) override { return S_OK; }
  HRESULT put_Picture(IDispatch*) override { return S_OK; }
  HRESULT get_Picture(IDispatch** p) override {
    if (!p) return E_POINTER;
    *p = nullptr;
    return S_OK;
  }
  HRESULT AddString(SHORT, SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT Redraw() override { return S_OK; }
  HRESULT AddOneIcon(SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddPoke(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddOneRow(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddCards(SHORT, SHORT, intptr_t, SHORT) override { return S_OK; }
  HRESULT SetColor(LONG, LONG) override { return S_OK; }
  HRESULT InitScrollBar(intptr_t, intptr_t) override { return S_OK; }
  HRESULT SetString(SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT SetIcon(SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT DeleteAllCards(SHORT) override { return S_OK; }
  HRESULT SetCardBitmap(intptr_t, intptr_t) override { return S_OK; }
  HRESULT SetRowHeight(SHORT) override { return S_OK; }
  HRESULT SetTimerStyle(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT SetTimerOut(SHORT) override { return S_OK; }
  HRESULT SetAlign(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT Setup() override { return S_OK; }
  HRESULT AddCardsToOneRow(SHORT, SHORT, SHORT, intptr_t, SHORT) override { return S_OK; }
  HRESULT DeleteAllCardsFromRow(SHORT, SHORT) override { return S_OK; }
  HRESULT SetTrump(SHORT, SHORT) override { return S_OK; }
  HRESULT DeleteCards(SHORT, SHORT, SHORT, intptr_t) override { return S_OK; }
  HRESULT SetFocus(SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT SetBkBitmap(intptr_t) override { return S_OK; }
  HRESULT SetTextColor(SHORT, SHORT, LONG) override { return S_OK; }
  HRESULT SetSmallCardBitmap(intptr_t, intptr_t) override { return S_OK; }
  HRESULT AddSmallPoke(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddPoke_WithTop(SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT AddString_WithTop(SHORT, SHORT, SHORT, intptr_t, SHORT, SHORT, SHORT) override { return S_OK; }
  HRESULT FocusMe(SHORT, SHORT, SHORT) override { return S_OK; }

 protected:
  const char* WindowName() const override { return "Vitrine.Vitrine"; }

 private:
  OLE_COLOR m_back = 0;
  OLE_COLOR m_fore = 0;
};

// The web browser: keeps the address it is sent to (Navigate, dispatch id 104; LocationURL,
// 211, answers it) and shows a plain advert panel in its place.
class WebBrowser final : public ControlObject<IDispatch>, public ControlWindowHandler {
 public:
  WebBrowser() : ControlObject<IDispatch>(true) {}
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (result) VariantInit(result);
    if (id == kNavigate) {
      const VARIANT* url = params && params->cArgs ? platform::com::DispArg(params, 0) : nullptr;
      if (!url || url->vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
      const BSTR b = url->bstrVal;
      address_ = b ? platform::Utf16ToCp936(std::u16string_view(b, SysStringLen(b))) : std::string();
      Invalidate(m_hWnd);
      return S_OK;
    }
    if (id == kLocationUrl && (flags & DISPATCH_PROPERTYGET)) {
      if (result) {
        const std::u16string wide = platform::Cp936ToUtf16(address_);
        result->vt = VT_BSTR;
        result->bstrVal = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
      }
      return S_OK;
    }
    return S_OK;
  }
  void OnControlMessage(UINT, WPARAM, LPARAM) override {}
  bool OnControlPaint(HDC dc, const RECT& client) override {
    const int h = client.bottom - client.top;
    for (int y = 0; y < h; ++y) {
      const int t = h > 1 ? y * 255 / (h - 1) : 0;
      Fill(dc, RECT{client.left, client.top + y, client.right, client.top + y + 1},
           RGB(236 - t * 30 / 255, 244 - t * 22 / 255, 251 - t * 12 / 255));
    }
    Frame(dc, client, RGB(150, 178, 204));
    PaneText title(dc, 16);
    RECT upper{client.left, client.top, client.right, client.top + h / 2 + 6};
    title.Draw("精彩推荐", upper, RGB(46, 86, 130), DT_CENTER);
    if (!address_.empty()) {
      PaneText small(dc, 12);
      RECT lower{client.left + 6, client.top + h / 2 + 4, client.right - 6, client.bottom - 2};
      small.Draw(address_, lower, RGB(96, 120, 146), DT_CENTER);
    }
    return true;
  }

 protected:
  const char* WindowName() const override { return ""; }

 private:
  static constexpr DISPID kNavigate = 104;
  static constexpr DISPID kLocationUrl = 211;
  ControlWindowHandler* WindowHandler() override { return this; }
  std::string address_;
};

}  // namespace

HRESULT CreateWebBrowser(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<WebBrowser>(o, r, p); }
HRESULT CreateParley(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<Parley>(o, r, p); }
HRESULT CreateCohortPane(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<CohortPane>(o, r, p); }
HRESULT CreateRosterPane(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<RosterPane>(o, r, p); }
HRESULT CreateVitrine(IUnknown* o, REFIID r, void** p) { return CreateControlInstance<Vitrine>(o, r, p); }

}  // namespace ptb_controls
