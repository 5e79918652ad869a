#include "platform/controls/standin_controls.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/controls/control_base.h"
#include "platform/controls/outside_controls.h"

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

// The chat: the lines it was given, newest at the bottom, over an input strip.
class Parley final : public ControlObject<IParley>, public ControlWindowHandler {
 public:
  Parley() : ControlObject<IParley>(true) {}
  PTB_ACCEPT_INVOKE
  void OnControlMessage(UINT, WPARAM, LPARAM) override {}
  bool OnControlPaint(HDC dc, const RECT& client) override {
    Fill(dc, client, kPaneBack);
    RECT input{client.left + 4, client.bottom - 26, client.right - 52, client.bottom - 4};
    RECT send{client.right - 48, client.bottom - 26, client.right - 4, client.bottom - 4};
    Fill(dc, input, RGB(255, 255, 255));
    Frame(dc, input, kPaneGrid);
    Fill(dc, send, kPaneHeader);
    PaneText text(dc);
    text.Draw("发送", send, RGB(255, 255, 255), DT_CENTER);
    int y = input.top - 4;
    for (auto it = lines_.rbegin(); it != lines_.rend() && y - 16 >= client.top; ++it) {
      RECT r{client.left + 6, y - 16, client.right - 6, y};
      text.Draw(it->text, r, it->colour);
      y -= 17;
    }
    return true;
  }
  HRESULT Op11(intptr_t style, LONG, intptr_t text) override {
    AddLine(style, TextAt(text));
    return S_OK;
  }
  HRESULT Op19(intptr_t style, intptr_t link, intptr_t text) override {
    std::string line = TextAt(text);
    const std::string address = TextAt(link);
    if (!address.empty()) line += " " + address;
    AddLine(style, line);
    return S_OK;
  }

 private:
  struct Line {
    std::string text;
    COLORREF colour;
  };
  void AddLine(intptr_t style, std::string text) {
    COLORREF colour = kPaneText;
    // The colour of a ChatTextStyle lies at byte 28.
    if (style) std::memcpy(&colour, reinterpret_cast<const uint8_t*>(style) + 28, sizeof colour);
    lines_.push_back({std::move(text), colour & 0xFFFFFF});
    if (lines_.size() > 200) lines_.pop_front();
    Invalidate(m_hWnd);
  }
  ControlWindowHandler* WindowHandler() override { return this; }
  std::deque<Line> lines_;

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
  HRESULT Op22(intptr_t) override { return S_OK; }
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
  // A magic action's chat line record: its text (cp936, zero-ended) lies at byte 16, at most
  // 512 bytes.
  HRESULT Op39(intptr_t record) override {
    if (!record) return S_OK;
    const char* text = reinterpret_cast<const char*>(record) + 16;
    AddLine(0, std::string(text, strnlen(text, 512)));
    return S_OK;
  }

 protected:
  const char* WindowName() const override { return "Parlance.Parley"; }
};

// The person list: a header with the columns and one row per person, the local person
// marked. Person records are read in place at every paint; columns are copied when added.
class CohortPane final : public ControlObject<ICohortPane>, public ControlWindowHandler {
 public:
  CohortPane() : ControlObject<ICohortPane>(true) {}
  PTB_ACCEPT_INVOKE
  void OnControlMessage(UINT, WPARAM, LPARAM) override {}
  bool OnControlPaint(HDC dc, const RECT& client) override {
    Fill(dc, client, kPaneBack);
    PaneText text(dc);
    RECT header{client.left, client.top, client.right, client.top + 20};
    Fill(dc, header, kPaneHeader);
    const int width = columns_.empty() ? 0 : std::max(40, static_cast<int>((client.right - client.left - 20) / std::min<size_t>(columns_.size(), 4)));
    int x = client.left + 20;
    for (const Column& c : columns_) {
      text.Draw(c.title, RECT{x + 2, header.top, x + width, header.bottom}, RGB(255, 255, 255));
      x += width;
    }
    int y = header.bottom;
    for (const uint8_t* p : persons_) {
      if (y >= client.bottom) break;
      RECT row{client.left, y, client.right, y + 20};
      if (p == me_) Fill(dc, row, kPaneMine);
      // The badge: blue for a man, red for a woman, gold for a member.
      const int16_t sex = Int16At(p, 72), member = Int16At(p, 76);
      RECT badge{client.left + 5, y + 5, client.left + 15, y + 15};
      Fill(dc, badge, member == 1 ? RGB(228, 176, 40) : (sex == 1 ? RGB(220, 90, 110) : RGB(70, 130, 200)));
      x = client.left + 20;
      for (const Column& c : columns_) {
        text.Draw(Cell(p, c.index), RECT{x + 2, y, x + width, y + 20}, kPaneText);
        x += width;
      }
      RECT line{client.left, y + 19, client.right, y + 20};
      Fill(dc, line, kPaneGrid);
      y += 20;
    }
    return true;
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
  HRESULT Op23(intptr_t person) override {
    const auto* p = reinterpret_cast<const uint8_t*>(person);
    persons_.erase(std::remove(persons_.begin(), persons_.end(), p), persons_.end());
    if (me_ == p) me_ = nullptr;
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
      case 2: return Int16At(p, 72) == 1 ? "女" : "男";
      case 3: return Int16At(p, 76) == 1 ? "是" : "否";
      case 4: return std::to_string(Int32At(p, 128));
      case 5: return std::to_string(Int32At(p, 132));
      case 6: return std::to_string(Int32At(p, 136));
      case 7: return std::to_string(Int32At(p, 140));
      default: return {};
    }
  }
  ControlWindowHandler* WindowHandler() override { return this; }
  std::vector<Column> columns_;
  std::vector<const uint8_t*> persons_;
  const uint8_t* me_ = nullptr;

 public:
  HRESULT Op7(intptr_t, intptr_t) override { return S_OK; }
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
