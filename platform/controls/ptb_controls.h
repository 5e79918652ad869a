// Identities of the platform's outside controls served by the module of stand-in controls
// (PtbControls): the socket control and the chat, person-list, ranking-list and show-board
// controls. The interfaces of the last four are in outside_controls.h.
#pragma once

#include <cstdint>

#include "platform/com/com.h"

namespace ptb_controls {

// The socket control: reached through IDispatch only.
inline constexpr CLSID kClsidPtbSock{0x27A5EEE4, 0x7504, 0x4876, {0xBC, 0xB8, 0x11, 0xB5, 0x2C, 0xC6, 0xF0, 0xEE}};
inline constexpr IID kIidPtbSock{0x4172CC4E, 0xE019, 0x446C, {0x92, 0xE6, 0x63, 0x69, 0xB5, 0xB2, 0xC2, 0x8A}};
// Its event dispinterface (also the default source that IProvideClassInfo2 names).
inline constexpr IID kDiidPtbSockEvents{0xE5491802, 0xDC5D, 0x4C85, {0xA1, 0xB9, 0x08, 0x90, 0x2D, 0xD7, 0x22, 0x55}};

namespace sock_dispid {
constexpr DISPID kClose = 2;              // none
constexpr DISPID kConnect = 3;            // host (BSTR), port (I4) -> BOOL
constexpr DISPID kSend = 5;               // frame address (pointer-sized or I4), length (I2), 0 (I2) -> I2
constexpr DISPID kProxy = 7;              // kind (I2), host (BSTR), port (I4)
constexpr DISPID kProxyWithPassword = 8;  // kind (I2), host (BSTR), port (I4), user (BSTR), password (BSTR)
constexpr DISPID kReceive = 9;            // n (I4) -> BOOL
constexpr DISPID kSetUp = 10;             // idle time in ms (I4)
}  // namespace sock_dispid

// Proxy kinds handed to dispatch ids 7 and 8; any other kind means no proxy.
namespace proxy_kind {
constexpr int16_t kNone = 0;
constexpr int16_t kSocks4 = 1;
constexpr int16_t kSocks5 = 2;
constexpr int16_t kSocks5WithPassword = 3;  // user name and password
constexpr int16_t kHttp = 4;                // CONNECT, basic authorisation when a user name is given
}  // namespace proxy_kind

namespace sock_event {
constexpr DISPID kStatus = 1;  // status (I2): 1 connected, 0 failed, 5 connection lost
constexpr DISPID kData = 2;    // address of the bytes (VT_I8, valid during the event), length (I4)
}  // namespace sock_event

// The chat control "Parlance.Parley".
inline constexpr CLSID kClsidParley{0xF0C79968, 0xFBDF, 0x4FDF, {0xA8, 0x78, 0xCD, 0xCC, 0xF0, 0xE7, 0x1A, 0xDC}};
inline constexpr IID kIidParley{0xD43B0655, 0x64BC, 0x4D4E, {0x8E, 0x61, 0xA2, 0xBC, 0x3B, 0x52, 0xF4, 0xA5}};
// The person list "Cohort.CohortPane".
inline constexpr CLSID kClsidCohortPane{0xB58FDAA2, 0x8E8B, 0x49F0, {0x85, 0x77, 0x98, 0xCA, 0x71, 0xC1, 0x91, 0x31}};
inline constexpr IID kIidCohortPane{0xBEB825A0, 0x34E9, 0x49B3, {0xB0, 0x05, 0xFE, 0x92, 0xBA, 0x7E, 0x61, 0xB7}};
// The ranking list "Roster.RosterPane" and its type library (the table checks version 1.1).
inline constexpr CLSID kClsidRosterPane{0xC3F9F120, 0x695E, 0x49DD, {0x88, 0x4C, 0x4C, 0x94, 0xC4, 0xFA, 0x54, 0xDF}};
inline constexpr IID kIidRosterPane{0x1D7CDA4E, 0x8677, 0x4ADF, {0x94, 0xC1, 0x3D, 0xB8, 0x67, 0x27, 0xB4, 0x3A}};
inline constexpr GUID kLibidRoster{0xB55A4EA1, 0x98C7, 0x4941, {0xBE, 0x98, 0xAA, 0x6F, 0x38, 0xFB, 0x34, 0x16}};
constexpr WORD kRosterLibMajor = 1, kRosterLibMinor = 1;
// The generic show board "Vitrine.Vitrine", serving IShowBoard.
inline constexpr CLSID kClsidVitrine{0xD58DC3A5, 0x4C7A, 0x435A, {0x87, 0x25, 0x79, 0x2B, 0x5B, 0xF1, 0xF7, 0xF6}};
inline constexpr IID kIidShowBoard{0x38E6DB80, 0x9BD0, 0x4CE5, {0xA4, 0x38, 0xD2, 0x51, 0xDC, 0x59, 0x47, 0xE9}};

// The system's web browser control, as the table window creates it.
inline constexpr CLSID kClsidWebBrowser{0x8856F961, 0x340A, 0x11D0, {0xA9, 0x6B, 0x00, 0xC0, 0x4F, 0xD7, 0x05, 0xA2}};
namespace browser_dispid {
constexpr DISPID kNavigate = 104;     // address (BSTR), then four optional arguments
constexpr DISPID kLocationUrl = 211;  // property get: the address last navigated to (BSTR)
}  // namespace browser_dispid

// The events of the chat and the person list, dispinterfaces of their own (the controls send
// every event there; the arguments are in outside_controls.h and the module's README).
inline constexpr IID kDiidParleyEvents{0x6A1D2E70, 0x3B45, 0x4C9E, {0x9F, 0x12, 0x7E, 0x40, 0xC8, 0x55, 0x0B, 0x31}};
inline constexpr IID kDiidCohortPaneEvents{0x6A1D2E71, 0x3B45, 0x4C9E, {0x9F, 0x12, 0x7E, 0x40, 0xC8, 0x55, 0x0B, 0x31}};
namespace parley_event {
constexpr DISPID kSend = 1;     // style record address, 0, text address (cp936, valid during the event)
constexpr DISPID kCommand = 4;  // style record address, 0, key text address ("Ctrl+1" .. "Ctrl+9")
constexpr DISPID kSaveLog = 5;  // none
constexpr DISPID kAction = 7;   // the magic action's item address (as its chat line record held it), 0
}  // namespace parley_event
namespace parley_dispid {
constexpr DISPID kChatTarget = 1;  // property get: the target last set (BSTR, empty for everybody)
}  // namespace parley_dispid
namespace cohort_event {
constexpr DISPID kRightClick = 1;  // the person's record address, as the control was given it
constexpr DISPID kDoubleClick = 4;  // the same
}  // namespace cohort_event

}  // namespace ptb_controls
