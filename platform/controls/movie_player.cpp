// The movie control's stand-in: a windowless control under the Flash Player's class that plays
// the pictures the project can decode (animated GIF, or a still PNG/BMP/JPEG) frame by frame
// with their own delays, drawing them with their real alpha. A movie it cannot decode (a Flash
// file) is shown as its file name on a dark, half-transparent plate.
#include "platform/controls/movie_player.h"

#include <algorithm>
#include <map>
#include <string>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/com/com_ptr.h"
#include "platform/com/connection_point.h"
#include "platform/com/ole.h"
#include "platform/controls/control_base.h"
#include "platform/controls/movie_control.h"
#include "platform/gfx/image.h"
#include "platform/win/win.h"

namespace ptb_controls {

namespace {

using platform::com::ComPtr;

// Frames without a delay of their own are shown this long, as browsers do.
constexpr UINT kDefaultDelayMs = 100;

// Takes the length from the BSTR, so embedded zeros are kept; a null BSTR becomes an empty string.
std::u16string Text16(BSTR b) { return b ? std::u16string(b, SysStringLen(b)) : std::u16string(); }

// Folds the letters A to Z only, independent of locale. Both texts must end together: "Opaque"
// matches "opaque", but "opaque " with a trailing space does not.
bool SameNoCase(const std::u16string& a, const char* b) {
  size_t i = 0;
  for (; i < a.size() && b[i]; ++i) {
    char16_t c = a[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char16_t>(c + 32);
    char d = b[i];
    if (d >= 'A' && d <= 'Z') d = static_cast<char>(d + 32);
    if (c != static_cast<char16_t>(d)) return false;
  }
  return i == a.size() && !b[i];
}

class MoviePlayer;
// The module may be unloaded, so the table goes with it (it is empty by then: a player's
// timer ends with the player).
std::map<UINT_PTR, MoviePlayer*>& Timers() {
  static std::map<UINT_PTR, MoviePlayer*> m;
  return m;
}

// Holds one movie as decoded frames plus the index of the frame shown. put_Movie loads them, Play
// starts a thread timer that steps the index, and each step asks the site to repaint, which comes
// back as Draw. The site pointers are set by SetClientSite and dropped by Close; until DoVerb has
// activated the control, no repaint is requested. m_frame must stay below the number of frames
// whenever there are any, because drawing and hit testing index with it unchecked.
class MoviePlayer final
    : public platform::com::ComObject<IShockwaveFlash, IOleObject, IViewObjectEx, IOleInPlaceObjectWindowless,
                                      IConnectionPointContainer> {
 public:
  MoviePlayer() : m_events(static_cast<IShockwaveFlash*>(this), this, DIID_IShockwaveFlashEvents) { ObjectCreated(); }
  ~MoviePlayer() override { ObjectDestroyed(); }

  // ---- IDispatch: the interface is called through its table only.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return DISP_E_MEMBERNOTFOUND;
  }

  // ---- IShockwaveFlash
  HRESULT get_WMode(BSTR* mode) override {
    if (!mode) return E_POINTER;
    *mode = SysAllocStringLen(m_wmode.data(), static_cast<UINT>(m_wmode.size()));
    return S_OK;
  }
  // The text is kept as given, so get_WMode returns the same spelling. Draw fills the background
  // for "opaque" and "window" in either case; other values paint as transparent.
  HRESULT put_WMode(BSTR mode) override {
    m_wmode = Text16(mode);
    return S_OK;
  }
  HRESULT put_Scale(BSTR scale) override {
    m_scale = Text16(scale);
    return S_OK;
  }
  HRESULT put_BackgroundColor(LONG rgb) override {
    m_background = rgb < 0 ? 0 : static_cast<uint32_t>(rgb) & 0xFFFFFF;
    return S_OK;
  }
  HRESULT put_BGColor(BSTR hex) override {
    const std::string text = platform::Utf16ToCp936(Text16(hex));
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    // The whole text must parse, so "12GG" is refused because parsing stops at the G. The colour
    // in use is left as it was.
    if (text.empty() || (end && *end)) {
      platform::Trace("movie control: BGColor \"%s\" is not hexadecimal, refused", text.c_str());
      return E_INVALIDARG;
    }
    // Drops the alpha byte of the eight-digit form: "80FF0000" gives 0xFF0000.
    m_background = static_cast<uint32_t>(v) & 0xFFFFFF;
    return S_OK;
  }
  HRESULT put_EmbedMovie(VARIANT_BOOL) override { return S_OK; }
  HRESULT get_Movie(BSTR* path) override {
    if (!path) return E_POINTER;
    *path = platform::com::BstrFromCp936(m_movie);
    return S_OK;
  }
  HRESULT put_Movie(BSTR path) override {
    // The old timer goes before the frames it steps through, and the index returns to 0 together
    // with the frames, so it can't point past the end of a shorter movie.
    StopTimer();
    m_frames = platform::gfx::DecodedImage{};
    m_frame = 0;
    m_movie = platform::Utf16ToCp936(Text16(path));
    // A null, empty or all-blank path unloads the movie, and no ready event is raised for it.
    if (m_movie.find_first_not_of(' ') == std::string::npos) {
      m_movie.clear();  // unloaded
    } else {
      LoadFrames();
      // Sent even when no picture could be decoded, since the movie then counts as loaded and is
      // shown by its name.
      m_events.FireDispatch(DISPID_FLASH_READYSTATECHANGE, {Int(4)});
    }
    Invalidate();
    return S_OK;
  }
  HRESULT FlashVersion(LONG* version) override {
    if (!version) return E_POINTER;
    *version = 0x00080000;  // 8.0
    return S_OK;
  }
  // A null value is stored as an empty string. The variables are just kept for GetVariable;
  // playing and drawing do not look at them.
  HRESULT SetVariable(BSTR name, BSTR value) override {
    if (!name) return E_INVALIDARG;
    m_variables[platform::Utf16ToCp936(Text16(name))] = platform::Utf16ToCp936(Text16(value));
    return S_OK;
  }
  HRESULT GetVariable(BSTR name, BSTR* value) override {
    if (!name || !value) return E_POINTER;
    auto it = m_variables.find(platform::Utf16ToCp936(Text16(name)));
    *value = platform::com::BstrFromCp936(it == m_variables.end() ? std::string() : it->second);
    return S_OK;
  }
  // Continues from the current frame, because Stop leaves m_frame alone. A still picture or an
  // undecodable movie is accepted too: m_playing becomes true, but Schedule starts no timer.
  HRESULT Play() override {
    if (m_movie.empty()) {
      platform::Trace("movie control: Play without a movie, refused");
      return E_FAIL;
    }
    m_playing = true;
    Schedule();
    return S_OK;
  }
  HRESULT Stop() override {
    m_playing = false;
    StopTimer();
    return S_OK;
  }
  HRESULT get_Playing(VARIANT_BOOL* playing) override {
    if (!playing) return E_POINTER;
    *playing = m_playing ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
  }
  HRESULT get_FrameNum(LONG* frame) override {
    if (!frame) return E_POINTER;
    *frame = static_cast<LONG>(m_frame);
    return S_OK;
  }
  HRESULT get_TotalFrames(LONG* frames) override {
    if (!frames) return E_POINTER;
    *frames = static_cast<LONG>(m_frames.frames.size());
    return S_OK;
  }

  // ---- IOleObject
  HRESULT SetClientSite(IOleClientSite* site) override {
    m_site.Reset(site);
    m_windowless = ComPtr<IOleInPlaceSiteWindowless>::From(site);
    return S_OK;
  }
  HRESULT GetClientSite(IOleClientSite** site) override {
    if (!site) return E_POINTER;
    *site = m_site.Get();
    if (*site) (*site)->AddRef();
    return S_OK;
  }
  HRESULT SetHostNames(LPCOLESTR, LPCOLESTR) override { return S_OK; }
  // The site is told of the deactivation while it is still held, and the pointers are dropped
  // afterwards. Releasing them also breaks the reference cycle between host and control. A second
  // call finds no site and does nothing more to it, which matters because FinalRelease calls Close
  // again.
  HRESULT Close(DWORD) override {
    Stop();
    if (m_windowless && m_active) m_windowless->OnInPlaceDeactivateEx(TRUE);
    m_active = false;
    m_windowless.Reset();
    m_site.Reset();
    m_events.UnadviseAll();
    return S_OK;
  }
  HRESULT SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT InitFromData(void*, BOOL, DWORD) override { return E_NOTIMPL; }
  HRESULT GetClipboardData(DWORD, void**) override { return E_NOTIMPL; }
  // Showing activates the control in place, without a window, in the site's rectangle.
  HRESULT DoVerb(LONG verb, MSG*, IOleClientSite* site, LONG, HWND, const RECT* pos) override {
    // Hiding is accepted without any change of state; verbs outside this list are not implemented.
    if (verb != OLEIVERB_SHOW && verb != OLEIVERB_INPLACEACTIVATE && verb != OLEIVERB_PRIMARY &&
        verb != OLEIVERB_UIACTIVATE)
      return verb == OLEIVERB_HIDE ? S_OK : E_NOTIMPL;
    if (site && !m_site) SetClientSite(site);
    // There is no window to fall back on, so a site that cannot host a windowless control ends the
    // activation here.
    if (!m_windowless || m_windowless->CanWindowlessActivate() != S_OK) return E_FAIL;
    BOOL noRedraw = FALSE;
    if (FAILED(m_windowless->OnInPlaceActivateEx(&noRedraw, ACTIVATE_WINDOWLESS))) return E_FAIL;
    m_active = true;
    IOleInPlaceFrame* frame = nullptr;
    IOleInPlaceUIWindow* doc = nullptr;
    RECT place{}, clip{};
    OLEINPLACEFRAMEINFO info{sizeof(OLEINPLACEFRAMEINFO), FALSE, nullptr, nullptr, 0};
    if (SUCCEEDED(m_windowless->GetWindowContext(&frame, &doc, &place, &clip, &info))) m_rect = place;
    // GetWindowContext hands over references to the frame and document windows. They are not
    // needed here, but must be released.
    if (frame) frame->Release();
    if (doc) doc->Release();
    // A rectangle given by the caller wins over the one from the site.
    if (pos) m_rect = *pos;
    Invalidate();
    return S_OK;
  }
  HRESULT EnumVerbs(void**) override { return E_NOTIMPL; }
  HRESULT Update() override { return S_OK; }
  HRESULT IsUpToDate() override { return S_OK; }
  HRESULT GetUserClassID(CLSID* clsid) override {
    if (!clsid) return E_POINTER;
    *clsid = CLSID_ShockwaveFlash;
    return S_OK;
  }
  HRESULT GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
  HRESULT SetExtent(DWORD, SIZEL*) override { return S_OK; }
  HRESULT GetExtent(DWORD, SIZEL* size) override {
    if (!size) return E_POINTER;
    *size = SIZEL{m_frames.width, m_frames.height};
    return S_OK;
  }
  HRESULT Advise(void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumAdvise(void**) override { return E_NOTIMPL; }
  HRESULT GetMiscStatus(DWORD, DWORD* status) override {
    if (status) *status = 0;
    return S_OK;
  }
  HRESULT SetColorScheme(void*) override { return E_NOTIMPL; }

  // ---- IViewObjectEx
  HRESULT Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC dc, const RECTL* bounds, const RECTL*,
               ViewContinue, ULONG_PTR) override {
    platform::win::DcPixels px;
    if (!bounds || !platform::win::GetDcPixels(dc, &px)) return E_INVALIDARG;
    // Pixels are written straight to memory, so the loops must stay within both the bounds and the
    // clip. Bounds 0 to 100 with a clip of 40 to 200 leave 40 to 100.
    const RECT area{std::max<LONG>(bounds->left, px.clip.left), std::max<LONG>(bounds->top, px.clip.top),
                    std::min<LONG>(bounds->right, px.clip.right), std::min<LONG>(bounds->bottom, px.clip.bottom)};
    if (area.right <= area.left || area.bottom <= area.top) return S_OK;
    // An opaque movie paints its background first; a transparent one only its own pixels.
    if (aspect != DVASPECT_TRANSPARENT && (SameNoCase(m_wmode, "opaque") || SameNoCase(m_wmode, "window")))
      for (LONG y = area.top; y < area.bottom; ++y)
        for (LONG x = area.left; x < area.right; ++x) px.px[static_cast<size_t>(y) * px.stride + x] = 0xFF000000u | m_background;
    // Frames come first, and the name plate stands in for a movie without them. With no movie
    // loaded, just the background, if any, is painted.
    if (!m_frames.frames.empty()) DrawFrame(px, *bounds, area);
    else if (!m_movie.empty()) DrawName(dc, px, *bounds, area);
    platform::win::MarkDcChanged(dc);
    return S_OK;
  }
  HRESULT GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, void**) override { return E_NOTIMPL; }
  HRESULT Freeze(DWORD, LONG, void*, DWORD*) override { return E_NOTIMPL; }
  HRESULT Unfreeze(DWORD) override { return E_NOTIMPL; }
  HRESULT SetAdvise(DWORD, DWORD, void*) override { return S_OK; }
  HRESULT GetAdvise(DWORD*, DWORD*, void**) override { return E_NOTIMPL; }
  // Two interfaces declare a GetExtent with different parameters; this one forwards to the
  // IOleObject form so both give the same size.
  HRESULT GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, SIZEL* size) override { return GetExtent(aspect, size); }
  HRESULT GetRect(DWORD, RECTL* rect) override {
    if (!rect) return E_POINTER;
    *rect = m_rect;
    return S_OK;
  }
  HRESULT GetViewStatus(DWORD* status) override {
    if (status) *status = 0;
    return S_OK;
  }
  // A point is a hit where the frame shown there is not fully transparent.
  HRESULT QueryHitPoint(DWORD, const RECT* bounds, POINT point, LONG, DWORD* hit) override {
    if (!bounds || !hit) return E_POINTER;
    *hit = HITRESULT_OUTSIDE;
    // The right and bottom edges lie outside: with bounds 0 to 100, x = 99 is inside and x = 100
    // is not.
    if (point.x < bounds->left || point.y < bounds->top || point.x >= bounds->right || point.y >= bounds->bottom)
      return S_OK;
    if (m_frames.frames.empty()) {
      // The name plate covers the whole rectangle, so each point in it is a hit.
      if (!m_movie.empty()) *hit = HITRESULT_HIT;
      return S_OK;
    }
    const Fit f = FitIn(*bounds);
    if (point.x < f.x || point.y < f.y || point.x >= f.x + f.w || point.y >= f.y + f.h) return S_OK;
    const auto& frame = m_frames.frames[m_frame];
    // Maps the point back to a frame pixel with the same arithmetic as DrawFrame, so a hit agrees
    // with what is seen. A frame 100 wide drawn 200 wide puts offset 151 at 151 * 100 / 200 = 75.
    // The product is 64-bit to avoid overflow.
    const int sx = static_cast<int>((point.x - f.x) * static_cast<int64_t>(frame.width) / f.w);
    const int sy = static_cast<int>((point.y - f.y) * static_cast<int64_t>(frame.height) / f.h);
    if ((frame.at(sx, sy) >> 24) != 0) *hit = HITRESULT_HIT;
    return S_OK;
  }
  HRESULT QueryHitRect(DWORD, const RECT*, const RECT*, LONG, DWORD*) override { return E_NOTIMPL; }
  HRESULT GetNaturalExtent(DWORD, LONG, DVTARGETDEVICE*, HDC, void*, SIZEL*) override { return E_NOTIMPL; }

