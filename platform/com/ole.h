// OLE embedding: the interfaces a container and a windowless control speak (client site,
// in-place and windowless sites, the frame, the view object, in-place objects, a storage),
// OleCreate, OleSetContainedObject and OleDraw, and a BSTR owner.
//
// Interfaces keep the platform's method order; parameter types the system never passes are
// opaque pointers here.
#pragma once

#include <utility>

#include "platform/com/com.h"
#include "platform/win/window.h"

// The interfaces here pass these types only by pointer, so declarations without a body are enough.
struct IOleInPlaceActiveObject;
struct IOleContainer;
struct IMoniker;
struct DVTARGETDEVICE;

using RECTL = RECT;
using SIZEL = SIZE;

// Aspects, verbs, close options, render options.
constexpr DWORD DVASPECT_CONTENT = 1, DVASPECT_THUMBNAIL = 2, DVASPECT_ICON = 4, DVASPECT_DOCPRINT = 8,
                DVASPECT_OPAQUE = 16, DVASPECT_TRANSPARENT = 32;
// Values for the verb argument of IOleObject::DoVerb. The negative ones are predefined by OLE; an
// object numbers its own verbs from 0 upwards, which makes 0 its primary verb.
constexpr LONG OLEIVERB_PRIMARY = 0, OLEIVERB_SHOW = -1, OLEIVERB_OPEN = -2, OLEIVERB_HIDE = -3,
               OLEIVERB_UIACTIVATE = -4, OLEIVERB_INPLACEACTIVATE = -5;
// Values for the saveOption argument of IOleObject::Close.
constexpr DWORD OLECLOSE_SAVEIFDIRTY = 0, OLECLOSE_NOSAVE = 1, OLECLOSE_PROMPTSAVE = 2;
constexpr DWORD OLERENDER_NONE = 0, OLERENDER_DRAW = 1, OLERENDER_FORMAT = 2, OLERENDER_ASIS = 3;
// Passed in the flags of OnInPlaceActivateEx when the object activates without a window of its
// own.
constexpr DWORD ACTIVATE_WINDOWLESS = 1;
constexpr DWORD DVASPECTINFOFLAG_CANOPTIMIZE = 1;
constexpr DWORD HITRESULT_OUTSIDE = 0, HITRESULT_TRANSPARENT = 1, HITRESULT_CLOSE = 2, HITRESULT_HIT = 3;
// The value is above 0x7FFFFFFF, so it is written unsigned and cast. The result is a negative
// HRESULT, which is what FAILED tests for.
constexpr HRESULT OLE_E_BLANK = static_cast<HRESULT>(0x80040007u);
constexpr HRESULT OLE_E_NOTRUNNING = static_cast<HRESULT>(0x80040005u);

// Handed to IViewObject::Draw through its untyped aspectInfo pointer. The caller sets cb to the
// structure's size so that the object can recognise what it points to.
struct DVASPECTINFO {
  ULONG cb;
  DWORD dwFlags;
};
// Holds only while ULONG and DWORD are both 4 bytes. If ULONG were an 8-byte long, the size would
// be 16 and the build would stop here.
static_assert(sizeof(DVASPECTINFO) == 8);

// Filled by the container in IOleInPlaceSite::GetWindowContext. The object sets cb before the
// call, and cAccelEntries counts the entries in haccel.
struct OLEINPLACEFRAMEINFO {
  UINT cb;
  BOOL fMDIApp;
  HWND hwndFrame;
  HACCEL haccel;
  UINT cAccelEntries;
};

