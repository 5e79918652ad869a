// COleContainerWnd: a pop-up window hosting one windowless OLE control. The control draws
// through its view object into two 32-bit DIB sections, one over black and one over white;
// each pixel's alpha comes from the difference of the two, and the picture goes to the
// layered-window function, or, where that is missing, the window is shaped with a region made
// from the opaque pixels.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/com/com_ptr.h"
#include "platform/com/ole.h"
#include "platform/win/win.h"

// The alpha of every pixel from its renders over white (W) and black (B): 255 minus the mean
// of the three colour differences, never below 0, written into B's fourth byte. B keeps its
// colours, which makes it a premultiplied-alpha picture.
void ComputeAlphaFromRenders(uint32_t* black, const uint32_t* white, size_t count);

// A region of the rows' runs of pixels whose alpha is above 4 (4 bytes a pixel, width a row).
// `found` tells whether any pixel was opaque enough. Traces each rectangle with the trace switch.
HRGN RegionFromAlpha(const uint32_t* pixels, int width, int height, bool* found);

template <class TControl>
class COleContainerWnd : public IOleClientSite,
                         public IOleInPlaceSiteWindowless,
                         public IOleInPlaceFrame,
                         public IStorage {
 public:
  COleContainerWnd() = default;
  COleContainerWnd(const COleContainerWnd&) = delete;
  COleContainerWnd& operator=(const COleContainerWnd&) = delete;

  virtual ~COleContainerWnd() {
    if (m_pConnectionPoint && m_dwCookie) m_pConnectionPoint->Unadvise(m_dwCookie);
    m_dwCookie = 0;
    m_pConnectionPoint.Release();
    m_pConnectionPointContainer.Release();
    if (m_pOleObject) m_pOleObject->Close(OLECLOSE_NOSAVE);
    m_pInPlaceObject.Release();
    m_pViewObject.Release();
    m_pViewObjectEx.Release();
    m_pControl.Release();
    m_pOleObject.Release();
    DeleteBuffers();
    if (m_hWndHost && IsWindow(m_hWndHost)) {
      SetWindowLongPtrA(m_hWndHost, GWLP_USERDATA, 0);
      DestroyWindow(m_hWndHost);
    }
  }

  // The window (pop-up or child, per `style`) and the control in it. TRUE when both exist and
  // the control is shown.
  virtual BOOL Create(REFCLSID clsid, DWORD exStyle, DWORD style, HWND parent, HINSTANCE inst, LPARAM ownerValue) {
    m_clsid = clsid;
    m_ownerValue = ownerValue;
    m_hWndParent = parent;
    m_hInstance = inst;
    m_bChild = (style & WS_CHILD) != 0;
    m_bTransparent = (exStyle & WS_EX_LAYERED) != 0;

    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = &COleContainerWnd::WndProc;
    wc.hInstance = inst;
    wc.lpszClassName = "MyOleControl";
    RegisterClassExA(&wc);

    RECT r{};
    if (m_bChild) GetClientRect(parent, &r);
    else GetWindowRect(parent, &r);
    m_hWndHost = CreateWindowExA(exStyle, "MyOleControl", "MyOleControlWindow", style, r.left, r.top,
                                 r.right - r.left, r.bottom - r.top, parent, nullptr, inst, this);
    if (!m_hWndHost) return FALSE;

    HRESULT hr = OleCreate(m_clsid, IID_IOleObject, OLERENDER_DRAW, nullptr, static_cast<IOleClientSite*>(this),
                           static_cast<IStorage*>(this), m_pOleObject.PutVoid());
    if (FAILED(hr)) {
      if (hr == REGDB_E_CLASSNOTREG) OnControlNotRegistered();
      return FALSE;
    }
    OleSetContainedObject(m_pOleObject.Get(), TRUE);
    m_pControl = platform::com::ComPtr<TControl>::From(m_pOleObject.Get());
    m_pViewObjectEx = platform::com::ComPtr<IViewObjectEx>::From(m_pOleObject.Get());
    if (m_pViewObjectEx) m_pViewObject.Reset(m_pViewObjectEx.Get());
    else m_pViewObject = platform::com::ComPtr<IViewObject>::From(m_pOleObject.Get());
    if (!m_pViewObject) return FALSE;

    if (m_bTransparent) {
      m_pInPlaceObject =
          platform::com::ComPtr<IOleInPlaceObject>(platform::com::ComPtr<IOleInPlaceObjectWindowless>::From(
                                                       m_pOleObject.Get()).Get());
      m_bWindowlessObject = static_cast<bool>(m_pInPlaceObject);
      if (!m_pInPlaceObject) {
        m_pInPlaceObject = platform::com::ComPtr<IOleInPlaceObject>::From(m_pOleObject.Get());
        m_bTransparent = FALSE;
      }
    } else {
      m_pInPlaceObject = platform::com::ComPtr<IOleInPlaceObject>::From(m_pOleObject.Get());
      m_bWindowlessObject = static_cast<bool>(platform::com::ComPtr<IOleInPlaceObjectWindowless>::From(
          m_pOleObject.Get()));
    }
    if (!m_pInPlaceObject) return FALSE;

    if (!OnBeforeShowingContent()) return FALSE;
    hr = m_pOleObject->DoVerb(OLEIVERB_SHOW, nullptr, static_cast<IOleClientSite*>(this), 0, nullptr, nullptr);
    return SUCCEEDED(hr);
  }

  // Renders the control's current frame and presents it (see the file comment). Nothing while
  // the window is hidden or drawing is off.
  virtual void Draw(HDC dc, const RECT* rect, BOOL erase) {
    if (!m_hWndHost || !IsWindowVisible(m_hWndHost) || !m_bDraw) return;
    if (!m_bTransparent) {
      DrawWithRegion(dc, rect, erase);
      return;
    }
    if (!EnsureBuffers()) return;
    RECT rc{};
    GetClientRect(m_hWndHost, &rc);
    const int w = m_rcBounds.right - m_rcBounds.left, h = m_rcBounds.bottom - m_rcBounds.top;
    if (m_pControl && m_pViewObject) {
      if (m_iBPP == 32 && !m_bFixTransparency) {
        std::memset(m_pBackBits, 0, BufferBytes());
        OleDraw(m_pViewObject.Get(), DVASPECT_TRANSPARENT, m_hdcBack, &rc);
      } else if (m_iBPP == 32 || m_pfnUpdateLayeredWindow) {
        std::memset(m_pBackBits, 0, BufferBytes());
        std::memset(m_pWhiteBits, 255, BufferBytes());
        RenderContent(m_hdcWhite, rc);
        RenderContent(m_hdcBack, rc);
        ComputeAlphaFromRenders(m_pBackBits, m_pWhiteBits, BufferPixels());
      } else {
        std::memset(m_pBackBits, 0, BufferBytes());
        std::memset(m_pWhiteBits, 0, BufferBytes());
        PutText(&TControl::put_WMode, u"Opaque");
        PutText(&TControl::put_BGColor, u"FFFFFFFF");
        RenderContent(m_hdcWhite, rc);
        PutText(&TControl::put_BGColor, u"00000000");
        RenderContent(m_hdcBack, rc);
        ComputeAlphaFromRenders(m_pBackBits, m_pWhiteBits, BufferPixels());
        PresentWithRegion(rc);
        return;
      }
    }
    if (m_pfnUpdateLayeredWindow) {
      POINT dst{m_rcBounds.left, m_rcBounds.top};
      SIZE size{w, h};
      POINT src{0, 0};
      BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
      m_pfnUpdateLayeredWindow(m_hWndHost, nullptr, &dst, &size, m_hdcBack, &src, 0, &blend, ULW_ALPHA);
    } else {
      PresentWithRegion(rc);
    }
  }

  // Shapes the window with the region of the frame's opaque pixels. A frame without one
  // leaves the window an empty region; the movie goes on, since many begin blank.
  virtual HRGN Alpha2Region(const uint32_t* pixels, int width, int height) {
    bool found = false;
    HRGN rgn = RegionFromAlpha(pixels, width, height, &found);
    if (!found) OutputDebugStringA("pData->rdh.nCount==0 && !iscontinue ");
    return rgn;
  }

  // As Alpha2Region, but no region at all for a frame without opaque pixels, and the movie
  // goes on.
  virtual HRGN Alpha2Region_STRICT(const uint32_t* pixels, int width, int height) {
    bool found = false;
    HRGN rgn = RegionFromAlpha(pixels, width, height, &found);
    if (!found && rgn) {
      DeleteObject(rgn);
      rgn = nullptr;
    }
    return rgn;
  }

  // The non-layered window: both renders with the movie's background white and black.
  virtual void DrawWithRegion(HDC, const RECT*, BOOL) {
    if (!m_hWndHost || !IsWindowVisible(m_hWndHost) || !m_bDraw) return;
    if (!EnsureBuffers()) return;
    RECT rc{};
    GetClientRect(m_hWndHost, &rc);
    if (m_pControl && m_pViewObject) {
      std::memset(m_pBackBits, 0, BufferBytes());
      std::memset(m_pWhiteBits, 0, BufferBytes());
      PutText(&TControl::put_BGColor, u"FFFFFFFF");
      RenderContent(m_hdcWhite, rc);
      PutText(&TControl::put_BGColor, u"00000000");
      RenderContent(m_hdcBack, rc);
      ComputeAlphaFromRenders(m_pBackBits, m_pWhiteBits, BufferPixels());
    }
    PresentWithRegion(rc);
  }

  // Whether the current frame has no opaque pixel (rendered opaque over white and black).
  virtual BOOL isEmpty() {
    if (!m_pControl || !m_pViewObject || !m_hWndHost || !EnsureBuffers()) return TRUE;
    RECT rc{};
    GetClientRect(m_hWndHost, &rc);
    std::memset(m_pBackBits, 0, BufferBytes());
    std::memset(m_pWhiteBits, 0, BufferBytes());
    PutText(&TControl::put_WMode, u"Opaque");
    PutText(&TControl::put_BGColor, u"FFFFFFFF");
    RenderContent(m_hdcWhite, rc);
    PutText(&TControl::put_BGColor, u"00000000");
    RenderContent(m_hdcBack, rc);
    ComputeAlphaFromRenders(m_pBackBits, m_pWhiteBits, BufferPixels());
    PutText(&TControl::put_WMode, m_bTransparent ? u"transparent" : u"Opaque");
    HRGN rgn = Alpha2Region_STRICT(m_pBackBits, rc.right, rc.bottom);
    if (!rgn) return TRUE;
    DeleteObject(rgn);
    return FALSE;
  }

  // Plays a movie with a text for it (text may be null); the base hosts no movie.
  virtual BOOL Play(const char*, const char*) { return FALSE; }
  virtual void OnControlNotRegistered() {}
  virtual BOOL OnBeforeShowingContent() { return TRUE; }
  virtual BOOL OnAfterShowingContent() { return TRUE; }
  virtual BOOL OnAfterShowingContent_WithoutLoad() { return TRUE; }

  HWND GetHostWindow() const { return m_hWndHost; }
  TControl* GetControl() const { return m_pControl.Get(); }

  // ---- IUnknown: counted, never deleting; the owner deletes the host.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IID_IUnknown || riid == IOleClientSite::kIid) *ppv = static_cast<IOleClientSite*>(this);
    else if (riid == IOleWindow::kIid || riid == IOleInPlaceSite::kIid || riid == IOleInPlaceSiteEx::kIid ||
             riid == IOleInPlaceSiteWindowless::kIid)
      *ppv = static_cast<IOleInPlaceSiteWindowless*>(this);
    else if (riid == IOleInPlaceUIWindow::kIid || riid == IOleInPlaceFrame::kIid)
      *ppv = static_cast<IOleInPlaceFrame*>(this);
    else if (riid == IStorage::kIid)
      *ppv = static_cast<IStorage*>(this);
    else
      return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return ++m_cRef; }
  ULONG Release() override { return m_cRef > 0 ? --m_cRef : 0; }

  // ---- IOleClientSite
  HRESULT SaveObject() override { return E_NOTIMPL; }
  HRESULT GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
  HRESULT GetContainer(IOleContainer** container) override {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT ShowObject() override { return S_OK; }
  HRESULT OnShowWindow(BOOL) override { return E_NOTIMPL; }
  HRESULT RequestNewObjectLayout() override { return E_NOTIMPL; }

  // ---- IOleWindow (site and frame)
  HRESULT GetWindow(HWND* hwnd) override {
    if (!hwnd) return E_POINTER;
    *hwnd = m_hWndHost;
    return S_OK;
  }
  HRESULT ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

  // ---- IOleInPlaceSite
  HRESULT CanInPlaceActivate() override { return S_OK; }
  HRESULT OnInPlaceActivate() override { return S_OK; }
  HRESULT OnUIActivate() override { return S_OK; }
  HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos, RECT* clip,
                           OLEINPLACEFRAMEINFO* info) override {
    if (frame) {
      *frame = static_cast<IOleInPlaceFrame*>(this);
      AddRef();
    }
    if (doc) *doc = nullptr;
    RECT rc{};
    GetClientRect(m_hWndHost, &rc);
    if (pos) *pos = rc;
    if (clip) *clip = rc;
    if (info) {
      info->fMDIApp = FALSE;
      info->hwndFrame = m_hWndHost;
      info->haccel = nullptr;
      info->cAccelEntries = 0;
    }
    return S_OK;
  }
  HRESULT Scroll(SIZE) override { return E_NOTIMPL; }
  HRESULT OnUIDeactivate(BOOL) override { return S_OK; }
  HRESULT OnInPlaceDeactivate() override { return S_OK; }
  HRESULT DiscardUndoState() override { return E_NOTIMPL; }
  HRESULT DeactivateAndUndo() override { return E_NOTIMPL; }
  HRESULT OnPosRectChange(const RECT*) override { return S_OK; }

  // ---- IOleInPlaceSiteEx
  HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD) override {
    if (noRedraw) *noRedraw = FALSE;
    return S_OK;
  }
  HRESULT OnInPlaceDeactivateEx(BOOL) override { return S_FALSE; }
  HRESULT RequestUIActivate() override { return S_FALSE; }

  // ---- IOleInPlaceSiteWindowless
  HRESULT CanWindowlessActivate() override { return S_OK; }
  HRESULT GetCapture() override { return S_FALSE; }
  HRESULT SetCapture(BOOL) override { return S_FALSE; }
  HRESULT GetFocus() override { return S_OK; }
  HRESULT SetFocus(BOOL) override { return S_OK; }
  HRESULT GetDC(const RECT*, DWORD, HDC*) override { return S_FALSE; }
  HRESULT ReleaseDC(HDC) override { return S_FALSE; }
  HRESULT InvalidateRect(const RECT* rect, BOOL erase) override {
    DrawGuarded(nullptr, rect, erase);
    return S_OK;
  }
  HRESULT InvalidateRgn(HRGN, BOOL) override {
    OutputDebugStringA("InvalidateRgn");
    return S_OK;
  }
  HRESULT ScrollRect(int, int, const RECT*, const RECT*) override { return E_NOTIMPL; }
  HRESULT AdjustRect(RECT*) override { return S_FALSE; }
  HRESULT OnDefWindowMessage(UINT, WPARAM, LPARAM, LRESULT*) override { return S_FALSE; }

  // ---- IOleInPlaceUIWindow and IOleInPlaceFrame
  HRESULT GetBorder(RECT*) override { return E_NOTIMPL; }
  HRESULT RequestBorderSpace(const RECT*) override { return E_NOTIMPL; }
  HRESULT SetBorderSpace(const RECT*) override { return E_NOTIMPL; }
  HRESULT SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) override { return S_OK; }
  HRESULT InsertMenus(HMENU, void*) override { return E_NOTIMPL; }
  HRESULT SetMenu(HMENU, HGLOBAL, HWND) override { return S_OK; }
  HRESULT RemoveMenus(HMENU) override { return E_NOTIMPL; }
  HRESULT SetStatusText(LPCOLESTR) override { return S_OK; }
  HRESULT EnableModeless(BOOL) override { return S_OK; }
  HRESULT TranslateAccelerator(MSG*, WORD) override { return E_NOTIMPL; }

  // ---- IStorage: the control keeps nothing in it.
  HRESULT CreateStream(LPCOLESTR, DWORD, DWORD, DWORD, void**) override { return E_NOTIMPL; }
  HRESULT OpenStream(LPCOLESTR, void*, DWORD, DWORD, void**) override { return E_NOTIMPL; }
  HRESULT CreateStorage(LPCOLESTR, DWORD, DWORD, DWORD, IStorage**) override { return E_NOTIMPL; }
  HRESULT OpenStorage(LPCOLESTR, IStorage*, DWORD, void*, DWORD, IStorage**) override { return E_NOTIMPL; }
  HRESULT CopyTo(DWORD, const IID*, void*, IStorage*) override { return E_NOTIMPL; }
  HRESULT MoveElementTo(LPCOLESTR, IStorage*, LPCOLESTR, DWORD) override { return E_NOTIMPL; }
  HRESULT Commit(DWORD) override { return E_NOTIMPL; }
  HRESULT Revert() override { return E_NOTIMPL; }
  HRESULT EnumElements(DWORD, void*, DWORD, void**) override { return E_NOTIMPL; }
  HRESULT DestroyElement(LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT RenameElement(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
  HRESULT SetElementTimes(LPCOLESTR, const void*, const void*, const void*) override { return E_NOTIMPL; }
  HRESULT SetClass(REFCLSID) override { return S_OK; }
  HRESULT SetStateBits(DWORD, DWORD) override { return E_NOTIMPL; }
  HRESULT Stat(void*, DWORD) override { return E_NOTIMPL; }

  // Set by the owner: drawing on (1 at construction and after each Play; the owner clears it
  // when it hides the window), the layered-window function (before Create; null when the
  // system has none) and the system's user-interface library (not owned).
  BOOL m_bDraw = TRUE;
  PFN_UpdateLayeredWindow m_pfnUpdateLayeredWindow = nullptr;
  HMODULE m_hUser32 = nullptr;

 protected:
  // Calls a text property of the control; a failure raises the control's COM error.
  void PutText(HRESULT (TControl::*put)(BSTR), const char16_t* text) {
    platform::com::Bstr b(text);
    platform::com::CheckResult((m_pControl.Get()->*put)(b.get()), IidOf<TControl>());
  }

  // A frame the control fails to give shows nothing new; the failure is traced.
  void DrawGuarded(HDC dc, const RECT* rect, BOOL erase) {
    try {
      Draw(dc, rect, erase);
    } catch (const std::exception& e) {
      platform::com::TraceCaught("COleContainerWnd::Draw", e);
    }
  }

  CLSID m_clsid{};
  platform::com::ComPtr<TControl> m_pControl;
  platform::com::ComPtr<IOleObject> m_pOleObject;
  platform::com::ComPtr<IViewObject> m_pViewObject;  // the IViewObjectEx when there is one
  platform::com::ComPtr<IOleInPlaceObject> m_pInPlaceObject;  // the windowless one when there is one
  platform::com::ComPtr<IConnectionPointContainer> m_pConnectionPointContainer;
  platform::com::ComPtr<IConnectionPoint> m_pConnectionPoint;
  LPARAM m_ownerValue = 0;
  HWND m_hWndHost = nullptr;
  HWND m_hWndParent = nullptr;
  HINSTANCE m_hInstance = nullptr;
  BOOL m_bChild = FALSE;
  BOOL m_bTransparent = FALSE;
  BOOL m_bFixTransparency = FALSE;
  DWORD m_dwCookie = 0;
  HDC m_hdcBack = nullptr;
  HBITMAP m_hbmpBack = nullptr;
  RECT m_rcBounds{};
  uint32_t* m_pBackBits = nullptr;
  int m_iBPP = 0;
  HDC m_hdcWhite = nullptr;
  HBITMAP m_hbmpWhite = nullptr;
  uint32_t* m_pWhiteBits = nullptr;
  std::string m_strMovie;
  std::string m_strTipWord;
  ULONG m_cRef = 0;
  // Beside the members above: the view object's extended interface (hit tests) and whether
  // the in-place object is the windowless one (window messages).
  platform::com::ComPtr<IViewObjectEx> m_pViewObjectEx;
  bool m_bWindowlessObject = false;

 private:
  size_t BufferPixels() const {
    return static_cast<size_t>(m_rcBounds.right - m_rcBounds.left) *
           static_cast<size_t>(m_rcBounds.bottom - m_rcBounds.top);
  }
  size_t BufferBytes() const { return BufferPixels() * 4; }

  void DeleteBuffers() {
    if (m_hdcBack) DeleteDC(m_hdcBack);
    if (m_hbmpBack) DeleteObject(m_hbmpBack);
    if (m_hdcWhite) DeleteDC(m_hdcWhite);
    if (m_hbmpWhite) DeleteObject(m_hbmpWhite);
    m_hdcBack = m_hdcWhite = nullptr;
    m_hbmpBack = m_hbmpWhite = nullptr;
    m_pBackBits = m_pWhiteBits = nullptr;
  }

  // Both buffers at the window's size, made again only when the window rectangle changed.
  bool EnsureBuffers() {
    RECT r{};
    GetWindowRect(m_hWndHost, &r);
    if (m_hdcBack && std::memcmp(&r, &m_rcBounds, sizeof r) == 0) return true;
    DeleteBuffers();
    m_rcBounds = r;
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return false;
    HDC windowDc = ::GetDC(m_hWndHost);
    BITMAPINFO bi{};
    bi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    m_hdcBack = CreateCompatibleDC(windowDc);
    m_hbmpBack = CreateDIBSection(m_hdcBack, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pBackBits = static_cast<uint32_t*>(bits);
    if (m_hbmpBack) SelectObject(m_hdcBack, m_hbmpBack);
    m_hdcWhite = CreateCompatibleDC(windowDc);
    m_hbmpWhite = CreateDIBSection(m_hdcWhite, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_pWhiteBits = static_cast<uint32_t*>(bits);
    if (m_hbmpWhite) SelectObject(m_hdcWhite, m_hbmpWhite);
    ::ReleaseDC(m_hWndHost, windowDc);
    if (!m_pBackBits || !m_pWhiteBits) {
      DeleteBuffers();
      return false;
    }
    if (m_iBPP == 0) m_iBPP = GetDeviceCaps(m_hdcBack, BITSPIXEL);
    return true;
  }

  void RenderContent(HDC dc, const RECT& rc) {
    DVASPECTINFO info{sizeof(DVASPECTINFO), DVASPECTINFOFLAG_CANOPTIMIZE};
    m_pViewObject->Draw(DVASPECT_CONTENT, -1, &info, nullptr, nullptr, dc, &rc, &rc, nullptr, 0);
  }

  // The window keeps the region it is given; a region it refuses is deleted here. The frame
  // is copied in at once, so the new shape asks for no repaint (which would render again).
  void PresentWithRegion(const RECT& rc) {
    HRGN rgn = Alpha2Region(m_pBackBits, rc.right, rc.bottom);
    if (rgn && !SetWindowRgn(m_hWndHost, rgn, FALSE)) DeleteObject(rgn);
    HDC windowDc = ::GetDC(m_hWndHost);
    BitBlt(windowDc, 0, 0, rc.right, rc.bottom, m_hdcBack, 0, 0, SRCCOPY);
    ::ReleaseDC(m_hWndHost, windowDc);
  }

  LRESULT OnMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
      case WM_SIZE:
        if (m_pInPlaceObject) {
          RECT rc{};
          GetClientRect(hwnd, &rc);
          m_pInPlaceObject->SetObjectRects(&rc, &rc);
        }
        return 0;
      case WM_PAINT:
        if (!m_bTransparent) {
          PAINTSTRUCT ps{};
          HDC dc = BeginPaint(hwnd, &ps);
          DrawGuarded(dc, &ps.rcPaint, ps.fErase);
          EndPaint(hwnd, &ps);
          return 0;
        }
        break;
      case WM_NCHITTEST:
        if (m_pControl && m_pViewObjectEx) {
          RECT wr{};
          GetWindowRect(hwnd, &wr);
          POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
          DWORD hit = HITRESULT_OUTSIDE;
          if (SUCCEEDED(m_pViewObjectEx->QueryHitPoint(DVASPECT_CONTENT, &wr, pt, 1, &hit)))
            return hit == HITRESULT_HIT ? HTCLIENT : HTTRANSPARENT;
        }
        break;
      default:
        if ((msg == WM_SETCURSOR || (msg >= WM_KEYDOWN && msg <= WM_CHAR) ||
             (msg >= WM_MOUSEMOVE && msg <= WM_MOUSEWHEEL)) &&
            m_bWindowlessObject) {
          auto windowless = platform::com::ComPtr<IOleInPlaceObjectWindowless>::From(m_pInPlaceObject.Get());
          LRESULT result = 0;
          if (windowless && windowless->OnWindowMessage(msg, wParam, lParam, &result) == S_OK) return result;
        }
        break;
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_CREATE) {
      auto* cs = reinterpret_cast<CREATESTRUCTA*>(lParam);
      SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs ? cs->lpCreateParams : nullptr));
    }
    auto* self = reinterpret_cast<COleContainerWnd*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (!self) return DefWindowProcA(hwnd, msg, wParam, lParam);
    return self->OnMessage(hwnd, msg, wParam, lParam);
  }
};
