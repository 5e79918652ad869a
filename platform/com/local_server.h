// Local-server activation: a class whose registration names a LocalServer32 program runs in
// that program's own process. The client starts it with "-Embedding" (unless it already serves
// the class), connects over a Unix socket and talks to the object through a proxy; each
// dispatch call is marshalled (records that a pointer argument names are copied by value,
// integers by value) and delivered through the server's message loop on its user-interface
// thread. Events of an outgoing dispinterface come back the same way.
//
// The socket of a class lives in the server folder: TORVANE_COM_DIR when set, else beside the
// registry file (TORVANE_REGISTRY + ".servers"), else the user's runtime folder
// ($XDG_RUNTIME_DIR/torvane or /tmp/torvane-<uid>). A test that sets its own registry therefore
// gets its own servers. The folder must be private to the user (platform::EnsurePrivateFolder):
// neither a server nor a client uses a socket in a folder another user owns or can reach
// (E_ACCESSDENIED). A server takes over a class's socket file only when nothing answers there.
//
// A late-binding client reads the object's type information through the proxy (GetTypeInfo,
// GetIDsOfNames): the server sends the text of the object's type library once, when first
// asked (for libraries read with platform/com/type_library.h).
//
// A server never waits for a client: what a client has not read yet is queued, and a client
// that lets more than platform::SendQueueLimit() bytes pile up is disconnected.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/com/com.h"

// Class-object registration of a server.
constexpr DWORD REGCLS_SINGLEUSE = 0;
constexpr DWORD REGCLS_MULTIPLEUSE = 1;
constexpr HRESULT CO_E_SERVER_EXEC_FAILURE = static_cast<HRESULT>(0x80080005u);
constexpr HRESULT RPC_E_DISCONNECTED = static_cast<HRESULT>(0x80010108u);
// Another server (alive) already serves the class.
constexpr HRESULT CO_E_OBJISREG = static_cast<HRESULT>(0x800401FBu);

// Makes the class object reachable by clients of other processes until it is revoked.
PLATFORM_API HRESULT CoRegisterClassObject(REFCLSID clsid, IUnknown* factory, DWORD ctx, DWORD flags,
                                           DWORD* cookie);
// Stops serving the class; when the last class object goes, every connection closes and the
// objects the clients held are released.
PLATFORM_API HRESULT CoRevokeClassObject(DWORD cookie);

// What a proxy of a local-server object answers besides IDispatch.
struct ILocalServerClient : IUnknown {
  static constexpr IID kIid{0x4E1B7F30, 0x9A2C, 0x4D51, {0x8B, 0x07, 0x61, 0x3C, 0x2F, 0xA4, 0x90, 0x1D}};
  // The socket of the connection, readable when an event or the end of the server is waiting.
  // Events that arrive during a call are delivered before the call returns; nothing that came
  // after a call's answer is read with it, so the socket stays readable for those.
  virtual int ConnectionFd() = 0;
  // The server's process id when this client started it, else 0.
  virtual int ServerProcessId() = 0;
  // Delivers the events waiting on the connection (up to timeoutMs for the first one; 0 does
  // not wait). Answers false once the server has gone.
  virtual bool PumpEvents(int timeoutMs) = 0;

 protected:
  ~ILocalServerClient() = default;
};
inline constexpr IID IID_ILocalServerClient = ILocalServerClient::kIid;

namespace platform::com {

// How the arguments of one method cross the process boundary, in declaration order: 0 for an
// argument passed by value, n > 0 for a pointer to a record of n bytes that is copied (a null
// pointer stays null), kNotMarshalled for a pointer that reaches the server as null.
constexpr uint32_t kNotMarshalled = 0xFFFFFFFFu;
struct MarshalMethod {
  DISPID dispid;
  std::vector<uint32_t> records;
};

// Both sides register the interfaces that cross: the client to copy the records, the server to
// bound them to their sizes.
PLATFORM_API void RegisterMarshalInterface(const IID& iid, const std::vector<MarshalMethod>& methods);

// A typed proxy for an interface (a vtable over the dispatch proxy): `make` answers a new
// object holding its own reference on `disp`.
using TypedProxyFactory = std::function<HRESULT(IDispatch* disp, void** ppv)>;
PLATFORM_API void RegisterTypedProxy(const IID& iid, TypedProxyFactory make);

// The client side of CoCreateInstance with CLSCTX_LOCAL_SERVER.
PLATFORM_API HRESULT CreateLocalServerInstance(REFCLSID clsid, REFIID riid, void** ppv);

// The folder of the servers' sockets and the socket of one class.
PLATFORM_API std::string ServerFolder();
PLATFORM_API std::string ServerSocketPath(REFCLSID clsid);

// Connections a server serves right now (tests and shutdown).
PLATFORM_API size_t LocalServerConnectionCount();

}  // namespace platform::com
