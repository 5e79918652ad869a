// The movie pop-up with a fake windowless control that paints known pixels: the alpha from the
// two renders, the layered present and the region in its place, loading and restarting movies,
// failing control calls, the event connection, hit tests, and a class that is not registered.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/com/com_object.h"
#include "platform/win/testing.h"
#include "table_ui/flash_wnd.h"

namespace t = platform::win::testing;

namespace {

// SetUp registers the first class with the fake's factory. The second is never registered, for the
// test of a missing class.
constexpr CLSID kFakeClsid{0x5A1E0001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};
constexpr CLSID kUnknownClsid{0x5A1E0002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x66}};

// A 4 x 2 frame, premultiplied: opaque, half red, clear, barely there (alpha 3); white, alpha
// 5, clear, opaque black.
constexpr uint32_t kFrame[8] = {0xFF102030u, 0x80400000u, 0x00000000u, 0x03010101u,
                                0xFFFFFFFFu, 0x05050505u, 0x00000000u, 0xFF000000u};

// What the fake control was asked to do, and the answers it is to give. Tests set the version,
// blank and the result fields, and read the rest after driving the pop-up.
struct Record {
  std::vector<DWORD> drawAspects;
  std::vector<std::u16string> wmodes, bgcolors, movies;
  std::vector<std::pair<std::u16string, std::u16string>> variables;
  int plays = 0, stops = 0;
  bool sinkAnsweredDispatch = false;
  bool sinkAnsweredEvents = false;
  // It starts as a failure, so S_OK later proves that the sink was really invoked.
  HRESULT invokeResult = E_FAIL;
  DWORD unadvised = 0;
  // The major version is in the high word: 0x00090000 is version 9.
  LONG version = 0x00090000;
  bool blank = false;
  HRESULT playResult = S_OK, movieResult = S_OK, backgroundResult = S_OK;
};
// The fakes are made by a class factory the tests do not call themselves, so they report through
// this one global. SetUp replaces it for each test.
Record g_rec;

// A null BSTR is recorded as a marker of its own, so that it can be told from an empty string.
std::u16string Text(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : u"<null>"; }

// The control's event connection: asks the sink for both interfaces a source may use and
// keeps it until Unadvise.
struct FakePoint final : platform::com::StackComObject<IConnectionPoint> {
  HRESULT GetConnectionInterface(IID* iid) override {
    *iid = DIID_IShockwaveFlashEvents;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer**) override { return E_NOTIMPL; }
  // Runs while the pop-up connects, so a test can read the answers as soon as Create has returned.
  // The references obtained from the sink are released again here.
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override {
    IDispatch* d = nullptr;
    g_rec.sinkAnsweredDispatch = sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)) == S_OK;
    if (d) {
      // The event comes without parameters, result or exception record, so the sink has to accept
      // null for all of them.
      g_rec.invokeResult = d->Invoke(DISPID_FLASH_READYSTATECHANGE, IID_IUnknown, 0, DISPATCH_METHOD, nullptr,
                                     nullptr, nullptr, nullptr);
      d->Release();
    }
    void* e = nullptr;
    g_rec.sinkAnsweredEvents = sink->QueryInterface(DIID_IShockwaveFlashEvents, &e) == S_OK;
    // The pointer came back as void, but a COM interface begins with the IUnknown methods, so it
    // can be released through that type.
    if (e) static_cast<IUnknown*>(e)->Release();
    *cookie = 7;
    return S_OK;
  }
  HRESULT Unadvise(DWORD cookie) override {
    // Kept so that a test can check that the cookie handed out by Advise came back.
    g_rec.unadvised = cookie;
    return S_OK;
  }
};