  // ---- IOleInPlaceObjectWindowless
  HRESULT GetWindow(HWND* hwnd) override {
    if (hwnd) *hwnd = nullptr;
    return E_FAIL;  // windowless
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
  HRESULT InPlaceDeactivate() override {
    if (m_windowless && m_active) m_windowless->OnInPlaceDeactivateEx(TRUE);
    m_active = false;
    return S_OK;
  }
  HRESULT UIDeactivate() override { return S_OK; }
  HRESULT SetObjectRects(const RECT* pos, const RECT*) override {
    if (!pos) return E_POINTER;
    m_rect = *pos;
    Invalidate();
    return S_OK;
  }
  HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT OnWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }
  HRESULT GetDropTarget(void**) override { return E_NOTIMPL; }

  // ---- IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) override {
    if (!ppcp) return E_POINTER;
    *ppcp = nullptr;
    if (riid != DIID_IShockwaveFlashEvents) return CONNECT_E_NOCONNECTION;
    // The caller owns this reference. The connection point is a member of the player, not a
    // separate allocation.
    m_events.AddRef();
    *ppcp = &m_events;
    return S_OK;
  }

  // A timer callback gets no pointer of ours, so the id is looked up in the table. A WM_TIMER
  // already queued when its timer was killed finds no entry and is dropped.
  static void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    auto it = Timers().find(id);
    if (it != Timers().end()) it->second->NextFrame();
  }

 protected:
  // Stops the timer and removes its table entry before the object is destroyed; otherwise OnTimer
  // could reach a dead player.
  void FinalRelease() override { Close(OLECLOSE_NOSAVE); }
  // Answers for the base interfaces of IViewObjectEx and IOleInPlaceObjectWindowless, which are
  // not named in the class's own interface list.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    if (riid == IID_IViewObject || riid == IViewObject2::kIid)
      return platform::com::AnswerWith(static_cast<IViewObjectEx*>(this), ppv);
    if (riid == IOleInPlaceObject::kIid || riid == IOleWindow::kIid)
      return platform::com::AnswerWith(static_cast<IOleInPlaceObjectWindowless*>(this), ppv);
    return E_NOINTERFACE;
  }

 private:
  struct Fit {
    LONG x, y, w, h;
  };

  static VARIANT Int(LONG v) {
    VARIANT r;
    VariantInit(&r);
    r.vt = VT_I4;
    r.lVal = v;
    return r;
  }

  // The file itself, or a picture of the same name beside it (a Flash movie's stand-in frames).
  void LoadFrames() {
    const std::string linux = platform::ToLinuxPath(m_movie);
    if (platform::gfx::DecodeImageFile(linux, &m_frames) && !m_frames.frames.empty()) return;
    const size_t dot = linux.find_last_of('.'), slash = linux.find_last_of('/');
    // A dot counts as an extension only after the last slash. For /a.b/intro the dot belongs to
    // the folder, so the stem is the whole path.
    const std::string stem = dot != std::string::npos && (slash == std::string::npos || dot > slash)
                                 ? linux.substr(0, dot) : linux;
    for (const char* ext : {".gif", ".png"})
      if (stem + ext != linux && platform::gfx::DecodeImageFile(stem + ext, &m_frames) && !m_frames.frames.empty())
        return;
    // Clears whatever the failed attempts left, so an empty frame list reliably means that the
    // name is drawn.
    m_frames = platform::gfx::DecodedImage{};
  }

  // Gives the rectangle the picture fills inside b; Draw and QueryHitPoint must both use it. For a
  // 200x100 movie in a 300x300 box, w = 300 and h = 100 * 300 / 200 = 150, centred 75 down. For
  // 100x200, h comes to 600, which is too tall, so h = 300 and w = 150, centred 75 across.
  Fit FitIn(const RECTL& b) const {
    const LONG bw = b.right - b.left, bh = b.bottom - b.top;
    const LONG mw = std::max(1, m_frames.width), mh = std::max(1, m_frames.height);
    // Width and height are never below 1, here or further down, because callers divide by them.
    if (bw <= 0 || bh <= 0) return Fit{b.left, b.top, 1, 1};
    if (SameNoCase(m_scale, "exactfit")) return Fit{b.left, b.top, bw, bh};
    // showAll (the default): as large as fits, proportions kept, centred.
    LONG w = bw, h = static_cast<LONG>(static_cast<int64_t>(mh) * bw / mw);
    if (h > bh) h = bh, w = static_cast<LONG>(static_cast<int64_t>(mw) * bh / mh);
    w = std::max<LONG>(w, 1), h = std::max<LONG>(h, 1);
    return Fit{b.left + (bw - w) / 2, b.top + (bh - h) / 2, w, h};
  }

  // Source-over of premultiplied pixels: colour and alpha both accumulate.
  static void Over(uint32_t* d, uint32_t s) {
    const uint32_t sa = s >> 24;
    if (sa == 0) return;
    // The source has straight alpha and is multiplied here; the destination is already
    // premultiplied. Drawing 0xC0202830 over opaque white: alpha 192 gives colours 24, 30, 36 and
    // keeps 63 of the white, so the result is 87, 93, 99 with alpha 255.
    const uint32_t sr = ((s >> 16) & 0xFF) * sa / 255, sg = ((s >> 8) & 0xFF) * sa / 255, sb = (s & 0xFF) * sa / 255;
    const uint32_t keep = 255 - sa;
    auto mix = [keep](uint32_t src, uint32_t dst) { return std::min<uint32_t>(255, src + (dst * keep + 127) / 255); };
    const uint32_t v = *d;
    *d = (mix(sa, v >> 24) << 24) | (mix(sr, (v >> 16) & 0xFF) << 16) | (mix(sg, (v >> 8) & 0xFF) << 8) |
         mix(sb, v & 0xFF);
  }

  void DrawFrame(const platform::win::DcPixels& px, const RECTL& bounds, const RECT& area) const {
    const auto& frame = m_frames.frames[m_frame];
    const Fit f = FitIn(bounds);
    // Starts at the later of the clip and picture edges, but measures sy and sx from the picture's
    // corner, so a partial repaint picks the same pixels as a full one.
    for (LONG y = std::max<LONG>(area.top, f.y); y < std::min<LONG>(area.bottom, f.y + f.h); ++y) {
      const int sy = static_cast<int>((y - f.y) * static_cast<int64_t>(frame.height) / f.h);
      for (LONG x = std::max<LONG>(area.left, f.x); x < std::min<LONG>(area.right, f.x + f.w); ++x) {
        const int sx = static_cast<int>((x - f.x) * static_cast<int64_t>(frame.width) / f.w);
        Over(&px.px[static_cast<size_t>(y) * px.stride + x], frame.at(sx, sy));
      }
    }
  }

  // The movie's file name, white on a dark plate of three-quarters opacity.
  void DrawName(HDC dc, const platform::win::DcPixels& px, const RECTL& bounds, const RECT& area) const {
    // Accepts both kinds of slash, since the path is stored as the host gave it; a path without
    // one is shown whole.
    const size_t cut = m_movie.find_last_of("\\/");
    const std::string name = cut == std::string::npos ? m_movie : m_movie.substr(cut + 1);
    for (LONG y = area.top; y < area.bottom; ++y)
      for (LONG x = area.left; x < area.right; ++x) Over(&px.px[static_cast<size_t>(y) * px.stride + x], 0xC0202830u);
    RECT text = bounds;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    // The DC belongs to the host, so its font is put back after drawing.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    DrawTextA(dc, name.c_str(), -1, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
  }

  // A missing entry, or a delay of zero or less, falls back to the default, so a movie can't spin
  // through its frames.
  UINT DelayOf(size_t frame) const {
    const int d = frame < m_frames.delaysMs.size() ? m_frames.delaysMs[frame] : 0;
    return d > 0 ? static_cast<UINT>(d) : kDefaultDelayMs;
  }

  // Sets a timer for the current frame alone. NextFrame calls this again for each frame, because
  // each has its own delay. With fewer than two frames there is nothing to step to, and no timer
  // is set.
  void Schedule() {
    StopTimer();
    if (!m_playing || m_frames.frames.size() < 2) return;
    // With no window, the system picks a fresh id and returns it; 0 means failure, and then the
    // movie stays on this frame.
    m_timer = SetTimer(nullptr, 0, DelayOf(m_frame), &MoviePlayer::OnTimer);
    if (m_timer) Timers()[m_timer] = this;
  }
  void StopTimer() {
    if (!m_timer) return;
    KillTimer(nullptr, m_timer);
    // The table entry goes with the timer, so an id the system later reuses cannot lead to this
    // player.
    Timers().erase(m_timer);
    m_timer = 0;
  }

  // The movie loops, as Flash movies do by default.
  void NextFrame() {
    if (m_frames.frames.empty()) return;
    // Wraps at the end: with 3 frames the index runs 0, 1, 2, 0.
    m_frame = (m_frame + 1) % m_frames.frames.size();
    AddRef();  // the host may let the control go while it repaints
    // The next timer is set before the repaint is requested, so if the host calls Stop or Close
    // from there, that timer is killed and not started afterwards.
    Schedule();
    Invalidate();
    // May destroy the player, so no member may be used after this line; OnTimer does not touch its
    // table entry afterwards either.
    Release();
  }

  // Asks the site to repaint the whole control. Before activation and after Close this does
  // nothing, so setters can call it at any time.
  void Invalidate() {
    if (m_windowless && m_active) m_windowless->InvalidateRect(nullptr, FALSE);
  }

  platform::com::ConnectionPoint m_events;
  ComPtr<IOleClientSite> m_site;
  ComPtr<IOleInPlaceSiteWindowless> m_windowless;
  bool m_active = false;
  RECT m_rect{};
  std::u16string m_wmode = u"Window";
  std::u16string m_scale = u"showAll";
  uint32_t m_background = 0xFFFFFF;
  std::string m_movie;
  platform::gfx::DecodedImage m_frames;
  size_t m_frame = 0;
  bool m_playing = false;
  UINT_PTR m_timer = 0;
  std::map<std::string, std::string> m_variables;
};

}  // namespace

// Aggregation is refused and the player's first reference is dropped after the query, so a failed
// query leaves no object behind.
HRESULT CreateMoviePlayer(IUnknown* outer, REFIID riid, void** ppv) {
  return CreateControlInstance<MoviePlayer>(outer, riid, ppv);
}

}  // namespace ptb_controls
