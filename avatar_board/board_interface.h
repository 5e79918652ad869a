// The avatar board control's type library as the control and its host both see it: the
// identities, the dual interface IBoard (the show-board interface and two operations of its
// own) with its dispatch ids, and the event dispinterface _IBoardEvents.
//
// Addresses (the folder path, the person record, the avatar item) are pointer-sized integers;
// the control reads the person and the item in place at every paint, so their owner keeps them
// alive while the control exists.
#pragma once

#include <cstdint>

#include "platform/com/com.h"
#include "platform/com/com_ptr.h"
#include "platform/controls/outside_controls.h"

// Type library PAVOLETLib "Pavolet 1.0 Type Library".
inline constexpr GUID LIBID_PAVOLETLib{0xD35E589C, 0xC1D4, 0x4064, {0xA6, 0x10, 0x92, 0x28, 0x26, 0xEB, 0x3D, 0x1C}};
constexpr WORD kPavoletLibMajor = 1;
constexpr WORD kPavoletLibMinor = 0;
inline constexpr GUID CLSID_Board{0xE889ED7E, 0x205C, 0x402A, {0x8E, 0x21, 0x06, 0x7E, 0xD6, 0x98, 0x46, 0x90}};
inline constexpr GUID IID_IBoard{0x6CD98986, 0x2519, 0x4592, {0x8C, 0xD4, 0xA3, 0xB2, 0x8B, 0x12, 0x87, 0x49}};
inline constexpr GUID DIID__IBoardEvents{0xA0F7D260, 0x2141, 0x4721, {0xA2, 0x60, 0xC1, 0x28, 0x33, 0x52, 0x11, 0xA7}};
inline constexpr const char kBoardProgId[] = "Pavolet.Board";
inline constexpr const char kBoardProgIdVersion[] = "Pavolet.Board.1";

// Dispatch ids of IBoard (the show-board methods are 1 to 0x1d in their interface order).
enum BoardDispId : DISPID {
  DISPID_BOARD_Redraw = 2,
  DISPID_BOARD_SetImagePath = 0x33,
  DISPID_BOARD_SetAvactItem = 0x34,
};
// _IBoardEvents: OnRClick, never raised.
constexpr DISPID DISPID_BOARDEV_OnRClick = 1;

struct IBoard : IShowBoard {
  static constexpr IID kIid = IID_IBoard;
  // Address of a zero-terminated cp936 folder; the background is "%s\\image\\avatar.png" in it.
  virtual HRESULT SetImagePath(intptr_t path) = 0;
  // Addresses of the local player's PersonRecord and of its avatar item (CAvact_Adv_Item).
  virtual HRESULT SetAvactItem(intptr_t person, intptr_t item) = 0;

 protected:
  ~IBoard() = default;
};