// Base of the in-place interfaces on both the container's and the object's side. The destructor is
// protected and not virtual, as in the other interfaces here: lifetime goes through Release, and a
// virtual destructor would put extra entries in the method table.
struct IOleWindow : IUnknown {
  static constexpr IID kIid{0x00000114, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetWindow(HWND* hwnd) = 0;
  virtual HRESULT ContextSensitiveHelp(BOOL enterMode) = 0;

 protected:
  ~IOleWindow() = default;
};

// Lets an in-place object negotiate room for its tools: it asks with RequestBorderSpace and takes
// the room with SetBorderSpace. The widths rectangle holds a thickness for each side, not a
// position, so {0, 30, 0, 0} means 30 pixels along the top.
struct IOleInPlaceUIWindow : IOleWindow {
  // Hides the inherited kIid. Without its own, IOleInPlaceUIWindow::kIid would compile and quietly
  // name IOleWindow; the same holds for the other derived interfaces.
  static constexpr IID kIid{0x00000115, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetBorder(RECT* border) = 0;
  virtual HRESULT RequestBorderSpace(const RECT* widths) = 0;
  virtual HRESULT SetBorderSpace(const RECT* widths) = 0;
  virtual HRESULT SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR name) = 0;

 protected:
  ~IOleInPlaceUIWindow() = default;
};

// The container's outermost window. Menu sharing has an order: the container adds its menus in
// InsertMenus, SetMenu shows the combined menu, and RemoveMenus takes the container's part out
// before the menu is destroyed.
struct IOleInPlaceFrame : IOleInPlaceUIWindow {
  static constexpr IID kIid{0x00000116, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT InsertMenus(HMENU shared, void* menuWidths) = 0;
  virtual HRESULT SetMenu(HMENU shared, HGLOBAL descriptor, HWND activeObject) = 0;
  virtual HRESULT RemoveMenus(HMENU shared) = 0;
  virtual HRESULT SetStatusText(LPCOLESTR text) = 0;
  virtual HRESULT EnableModeless(BOOL enable) = 0;
  virtual HRESULT TranslateAccelerator(MSG* msg, WORD id) = 0;

 protected:
  ~IOleInPlaceFrame() = default;
};

// The container's end of an embedding, given to the object through IOleObject::SetClientSite.
// Objects usually hold a reference to it while the container holds the object, so passing a null
// site is how that cycle is broken.
struct IOleClientSite : IUnknown {
  static constexpr IID kIid{0x00000118, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT SaveObject() = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT GetContainer(IOleContainer** container) = 0;
  virtual HRESULT ShowObject() = 0;
  virtual HRESULT OnShowWindow(BOOL show) = 0;
  virtual HRESULT RequestNewObjectLayout() = 0;

 protected:
  ~IOleClientSite() = default;
};

// The object reports its state changes here in step: CanInPlaceActivate, OnInPlaceActivate, then
// OnUIActivate, and on the way back OnUIDeactivate before OnInPlaceDeactivate.
struct IOleInPlaceSite : IOleWindow {
  static constexpr IID kIid{0x00000119, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT CanInPlaceActivate() = 0;
  virtual HRESULT OnInPlaceActivate() = 0;
  virtual HRESULT OnUIActivate() = 0;
  // frame and doc come back with references that the object must release. doc is null when the
  // document window is the frame window itself.
  virtual HRESULT GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** doc, RECT* pos, RECT* clip,
                                   OLEINPLACEFRAMEINFO* info) = 0;
  virtual HRESULT Scroll(SIZE extent) = 0;
  virtual HRESULT OnUIDeactivate(BOOL undoable) = 0;
  virtual HRESULT OnInPlaceDeactivate() = 0;
  virtual HRESULT DiscardUndoState() = 0;
  virtual HRESULT DeactivateAndUndo() = 0;
  virtual HRESULT OnPosRectChange(const RECT* pos) = 0;

