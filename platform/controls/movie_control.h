// The platform's movie control (the Flash Player) as its hosts call it: its class, the
// interface IShockwaveFlash (only the members the system uses, in this order) and its event
// interface. Hosts embed it windowless through platform/com/ole.h.
#pragma once

#include "platform/com/com.h"

inline constexpr CLSID CLSID_ShockwaveFlash{0xD27CDB6E, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// The event dispinterface _IShockwaveFlashEvents.
inline constexpr IID DIID_IShockwaveFlashEvents{0xD27CDB6D, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
// Events the control raises: the ready state (I4: 0 loading .. 4 complete) after a movie loads.
constexpr DISPID DISPID_FLASH_READYSTATECHANGE = -609;

struct IShockwaveFlash : IDispatch {
  static constexpr IID kIid{0xD27CDB6C, 0xAE6D, 0x11CF, {0x96, 0xB8, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
  // "Window", "Opaque" or "Transparent" (case-blind): how Draw treats the background.
  virtual HRESULT get_WMode(BSTR* mode) = 0;
  virtual HRESULT put_WMode(BSTR mode) = 0;
  virtual HRESULT put_Scale(BSTR scale) = 0;  // "showAll": fit, keeping the movie's proportions
  virtual HRESULT put_BackgroundColor(LONG rgb) = 0;  // 0xRRGGBB, or -1 for the movie's own
  virtual HRESULT put_BGColor(BSTR hex) = 0;          // "RRGGBB" or "AARRGGBB" in hexadecimal
  virtual HRESULT put_EmbedMovie(VARIANT_BOOL embed) = 0;
  virtual HRESULT get_Movie(BSTR* path) = 0;
  // Loads the movie (a Windows-form path); " " unloads it. Playback starts again at frame 0.
  virtual HRESULT put_Movie(BSTR path) = 0;
  virtual HRESULT FlashVersion(LONG* version) = 0;  // the major version in bits 16-23
  virtual HRESULT SetVariable(BSTR name, BSTR value) = 0;
  virtual HRESULT GetVariable(BSTR name, BSTR* value) = 0;
  virtual HRESULT Play() = 0;
  virtual HRESULT Stop() = 0;
  virtual HRESULT get_Playing(VARIANT_BOOL* playing) = 0;
  virtual HRESULT get_FrameNum(LONG* frame) = 0;
  virtual HRESULT get_TotalFrames(LONG* frames) = 0;

 protected:
  ~IShockwaveFlash() = default;
};
inline constexpr IID IID_IShockwaveFlash = IShockwaveFlash::kIid;
