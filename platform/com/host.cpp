// Control hosting and event sinks.
#include "platform/com/host.h"

#include <exception>

namespace platform::com {

// ---------------------------------------------------------------------------------------------
// DispEventSink

DispEventSink* DispEventSink::Create(const IID& eventIid, Handler handler) {
  return new DispEventSink(eventIid, std::move(handler));
}

HRESULT DispEventSink::GetTypeInfoCount(UINT* pctinfo) {
  // A count of zero agrees with GetTypeInfo and GetIDsOfNames below: a source must call this sink
  // by dispatch id.
  if (!pctinfo) return E_POINTER;
  *pctinfo = 0;
  return S_OK;
}

HRESULT DispEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** pptinfo) {
  if (pptinfo) *pptinfo = nullptr;
  return E_NOTIMPL;
}

HRESULT DispEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT DispEventSink::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                              UINT*) {
  // Done before the early return, so the source can clear the result on every path. Handlers never
  // see it and cannot return a value through it.
  if (result) VariantInit(result);
  // After Disconnect, a source that still holds the sink gets success and the event is dropped.
  if (!handler_) return S_OK;
  // Keep the sink alive while its handler runs (it may disconnect itself).
  AddRef();
  HRESULT hr;
  try {
    // Runs a copy because the handler may call Disconnect, which would destroy the function object
    // and its captures in the middle of its own call.
    Handler h = handler_;
    hr = h(id, params);
  } catch (const std::exception& e) {
    // Stopping exceptions here also guarantees that the Release below balances the AddRef.
    TraceCaught("event sink", e);
    hr = DISP_E_EXCEPTION;
  } catch (...) {
    Trace("event sink: caught an unknown exception");
    hr = DISP_E_EXCEPTION;
  }
  // This may free the sink, so only the local hr is used afterwards.
  Release();
  return hr;
}

// ---------------------------------------------------------------------------------------------
// Advising

namespace {

// On success *cp owns a reference to the point, dropped when the caller's ComPtr goes out of
// scope; the connection itself does not depend on it.
HRESULT FindPoint(IUnknown* source, const IID& eventIid, ComPtr<IConnectionPoint>* cp) {
  if (!source) return E_POINTER;
  auto cpc = ComPtr<IConnectionPointContainer>::From(source);
  if (!cpc) return E_NOINTERFACE;
  return cpc->FindConnectionPoint(eventIid, cp->Put());
}

}  // namespace

HRESULT AdviseEvents(IUnknown* source, const IID& eventIid, IUnknown* sink, DWORD* cookie) {
  if (!cookie) return E_POINTER;
  *cookie = 0;
  ComPtr<IConnectionPoint> cp;
  HRESULT hr = FindPoint(source, eventIid, &cp);
  if (FAILED(hr)) return hr;
  return cp->Advise(sink, cookie);
}

// The point is looked up anew each time, so the cookie is meaningful only with the same source and
// eventIid it was advised with.
HRESULT UnadviseEvents(IUnknown* source, const IID& eventIid, DWORD cookie) {
  ComPtr<IConnectionPoint> cp;
  HRESULT hr = FindPoint(source, eventIid, &cp);
  if (FAILED(hr)) return hr;
  return cp->Unadvise(cookie);
}

// ---------------------------------------------------------------------------------------------
// AxControl

HRESULT AxControl::Create(const std::string& progIdOrClsid, HWND parent, UINT id, const RECT& rect,
                          std::unique_ptr<AxControl>* out) {
  if (!out) return E_POINTER;
  out->reset();
  CLSID clsid{};
  // A leading brace selects the class id parser; anything else, including an empty string, goes to
  // the ProgID lookup and fails there if unknown.
  HRESULT hr = !progIdOrClsid.empty() && progIdOrClsid[0] == '{' ? CLSIDFromString(progIdOrClsid.c_str(), &clsid)
                                                                 : CLSIDFromProgID(progIdOrClsid.c_str(), &clsid);
  if (FAILED(hr)) return hr;
  return Create(clsid, parent, id, rect, out);
}

HRESULT AxControl::Create(REFCLSID clsid, HWND parent, UINT id, const RECT& rect, std::unique_ptr<AxControl>* out) {
  if (!out) return E_POINTER;
  out->reset();
  // Owned from the start, so each early return below runs the destructor on the partly built host.
  // That destructor therefore has to cope with empty pointers.
  std::unique_ptr<AxControl> host(new AxControl);
  host->clsid_ = clsid;
  host->id_ = id;
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, host->unk_.PutVoid());
  if (FAILED(hr)) return hr;
  // Dispatch is optional: a control without it is still hosted and Dispatch() answers null.
  // IControlWindow is required, since no window can be made without it.
  host->disp_ = ComPtr<IDispatch>::From(host->unk_.Get());
  host->window_ = ComPtr<IControlWindow>::From(host->unk_.Get());
  if (!host->window_) return E_NOINTERFACE;
  hr = host->window_->CreateControlWindow(parent, &rect, id, &host->hwnd_);
  if (FAILED(hr)) return hr;
  *out = std::move(host);
  return S_OK;
}

AxControl::~AxControl() {
  // Sinks go first, while unk_ can still reach the connection points. Their handlers are then gone
  // before the window is destroyed, so events the control raises during that teardown do not run
  // them.
  for (auto& c : connections_) {
    UnadviseEvents(unk_.Get(), c.iid, c.cookie);
    if (c.ownSink) c.ownSink->Disconnect();
  }
  connections_.clear();
  if (window_) window_->DestroyControlWindow();
  window_.Release();
  disp_.Release();
  unk_.Release();
}

DWORD AxControl::Advise(const IID& eventIid, DispEventSink::Handler handler, HRESULT* hrOut) {
  ComPtr<DispEventSink> sink;
  // Attach adopts the reference Create returns; the ComPtr constructor would add a second one and
  // the sink would never be freed.
  sink.Attach(DispEventSink::Create(eventIid, std::move(handler)));
  DWORD cookie = 0;
  HRESULT hr = AdviseEvents(unk_.Get(), eventIid, sink.Get(), &cookie);
  if (hrOut) *hrOut = hr;
  // The local sink reference is dropped here, and the handler goes with it unless something else
  // holds the sink.
  if (FAILED(hr)) return 0;
  connections_.push_back({eventIid, cookie, sink});
  return cookie;
}

HRESULT AxControl::Advise(const IID& eventIid, IUnknown* sink, DWORD* cookie) {
  HRESULT hr = AdviseEvents(unk_.Get(), eventIid, sink, cookie);
  // A null cookie has already failed with E_POINTER, so the dereference is reached only with a
  // valid one. ownSink stays empty: the host disconnects this sink but does not own or silence it.
  if (SUCCEEDED(hr)) connections_.push_back({eventIid, *cookie, {}});
  return hr;
}

HRESULT AxControl::Unadvise(DWORD cookie) {
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (it->cookie == cookie) {
      HRESULT hr = UnadviseEvents(unk_.Get(), it->iid, cookie);
      // The source may still hold the sink, for instance in the copy ForEachSink walks while
      // firing; dropping the handler stops such late events. The entry is removed even when the
      // source reports a failure, and hr passes that failure on.
      if (it->ownSink) it->ownSink->Disconnect();
      connections_.erase(it);
      return hr;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

}  // namespace platform::com
