/*
 * Wraps the socket core as a COM control: Invoke unpacks the dispatch arguments and calls the
 * core, and the core's status and data callbacks go out through a connection point. Descriptor
 * readiness takes a detour: OnReady records the events and posts a message to the control's
 * window, and Serve runs the core's callback when that message is dispatched. m_watches links the
 * two halves, holding the callback and the collected events for each descriptor. References are
 * held around callbacks and events, because a sink may release the control during either.
 */
#include "platform/controls/sock_control.h"

#include <map>
#include <string.h>
#include <utility>

#include "platform/com/dispatch.h"
#include "platform/controls/control_base.h"
#include "platform/controls/ptb_socket_core.h"

namespace ptb_controls {

namespace {

// The control's dispatch interface: no operations of its own besides Invoke.
struct IPtbSock : IDispatch {
  static constexpr IID kIid = kIidPtbSock;

 protected:
  // Protected, so the object cannot be deleted through an interface pointer.
  ~IPtbSock() = default;
};

// A BSTR argument as cp936 text.
HRESULT ArgText(const DISPPARAMS* params, UINT i, std::string* out, UINT* argErr) {
  const VARIANT* v = platform::com::DispArg(params, i);
  if (!v) return DISP_E_PARAMNOTFOUND;
  if (v->vt != VT_BSTR) {
    // Dispatch arguments are stored in reverse, and argErr wants the stored index: the first of
    // three arguments is reported as 3 - 1 - 0 = 2.
    if (argErr) *argErr = params->cArgs - 1 - i;
    return DISP_E_TYPEMISMATCH;
  }
  *out = v->bstrVal ? platform::com::Cp936FromBstr(v->bstrVal) : std::string();
  return S_OK;
}

void Wipe(std::string& s) {
  if (!s.empty()) explicit_bzero(s.data(), s.size());
  s.clear();
}

// Socket work is served from the message loop as messages to the control's own window, as
// a socket posts its readiness to a window: every event then runs inside the dispatch of a
// message, so a modal loop started by an event handler sees each following event end.
// Without a window the work runs at once from the loop's descriptor callback.
class PtbSock final : public ControlObject<IPtbSock, IProvideClassInfo2>, public ControlWindowHandler {
 public:
  PtbSock() : ControlObject(false) {
    m_events = AddEventPoint(kDiidPtbSockEvents);
    ptbsock::LoopHooks hooks{
        [this](int fd, short events, std::function<void(int, short)> cb) {
          Watch& w = m_watches[fd];
          // A repeated watch replaces the callback but keeps revents and posted, so a message
          // already under way still finds its events.
          w.callback = std::move(cb);
          platform::win::WatchFd(fd, events, [this](int readyFd, short revents) { OnReady(readyFd, revents); });
        },
        [this](int fd) {
          // With the entry gone, a message still in the queue for this descriptor finds nothing in
          // Serve and is ignored.
          m_watches.erase(fd);
          platform::win::UnwatchFd(fd);
        }};
    m_core = std::make_unique<ptbsock::SocketCore>(
        std::move(hooks), [this](int16_t status) { FireStatus(status); },
        [this](const uint8_t* data, int32_t length) { FireData(data, length); });
  }

