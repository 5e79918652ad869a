// The sprite sheets of the board scene.
#include "board_control/scene_sheets.h"

#include <cstdio>
#include <cstring>

namespace {

// Triangle filtering with mirroring, for the image and for the mip levels.
constexpr DWORD kSheetFilter = D3DX_FILTER_TRIANGLE | D3DX_FILTER_MIRROR;
// Opaque black becomes transparent.
constexpr D3DCOLOR kColorKey = 0xFF000000u;

}  // namespace

CCards::~CCards() { ReleaseTexture(); }

void CCards::ReleaseTexture()
{
    if (m_pTexture) {
        m_pTexture->Release();
        m_pTexture = nullptr;
    }
}

void CCards::SetLayout(const FileInfo& info)
{
    m_nImageWidth = info.image_width;
    m_nImageHeight = info.image_height;
    m_nFrameWidth = info.frame_width;
    m_nFrameHeight = info.frame_height;
    m_nFramesPerRow = info.frames_per_row;
    m_nOriginX = info.origin_x;
    m_nOriginY = info.origin_y;
}

void CCards::Load(IDirect3DDevice9* device, const char* path)
{
    // A caller may pass the sheet's own m_szPath to load the same file again; clearing the buffer
    // would then wipe the name before it is used.
    if (path != m_szPath) {
        std::memset(m_szPath, 0, sizeof m_szPath);
        // strncpy writes no terminator when the path fills kFileInfoPathMax bytes; the spare last
        // byte, cleared above, ends the string.
        if (path) std::strncpy(m_szPath, path, kFileInfoPathMax);
    }
    IDirect3DTexture9* texture = nullptr;
    if (device && m_nImageWidth >= 0 && m_nImageHeight >= 0) {  // 0: the picture's own size
        // The managed pool lets the texture outlive a device reset, so CGame::ContinueRecovery
        // need not load the sheets again.
        if (FAILED(D3DXCreateTextureFromFileExA(device, m_szPath, static_cast<UINT>(m_nImageWidth),
                                                static_cast<UINT>(m_nImageHeight), 1, 0, D3DFMT_UNKNOWN,
                                                D3DPOOL_MANAGED, kSheetFilter, kSheetFilter, kColorKey, nullptr,
                                                nullptr, &texture)))
            texture = nullptr;
    }
    // The old texture goes even when the load failed, so the sheet never shows a picture that
    // belongs to an earlier description.
    ReleaseTexture();
    m_pTexture = texture;
}

bool CCards::FrameRect(int32_t frame, RECT* out) const
{
    if (!m_pTexture || frame < 0 || m_nFramesPerRow <= 0 || m_nFrameWidth <= 0 || m_nFrameHeight <= 0) return false;
    // The bounds come from the loaded texture and not from m_nImageWidth and m_nImageHeight, which
    // may be 0 and need not match the size the texture got.
    D3DSURFACE_DESC desc{};
    if (FAILED(m_pTexture->GetLevelDesc(0, &desc))) return false;
    // With 4 frames of 8 x 8 to a row and origin 0, frame 10 is in column 2, row 2: left and top
    // are 16, right and bottom 24. That fits a 32 x 24 texture, while frame 12 with bottom 32 does
    // not. The 64-bit arithmetic keeps large layout values from overflowing before the check.
    const int64_t left = int64_t{frame % m_nFramesPerRow} * m_nFrameWidth + m_nOriginX;
    const int64_t top = int64_t{frame / m_nFramesPerRow} * m_nFrameHeight + m_nOriginY;
    const int64_t right = left + m_nFrameWidth, bottom = top + m_nFrameHeight;
    if (left < 0 || top < 0 || right > int64_t{desc.Width} || bottom > int64_t{desc.Height}) return false;
    if (out) *out = RECT{static_cast<LONG>(left), static_cast<LONG>(top), static_cast<LONG>(right), static_cast<LONG>(bottom)};
    return true;
}

void CCards::Draw(IDirect3DDevice9*, ID3DXSprite* sprite, int32_t frame, const D3DXVECTOR2& position,
                  const D3DXVECTOR2& scale)
{
    RECT src{};
    if (!sprite || !FrameRect(frame, &src)) return;
    sprite->Begin();
    sprite->Draw(m_pTexture, &src, &scale, nullptr, 0.0f, &position, 0xFFFFFFFFu);
    sprite->End();
}

void CBorder::SetSize(int32_t tableWidth, int32_t tableHeight, int32_t border)
{
    m_nTableWidth = tableWidth;
    m_nTableHeight = tableHeight;
    m_nBorder = border;
}

void CBannerControl::SetSize(int32_t width, int32_t height)
{
    m_nBannerWidth = width;
    m_nBannerHeight = height;
}

void CBannerControl::DrawRankWith(IDirect3DDevice9* device, ID3DXSprite* sprite, ID3DXFont* font,
                                  const D3DXVECTOR2& position)
{
    if (m_nRank < 0) return;
    if (m_nFrameWidth > 0 && m_nFrameHeight > 0) {
        const D3DXVECTOR2 scale(static_cast<float>(m_nBannerWidth) / static_cast<float>(m_nFrameWidth),
                                static_cast<float>(m_nBannerHeight) / static_cast<float>(m_nFrameHeight));
        // Ranks count from 0: rank 2 draws frame 2, and the text below says 3. Draw does nothing
        // without a sprite or texture, and the text still follows. It comes second so that it lies
        // on top of the picture.
        Draw(device, sprite, m_nRank, position, scale);
    }
    if (!font) return;
    char text[32];
    std::snprintf(text, sizeof text, "第%d名", m_nRank + 1);
    const LONG x = static_cast<LONG>(position.x), y = static_cast<LONG>(position.y);
    RECT rc{x, y, x + m_nBannerWidth, y + m_nBannerHeight};
    font->DrawTextA(text, -1, &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, 0xFF000000u);
}