// A control without a window of its own. The host gives it a site and activates it through DoVerb;
// Play then asks the site to repaint, and the host answers by calling Draw, once or twice
// depending on how it works out the alpha. Methods that return E_NOTIMPL play no part in these
// tests.
class FakeFlash final : public platform::com::ComObject<IShockwaveFlash, IOleObject, IViewObjectEx,
                                                        IOleInPlaceObjectWindowless, IConnectionPointContainer> {
 public:

  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override { return E_NOTIMPL; }

  HRESULT get_WMode(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_WMode(BSTR m) override {
    g_rec.wmodes.push_back(Text(m));
    // The mode decides whether Draw fills in a background of its own or blends over what is
    // already in the bitmap.
    m_opaque = Text(m) == u"Opaque";
    return S_OK;
  }
  HRESULT put_Scale(BSTR) override { return S_OK; }
  // Tests make this call fail to see what Create does when setting up the control goes wrong.
  HRESULT put_BackgroundColor(LONG) override { return g_rec.backgroundResult; }
  HRESULT put_BGColor(BSTR c) override {
    g_rec.bgcolors.push_back(Text(c));
    // Only the exact text FFFFFFFF selects white; any other text gives black, including the
    // 00000000 used for the second render.
    m_background = Text(c) == u"FFFFFFFF" ? 0xFFFFFFFFu : 0xFF000000u;
    return S_OK;
  }
  HRESULT put_EmbedMovie(VARIANT_BOOL) override { return S_OK; }
  HRESULT get_Movie(BSTR*) override { return E_NOTIMPL; }
  HRESULT put_Movie(BSTR m) override {
    // The path is recorded even when the call is set to fail, so the list holds attempts and not
    // just successes.
    g_rec.movies.push_back(Text(m));
    return g_rec.movieResult;
  }
  HRESULT FlashVersion(LONG* v) override {
    *v = g_rec.version;
    return S_OK;
  }
  HRESULT SetVariable(BSTR n, BSTR v) override {
    g_rec.variables.emplace_back(Text(n), Text(v));
    return S_OK;
  }
  HRESULT GetVariable(BSTR, BSTR*) override { return E_NOTIMPL; }
  HRESULT Play() override {
    ++g_rec.plays;
    // A failing Play is counted but asks for no repaint, so it adds no entry to the recorded
    // draws.
    if (FAILED(g_rec.playResult)) return g_rec.playResult;
    if (m_site) m_site->InvalidateRect(nullptr, FALSE);  // the first frame
    return S_OK;
  }
  HRESULT Stop() override {
    ++g_rec.stops;
    return S_OK;
  }
  HRESULT get_Playing(VARIANT_BOOL*) override { return E_NOTIMPL; }
  HRESULT get_FrameNum(LONG*) override { return E_NOTIMPL; }
  HRESULT get_TotalFrames(LONG*) override { return E_NOTIMPL; }

  HRESULT SetClientSite(IOleClientSite* site) override {
    // The site is asked for its windowless interface, which is the one that offers both the
    // activation and the repaint call used here.
    m_site = platform::com::ComPtr<IOleInPlaceSiteWindowless>::From(site);
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
  HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  HRESULT Close(DWORD) override {
    // Dropping the site ends the control's reference to its host; a Play after this would paint
    // nothing.
    m_site.Reset();
    return S_OK;
  }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(void*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, void**) override { return E_NOTIMPL; }
  // Whatever the verb, this activates the control without a window. It fails when no site was set,
  // so SetClientSite has to come first.
  HRESULT DoVerb(LONG, MSG*, IOleClientSite*, LONG, HWND, const RECT*) override {
    BOOL noRedraw = TRUE;
    return m_site && m_site->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS) == S_OK ? S_OK : E_FAIL;
  }
  HRESULT EnumVerbs(void**) override { return E_NOTIMPL; }
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID*) override { return E_NOTIMPL; }
  HRESULT GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT SetExtent(DWORD, SIZEL*) override { return S_OK; }
  HRESULT GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
  HRESULT Advise(void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(void**) override { return E_NOTIMPL; }
  HRESULT GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
  HRESULT SetColorScheme(void*) override { return E_NOTIMPL; }

  // Paints kFrame at the top-left of the bounds: over the background colour when opaque.
  HRESULT Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, const RECTL* bounds, const RECTL*,
               ViewContinue, ULONG_PTR) override {
    // Recorded before anything can fail, so the list has one entry for each render the host asked
    // for.
    g_rec.drawAspects.push_back(aspect);
    platform::win::DcPixels px;
    if (!platform::win::GetDcPixels(dc, &px)) return E_FAIL;
    // The loops stop at the bitmap's edges, so a bitmap smaller than the 4 x 2 frame gets only the
    // part that fits.
    for (int y = 0; y < 2 && bounds->top + y < px.height; ++y)
      for (int x = 0; x < 4 && bounds->left + x < px.width; ++x) {
        // The stride is used as a count of pixels, not bytes.
        uint32_t& d = px.px[static_cast<size_t>(bounds->top + y) * px.stride + bounds->left + x];
        // In opaque mode the old pixel is replaced by the background first. That lets the host get
        // a white and a black render by changing the background colour between two draws.
        if (m_opaque && aspect != DVASPECT_TRANSPARENT) d = m_background;
        const uint32_t s = g_rec.blank ? 0 : kFrame[y * 4 + x];
        // This is the share of the pixel below that still shows: 255 minus the source alpha, since
        // the frame is premultiplied.
        const uint32_t keep = 255 - (s >> 24);
        // One channel of source over destination, where the 127 rounds to nearest. Half red
        // 0x80400000 over white keeps 127, so red becomes 64 + 127 = 191 and green 0 + 127 = 127.
        // Over black the red stays 64. The gap of 127 between the renders gives back the alpha of
        // 128.
        auto ch = [&](int sh) {
          return std::min<uint32_t>(255, ((s >> sh) & 0xFF) + (((d >> sh) & 0xFF) * keep + 127) / 255) << sh;
        };
        d = ch(24) | ch(16) | ch(8) | ch(0);
      }
    return S_OK;
  }
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void**) override { return E_NOTIMPL; }
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT SetAdvise(DWORD, DWORD, void*) override { return S_OK; }
  HRESULT GetAdvise(DWORD*, DWORD*, void**) override { return E_NOTIMPL; }
  HRESULT GetExtent(DWORD, LONG, DVTARGETDEVICE*, SIZEL*) override { return E_NOTIMPL; }
  HRESULT GetRect(DWORD, RECTL*) override { return E_NOTIMPL; }
  HRESULT GetViewStatus(DWORD*) override { return E_NOTIMPL; }
  // A hit in the left half of the bounds only.
  HRESULT QueryHitPoint(DWORD, const RECT* b, POINT p, LONG, DWORD* hit) override {
    *hit = p.x < (b->left + b->right) / 2 ? HITRESULT_HIT : HITRESULT_OUTSIDE;
    return S_OK;
  }
  HRESULT QueryHitRect(DWORD, const RECT*, const RECT*, LONG, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, void*, SIZEL*) override { return E_NOTIMPL; }

  // There is no window to report.
  HRESULT GetWindow(HWND*) override { return E_FAIL; }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override { return S_OK; }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(const RECT*, const RECT*) override { return S_OK; }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  // S_FALSE tells the host that the control did not handle the message.
  HRESULT OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
  HRESULT GetDropTarget(void**) override { return E_NOTIMPL; }

  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** out) override {
    if (riid != DIID_IShockwaveFlashEvents) return CONNECT_E_NOCONNECTION;
    // The caller receives a counted reference, as COM requires of an out pointer, even though the
    // point is a member of the control.
    m_point.AddRef();
    *out = &m_point;
    return S_OK;
  }

 protected:
  // Answers for two base interfaces that are not in the class's own list: IViewObject through
  // IViewObjectEx, and IOleInPlaceObject through its windowless extension.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    if (riid == IID_IViewObject) return platform::com::AnswerWith(static_cast<IViewObjectEx*>(this), ppv);
    if (riid == IOleInPlaceObject::kIid)
      return platform::com::AnswerWith(static_cast<IOleInPlaceObjectWindowless*>(this), ppv);
    return E_NOINTERFACE;
  }

 private:
  FakePoint m_point;
  platform::com::ComPtr<IOleInPlaceSiteWindowless> m_site;
  // Stays false until the host sets the mode to Opaque, so by default Draw blends over the bitmap
  // as it finds it.
  bool m_opaque = false;
  uint32_t m_background = 0xFF000000u;
};

