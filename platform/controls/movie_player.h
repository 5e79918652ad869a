// The movie control's stand-in (class CLSID_ShockwaveFlash, movie_control.h).
#pragma once

#include "platform/com/com.h"

namespace ptb_controls {

HRESULT CreateMoviePlayer(IUnknown* outer, REFIID riid, void** ppv);

}  // namespace ptb_controls
