#include "platform/com/local_server.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/base/path.h"
#include "platform/base/private_folder.h"
#include "platform/com/com_object.h"
#include "platform/com/com_ptr.h"
#include "platform/com/dispatch.h"
#include "platform/com/local_server_wire.h"
#include "platform/com/type_library.h"
#include "platform/win/window.h"
#include "platform/com/registry_edge.h"

extern char** environ;

namespace platform::com {
namespace {

using wire::Frame;
using wire::FrameKind;
using wire::Tag;
using wire::Value;

constexpr LCID kLocaleUserDefault = 0x400;

// ---------------------------------------------------------------------------------------------
// Interfaces that cross, and typed proxies.

struct Registry {
  std::mutex lock;
  std::map<IID, std::map<DISPID, std::vector<uint32_t>>> methods;
  std::map<IID, TypedProxyFactory> proxies;
};
Registry& Reg() {
  static Registry* r = new Registry;
  return *r;
}

// The record sizes of dispid: in the interface the object was asked for, else in any registered
// interface that has that dispid.
const std::vector<uint32_t>* RecordsOf(const IID& iid, DISPID id) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto own = r.methods.find(iid);
  if (own != r.methods.end()) {
    auto it = own->second.find(id);
    return it == own->second.end() ? nullptr : &it->second;
  }
  for (auto& [other, m] : r.methods) {
    auto it = m.find(id);
    if (it != m.end()) return &it->second;
  }
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Socket helpers.

bool SendAll(int fd, const std::string& data) {
  size_t off = 0;
  while (off < data.size()) {
    ssize_t n = send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd p{fd, POLLOUT, 0};
      poll(&p, 1, 1000);
      continue;
    }
    if (n <= 0) return false;
    off += static_cast<size_t>(n);
  }
  return true;
}

// Bytes received and not yet taken as frames.
struct InBuffer {
  std::string data;
  // Reads what is there (blocking for at most timeoutMs when nothing is). -1 on end or error.
  int Fill(int fd, int timeoutMs) { return Read(fd, timeoutMs, kChunk); }
  // The same, but never past the end of the frame at the front of the buffer: whatever the
  // peer sent behind it stays in the socket, which therefore stays readable for it.
  int FillFrame(int fd, int timeoutMs) {
    size_t want = 5;
    if (data.size() >= 5) {
      uint32_t len = static_cast<uint8_t>(data[0]) | static_cast<uint8_t>(data[1]) << 8 |
                     static_cast<uint8_t>(data[2]) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(data[3])) << 24;
      want = 5 + static_cast<size_t>(std::min(len, wire::kMaxPayload));
    }
    if (data.size() >= want) return 0;  // a whole frame is here already
    return Read(fd, timeoutMs, std::min(want - data.size(), kChunk));
  }
  // 1 frame taken, 0 more needed, -1 malformed.
  int Take(Frame* f) {
    size_t used = 0;
    int r = wire::Decode(data, f, &used);
    if (r == 1) data.erase(0, used);
    return r;
  }

 private:
  static constexpr size_t kChunk = 8192;
  int Read(int fd, int timeoutMs, size_t most) {
    pollfd p{fd, POLLIN, 0};
    int r = poll(&p, 1, timeoutMs);
    if (r <= 0) return 0;  // nothing yet, or interrupted
    char buf[kChunk];
    ssize_t n = recv(fd, buf, std::min(most, sizeof buf), MSG_DONTWAIT);
    if (n == 0) return -1;
    if (n < 0) return (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) ? 0 : -1;
    data.append(buf, static_cast<size_t>(n));
    return static_cast<int>(n);
  }
};

// VARIANT argument `v` as it crosses, for an argument whose record size is `record`.
Value Marshal(const VARIANT* v, uint32_t record) {
  if (!v) return Value{};
  if (record == kNotMarshalled) return Value::NullRecord();
  if (record > 0) {
    intptr_t p = 0;
    if (v->vt == VT_I8 || v->vt == VT_UI8) p = static_cast<intptr_t>(v->llVal);
    else if (v->vt == VT_I4 || v->vt == VT_UI4 || v->vt == VT_INT) p = v->lVal;
    if (p == 0) return Value::NullRecord();
    return Value::Record(std::string(reinterpret_cast<const char*>(p), record));
  }
  switch (v->vt) {
    case VT_I2:
    case VT_BOOL:
      return Value::I2(v->iVal);
    case VT_UI2:
      return Value::I4(v->uiVal);
    case VT_I4:
    case VT_INT:
    case VT_UI4:
    case VT_UINT:
    case VT_ERROR:
      return Value::I4(v->lVal);
    case VT_I8:
    case VT_UI8:
      return Value::I8(v->llVal);
    case VT_UI1:
      return Value::I2(v->bVal);
    case VT_BSTR:
      return Value::Text(v->bstrVal ? std::u16string(v->bstrVal, SysStringLen(v->bstrVal)) : std::u16string());
    default:
      return Value{};
  }
}