 protected:
  ~IOleInPlaceSite() = default;
};

struct IOleInPlaceSiteEx : IOleInPlaceSite {
  static constexpr IID kIid{0x9C2CAD80, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
  // Takes the place of OnInPlaceActivate for an object that knows this interface. *noRedraw is an
  // output that tells the object whether it can skip repainting after activation.
  virtual HRESULT OnInPlaceActivateEx(BOOL* noRedraw, DWORD flags) = 0;
  virtual HRESULT OnInPlaceDeactivateEx(BOOL noRedraw) = 0;
  virtual HRESULT RequestUIActivate() = 0;

 protected:
  ~IOleInPlaceSiteEx() = default;
};

// The site of a control without a window: it asks its container to repaint (InvalidateRect,
// InvalidateRgn) instead of painting a window of its own.
struct IOleInPlaceSiteWindowless : IOleInPlaceSiteEx {
  static constexpr IID kIid{0x922EADA0, 0x3424, 0x11CF, {0xB6, 0x70, 0x00, 0xAA, 0x00, 0x4C, 0xD6, 0xD8}};
  // Answers S_OK for yes and S_FALSE for no. Both pass SUCCEEDED, so the result has to be compared
  // with S_OK; GetCapture and GetFocus answer in the same way.
  virtual HRESULT CanWindowlessActivate() = 0;
  virtual HRESULT GetCapture() = 0;
  virtual HRESULT SetCapture(BOOL capture) = 0;
  virtual HRESULT GetFocus() = 0;
  virtual HRESULT SetFocus(BOOL focus) = 0;
  // A DC obtained here goes back through ReleaseDC of the same site, not through the window
  // function of that name.
  virtual HRESULT GetDC(const RECT* rect, DWORD flags, HDC* dc) = 0;
  virtual HRESULT ReleaseDC(HDC dc) = 0;
  // A null rect stands for the whole extent of the object.
  virtual HRESULT InvalidateRect(const RECT* rect, BOOL erase) = 0;
  virtual HRESULT InvalidateRgn(HRGN rgn, BOOL erase) = 0;
  virtual HRESULT ScrollRect(int dx, int dy, const RECT* scroll, const RECT* clip) = 0;
  virtual HRESULT AdjustRect(RECT* rect) = 0;
  virtual HRESULT OnDefWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;