// Each creation gives a new control, but all of them write to the same g_rec.
HRESULT CreateFake(REFCLSID, IUnknown*, REFIID riid, void** ppv) {
  auto* f = new FakeFlash;
  // What a source does on Advise: the sink is asked for the plain dispatch interface.
  return platform::com::AnswerNew(f, riid, ppv);
}

LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcA(h, m, w, l); }

// One pop-up over a plain 200 x 100 board, with a fresh window system and a fresh record for each
// test.
class FlashWnd : public ::testing::Test {
 protected:
  void SetUp() override {
    t::ResetWindowSystem();
    CoInitialize(nullptr);
    platform::com::RegisterBuiltinClass(kFakeClsid, &CreateFake);
    g_rec = Record{};
    WNDCLASSA wc{};
    wc.lpfnWndProc = Plain;
    wc.lpszClassName = "FlashTestBoard";
    RegisterClassA(&wc);
    board_ = CreateWindowExA(0, "FlashTestBoard", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr,
                             nullptr, nullptr);
  }
  void TearDown() override {
    // The pop-up must go while its window and COM still exist, because destroying it disconnects
    // and releases the control.
    wnd_.reset();
    t::ResetWindowSystem();
    CoUninitialize();
  }

  // The pop-up as the play table makes it: layered when the function is there.
  bool Make(bool layeredFunction, CLSID clsid = kFakeClsid) {
    wnd_ = std::make_unique<CFlashWnd>();
    if (layeredFunction)
      wnd_->m_pfnUpdateLayeredWindow = reinterpret_cast<PFN_UpdateLayeredWindow>(
          GetProcAddress(GetModuleHandleA("USER32.DLL"), "UpdateLayeredWindow"));
    // The layered style follows the function pointer, so a pop-up made without the function is an
    // ordinary window that gets a region.
    const BOOL ok = wnd_->Create(clsid, wnd_->m_pfnUpdateLayeredWindow ? WS_EX_LAYERED : 0,
                                 WS_POPUP | WS_VISIBLE | WS_CLIPSIBLINGS, board_, nullptr,
                                 reinterpret_cast<LPARAM>(board_));
    // The window is exactly as large as the 4 x 2 frame, so window pixels and kFrame entries match
    // one to one. The hit tests rely on its place at (10, 20).
    SetWindowPos(wnd_->GetHostWindow(), nullptr, 10, 20, 4, 2, SWP_NOZORDER | SWP_NOACTIVATE);
    return ok != FALSE;
  }

