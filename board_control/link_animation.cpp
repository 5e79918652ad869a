// The removal animation records.
#include "board_control/link_animation.h"

#include "board_control/game.h"

// Plays out the removal of one linked pair over timer events. Start copies the path and notes both
// cell indexes and the grid serial; Advance counts events, empties the cells one event before the
// limit and calls Stop at the limit. Prepare comes first: without it the window is null and Start
// sets no timer.
void LinkAnimation::Prepare(int32_t timerId, HWND window)
{
    m_nTimerId = timerId;
    m_nPeriod = kPeriod;
    m_nTickLimit = kTickLimit;
    m_hWnd = window;
}

void LinkAnimation::Start(const LinkPath& path, const LinkBoard& board)
{
    m_nTicks = 0;
    m_bRunning = 1;
    m_Path = path;
    m_Path.drawn = 1;
    m_nFirst = board.IndexOf(path.first);
    m_nSecond = board.IndexOf(path.second);
    m_uGrid = board.GridSerial();
    if (m_hWnd) SetTimer(m_hWnd, static_cast<UINT_PTR>(m_nTimerId), static_cast<UINT>(m_nPeriod), nullptr);
}

bool LinkAnimation::Advance(LinkBoard& board)
{
    if (!m_bRunning) return false;
    ++m_nTicks;
    if (m_nTicks >= m_nTickLimit) {
        Stop();
        return false;
    }
    if (m_nTicks != m_nTickLimit - 1) return false;
    m_Path.drawn = 0;
    // Indexes mean something only in the grid they were taken from. In another grid the same
    // numbers name other cells, so nothing is emptied and Tick plays no sound.
    if (!OnGrid(board)) return false;
    board.SetNodeState(m_nFirst, NodeEmpty);
    board.SetNodeState(m_nSecond, NodeEmpty);
    return true;
}

void LinkAnimation::Tick(CGame& scene)
{
    if (Advance(scene.m_Board)) scene.PlaySound(CGame::SoundVanish);
}

void LinkAnimation::Draw(CGame& scene)
{
    if (m_bRunning && m_nTicks < m_nTickLimit && OnGrid(scene.m_Board)) m_Path.DrawLine(scene);
}

void LinkAnimation::Stop()
{
    if (m_bRunning && m_hWnd) KillTimer(m_hWnd, static_cast<UINT_PTR>(m_nTimerId));
    m_bRunning = 0;
}
