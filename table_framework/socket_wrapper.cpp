/*
 * Each request to the control becomes a list of VARIANTs handed to Call, which dispatches it by id
 * and turns a thrown failure into a debug line and a false answer. Text travels as BSTRs held by
 * CallString objects on the caller's stack. A true answer means only that the dispatch did not
 * throw.
 */
#include "table_framework/socket_wrapper.h"

#include <cstdio>
#include <exception>
#include <vector>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"

namespace {

// A BSTR owned for the length of one call.
class CallString {
 public:
  explicit CallString(const std::string& cp936) {
    std::u16string w = platform::Cp936ToUtf16(cp936);
    m_str = SysAllocStringLen(w.data(), static_cast<UINT>(w.size()));
  }
  ~CallString() { SysFreeString(m_str); }
  CallString(const CallString&) = delete;
  CallString& operator=(const CallString&) = delete;
  // The VARIANT borrows the string: it must not be cleared, and the CallString has to outlive the
  // dispatch that uses it.
  VARIANT Var() const {
    VARIANT v{};
    v.vt = VT_BSTR;
    v.bstrVal = m_str;
    return v;
  }

 private:
  BSTR m_str = nullptr;
};

}  // namespace

bool CPtbSocket::Call(DISPID id, const char* what, std::initializer_list<VARIANT> args) {
  if (!m_pDisp) return false;
  try {
    platform::com::DispCall(m_pDisp, id, args);
    return true;
  } catch (const std::exception& e) {
    char line[160];
    std::snprintf(line, sizeof line, "PtbSock %s failed: %s\n", what, e.what());
    OutputDebugStringA(line);
    return false;
  }
}

bool CPtbSocket::Close() { return Call(socket_dispid::kClose, "close", {}); }

bool CPtbSocket::Connect(const std::string& host, int32_t port) {
  if (!m_pDisp) return false;
  CallString h(host);
  return Call(socket_dispid::kConnect, "connect", {h.Var(), platform::com::VarI4(port)});
}

bool CPtbSocket::Send(const uint8_t* frame, size_t length) {
  if (!m_pDisp || !frame || length == 0) return false;
  // 32767 is the largest SHORT; a length of 32768 would become -32768 in the cast. With 49 bytes
  // of framing, the longest body is 32718 bytes.
  if (length > 0x7FFF) {
    OutputDebugStringA("PtbSock send: frame too long\n");
    return false;
  }
  return Call(socket_dispid::kSend, "send",
              {platform::com::VarPtr(frame), platform::com::VarI2(static_cast<SHORT>(length)),
               platform::com::VarI2(0)});
}

bool CPtbSocket::SetProxy(int16_t kind, const std::string& host, int32_t port) {
  if (!m_pDisp) return false;
  CallString h(host);
  return Call(socket_dispid::kProxy, "proxy", {platform::com::VarI2(kind), h.Var(), platform::com::VarI4(port)});
}

bool CPtbSocket::SetProxyWithPassword(int16_t kind, const std::string& host, int32_t port, const std::string& user,
                                      const std::string& password) {
  if (!m_pDisp) return false;
  CallString h(host), u(user), p(password);
  return Call(socket_dispid::kProxyWithPassword, "proxy",
              {platform::com::VarI2(kind), h.Var(), platform::com::VarI4(port), u.Var(), p.Var()});
}

bool CPtbSocket::Receive(int32_t n) {
  // Stored before the call, so a data event raised while it is still running already finds the new
  // count. The count stays even when the call fails.
  m_nRequested = n;
  return Call(socket_dispid::kReceive, "receive", {platform::com::VarI4(n)});
}

bool CPtbSocket::SetUp(int32_t value) { return Call(socket_dispid::kSetUp, "set-up", {platform::com::VarI4(value)}); }
