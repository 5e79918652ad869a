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
#include "platform/controls/ptb_controls.h"

// The socket control's class, interface, event interface, dispatch and event ids are the
// control's own (platform/controls/ptb_controls.h, its type-library header); the table uses
// them under these names.
inline constexpr const CLSID& CLSID_PtbSock = ptb_controls::kClsidPtbSock;
inline constexpr const IID& IID_IPtbSock = ptb_controls::kIidPtbSock;
inline constexpr const IID& DIID_IPtbSockEvents = ptb_controls::kDiidPtbSockEvents;
// Its control id under the table window.
inline constexpr UINT kSocketControlId = 20481;

namespace socket_dispid = ptb_controls::sock_dispid;
// Events of the control: status (I2) 1 connected, 0 failed, 5 the connection was lost (the
// table drops its unacknowledged moves); data: address (pointer-sized), length (I4).
namespace socket_event = ptb_controls::sock_event;

// Proxy kinds handed to dispatch ids 7 and 8.
namespace proxy_kind = ptb_controls::proxy_kind;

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
  // The byte count the last Receive asked for (0 before any): a data event of another length
  // is not the one asked for.
  int32_t Requested() const { return m_nRequested; }
  // Another holder of the same control asked it for n bytes (the chat part asks for the next
  // header after a chat frame it took): the next data event has that length.
  void NoteRequested(int32_t n) { m_nRequested = n; }
  bool SetUp(int32_t value);

 private:
  bool Call(DISPID id, const char* what, std::initializer_list<VARIANT> args);

  IDispatch* m_pDisp = nullptr;  // not owned
  int32_t m_nRequested = 0;
};