// The receiving side's VARIANT for `v`; records land in `keep`, padded or cut to `record`.
VARIANT Unmarshal(const Value& v, uint32_t record, std::vector<std::unique_ptr<std::string>>& keep) {
  VARIANT r{};
  switch (v.tag) {
    case Tag::Empty:
      r.vt = VT_EMPTY;
      break;
    case Tag::I2:
      r.vt = VT_I2;
      r.iVal = static_cast<SHORT>(v.number);
      break;
    case Tag::I4:
      r.vt = VT_I4;
      r.lVal = static_cast<LONG>(v.number);
      break;
    case Tag::I8:
      r.vt = VT_I8;
      r.llVal = v.number;
      break;
    case Tag::NullRecord:
      r.vt = VT_I8;
      r.llVal = 0;
      break;
    case Tag::Record: {
      size_t size = (record > 0 && record != kNotMarshalled) ? record : v.bytes.size();
      auto buf = std::make_unique<std::string>(size, '\0');
      std::memcpy(buf->data(), v.bytes.data(), std::min(size, v.bytes.size()));
      r.vt = VT_I8;
      r.llVal = reinterpret_cast<intptr_t>(buf->data());
      keep.push_back(std::move(buf));
      break;
    }
    case Tag::Text:
      r.vt = VT_BSTR;
      r.bstrVal = SysAllocStringLen(v.text.data(), static_cast<UINT>(v.text.size()));
      break;
  }
  return r;
}

// DISPPARAMS over `args` given in declaration order (stored reversed, as Invoke expects).
struct ReversedArgs {
  std::vector<VARIANT> v;
  DISPPARAMS dp{};
  explicit ReversedArgs(std::vector<VARIANT> inOrder) : v(inOrder.rbegin(), inOrder.rend()) {
    dp.rgvarg = v.empty() ? nullptr : v.data();
    dp.cArgs = static_cast<UINT>(v.size());
  }
  ~ReversedArgs() {
    for (VARIANT& x : v) VariantClear(&x);
  }
};

// ---------------------------------------------------------------------------------------------
// Server side.

class ServerConnection;
void RewatchSocket(int fd);

// The sink the server advises on the object's connection point: each event becomes a frame.
class EventForwarder final : public ComObject<IDispatch> {
 public:
  explicit EventForwarder(ServerConnection* c) : conn_(c) {}
  HRESULT GetTypeInfoCount(UINT* n) override {
    if (n) *n = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override;

  void Detach() { conn_ = nullptr; }
  void SetIid(const IID& iid) { iid_ = iid; }

 private:
  // The event interface is the one the object's connection point names.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    return riid == iid_ ? AnswerWith(static_cast<IDispatch*>(this), ppv) : E_NOINTERFACE;
  }
  ServerConnection* conn_;
  IID iid_{};
};

struct ClassEntry {
  DWORD cookie;
  CLSID clsid;
  IClassFactory* factory;
  int listenFd;
  std::string path;
};

struct ServerState {
  std::map<DWORD, ClassEntry> classes;
  std::map<int, std::unique_ptr<ServerConnection>> connections;
  DWORD nextCookie = 1;
};
ServerState& Server() {
  static ServerState* s = new ServerState;
  return *s;
}

class ServerConnection {
 public:
  ServerConnection(int fd, IClassFactory* factory) : fd_(fd), factory_(factory), limit_(platform::SendQueueLimit()) {
    factory_->AddRef();
  }
  ~ServerConnection() { Drop(); }

  int fd() const { return fd_; }

  // Sends what waits for the client; false when the connection is to be closed.
  bool OnWritable() {
    Flush();
    return !closed_;
  }

  // Runs what arrived; answers false when the connection is to be closed.
  bool OnReadable() {
    if (closed_ || in_.Fill(fd_, 0) < 0) return false;
    for (;;) {
      Frame f;
      int r = in_.Take(&f);
      if (r < 0) return false;
      if (r == 0) return true;
      // A call may run a modal loop that serves this socket again, and may see the client go:
      // the connection then only closes once the call is back here.
      ++busy_;
      bool ok = Handle(f);
      --busy_;
      if (!ok || closed_) return false;
    }
  }
  bool Busy() const { return busy_ > 0; }
  // Closes the connection once the call that runs now has returned.
  void CloseAfterCall() { closed_ = true; }

