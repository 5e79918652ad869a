// What the controls of the module share: the module's object and lock counts, the child
// window each control lives in, and the COM plumbing of a control object (reference count,
// IUnknown, IControlWindow, connection points).
#pragma once

#include <memory>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/com/connection_point.h"
#include "platform/win/win.h"

namespace ptb_controls {

void ObjectCreated();
void ObjectDestroyed();
void LockModule(bool lock);
bool ModuleCanUnload();

// A child window for a control: class "PtbControlWindow", the given name, WS_CHILD (and
// WS_VISIBLE when asked; the class takes double clicks). *slot is cleared when the window goes
// (with its parent too).
// Receives the messages from WM_USER up that a control posts to its own window.
struct ControlWindowHandler {
  virtual void OnControlMessage(UINT msg, WPARAM wParam, LPARAM lParam) = 0;
  // Paints the whole client area when the window is erased; false leaves it to the default.
  virtual bool OnControlPaint(HDC /*dc*/, const RECT& /*client*/) { return false; }
  // Any other message below WM_USER (input, focus, text queries); true when handled, with the
  // answer in *result.
  virtual bool OnControlWindowMessage(HWND /*hwnd*/, UINT /*msg*/, WPARAM /*wParam*/, LPARAM /*lParam*/,
                                      LRESULT* /*result*/) {
    return false;
  }

 protected:
  ~ControlWindowHandler() = default;
};
// The message a control posts to serve its work from the message loop.
constexpr UINT kMsgServe = WM_USER + 1;

// Unregisters the window class (the module is being unloaded: its procedure goes with it).
void ForgetWindowClass();
HWND CreateControlChild(HWND parent, const RECT* rect, UINT id, const char* name, bool visible, HWND* slot,
                        ControlWindowHandler* handler = nullptr);

// The common body of a control: `Self` implements the dispatch interface `Itf` (an IDispatch)
// with Invoke, and any `Extra` interfaces; this adds IUnknown, IControlWindow and
// IConnectionPointContainer. `Self` lists its event interfaces with AddEventPoint; with
// `openEvents`, a connection point is made for any interface asked for (controls whose events
// are not known yet).
template <class Itf, class... Extra>
class ControlObject : public platform::com::ComObject<Itf, IControlWindow, IConnectionPointContainer, Extra...> {
 public:
  // IDispatch without type information.
  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count) *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }

  // IControlWindow
  HRESULT CreateControlWindow(HWND parent, const RECT* rect, UINT id, HWND* hwndOut) override {
    if (!hwndOut) return E_POINTER;
    *hwndOut = nullptr;
    if (m_hWnd) return E_UNEXPECTED;
    HWND hwnd = CreateControlChild(parent, rect, id, WindowName(), Visible(), &m_hWnd, WindowHandler());
    if (!hwnd) return E_FAIL;
    *hwndOut = hwnd;
    return S_OK;
  }
  HRESULT GetControlWindow(HWND* hwndOut) override {
    if (!hwndOut) return E_POINTER;
    *hwndOut = m_hWnd;
    return m_hWnd ? S_OK : E_FAIL;
  }
  HRESULT DestroyControlWindow() override {
    if (m_hWnd) DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
    return S_OK;
  }

  // IConnectionPointContainer
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) override {
    if (!ppcp) return E_POINTER;
    *ppcp = nullptr;
    platform::com::ConnectionPoint* point = FindPoint(riid);
    if (!point && m_openEvents) point = AddEventPoint(riid);
    if (!point) return CONNECT_E_NOCONNECTION;
    point->AddRef();
    *ppcp = point;
    return S_OK;
  }

 protected:
  explicit ControlObject(bool openEvents) : m_openEvents(openEvents) { ObjectCreated(); }
  ~ControlObject() override { ObjectDestroyed(); }

  virtual const char* WindowName() const = 0;
  virtual bool Visible() const { return true; }
  virtual ControlWindowHandler* WindowHandler() { return nullptr; }
  void FinalRelease() override {
    DestroyControlWindow();
    for (auto& p : m_points) p->UnadviseAll();
  }

  platform::com::ConnectionPoint* AddEventPoint(REFIID iid) {
    m_points.push_back(std::make_unique<platform::com::ConnectionPoint>(static_cast<Itf*>(this), this, iid));
    return m_points.back().get();
  }
  platform::com::ConnectionPoint* FindPoint(REFIID iid) {
    for (auto& p : m_points)
      if (p->Iid() == iid) return p.get();
    return nullptr;
  }

  HWND m_hWnd = nullptr;

 private:
  bool m_openEvents;
  std::vector<std::unique_ptr<platform::com::ConnectionPoint>> m_points;
};

// Creates `T` (constructed with one reference) and queries it; the reference is then dropped.
template <class T>
HRESULT CreateControlInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return platform::com::AnswerNew(new T(), riid, ppv);
}

}  // namespace ptb_controls
