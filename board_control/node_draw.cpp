// Drawing of one board cell into the scene: a CNode from the tile sheet by its type and state,
// a CSmallNode from the small-tile sheet by its type alone.
#include "board_control/game.h"

void CNode::Draw(CGame& scene)
{
    const int32_t frame = TileFrame(type, state, scene.m_Cards.m_nFramesPerRow);
    if (frame < 0) return;
    scene.m_Cards.Draw(scene.m_pDevice, scene.m_pSprite, frame, D3DXVECTOR2(x, y),
                       D3DXVECTOR2(scene.m_Board.ScaleX(), scene.m_Board.ScaleY()));
}

void CSmallNode::Draw(CGame& scene)
{
    if (type < 0) return;
    scene.m_SmallCards.Draw(scene.m_pDevice, scene.m_pSprite, type, D3DXVECTOR2(x, y),
                            D3DXVECTOR2(scene.m_Board.ScaleX(), scene.m_Board.ScaleY()));
}