  void SendEvent(DISPID id, const DISPPARAMS* params) {
    Frame f;
    f.kind = FrameKind::Event;
    f.number = id;
    for (UINT i = 0; params && i < params->cArgs; ++i) f.values.push_back(Marshal(DispArg(params, i), 0));
    Queue(wire::Encode(f));
  }

  // What the loop watches the socket for: its input, and room for output while some waits.
  short WatchedEvents() const { return static_cast<short>(POLLIN | (out_.empty() ? 0 : POLLOUT)); }

  // Releases the object and the sinks; the socket closes with the connection.
  void Drop() {
    for (auto& [cookie, cp] : advised_) {
      cp->Unadvise(cookie);
      cp->Release();
    }
    advised_.clear();
    for (EventForwarder* s : sinks_) {
      s->Detach();
      s->Release();
    }
    sinks_.clear();
    if (disp_) std::exchange(disp_, nullptr)->Release();
    if (object_) std::exchange(object_, nullptr)->Release();
    if (factory_) std::exchange(factory_, nullptr)->Release();
    if (fd_ >= 0) {
      close(fd_);
      fd_ = -1;
    }
  }

 private:
  bool Reply(FrameKind kind, int32_t number, uint32_t cookie = 0, std::vector<Value> values = {}) {
    Frame f;
    f.kind = kind;
    f.number = number;
    f.cookie = cookie;
    f.values = std::move(values);
    return Queue(wire::Encode(f));
  }

  // Sends the frame or queues it behind what waits; the server never blocks on a client. A
  // client that lets more than the limit pile up has stopped reading: it is disconnected.
  bool Queue(const std::string& frame) {
    if (closed_ || fd_ < 0) return false;
    Flush();
    if (!closed_ && out_.size() + frame.size() > limit_) {
      platform::Trace("local server: a client stopped reading (%zu bytes waiting); disconnecting it", out_.size());
      Fail();
    }
    if (closed_) return false;
    out_ += frame;
    Flush();
    return !closed_;
  }

