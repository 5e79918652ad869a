// The removal animation of one local link: the link line is shown and the two tiles are
// removed on timer ticks of the control window.
//
// A record runs for four ticks of its 50 ms timer (id 500 + its place in the scene's list): the
// line and the two tiles show on the frames of ticks 1 and 2, both cells become empty at tick 3
// (the vanish sound plays), the timer is killed at tick 4. Every timer event of the control
// advances every record, so records that overlap end sooner.
//
// A record keeps the indexes of its two tiles and the grid they belong to: when the board has
// been given another grid since the link, the record neither draws nor empties any cell.
#pragma once

#include <cstdint>

#include "board_control/board_model.h"
#include "platform/win/window.h"

class LinkAnimation {
public:
    static constexpr int32_t kPeriod = 50;
    static constexpr int32_t kTickLimit = 4;

    // Sets the timer id, the period, the tick limit and the window; does not start.
    void Prepare(int32_t timerId, HWND window);
    // Starts on a copy of the path (its drawn flag 1) and sets the window timer.
    void Start(const LinkPath& path, const LinkBoard& board);
    // One timer event; answers true when the tiles vanished on it (the caller plays the sound).
    bool Advance(LinkBoard& board);
    // One timer event in the scene: Advance, and the vanish sound when the tiles vanished.
    void Tick(CGame& scene);
    // Draws the line while the record runs.
    void Draw(CGame& scene);
    // Kills the timer of a running record and stops it (the cells are left as they are).
    void Stop();

    // Whether the record's cells still belong to the board's grid.
    bool OnGrid(const LinkBoard& board) const { return board.GridSerial() == m_uGrid; }

    int32_t m_nTimerId = 0;
    int32_t m_nPeriod = kPeriod;
    int32_t m_nTicks = 0;
    int32_t m_nTickLimit = kTickLimit;
    int32_t m_bRunning = 0;
    HWND m_hWnd = nullptr;
    LinkPath m_Path;
    int16_t m_nFirst = -1;   // index of the path's first tile
    int16_t m_nSecond = -1;  // index of its second tile
    uint32_t m_uGrid = 0;    // the board's grid serial at the start
};