 protected:
  ~IOleInPlaceSiteWindowless() = default;
};

// A compound file's directory level, holding streams and further storages. In transacted mode
// changes stay pending until Commit, and Revert drops them. OleCreate accepts one but does not use
// it.
struct IStorage : IUnknown {
  static constexpr IID kIid{0x0000000B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT CreateStream(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, void** stream) = 0;
  virtual HRESULT OpenStream(LPCOLESTR name, void* r1, DWORD mode, DWORD r2, void** stream) = 0;
  virtual HRESULT CreateStorage(LPCOLESTR name, DWORD mode, DWORD r1, DWORD r2, IStorage** storage) = 0;
  virtual HRESULT OpenStorage(LPCOLESTR name, IStorage* priority, DWORD mode, void* exclude, DWORD r,
                              IStorage** storage) = 0;
  virtual HRESULT CopyTo(DWORD count, const IID* exclude, void* snbExclude, IStorage* dest) = 0;
  virtual HRESULT MoveElementTo(LPCOLESTR name, IStorage* dest, LPCOLESTR newName, DWORD flags) = 0;
  virtual HRESULT Commit(DWORD flags) = 0;
  virtual HRESULT Revert() = 0;
  virtual HRESULT EnumElements(DWORD r1, void* r2, DWORD r3, void** enumerator) = 0;
  virtual HRESULT DestroyElement(LPCOLESTR name) = 0;
  virtual HRESULT RenameElement(LPCOLESTR oldName, LPCOLESTR newName) = 0;
  virtual HRESULT SetElementTimes(LPCOLESTR name, const void* created, const void* accessed,
                                  const void* modified) = 0;
  virtual HRESULT SetClass(REFCLSID clsid) = 0;
  virtual HRESULT SetStateBits(DWORD bits, DWORD mask) = 0;
  virtual HRESULT Stat(void* statstg, DWORD flags) = 0;

 protected:
  ~IStorage() = default;
};

// The main interface of an embedded object, and the one OleCreate asks for first because it needs
// SetClientSite before it can hand out riid.
struct IOleObject : IUnknown {
  static constexpr IID kIid{0x00000112, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT SetClientSite(IOleClientSite* site) = 0;
  virtual HRESULT GetClientSite(IOleClientSite** site) = 0;
  virtual HRESULT SetHostNames(LPCOLESTR app, LPCOLESTR object) = 0;
  virtual HRESULT Close(DWORD saveOption) = 0;
  virtual HRESULT SetMoniker(DWORD which, IMoniker* moniker) = 0;
  virtual HRESULT GetMoniker(DWORD assign, DWORD which, IMoniker** moniker) = 0;
  virtual HRESULT InitFromData(void* data, BOOL creation, DWORD reserved) = 0;
  virtual HRESULT GetClipboardData(DWORD reserved, void** data) = 0;
  // Activation starts here. site, parent and pos describe where the object may appear in place,
  // with pos in the coordinates of parent.
  virtual HRESULT DoVerb(LONG verb, MSG* msg, IOleClientSite* site, LONG index, HWND parent, const RECT* pos) = 0;
  virtual HRESULT EnumVerbs(void** enumerator) = 0;
  virtual HRESULT Update() = 0;
  virtual HRESULT IsUpToDate() = 0;
  virtual HRESULT GetUserClassID(CLSID* clsid) = 0;
  virtual HRESULT GetUserType(DWORD form, LPOLESTR* type) = 0;
  // Sizes are in HIMETRIC units, 2540 to the inch, not pixels: 96 pixels at 96 dpi are 2540.
  virtual HRESULT SetExtent(DWORD aspect, SIZEL* size) = 0;
  virtual HRESULT GetExtent(DWORD aspect, SIZEL* size) = 0;
  // The cookie is what Unadvise needs to end this connection, so the caller has to keep it.
  virtual HRESULT Advise(void* sink, DWORD* cookie) = 0;
  virtual HRESULT Unadvise(DWORD cookie) = 0;
  virtual HRESULT EnumAdvise(void** enumerator) = 0;
  virtual HRESULT GetMiscStatus(DWORD aspect, DWORD* status) = 0;
  virtual HRESULT SetColorScheme(void* palette) = 0;

 protected:
  ~IOleObject() = default;
};

using ViewContinue = BOOL (*)(ULONG_PTR);

// Drawing without activation, used by OleDraw. An index of -1 asks for the whole object, and a
// null target leaves the choice of device to the object.
struct IViewObject : IUnknown {
  static constexpr IID kIid{0x0000010D, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  // Draws the object into `drawDc` within `bounds` (in the DC's coordinates).
  virtual HRESULT Draw(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDc,
                       HDC drawDc, const RECTL* bounds, const RECTL* wBounds, ViewContinue cont,
                       ULONG_PTR contArg) = 0;
  virtual HRESULT GetColorSet(DWORD aspect, LONG index, void* aspectInfo, DVTARGETDEVICE* target, HDC targetDc,
                              void** colors) = 0;
  // Holds the picture of an aspect unchanged until Unfreeze is called with the number returned in
  // *freeze.
  virtual HRESULT Freeze(DWORD aspect, LONG index, void* aspectInfo, DWORD* freeze) = 0;
  virtual HRESULT Unfreeze(DWORD freeze) = 0;
  // Holds one sink at a time: a new call replaces the earlier sink, and a null sink ends the
  // connection.
  virtual HRESULT SetAdvise(DWORD aspects, DWORD flags, void* sink) = 0;
  virtual HRESULT GetAdvise(DWORD* aspects, DWORD* flags, void** sink) = 0;

 protected:
  ~IViewObject() = default;
};

// Adds its method after those of IViewObject, so the older part of the method table keeps its
// positions. IViewObjectEx extends this one in the same way.
struct IViewObject2 : IViewObject {
  static constexpr IID kIid{0x00000127, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT GetExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, SIZEL* size) = 0;

 protected:
  ~IViewObject2() = default;
};

// Adds hit testing, which a windowless or non-rectangular object needs because no window of its
// own receives the mouse.
struct IViewObjectEx : IViewObject2 {
  static constexpr IID kIid{0x3AF24292, 0x0C96, 0x11CE, {0xA0, 0xCF, 0x00, 0xAA, 0x00, 0x60, 0x0A, 0xB8}};
  virtual HRESULT GetRect(DWORD aspect, RECTL* rect) = 0;
  virtual HRESULT GetViewStatus(DWORD* status) = 0;
  // *hit: HITRESULT_OUTSIDE .. HITRESULT_HIT for a point within `bounds`.
  virtual HRESULT QueryHitPoint(DWORD aspect, const RECT* bounds, POINT point, LONG closeHint, DWORD* hit) = 0;
  virtual HRESULT QueryHitRect(DWORD aspect, const RECT* bounds, const RECT* loc, LONG closeHint, DWORD* hit) = 0;
  virtual HRESULT GetNaturalExtent(DWORD aspect, LONG index, DVTARGETDEVICE* target, HDC targetDc, void* info,
                                   SIZEL* size) = 0;

