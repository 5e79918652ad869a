// The sprite sheets of the board scene: one picture loaded into a texture and cut into frames of
// equal size, frames-per-row to a sheet row, from an origin.
//
// Frame f of a sheet is the rectangle
//   left = (f mod frames per row) * frame width + origin x,  top = (f div frames per row) * frame height + origin y
// of frame width x frame height. A frame that does not lie wholly inside the loaded texture
// (a tile type or rank the sheet has no picture for, a negative frame, a description with no
// frames per row) draws nothing: a sheet never reads pixels of a neighbouring frame or outside
// its picture.
#pragma once

#include <cstdint>

#include "board_control/board_records.h"
#include "platform/gfx/d3dx9.h"

class CGame;

class CCards {
public:
    CCards() = default;
    CCards(const CCards&) = delete;
    CCards& operator=(const CCards&) = delete;
    virtual ~CCards();

    // Loads the picture file at the sheet's image size, opaque black as colour key; the new
    // texture replaces the old one. A failed load leaves the sheet without a texture.
    virtual void Load(IDirect3DDevice9* device, const char* path);
    // Frame `frame` at `position` (its top-left corner), scaled; one sprite begin and end.
    virtual void Draw(IDirect3DDevice9* device, ID3DXSprite* sprite, int32_t frame, const D3DXVECTOR2& position,
                      const D3DXVECTOR2& scale);

    // Takes image size, frame size, frames per row and origin from a sheet description.
    void SetLayout(const FileInfo& info);
    // Releases the texture (the layout stays).
    void ReleaseTexture();

    // The source rectangle of a frame; false when it does not lie wholly inside the texture
    // (or there is no texture).
    bool FrameRect(int32_t frame, RECT* out) const;

    IDirect3DTexture9* m_pTexture = nullptr;
    int32_t m_nImageWidth = 0;
    int32_t m_nImageHeight = 0;
    char m_szPath[kFileInfoPathMax + 1] = {};
    int32_t m_nFrameWidth = 0;
    int32_t m_nFrameHeight = 0;
    int32_t m_nFramesPerRow = 1;
    int32_t m_nOriginX = 0;
    int32_t m_nOriginY = 0;
};

// The board border: knows the table size and border; not drawn.
class CBorder : public CCards {
public:
    void SetSize(int32_t tableWidth, int32_t tableHeight, int32_t border);

    int32_t m_nTableWidth = 0;
    int32_t m_nTableHeight = 0;
    int32_t m_nBorder = 0;
};

// The removal sheet: loaded, not drawn.
class CCartoon : public CCards {};

// The rank banner: frame `rank` of its sheet scaled to the banner size, with the text
// "第<rank + 1>名" centred on it.
class CBannerControl : public CCards {
public:
    virtual void SetSize(int32_t width, int32_t height);
    // Nothing while rank < 0. The text needs the scene's text font; without one only the
    // picture is drawn, and without a picture only the text.
    virtual void DrawRank(CGame& scene, const D3DXVECTOR2& position);
    void DrawRankWith(IDirect3DDevice9* device, ID3DXSprite* sprite, ID3DXFont* font, const D3DXVECTOR2& position);

    int32_t m_nBannerWidth = 0;
    int32_t m_nBannerHeight = 0;
    int32_t m_nRank = -1;
};
