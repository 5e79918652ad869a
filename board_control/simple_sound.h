// One short sound of the board, played through the music performance.
//
// A sound is loaded whatever its enabled flag, so that switching sound on during a hand is
// heard at once; the flag decides only whether Play plays.
#pragma once

#include <cstdint>

#include "platform/sound/dmusic.h"

class CSimpleSound {
public:
    CSimpleSound() = default;
    CSimpleSound(const CSimpleSound&) = delete;
    CSimpleSound& operator=(const CSimpleSound&) = delete;
    virtual ~CSimpleSound();

    // Loads `file` from `folder` (both cp936) as a segment; nothing when it has one already.
    // A missing file leaves the sound silent.
    void Load(const char* folder, const char* file, IDirectMusicLoader8* loader);
    // Plays the segment once, at once, as the primary segment: nothing when disabled, without
    // a segment or without a performance.
    void Play(IDirectMusicPerformance8* performance);
    void Enable(bool enable) { m_bEnabled = enable ? 1 : 0; }

    IDirectMusicSegment8* m_pSegment = nullptr;
    int32_t m_bEnabled = 1;
};