  void Flush() {
    size_t off = 0;
    while (!closed_ && off < out_.size()) {
      ssize_t n = send(fd_, out_.data() + off, out_.size() - off, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (n > 0) {
        off += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        Fail();
      }
    }
    out_.erase(0, off);
    if (!closed_ && fd_ >= 0) RewatchSocket(fd_);
  }

  // Ends the connection from wherever it is found broken: the socket is shut down, so the loop
  // sees its end and closes it there (never inside a call or an event that runs now).
  void Fail() {
    closed_ = true;
    out_.clear();
    if (fd_ >= 0) shutdown(fd_, SHUT_RDWR);
  }

  bool Handle(const Frame& f) {
    switch (f.kind) {
      case FrameKind::Create: {
        if (object_ || !factory_) return Reply(FrameKind::Created, E_UNEXPECTED);
        HRESULT hr = factory_->CreateInstance(nullptr, IID_IUnknown, reinterpret_cast<void**>(&object_));
        if (SUCCEEDED(hr) && object_) {
          void* probe = nullptr;
          hr = object_->QueryInterface(f.guid2, &probe);
          if (probe) static_cast<IUnknown*>(probe)->Release();
          if (SUCCEEDED(hr)) object_->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&disp_));
          if (SUCCEEDED(hr) && !disp_) hr = E_NOINTERFACE;
        }
        // A refused creation keeps nothing: later calls find no object.
        if (FAILED(hr) && disp_) std::exchange(disp_, nullptr)->Release();
        if (FAILED(hr) && object_) std::exchange(object_, nullptr)->Release();
        if (SUCCEEDED(hr)) iid_ = f.guid2;
        return Reply(FrameKind::Created, hr);
      }
      case FrameKind::Call: {
        if (!disp_) return Reply(FrameKind::Reply, E_UNEXPECTED);
        const std::vector<uint32_t>* records = RecordsOf(iid_, f.number);
        // The object reads a record argument as an address of a record of its size: only a
        // copy of that size, or null, may stand there; and a record is never a plain value.
        for (size_t i = 0; i < f.values.size(); ++i) {
          uint32_t rec = (records && i < records->size()) ? (*records)[i] : 0;
          Tag tag = f.values[i].tag;
          bool recordTag = tag == Tag::Record || tag == Tag::NullRecord;
          bool recordSlot = rec > 0 && rec != kNotMarshalled;
          if (recordSlot ? !recordTag : tag == Tag::Record) return Reply(FrameKind::Reply, DISP_E_TYPEMISMATCH);
        }
        std::vector<std::unique_ptr<std::string>> keep;
        std::vector<VARIANT> inOrder;
        for (size_t i = 0; i < f.values.size(); ++i) {
          uint32_t rec = (records && i < records->size()) ? (*records)[i] : 0;
          inOrder.push_back(Unmarshal(rec == kNotMarshalled ? Value::NullRecord() : f.values[i], rec, keep));
        }
        ReversedArgs args(std::move(inOrder));
        VARIANT result{};
        HRESULT hr = E_FAIL;
        try {
          hr = disp_->Invoke(f.number, IID_NULL, kLocaleUserDefault, f.flags ? f.flags : DISPATCH_METHOD,
                             &args.dp, &result, nullptr, nullptr);
        } catch (const std::exception& e) {
          TraceCaught("local server call", e);
          hr = DISP_E_EXCEPTION;
        }
        std::vector<Value> out{Marshal(&result, 0)};
        VariantClear(&result);
        return Reply(FrameKind::Reply, hr, 0, std::move(out));
      }
      case FrameKind::Advise: {
        HRESULT hr = E_UNEXPECTED;
        DWORD cookie = 0;
        if (object_) {
          IConnectionPointContainer* cpc = nullptr;
          hr = object_->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&cpc));
          if (SUCCEEDED(hr) && cpc) {
            IConnectionPoint* cp = nullptr;
            hr = cpc->FindConnectionPoint(f.guid1, &cp);
            cpc->Release();
            if (SUCCEEDED(hr) && cp) {
              auto* sink = new EventForwarder(this);
              sink->SetIid(f.guid1);
              hr = cp->Advise(static_cast<IDispatch*>(sink), &cookie);
              if (SUCCEEDED(hr)) {
                advised_[cookie] = cp;
                sinks_.push_back(sink);
              } else {
                cp->Release();
                sink->Detach();
                sink->Release();
              }
            }
          }
        }
        return Reply(FrameKind::Advised, hr, cookie);
      }
      case FrameKind::TypeInfo: {
        GUID type{};
        std::string text;
        HRESULT hr = TypeInfoOfObject(&type, &text);
        Frame r;
        r.kind = FrameKind::TypeInfoText;
        r.number = hr;
        r.guid1 = type;
        if (SUCCEEDED(hr)) r.values.push_back(Value::Record(std::move(text)));
        return Queue(wire::Encode(r));
      }
      default:
        return false;  // a client never sends the other kinds
    }
  }

  // The object's type information as it crosses: the type's guid and its library's text.
  HRESULT TypeInfoOfObject(GUID* type, std::string* text) {
    if (!disp_) return E_UNEXPECTED;
    UINT count = 0;
    if (FAILED(disp_->GetTypeInfoCount(&count)) || count == 0) return TYPE_E_ELEMENTNOTFOUND;
    ITypeInfo* ti = nullptr;
    HRESULT hr = disp_->GetTypeInfo(0, kLocaleUserDefault, &ti);
    if (FAILED(hr) || !ti) return FAILED(hr) ? hr : TYPE_E_ELEMENTNOTFOUND;
    TYPEATTR* attr = nullptr;
    ITypeLib* lib = nullptr;
    hr = ti->GetTypeAttr(&attr);
    if (SUCCEEDED(hr)) {
      *type = attr->guid;
      ti->ReleaseTypeAttr(attr);
      hr = ti->GetContainingTypeLib(&lib, nullptr);
    }
    if (SUCCEEDED(hr) && (!lib || !TypeLibText(lib, text) || text->size() > wire::kMaxPayload / 2)) hr = E_NOTIMPL;
    if (lib) lib->Release();
    ti->Release();
    return hr;
  }

  int fd_;
  IClassFactory* factory_;
  IUnknown* object_ = nullptr;
  IDispatch* disp_ = nullptr;
  IID iid_{};  // the interface the client asked for
  std::map<DWORD, IConnectionPoint*> advised_;
  std::vector<EventForwarder*> sinks_;
  InBuffer in_;
  std::string out_;  // frames not yet taken by the client's socket
  size_t limit_;
  bool closed_ = false;
  int busy_ = 0;  // calls of this connection running now
};

