// Shared pieces of the board control's tests: a clean window system, a temporary registry,
// a parent window, and an event recorder that copies what the event records hold while the
// event lasts.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "board_control/link_interface.h"
#include "platform/com/dispatch.h"
#include "platform/com/host.h"
#include "platform/com/tests/module_fixture.h"
#include "platform/win/testing.h"
#include "platform/win/win.h"

namespace control_test {

struct Event {
  DISPID id = 0;
  NodeEntry start{-2, -2};  // copies of the records, read during the event
  NodeEntry end{-2, -2};
  SHORT left = -1;
  SHORT match = -1;
  SHORT px = -1;
  SHORT ly = -1;
};

// Records the events of _ILinkAgainEvents.
inline platform::com::DispEventSink::Handler Recorder(std::vector<Event>* events) {
  using namespace platform::com;
  return [events](DISPID id, const DISPPARAMS* p) -> HRESULT {
    Event e;
    e.id = id;
    if (id == DISPID_LINKEV_Peek_On_Play || id == DISPID_LINKEV_Peek_On_Watch) {
      intptr_t s = 0, t = 0;
      if (FAILED(DispArgIntPtr(p, 0, &s, nullptr)) || FAILED(DispArgIntPtr(p, 1, &t, nullptr)))
        return DISP_E_TYPEMISMATCH;
      e.start = *reinterpret_cast<const NodeEntry*>(s);
      e.end = *reinterpret_cast<const NodeEntry*>(t);
      if (id == DISPID_LINKEV_Peek_On_Play) {
        if (FAILED(DispArgI2(p, 2, &e.left, nullptr)) || FAILED(DispArgI2(p, 3, &e.match, nullptr)))
          return DISP_E_TYPEMISMATCH;
      }
      if (DispArg(p, id == DISPID_LINKEV_Peek_On_Play ? 4 : 2)) return DISP_E_BADPARAMCOUNT;
    } else if (id == DISPID_LINKEV_DClick) {
      DispArgI2(p, 0, &e.px, nullptr);
      DispArgI2(p, 1, &e.ly, nullptr);
    } else if (DispArg(p, 0)) {
      return DISP_E_BADPARAMCOUNT;
    }
    events->push_back(e);
    return S_OK;
  };
}

// The module host's pieces: a temporary registry, a parent window, registry readers.
using module_test::KeyExists;
using module_test::MakeParent;
using module_test::ReadKey;
using module_test::TempRegistry;

}  // namespace control_test