 protected:
  ~IViewObjectEx() = default;
};

struct IOleInPlaceObject : IOleWindow {
  static constexpr IID kIid{0x00000113, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
  virtual HRESULT InPlaceDeactivate() = 0;
  virtual HRESULT UIDeactivate() = 0;
  // The object shows only where pos and clip overlap: pos {10, 10, 110, 60} with clip {0, 0, 80,
  // 100} leaves {10, 10, 80, 60}. The full size still follows pos.
  virtual HRESULT SetObjectRects(const RECT* pos, const RECT* clip) = 0;
  virtual HRESULT ReactivateAndUndo() = 0;

 protected:
  ~IOleInPlaceObject() = default;
};

// The container has the only window, so it forwards messages here. The return code says who
// handled the message, and *result carries the answer for the sender.
struct IOleInPlaceObjectWindowless : IOleInPlaceObject {
  static constexpr IID kIid{0x1C2056CC, 0x5EF4, 0x101B, {0x8B, 0xC8, 0x00, 0xAA, 0x00, 0x3E, 0x3B, 0x29}};
  // S_OK with *result when the object handled the message, S_FALSE when the container should.
  virtual HRESULT OnWindowMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) = 0;
  virtual HRESULT GetDropTarget(void** target) = 0;

 protected:
  ~IOleInPlaceObjectWindowless() = default;
};

// The platform's names for the same identifiers, taken from kIid so that the numbers stand in one
// place. inline lets the header be included in many sources without duplicate definitions.
inline constexpr IID IID_IOleObject = IOleObject::kIid;
inline constexpr IID IID_IOleClientSite = IOleClientSite::kIid;
inline constexpr IID IID_IViewObject = IViewObject::kIid;
inline constexpr IID IID_IViewObjectEx = IViewObjectEx::kIid;

// Creates the class's object in process and asks it for riid; the client site, when given, is
// handed to the object (SetClientSite). The storage and render options are for the object to
// keep: ours draw whatever they are asked. REGDB_E_CLASSNOTREG for an unknown class.
PLATFORM_API HRESULT OleCreate(REFCLSID clsid, REFIID riid, DWORD render, void* format, IOleClientSite* site,
                               IStorage* storage, void** ppv);
// Tells an object it is embedded; S_OK for any object.
PLATFORM_API HRESULT OleSetContainedObject(IUnknown* object, BOOL contained);
// The object's view object draws `aspect` into dc within rect.
PLATFORM_API HRESULT OleDraw(IUnknown* object, DWORD aspect, HDC dc, const RECT* rect);

namespace platform::com {

// Owns one BSTR.
class Bstr {
 public:
  Bstr() = default;
  // A null s gives a null BSTR, not an allocated empty string.
  explicit Bstr(const OLECHAR* s) : b_(s ? SysAllocString(s) : nullptr) {}
  // Takes ownership of what BstrFromCp936 returns; the destructor frees it.
  static Bstr FromCp936(std::string_view text) {
    Bstr b;
    b.b_ = BstrFromCp936(text);
    return b;
  }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  // Leaves the source null, so its destructor frees nothing: SysFreeString ignores null.
  Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
  Bstr& operator=(Bstr&& o) noexcept {
    // Without this test a self-move would free the string and then keep the dangling pointer.
    if (this != &o) {
      SysFreeString(b_);
      b_ = std::exchange(o.b_, nullptr);
    }
    return *this;
  }
  ~Bstr() { SysFreeString(b_); }
  // Lends the string without giving it up; the caller must not free it.
  BSTR get() const { return b_; }
  // For calls that return a BSTR through a pointer. The old string is freed first, or the callee
  // would overwrite the last pointer to it. Calling this just to read the string would therefore
  // lose it.
  BSTR* out() {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }

 private:
  BSTR b_ = nullptr;
};

}  // namespace platform::com
