// The table's typed wrapper over the platform socket control ("PtbSock"), which is reached
// only through IDispatch by dispatch id.
//
// A wrapper without an interface sends nothing: every call answers false and does no work.
// A failing call is traced and answers false; it never ends the process and never stops the
// caller half-way (a close that fails still lets the connect after it run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/com/com.h"

// Class and interface of the socket control, and its control id under the table window.
inline constexpr CLSID CLSID_PtbSock{0x27A5EEE4, 0x7504, 0x4876, {0xBC, 0xB8, 0x11, 0xB5, 0x2C, 0xC6, 0xF0, 0xEE}};
inline constexpr IID IID_IPtbSock{0x4172CC4E, 0xE019, 0x446C, {0x92, 0xE6, 0x63, 0x69, 0xB5, 0xB2, 0xC2, 0x8A}};
inline constexpr UINT kSocketControlId = 20481;

namespace socket_dispid {
constexpr DISPID kClose = 2;
constexpr DISPID kConnect = 3;
constexpr DISPID kSend = 5;
constexpr DISPID kProxy = 7;
constexpr DISPID kProxyWithPassword = 8;
constexpr DISPID kReceive = 9;
constexpr DISPID kSetUp = 10;
}  // namespace socket_dispid

// Events of the control.
namespace socket_event {
constexpr DISPID kStatus = 1;  // I2: 1 connected, 0 failed, 5 drop unacknowledged moves
constexpr DISPID kData = 2;    // address (pointer-sized), length (I4)
}  // namespace socket_event

// Proxy kinds handed to dispatch ids 7 and 8.
namespace proxy_kind {
constexpr int16_t kSocks4 = 1;
constexpr int16_t kSocks5 = 2;
constexpr int16_t kSocks5WithPassword = 3;
constexpr int16_t kHttp = 4;
}  // namespace proxy_kind

class CPtbSocket {
 public:
  CPtbSocket() = default;
  explicit CPtbSocket(IDispatch* disp) : m_pDisp(disp) {}

  IDispatch* Get() const { return m_pDisp; }
  bool IsPresent() const { return m_pDisp != nullptr; }

  bool Close();
  bool Connect(const std::string& host, int32_t port);
  // One frame: the address and length (body + 49) and a 0. A frame longer than the I2 length
  // argument can carry is refused.
  bool Send(const uint8_t* frame, size_t length);
  bool SetProxy(int16_t kind, const std::string& host, int32_t port);
  // The user name and password are handed to the control only; they are never traced.
  bool SetProxyWithPassword(int16_t kind, const std::string& host, int32_t port, const std::string& user,
                            const std::string& password);
  // Exactly n further bytes, delivered in one data event.
  bool Receive(int32_t n);
  bool SetUp(int32_t value);

 private:
  bool Call(DISPID id, const char* what, std::initializer_list<VARIANT> args);

  IDispatch* m_pDisp = nullptr;  // not owned
};