HRESULT EventForwarder::Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) {
  if (conn_) conn_->SendEvent(id, params);
  return S_OK;
}

void CloseConnection(int fd) {
  platform::win::UnwatchFd(fd);
  auto& conns = Server().connections;
  auto it = conns.find(fd);
  if (it == conns.end()) return;
  if (it->second->Busy()) {
    it->second->CloseAfterCall();
    return;
  }
  std::unique_ptr<ServerConnection> c = std::move(it->second);
  conns.erase(it);
  c.reset();  // releases the object: the server module may now count down
}

void OnConnectionReady(int fd, short revents) {
  auto& conns = Server().connections;
  auto it = conns.find(fd);
  if (it == conns.end()) return;
  ServerConnection* c = it->second.get();
  bool keep = true;
  if (revents & POLLOUT) keep = c->OnWritable();
  if (keep && (revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) keep = c->OnReadable();
  if (!keep) CloseConnection(fd);
}

void RewatchSocket(int fd) {
  auto& conns = Server().connections;
  auto it = conns.find(fd);
  if (it == conns.end()) return;
  platform::win::WatchFd(fd, it->second->WatchedEvents(), [](int f, short revents) { OnConnectionReady(f, revents); });
}

void OnListenReadable(DWORD cookie) {
  auto& classes = Server().classes;
  auto it = classes.find(cookie);
  if (it == classes.end()) return;
  int fd = accept4(it->second.listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd < 0) return;
  Server().connections[fd] = std::make_unique<ServerConnection>(fd, it->second.factory);
  RewatchSocket(fd);
}

// ---------------------------------------------------------------------------------------------
// Client side.

class ClientProxy;

class ProxyConnectionPoint final : public ContainedComObject<IConnectionPoint> {
 public:
  ProxyConnectionPoint(ClientProxy* owner, const IID& iid);
  HRESULT GetConnectionInterface(IID* piid) override {
    if (!piid) return E_POINTER;
    *piid = iid_;
    return S_OK;
  }
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** ppcpc) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

 private:
  ClientProxy* owner_;
  IID iid_;
};

class ClientProxy final : public ComObject<IDispatch, IConnectionPointContainer, ILocalServerClient> {
 public:
  ClientProxy(int fd, int pid) : fd_(fd), pid_(pid) {}
  ~ClientProxy() override {
    if (typeInfo_) typeInfo_->Release();
    for (auto& [cookie, s] : sinks_) s->Release();
    for (auto& [iid, cp] : points_) delete cp;
    if (fd_ >= 0) close(fd_);  // the server releases its object
  }