  uint32_t Shown(int x, int y) { return platform::win::GetWindowSurface(wnd_->GetHostWindow())->Row(y)[x]; }

  HWND board_ = nullptr;
  std::unique_ptr<CFlashWnd> wnd_;
};

// The alpha is 255 less the mean of how much brighter each channel is over white. For 800000
// against 800080 that is (0 + 0 + 128) / 3 = 42, giving 213. A channel that is darker over white
// counts as 0.
TEST(FlashAlpha, AlphaIsWhatTheWhiteRenderLetsThrough) {
  struct Case {
    uint32_t black, white, alpha;
  } cases[] = {
      {0xFF336699u, 0xFF336699u, 255},  // the same over both: opaque
      {0xFF000000u, 0xFFFFFFFFu, 0},    // black over black, white over white: clear
      {0xFF404040u, 0xFFC0C0C0u, 127},  // half
      {0xFF800000u, 0xFF800080u, 213},  // one channel differs
      {0xFF300010u, 0xFF300000u, 255},  // darker over white (a rounding step): opaque, not 175
      {0xFF202020u, 0xFF00A0A0u, 170},  // red 0 - 0x20 counts as 0 (not 224), green and blue 0x80
  };
  for (const Case& c : cases) {
    // The result is written over the black render, so the test works on a copy and keeps the case
    // for comparison.
    uint32_t b = c.black;
    ComputeAlphaFromRenders(&b, &c.white, 1);
    EXPECT_EQ(b >> 24, c.alpha) << std::hex << c.black << " " << c.white;
    // The colour must stay as it was: what a render over black leaves is already the premultiplied
    // colour.
    EXPECT_EQ(b & 0xFFFFFF, c.black & 0xFFFFFF);
  }
}

