// Control hosting: a control created by CLSID or ProgID as a child window of a parent, with a
// control id and a rectangle, and event sinks advised on its connection points.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com/com.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"

namespace platform::com {

// An event sink for one dispinterface. Invoke hands the dispatch id and the DISPPARAMS to the
// handler (read the arguments with DispArg*, declaration order). A handler that throws is
// caught and traced; Invoke then answers DISP_E_EXCEPTION.
class PLATFORM_API DispEventSink final : public ComObject<IDispatch> {
 public:
  using Handler = std::function<HRESULT(DISPID id, const DISPPARAMS* params)>;
  // A new sink with one reference, owned by the caller.
  static DispEventSink* Create(const IID& eventIid, Handler handler);

  HRESULT GetTypeInfoCount(UINT* pctinfo) override;
  HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo) override;
  HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid, DISPID* ids) override;
  HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                 EXCEPINFO* excep, UINT* argErr) override;

  // Drops the handler (the owner of the captured state is going away).
  void Disconnect() { handler_ = nullptr; }

 private:
  DispEventSink(const IID& iid, Handler h) : iid_(iid), handler_(std::move(h)) {}
  ~DispEventSink() override = default;
  // The event interface is chosen at run time.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    return riid == iid_ ? AnswerWith(static_cast<IDispatch*>(this), ppv) : E_NOINTERFACE;
  }
  IID iid_;
  Handler handler_;
};

// Connects sink to the connection point `eventIid` of `source` (any interface of the object).
PLATFORM_API HRESULT AdviseEvents(IUnknown* source, const IID& eventIid, IUnknown* sink, DWORD* cookie);
PLATFORM_API HRESULT UnadviseEvents(IUnknown* source, const IID& eventIid, DWORD cookie);

// The host's check before creating a control: the control's type library must be registered
// in exactly this version. S_OK or TYPE_E_LIBNOTREGISTERED.
inline HRESULT CheckTypeLibVersion(REFGUID libid, WORD major, WORD minor) { return QueryRegTypeLib(libid, major, minor); }

// One hosted control. It belongs to its host; destroying the host disconnects the sinks,
// destroys the control's window and releases the control.
class PLATFORM_API AxControl {
 public:
  // progIdOrClsid: a ProgID ("Link.LinkAgain") or a class id in braces. Answers the failure of
  // the lookup, of the activation or of the window creation; *out stays empty then.
  static HRESULT Create(const std::string& progIdOrClsid, HWND parent, UINT id, const RECT& rect,
                        std::unique_ptr<AxControl>* out);
  static HRESULT Create(REFCLSID clsid, HWND parent, UINT id, const RECT& rect, std::unique_ptr<AxControl>* out);
  ~AxControl();
  AxControl(const AxControl&) = delete;
  AxControl& operator=(const AxControl&) = delete;

  HWND Window() const { return hwnd_; }
  UINT Id() const { return id_; }
  const CLSID& Clsid() const { return clsid_; }
  IUnknown* Unknown() const { return unk_.Get(); }
  template <class T>
  ComPtr<T> Query() const {
    return ComPtr<T>::From(unk_.Get());
  }
  IDispatch* Dispatch() const { return disp_.Get(); }

  // Sinks events of `eventIid` with handler; the connection lasts until Unadvise or the end of
  // the host. Answers the cookie (0 on failure, with the result in *hr when given).
  DWORD Advise(const IID& eventIid, DispEventSink::Handler handler, HRESULT* hr = nullptr);
  // Connects an existing sink object.
  HRESULT Advise(const IID& eventIid, IUnknown* sink, DWORD* cookie);
  HRESULT Unadvise(DWORD cookie);

 private:
  AxControl() = default;
  struct Connection {
    IID iid;
    DWORD cookie;
    ComPtr<DispEventSink> ownSink;  // when the host made the sink
  };
  HWND hwnd_ = nullptr;
  UINT id_ = 0;
  CLSID clsid_{};
  ComPtr<IUnknown> unk_;
  ComPtr<IDispatch> disp_;
  ComPtr<IControlWindow> window_;
  std::vector<Connection> connections_;
};

}  // namespace platform::com
