// Connection points on the source side: one per outgoing interface, holding its sinks in
// connection order; Fire calls every sink in that order, synchronously.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_object.h"

namespace platform::com {

// One connection point. The owning object implements IConnectionPointContainer and hands out
// this object; reference counts go to the owner (the point lives inside it).
class PLATFORM_API ConnectionPoint final : public ContainedComObject<IConnectionPoint> {
 public:
  ConnectionPoint(IUnknown* owner, IConnectionPointContainer* container, const IID& iid);
  ~ConnectionPoint();
  ConnectionPoint(const ConnectionPoint&) = delete;
  ConnectionPoint& operator=(const ConnectionPoint&) = delete;

  HRESULT GetConnectionInterface(IID* piid) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppcpc) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  const IID& Iid() const { return iid_; }
  size_t SinkCount() const { return sinks_.size(); }
  // Drops every sink (when the owner goes away).
  void UnadviseAll();

  // For dispinterfaces: calls Invoke(id) on every sink, arguments in declaration order.
  // A sink that fails or throws is traced and the next one is still called.
  void FireDispatch(DISPID id, const std::vector<VARIANT>& args);
  // For vtable interfaces: calls fn with each sink's pointer (already queried for Iid()).
  void ForEachSink(const std::function<void(IUnknown*)>& fn);

 private:
  struct Sink {
    DWORD cookie;
    IUnknown* unk;  // queried for iid_, one reference held
  };
  IConnectionPointContainer* container_;
  IID iid_;
  std::vector<Sink> sinks_;
  static DWORD nextCookie_;  // unique over every point of the process
};

}  // namespace platform::com