  // IProvideClassInfo2: the default event interface.
  HRESULT GetClassInfo(ITypeInfo** ppti) override {
    if (ppti) *ppti = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetGUID(DWORD kind, GUID* out) override {
    if (!out) return E_POINTER;
    if (kind != GUIDKIND_DEFAULT_SOURCE_DISP_IID) return E_INVALIDARG;
    *out = kDiidPtbSockEvents;
    return S_OK;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT* argErr) override {
    using namespace platform::com;
    // A call without a parameter block is treated as one with no arguments, so the code below need
    // not test for null.
    static DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    // The caller may pass no result; otherwise the variant is initialised before its type and
    // value are set.
    auto setResult = [result](VARTYPE vt, LONG value) {
      if (!result) return;
      VariantInit(result);
      result->vt = vt;
      if (vt == VT_I2)
        result->iVal = static_cast<SHORT>(value);
      else
        result->lVal = value;
    };
    HRESULT hr = S_OK;
    switch (id) {
      case sock_dispid::kClose:
        m_core->Close();
        return S_OK;
      case sock_dispid::kConnect: {
        std::string host;
        LONG port = 0;
        if (FAILED(hr = ArgText(params, 0, &host, argErr)) || FAILED(hr = DispArgI4(params, 1, &port, argErr)))
          return hr;
        // FALSE does not end the matter: the core still reports the failed attempt later as status
        // 0.
        setResult(VT_I4, m_core->Connect(host, port) ? TRUE : FALSE);
        return S_OK;
      }
      case sock_dispid::kSend: {
        // The buffer comes as a plain address and must stay readable during the call; the core
        // copies what it queues. The length is a 16-bit value, so one call carries at most 32767
        // bytes.
        intptr_t address = 0;
        SHORT length = 0;
        if (FAILED(hr = DispArgIntPtr(params, 0, &address, argErr)) ||
            FAILED(hr = DispArgI2(params, 1, &length, argErr)))
          return hr;
        setResult(VT_I2, m_core->Send(reinterpret_cast<const uint8_t*>(address), length));
        return S_OK;
      }
      case sock_dispid::kProxy:
      case sock_dispid::kProxyWithPassword: {
        SHORT kind = 0;
        std::string host, user, password;
        LONG port = 0;
        if (FAILED(hr = DispArgI2(params, 0, &kind, argErr)) || FAILED(hr = ArgText(params, 1, &host, argErr)) ||
            FAILED(hr = DispArgI4(params, 2, &port, argErr)))
          return hr;
        // If the password argument is bad, the user name has already been copied and is wiped
        // before returning.
        if (id == sock_dispid::kProxyWithPassword &&
            (FAILED(hr = ArgText(params, 3, &user, argErr)) || FAILED(hr = ArgText(params, 4, &password, argErr)))) {
          Wipe(user);
          return hr;
        }
        m_core->SetProxy(kind, host, port, user, password);
        // The core keeps its own copies, so these temporary ones are overwritten as soon as it has
        // them.
        Wipe(user);
        Wipe(password);
        return S_OK;
      }
      case sock_dispid::kReceive: {
        LONG n = 0;
        if (FAILED(hr = DispArgI4(params, 0, &n, argErr))) return hr;
        setResult(VT_I4, m_core->Receive(n) ? TRUE : FALSE);
        return S_OK;
      }
      case sock_dispid::kSetUp: {
        LONG ms = 0;
        if (FAILED(hr = DispArgI4(params, 0, &ms, argErr))) return hr;
        m_core->SetUp(ms);
        return S_OK;
      }
      default:
        return DISP_E_MEMBERNOTFOUND;
    }
  }

 protected:
  const char* WindowName() const override { return "PtbSock"; }
  bool Visible() const override { return false; }
  void FinalRelease() override {
    // The core goes first, while m_watches and the hooks it calls to unwatch its descriptors still
    // exist.
    m_core.reset();  // no event after this
    ControlObject::FinalRelease();
  }
  ControlWindowHandler* WindowHandler() override { return this; }

 private:
  struct Watch {
    std::function<void(int, short)> callback;
    short revents = 0;
    bool posted = false;
  };

  // Events are merged into revents until the message is served, so one outstanding message per
  // descriptor is enough. If posting fails or there is no window, the work is served directly.
  void OnReady(int fd, short revents) {
    auto it = m_watches.find(fd);
    if (it == m_watches.end()) return;
    Watch& w = it->second;
    w.revents |= revents;
    // The posted flag is trusted only while the window exists; a message lost with its window
    // would otherwise block this descriptor for good.
    if (w.posted && m_hWnd && IsWindow(m_hWnd)) return;  // already on its way
    if (m_hWnd && PostMessageA(m_hWnd, kMsgServe, static_cast<WPARAM>(fd), 0)) {
      w.posted = true;
      return;
    }
    Serve(fd);
  }
  void OnControlMessage(UINT msg, WPARAM wParam, LPARAM) override {
    if (msg == kMsgServe) Serve(static_cast<int>(wParam));
  }
  void Serve(int fd) {
    auto it = m_watches.find(fd);
    if (it == m_watches.end()) return;
    // Cleared before the callback, so readiness arriving in a modal loop started by a handler can
    // post a new message.
    it->second.posted = false;
    const short revents = std::exchange(it->second.revents, 0);
    auto callback = it->second.callback;  // the callback may change the watches
    // A handler may drop the last outside reference; this one keeps the control and its core alive
    // until the callback has returned.
    AddRef();
    callback(fd, revents);
    Release();
  }

  // A sink may release the control while an event runs: it stays alive until the event ends.
  void FireStatus(int16_t status) {
    AddRef();
    m_events->FireDispatch(sock_event::kStatus, {platform::com::VarI2(status)});
    Release();
  }
  void FireData(const uint8_t* data, int32_t length) {
    AddRef();
    m_events->FireDispatch(sock_event::kData, {platform::com::VarPtr(data), platform::com::VarI4(length)});
    Release();
  }

  // Declared before m_core and so destroyed after it: the core's destructor calls the unwatch
  // hook, which erases from this map.
  std::map<int, Watch> m_watches;
  platform::com::ConnectionPoint* m_events = nullptr;
  std::unique_ptr<ptbsock::SocketCore> m_core;
};

}  // namespace

HRESULT CreatePtbSock(IUnknown* outer, REFIID riid, void** ppv) { return CreateControlInstance<PtbSock>(outer, riid, ppv); }

}  // namespace ptb_controls