// The frame has pixels on both sides of the limit: alpha 3 is left out and alpha 5 is taken in.
// The top row gives one run of two pixels, the bottom row one of two and one of one.
TEST(FlashRegion, RunsOfPixelsAboveAlphaFourBecomeTheRegion) {
  std::vector<RECT> rects;
  bool found = false;
  HRGN rgn = RegionFromAlpha(kFrame, 4, 2, &found);
  ASSERT_NE(rgn, nullptr);
  EXPECT_TRUE(found);
  ASSERT_TRUE(platform::win::GetRegionRects(rgn, &rects));
  ASSERT_EQ(rects.size(), 3u);
  // Right and bottom are exclusive. The equal runs of the two rows stay separate rectangles
  // instead of merging into one.
  const RECT want[3] = {{0, 0, 2, 1}, {0, 1, 2, 2}, {3, 1, 4, 2}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(std::memcmp(&rects[i], &want[i], sizeof(RECT)), 0) << i;
  DeleteObject(rgn);

  // More runs than one batch holds: every other pixel of 80 rows of 80 (3200 runs).
  std::vector<uint32_t> comb(80 * 80, 0);
  // Odd rows start at x = 1, so no pixel touches another along an edge and each is a run of its
  // own: 40 in each of 80 rows. That is also why row 79 contains x = 1 but not x = 0.
  for (int y = 0; y < 80; ++y)
    for (int x = (y & 1); x < 80; x += 2) comb[static_cast<size_t>(y) * 80 + x] = 0xFF000000u;
  rgn = RegionFromAlpha(comb.data(), 80, 80, &found);
  ASSERT_TRUE(platform::win::GetRegionRects(rgn, &rects));
  EXPECT_EQ(rects.size(), 3200u);
  EXPECT_TRUE(PtInRegion(rgn, 1, 79));
  EXPECT_FALSE(PtInRegion(rgn, 0, 79));
  DeleteObject(rgn);

  // Nothing opaque: an empty region.
  std::vector<uint32_t> clear(16, 0x04FFFFFFu);
  // An alpha of exactly 4 is not above the limit, however bright the colour. The call still
  // returns a region, which the caller has to delete.
  rgn = RegionFromAlpha(clear.data(), 4, 4, &found);
  EXPECT_FALSE(found);
  RECT box{};
  EXPECT_EQ(GetRgnBox(rgn, &box), NULLREGION);
  DeleteObject(rgn);
}

TEST_F(FlashWnd, TheRendersFollowThePlayerAndTheDisplay) {
  // A version 8 player needs two renders; so does a display of another depth. Without the
  // layered function there, such a display renders with the movie's background colours and
  // shapes the window.
  struct Case {
    LONG version;
    int bits;
    bool function;
    std::vector<DWORD> aspects;
    bool shaped;
  } cases[] = {
      {0x00080000, 32, true, {DVASPECT_CONTENT, DVASPECT_CONTENT}, false},
      {0x00090000, 32, true, {DVASPECT_TRANSPARENT}, false},
      {0x00090000, 16, true, {DVASPECT_CONTENT, DVASPECT_CONTENT}, false},
      {0x00090000, 16, false, {DVASPECT_CONTENT, DVASPECT_CONTENT}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.version >> 16) + " " + std::to_string(c.bits) + " " + std::to_string(c.function));
    // The old pop-up goes first, so that the calls made while it closes do not end up in the next
    // case's record.
    wnd_.reset();
    g_rec = Record{};
    g_rec.version = c.version;
    // The depth, like the version above, is set before the pop-up is made.
    t::SetDisplayBitsPerPixel(c.bits);
    wnd_ = std::make_unique<CFlashWnd>();
    if (c.function)
      wnd_->m_pfnUpdateLayeredWindow = reinterpret_cast<PFN_UpdateLayeredWindow>(
          GetProcAddress(GetModuleHandleA("USER32.DLL"), "UpdateLayeredWindow"));
    ASSERT_TRUE(wnd_->Create(kFakeClsid, WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, board_, nullptr, 0));
    SetWindowPos(wnd_->GetHostWindow(), nullptr, 10, 20, 4, 2, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(wnd_->FixesTransparency(), c.version == 0x00080000);
    // Drops the draws caused by creating and sizing the window, leaving those of Play alone.
    g_rec.drawAspects.clear();
    ASSERT_TRUE(wnd_->Play("Z:\\game\\action\\kiss.swf", nullptr));
    EXPECT_EQ(g_rec.drawAspects, c.aspects);
    // With no list to fill, the call only tells whether the window has a shape.
    EXPECT_EQ(platform::win::GetWindowShape(wnd_->GetHostWindow(), nullptr), c.shaped);
    if (c.shaped) {
      // White comes first and black second, so the pixels left at the end are those of the render
      // over black.
      EXPECT_EQ(g_rec.bgcolors, (std::vector<std::u16string>{u"FFFFFFFF", u"00000000"}));
      EXPECT_EQ(g_rec.wmodes.back(), u"Opaque");
      // Only the colour is compared, as this path expresses transparency through the window's
      // shape.
      EXPECT_EQ(Shown(0, 0) & 0xFFFFFF, kFrame[0] & 0xFFFFFF);
    } else {
      for (int i = 0; i < 8; ++i) EXPECT_EQ(Shown(i % 4, i / 4), kFrame[i]) << i;  // the premultiplied frame
      EXPECT_TRUE(platform::win::IsLayeredWithAlpha(wnd_->GetHostWindow()));
    }
  }
}

TEST_F(FlashWnd, NothingIsRenderedHiddenOrWithDrawingOff) {
  ASSERT_TRUE(Make(true));
  ASSERT_TRUE(wnd_->Play("kiss.swf", ""));
  EXPECT_EQ(g_rec.drawAspects.size(), 1u);
  EXPECT_TRUE(g_rec.variables.empty());  // "" leaves tipword.text unset
  // The two conditions are tried one at a time: first drawing off in a visible window, then
  // drawing on in a hidden one. The count must stay at 1 after both.
  wnd_->m_bDraw = FALSE;
  wnd_->InvalidateRect(nullptr, FALSE);
  ShowWindow(wnd_->GetHostWindow(), SW_HIDE);
  wnd_->m_bDraw = TRUE;
  wnd_->InvalidateRect(nullptr, FALSE);
  EXPECT_EQ(g_rec.drawAspects.size(), 1u);
  // Playing again turns drawing back on.
  ShowWindow(wnd_->GetHostWindow(), SW_SHOWNOACTIVATE);
  wnd_->m_bDraw = FALSE;
  ASSERT_TRUE(wnd_->Play("kiss.swf", nullptr));
  // Just one more draw: showing the window again rendered nothing by itself, the restart did.
  EXPECT_EQ(g_rec.drawAspects.size(), 2u);
}

TEST_F(FlashWnd, WithoutTheLayeredFunctionTheWindowIsShapedByItsOpaquePixels) {
  g_rec.version = 0x00080000;
  ASSERT_TRUE(Make(false));
  // Opaque mode makes the control paint its own background, which the white and black renders of
  // this path depend on.
  EXPECT_EQ(g_rec.wmodes, (std::vector<std::u16string>{u"Opaque"}));
  ASSERT_TRUE(wnd_->Play("kiss.swf", nullptr));
  // Rendered with the movie's background white, then black.
  ASSERT_GE(g_rec.bgcolors.size(), 2u);
  EXPECT_EQ(g_rec.bgcolors[0], u"FFFFFFFF");
  EXPECT_EQ(g_rec.bgcolors[1], u"00000000");
  std::vector<RECT> shape;
  ASSERT_TRUE(platform::win::GetWindowShape(wnd_->GetHostWindow(), &shape));
  // The same three runs as in the region test; the last is the single opaque pixel at the end of
  // the bottom row.
  ASSERT_EQ(shape.size(), 3u);
  EXPECT_EQ(shape[2].left, 3);
  // The window keeps the region it took; the pixels are the frame's colours.
  HRGN copy = CreateRectRgn(0, 0, 0, 0);
  // Several rectangles make a complex region. The handle is a copy, so deleting it leaves the
  // window's shape alone.
  EXPECT_EQ(GetWindowRgn(wnd_->GetHostWindow(), copy), COMPLEXREGION);
  DeleteObject(copy);
  EXPECT_EQ(Shown(0, 0) & 0xFFFFFF, kFrame[0] & 0xFFFFFF);

  // A blank frame leaves an empty shape and the movie goes on.
  g_rec.blank = true;
  // Both renders now show nothing but their background, which works out as alpha 0 everywhere.
  wnd_->InvalidateRect(nullptr, FALSE);
  ASSERT_TRUE(platform::win::GetWindowShape(wnd_->GetHostWindow(), &shape));
  EXPECT_TRUE(shape.empty());
  EXPECT_EQ(g_rec.stops, 0);
  EXPECT_TRUE(wnd_->isEmpty());
  g_rec.blank = false;
  // No repaint was asked for since the frame came back, so isEmpty has to look at the control anew
  // and not repeat an earlier answer.
  EXPECT_FALSE(wnd_->isEmpty());
}

TEST_F(FlashWnd, TheSameMovieRestartsAndANewOneLoads) {
  ASSERT_TRUE(Make(true));
  ASSERT_TRUE(wnd_->Play("Z:\\a\\KISS.swf", "给你"));
  ASSERT_TRUE(wnd_->Play("z:\\a\\kiss.SWF", nullptr));  // the same, whatever the case
  ASSERT_TRUE(wnd_->Play("Z:\\a\\rose.swf", "送你"));
  // A restart sets a single space and then the path again, in the spelling it was first loaded
  // with. A different movie is set directly, without the space.
  EXPECT_EQ(g_rec.movies, (std::vector<std::u16string>{u"Z:\\a\\KISS.swf", u" ", u"Z:\\a\\KISS.swf",
                                                       u"Z:\\a\\rose.swf"}));
  // Three plays but two variables: the null text of the second play sets nothing.
  ASSERT_EQ(g_rec.variables.size(), 2u);
  EXPECT_EQ(g_rec.variables[0].first, u"tipword.text");
  EXPECT_EQ(g_rec.variables[0].second, u"给你");
  EXPECT_EQ(g_rec.variables[1].second, u"送你");
  EXPECT_EQ(g_rec.plays, 3);
  EXPECT_EQ(wnd_->LoadedMovie(), "Z:\\a\\rose.swf");

  // An action item gives its movie path as a BSTR.
  struct Item {
    // The item type is local to this test, so Play can depend on no more of it than this member.
    BSTR m_bstrSwf;
  } item{SysAllocString(u"Z:\\a\\ROSE.swf")};
  ASSERT_TRUE(wnd_->Play(&item, nullptr));
  SysFreeString(item.m_bstrSwf);
  // The item's path differs from the loaded one only in case, so this is a restart and keeps the
  // earlier spelling.
  EXPECT_EQ(g_rec.movies.back(), u"Z:\\a\\rose.swf");  // restarted, not loaded anew
  EXPECT_EQ(g_rec.movies[g_rec.movies.size() - 2], u" ");
  // The cast gives the null pointer the item's type, which selects the overload for items; a
  // missing item counts as nothing played.
  EXPECT_FALSE(wnd_->Play(static_cast<const Item*>(nullptr), nullptr));
}

TEST_F(FlashWnd, FailingControlCallsMeanNoMovie) {
  ASSERT_TRUE(Make(true));
  g_rec.movieResult = E_FAIL;
  EXPECT_FALSE(wnd_->Play("a.swf", "x"));
  g_rec.movieResult = S_OK;
  // Now the movie loads and only starting it fails, which Play must report as well.
  g_rec.playResult = E_FAIL;
  EXPECT_FALSE(wnd_->Play("b.swf", nullptr));
  EXPECT_FALSE(wnd_->Play("b.swf", nullptr));  // the restart's Play fails too
  g_rec.playResult = S_OK;
  // The earlier failures leave nothing behind that would stop the same movie from playing once the
  // control accepts it.
  EXPECT_TRUE(wnd_->Play("b.swf", nullptr));

  // A failing set-up call: no control is shown.
  wnd_.reset();
  g_rec.backgroundResult = E_FAIL;
  // One refused background colour is enough for Create to report failure.
  EXPECT_FALSE(Make(true));
}

TEST_F(FlashWnd, TheEventSinkAnswersTheEventAndDispatchInterfaces) {
  ASSERT_TRUE(Make(true));
  // The connection was made inside Create, so the sink's answers are already in the record with no
  // movie played.
  EXPECT_TRUE(g_rec.sinkAnsweredDispatch);
  EXPECT_TRUE(g_rec.sinkAnsweredEvents);
  EXPECT_EQ(g_rec.invokeResult, S_OK);  // every event accepted
  // Destroying the pop-up is what ends the connection; the test does nothing else to close it.
  wnd_.reset();
  EXPECT_EQ(g_rec.unadvised, 7u);  // disconnected with its cookie
}

TEST_F(FlashWnd, HitTestsLetClicksThroughTheTransparentParts) {
  ASSERT_TRUE(Make(true));
  HWND h = wnd_->GetHostWindow();
  // The message carries screen coordinates. With the window at x = 10 and 4 pixels wide, 10 is in
  // the left half, where the fake reports a hit, and 13 is in the right half, where it does not.
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(10, 20)), HTCLIENT);
  EXPECT_EQ(SendMessageA(h, WM_NCHITTEST, 0, MAKELPARAM(13, 20)), HTTRANSPARENT);
  EXPECT_EQ(WindowFromPoint(POINT{10, 20}), h);
  // WindowFromPoint passes over a window of the same thread that answers HTTRANSPARENT and goes on
  // to the one beneath.
  EXPECT_EQ(WindowFromPoint(POINT{13, 20}), board_);  // the click goes to the table below
}

TEST_F(FlashWnd, AClassThatIsNotRegisteredLeavesAnEmptyWindow) {
  // Counts the calls of the hook that Create makes when the class cannot be found.
  struct Counting : CFlashWnd {
    int notRegistered = 0;
    void OnControlNotRegistered() override { ++notRegistered; }
  };
  auto* c = new Counting;
  // The fixture owns the object from here on; c is kept only to reach the counter.
  wnd_.reset(c);
  EXPECT_FALSE(c->Create(kUnknownClsid, WS_EX_LAYERED, WS_POPUP | WS_VISIBLE, board_, nullptr, 0));
  EXPECT_EQ(c->notRegistered, 1);
  // Create returns false, yet the host window exists. The calls below must therefore cope with a
  // window that has no control.
  EXPECT_TRUE(IsWindow(c->GetHostWindow()));
  EXPECT_EQ(c->GetControl(), nullptr);
  EXPECT_FALSE(c->Play("a.swf", "x"));  // nothing to play, nothing happens
  c->InvalidateRect(nullptr, FALSE);
  EXPECT_TRUE(c->LoadedMovie().empty());
}

}  // namespace
