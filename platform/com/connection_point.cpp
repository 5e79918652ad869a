// Connection points: sinks kept and called in connection order.
#include "platform/com/connection_point.h"

#include <exception>

#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"

namespace platform::com {

DWORD ConnectionPoint::nextCookie_ = 1;

ConnectionPoint::ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container, const IID& iid)
    : ContainedComObject(owner), container_(container), iid_(iid) {}

ConnectionPoint::~ConnectionPoint() { UnadviseAll(); }

HRESULT ConnectionPoint::GetConnectionInterface(IID* piid) {
  if (!piid) return E_POINTER;
  *piid = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppcpc) {
  if (!ppcpc) return E_POINTER;
  *ppcpc = container_;
  if (container_) container_->AddRef();
  return container_ ? S_OK : E_FAIL;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  IUnknown* unk = nullptr;
  // Event interfaces are dispinterfaces: a sink may answer for the interface itself or only
  // for IDispatch.
  if (FAILED(sink->QueryInterface(iid_, reinterpret_cast<void**>(&unk))) &&
      FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&unk))))
    return CONNECT_E_CANNOTCONNECT;
  *cookie = nextCookie_++;
  sinks_.push_back({*cookie, unk});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  for (auto it = sinks_.begin(); it != sinks_.end(); ++it) {
    if (it->cookie == cookie) {
      IUnknown* unk = it->unk;
      sinks_.erase(it);
      unk->Release();
      return S_OK;
    }
  }
  return CONNECT_E_NOCONNECTION;
}

void ConnectionPoint::UnadviseAll() {
  std::vector<Sink> old;
  old.swap(sinks_);
  for (auto& s : old) s.unk->Release();
}

void ConnectionPoint::ForEachSink(const std::function<void(IUnknown*)>& fn) {
  // A sink may connect or disconnect while it is called: walk a copy, each entry held.
  std::vector<Sink> snapshot = sinks_;
  for (auto& s : snapshot) s.unk->AddRef();
  for (auto& s : snapshot) {
    try {
      fn(s.unk);
    } catch (const std::exception& e) {
      TraceCaught("event", e);
    } catch (...) {
      Trace("event: caught an unknown exception");
    }
  }
  for (auto& s : snapshot) s.unk->Release();
}

void ConnectionPoint::FireDispatch(DISPID id, const std::vector<VARIANT>& args) {
  ForEachSink([&](IUnknown* unk) {
    // The sink was queried for the event interface or for IDispatch; both start with the
    // IDispatch methods.
    auto* disp = static_cast<IDispatch*>(static_cast<void*>(unk));
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = DispInvoke(disp, id, DISPATCH_METHOD, args, &result, LOCALE_USER_DEFAULT);
    VariantClear(&result);
    if (FAILED(hr)) Trace("event %d: sink answered 0x%08X", static_cast<int>(id), static_cast<unsigned>(hr));
  });
}

}  // namespace platform::com