  // The object's type information, asked of the server once: what a late-binding client
  // reads, and the ids of names.
  HRESULT GetTypeInfoCount(UINT* n) override {
    if (!n) return E_POINTER;
    *n = TypeInfo() ? 1 : 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** ppti) override {
    if (!ppti) return E_POINTER;
    *ppti = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeInfo* ti = TypeInfo();
    if (!ti) return TYPE_E_ELEMENTNOTFOUND;
    ti->AddRef();
    *ppti = ti;
    return S_OK;
  }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
    ITypeInfo* ti = TypeInfo();
    return ti ? ti->GetIDsOfNames(names, count, ids) : E_NOTIMPL;
  }

  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                 UINT*) override {
    if (fd_ < 0) return RPC_E_DISCONNECTED;
    const std::vector<uint32_t>* records = RecordsOf(iid_, id);
    Frame f;
    f.kind = FrameKind::Call;
    f.number = id;
    f.flags = flags;
    for (UINT i = 0; params && i < params->cArgs; ++i) {
      uint32_t rec = (records && i < records->size()) ? (*records)[i] : 0;
      f.values.push_back(Marshal(DispArg(params, i), rec));
    }
    Frame reply;
    HRESULT hr = Roundtrip(f, FrameKind::Reply, &reply);
    if (FAILED(hr)) return hr;
    if (result) {
      VariantInit(result);
      if (!reply.values.empty()) {
        std::vector<std::unique_ptr<std::string>> keep;
        if (reply.values[0].tag != Tag::Record && reply.values[0].tag != Tag::NullRecord)
          *result = Unmarshal(reply.values[0], 0, keep);
      }
    }
    return reply.number;
  }

  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** ppcp) override {
    if (!ppcp) return E_POINTER;
    auto it = points_.find(riid);
    if (it == points_.end()) it = points_.emplace(riid, new ProxyConnectionPoint(this, riid)).first;
    *ppcp = it->second;
    AddRef();
    return S_OK;
  }

  int ConnectionFd() override { return fd_; }
  int ServerProcessId() override { return pid_; }
  bool PumpEvents(int timeoutMs) override {
    if (fd_ < 0) return false;
    AddRef();  // a sink may let the proxy go
    // What is buffered first; then one read, which waits only when nothing is ready.
    bool alive = TakeEvents();
    if (alive) {
      int r = in_.Fill(fd_, pending_.empty() ? timeoutMs : 0);
      alive = r < 0 ? Disconnect() : TakeEvents();
    }
    DeliverPending();
    Release();
    return alive;
  }

  HRESULT Create(REFCLSID clsid, REFIID riid) {
    Frame f;
    f.kind = FrameKind::Create;
    f.guid1 = clsid;
    f.guid2 = riid;
    Frame reply;
    HRESULT hr = Roundtrip(f, FrameKind::Created, &reply);
    if (SUCCEEDED(hr) && SUCCEEDED(reply.number)) iid_ = riid;
    return FAILED(hr) ? hr : reply.number;
  }

  HRESULT AdviseRemote(const IID& iid, IUnknown* sink, DWORD* cookie) {
    if (!sink || !cookie) return E_POINTER;
    IDispatch* d = nullptr;
    if (FAILED(sink->QueryInterface(iid, reinterpret_cast<void**>(&d))) || !d) {
      if (FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d))) || !d)
        return CONNECT_E_CANNOTCONNECT;
    }
    Frame f;
    f.kind = FrameKind::Advise;
    f.guid1 = iid;
    Frame reply;
    HRESULT hr = Roundtrip(f, FrameKind::Advised, &reply);
    if (FAILED(hr) || FAILED(reply.number)) {
      d->Release();
      return FAILED(hr) ? hr : reply.number;
    }
    *cookie = reply.cookie;
    sinks_[reply.cookie] = d;
    return S_OK;
  }
  HRESULT UnadviseLocal(DWORD cookie) {
    auto it = sinks_.find(cookie);
    if (it == sinks_.end()) return CONNECT_E_NOCONNECTION;
    it->second->Release();
    sinks_.erase(it);
    return S_OK;
  }

 private:
  // The typed proxies registered for the interfaces that cross: a new wrapper over this proxy.
  HRESULT QueryExtra(REFIID riid, void** ppv) override {
    TypedProxyFactory make;
    {
      std::lock_guard<std::mutex> g(Reg().lock);
      auto it = Reg().proxies.find(riid);
      if (it != Reg().proxies.end()) make = it->second;
    }
    return make ? make(static_cast<IDispatch*>(this), ppv) : E_NOINTERFACE;
  }

  bool Disconnect() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    return false;
  }

  ITypeInfo* TypeInfo() {
    if (askedTypeInfo_ || fd_ < 0) return typeInfo_;
    askedTypeInfo_ = true;
    Frame f;
    f.kind = FrameKind::TypeInfo;
    Frame reply;
    if (FAILED(Roundtrip(f, FrameKind::TypeInfoText, &reply)) || FAILED(reply.number) || reply.values.empty() ||
        reply.values[0].tag != Tag::Record)
      return nullptr;
    ITypeLib* lib = nullptr;
    if (SUCCEEDED(ParseTypeLib(reply.values[0].bytes, &lib))) {
      lib->GetTypeInfoOfGuid(reply.guid1, &typeInfo_);
      lib->Release();
    }
    return typeInfo_;
  }

  // Sends f and waits for the answer of kind `want`. Events that come first are held and
  // delivered once the answer is in, before the caller sees it: a sink that calls the object
  // again then cannot take this call's answer for its own. Nothing is read past the answer, so
  // an event sent right behind it keeps the connection's socket readable.
  HRESULT Roundtrip(const Frame& f, FrameKind want, Frame* reply) {
    HRESULT hr = S_OK;
    if (fd_ < 0 || !SendAll(fd_, wire::Encode(f))) {
      Disconnect();
      hr = RPC_E_DISCONNECTED;
    }
    while (hr == S_OK) {
      int t = in_.Take(reply);
      if (t < 0) {
        Disconnect();
        hr = RPC_E_DISCONNECTED;
      } else if (t == 1) {
        if (reply->kind == want) break;
        if (reply->kind == FrameKind::Event) pending_.push_back(std::move(*reply));
      } else if (in_.FillFrame(fd_, -1) < 0) {
        Disconnect();
        hr = RPC_E_DISCONNECTED;
      }
    }
    AddRef();  // a sink may let the proxy go
    DeliverPending();
    Release();
    return hr;
  }

  // Moves the whole frames of the buffer to the held events; false when they cannot be frames.
  bool TakeEvents() {
    for (;;) {
      Frame f;
      int t = in_.Take(&f);
      if (t < 0) return Disconnect();
      if (t == 0) return true;
      // Any other kind outside a call is stale: dropped.
      if (f.kind == FrameKind::Event) pending_.push_back(std::move(f));
    }
  }

  // Delivers the held events in the order they came; a sink's own calls may deliver the later
  // ones meanwhile.
  void DeliverPending() {
    while (!pending_.empty()) {
      Frame e = std::move(pending_.front());
      pending_.pop_front();
      Deliver(e);
    }
  }

  void Deliver(const Frame& f) {
    std::vector<std::unique_ptr<std::string>> keep;
    std::vector<VARIANT> inOrder;
    for (const Value& v : f.values) inOrder.push_back(Unmarshal(v, 0, keep));
    // Copy the sinks: one may unadvise while it is called.
    std::vector<IDispatch*> sinks;
    for (auto& [c, s] : sinks_) {
      s->AddRef();
      sinks.push_back(s);
    }
    for (IDispatch* s : sinks) {
      ReversedArgs args{std::vector<VARIANT>(inOrder)};
      // The BSTRs of inOrder are shared by every copy; only the last copy frees them.
      VARIANT result{};
      try {
        s->Invoke(f.number, IID_NULL, kLocaleUserDefault, DISPATCH_METHOD, &args.dp, &result, nullptr, nullptr);
      } catch (const std::exception& e) {
        TraceCaught("local server event", e);
      }
      VariantClear(&result);
      for (VARIANT& x : args.v) x.vt = VT_EMPTY;  // inOrder owns them
      s->Release();
    }
    for (VARIANT& x : inOrder) VariantClear(&x);
  }

  int fd_;
  int pid_;
  IID iid_{};  // the interface the object was created for
  InBuffer in_;
  std::deque<Frame> pending_;  // events received and not yet delivered
  ITypeInfo* typeInfo_ = nullptr;
  bool askedTypeInfo_ = false;
  std::map<IID, ProxyConnectionPoint*> points_;
  std::map<DWORD, IDispatch*> sinks_;
  friend class ProxyConnectionPoint;
};

ProxyConnectionPoint::ProxyConnectionPoint(ClientProxy* owner, const IID& iid)
    : ContainedComObject(static_cast<IDispatch*>(owner)), owner_(owner), iid_(iid) {}
HRESULT ProxyConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** ppcpc) {
  if (!ppcpc) return E_POINTER;
  *ppcpc = owner_;
  owner_->AddRef();
  return S_OK;
}
HRESULT ProxyConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) { return owner_->AdviseRemote(iid_, sink, cookie); }
HRESULT ProxyConnectionPoint::Unadvise(DWORD cookie) { return owner_->UnadviseLocal(cookie); }

int ConnectTo(const std::string& path) {
  sockaddr_un a{};
  if (path.size() >= sizeof a.sun_path) return -1;
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Starts the server program with "-Embedding"; answers its process id or -1.
int Spawn(const std::string& program) {
  std::string arg0 = program;
  std::string arg1 = "-Embedding";
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  // The server reads nothing from the client's input; its output and traces go where the
  // client's go.
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  return rc == 0 ? pid : -1;
}

// Holds the lock of one class's socket while a server checks and takes it, so that two servers
// starting at once cannot both take it.
class SocketLock {
 public:
  explicit SocketLock(const std::string& socketPath) {
    fd_ = open((socketPath + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~SocketLock() {
    if (fd_ >= 0) close(fd_);
  }
  SocketLock(const SocketLock&) = delete;
  SocketLock& operator=(const SocketLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace

void RegisterMarshalInterface(const IID& iid, const std::vector<MarshalMethod>& methods) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  auto& m = r.methods[iid];
  for (const MarshalMethod& mm : methods) m[mm.dispid] = mm.records;
}

void RegisterTypedProxy(const IID& iid, TypedProxyFactory make) {
  Registry& r = Reg();
  std::lock_guard<std::mutex> g(r.lock);
  r.proxies[iid] = std::move(make);
}

std::string ServerFolder() {
  if (const char* d = std::getenv("TORVANE_COM_DIR"); d && *d) return d;
  if (const char* reg = std::getenv("TORVANE_REGISTRY"); reg && *reg) return std::string(reg) + ".servers";
  return platform::UserRuntimeFolder();
}

std::string ServerSocketPath(REFCLSID clsid) {
  std::string g = FormatGuid(clsid);  // "{...}"
  return ServerFolder() + "/" + g.substr(1, 8) + "-" + g.substr(10, 4) + ".sock";
}

size_t LocalServerConnectionCount() { return Server().connections.size(); }

HRESULT CreateLocalServerInstance(REFCLSID clsid, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  std::string program;
  if (!RegistryGetString(RootKey::ClassesRoot, "CLSID\\" + FormatGuid(clsid) + "\\LocalServer32", "", &program) ||
      program.empty())
    return REGDB_E_CLASSNOTREG;
  // A socket in a folder that another user can reach may be someone else's server.
  if (!platform::EnsurePrivateFolder(ServerFolder())) return E_ACCESSDENIED;
  std::string sock = ServerSocketPath(clsid);
  int pid = 0;
  int fd = ConnectTo(sock);
  if (fd < 0) {
    std::string linuxProgram = ToLinuxPath(program);
    pid = Spawn(linuxProgram);
    if (pid < 0) return CO_E_SERVER_EXEC_FAILURE;
    // The server makes its class object reachable during its start-up; wait for it (bounded).
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((fd = ConnectTo(sock)) < 0) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return CO_E_SERVER_EXEC_FAILURE;
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid, SIGTERM);
        waitpid(pid, &status, 0);
        return CO_E_SERVER_EXEC_FAILURE;
      }
      // A short step: the lobby waits for the server no longer than it takes to start.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  }
  auto* proxy = new ClientProxy(fd, pid);
  HRESULT hr = proxy->Create(clsid, riid);
  if (SUCCEEDED(hr)) hr = proxy->QueryInterface(riid, ppv);
  proxy->Release();
  return hr;
}

}  // namespace platform::com

using namespace platform::com;

HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD ctx, DWORD flags, DWORD* cookie) {
  if (!factory || !cookie) return E_POINTER;
  *cookie = 0;
  if (!(ctx & CLSCTX_LOCAL_SERVER)) return E_INVALIDARG;
  IClassFactory* cf = nullptr;
  if (FAILED(factory->QueryInterface(IID_IClassFactory, reinterpret_cast<void**>(&cf))) || !cf)
    return E_NOINTERFACE;
  std::string why;
  if (!platform::EnsurePrivateFolder(ServerFolder(), &why)) {
    platform::Trace("CoRegisterClassObject: the server folder is refused: %s", why.c_str());
    cf->Release();
    return E_ACCESSDENIED;
  }
  std::string path = ServerSocketPath(clsid);
  sockaddr_un a{};
  if (path.size() >= sizeof a.sun_path) {
    cf->Release();
    return E_FAIL;
  }
  a.sun_family = AF_UNIX;
  std::memcpy(a.sun_path, path.c_str(), path.size() + 1);
  int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    cf->Release();
    return E_FAIL;
  }
  {
    SocketLock lock(path);
    // A server that answers there keeps its socket; only a file nobody answers at (left by a
    // server that died) is replaced.
    if (int probe = ConnectTo(path); probe >= 0) {
      close(probe);
      close(fd);
      cf->Release();
      platform::Trace("CoRegisterClassObject: another server already serves %s", path.c_str());
      return CO_E_OBJISREG;
    }
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) {
      close(fd);
      cf->Release();
      return E_FAIL;
    }
  }
  ServerState& s = Server();
  DWORD c = s.nextCookie++;
  s.classes[c] = ClassEntry{c, clsid, cf, fd, path};
  platform::win::WatchFd(fd, POLLIN, [c](int, short) { OnListenReadable(c); });
  (void)flags;  // every class object serves any number of clients
  *cookie = c;
  return S_OK;
}

HRESULT CoRevokeClassObject(DWORD cookie) {
  ServerState& s = Server();
  auto it = s.classes.find(cookie);
  if (it == s.classes.end()) return E_INVALIDARG;
  platform::win::UnwatchFd(it->second.listenFd);
  close(it->second.listenFd);
  unlink(it->second.path.c_str());
  it->second.factory->Release();
  s.classes.erase(it);
  if (s.classes.empty()) {
    std::vector<int> fds;
    for (auto& [fd, c] : s.connections) fds.push_back(fd);
    for (int fd : fds) CloseConnection(fd);  // one whose call runs now closes after it
  }
  return S_OK;
}
