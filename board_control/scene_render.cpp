// CGame, the drawing part: the device on the control window, the sheets, one frame, the
// recovery of a lost device.
#include <cstdio>
#include <cstring>

#include "board_control/game.h"

namespace {

constexpr int kBackgroundSize = 480;  // the background picture inside its 512 x 512 image
constexpr int kMaxResetAttempts = 5;
constexpr UINT kRecoveryCheckMs = 1000;

// The pointer is cleared as it is released, so a second call does nothing and the null checks in
// Render and ContinueRecovery see that the object is gone.
template <class T>
void ReleaseInto(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Device

bool CGame::InitDevice(HWND hwnd, int32_t tableWidth, int32_t tableHeight, HFONT font)
{
    m_hWnd = hwnd;
    m_Board.SetTableSize(tableWidth, tableHeight);
    m_hFont = font;
    m_pD3D = Direct3DCreate9(kD3DSdkVersion);
    if (!m_pD3D) return false;
    D3DDISPLAYMODE mode{};
    if (FAILED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode))) return false;
    m_PresentParams = D3DPRESENT_PARAMETERS{};
    m_PresentParams.BackBufferWidth = static_cast<UINT>(tableWidth > 0 ? tableWidth : 0);
    m_PresentParams.BackBufferHeight = static_cast<UINT>(tableHeight > 0 ? tableHeight : 0);
    m_PresentParams.BackBufferFormat = mode.Format;
    m_PresentParams.SwapEffect = D3DSWAPEFFECT_DISCARD;
    m_PresentParams.Windowed = TRUE;
    m_PresentParams.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    if (FAILED(m_pD3D->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, hwnd, D3DCREATE_SOFTWARE_VERTEXPROCESSING,
                                    &m_PresentParams, &m_pDevice))) {
        m_pDevice = nullptr;
        return false;
    }
    if (FAILED(D3DXCreateSprite(m_pDevice, &m_pSprite))) m_pSprite = nullptr;
    SetProjection();
    m_pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
    m_pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    if (FAILED(D3DXCreateFontA(m_pDevice, m_hFont, &m_pFont))) {
        m_pFont = nullptr;
        return false;
    }
    m_Board.SetTableSize(tableWidth, tableHeight);
    return true;
}

void CGame::SetProjection()
{
    if (!m_pDevice) return;
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveFovLH(&projection, 45.0f, 1.3333334f, 0.1f, 100.0f);
    m_pDevice->SetTransform(D3DTS_PROJECTION, &projection);
}

// StopRecovery goes first, so no later timer tick can try to reset a device that is gone. The
// sprite and the font go before the device that made them.
void CGame::ReleaseDevice()
{
    StopRecovery();
    ReleaseInto(m_pSprite);
    ReleaseInto(m_pFont);
    ReleaseInto(m_pDevice);  // the sheets' textures keep it until they go
    ReleaseInto(m_pD3D);
}

// ---------------------------------------------------------------------------------------------
// Frames

int32_t TileFrame(int32_t type, int32_t state, int32_t framesPerRow)
{
    int32_t row;
    switch (state) {
        case NodeNormal: row = 0; break;
        case NodeFriendHint: row = 1; break;
        case NodeSystemHint: row = 2; break;
        case NodeSelected:
        case NodeRemoving: row = 3; break;
        default: return -1;
    }
    if (type < 0 || framesPerRow <= 0) return -1;
    // Each group of framesPerRow types takes a block of four sheet rows, one row per look. With 8
    // frames per row, type 10 selected lies in block 1, row 1 * 4 + 3 = 7, column 2, so the frame
    // is 7 * 8 + 2 = 58.
    return (type / framesPerRow * 4 + row) * framesPerRow + type % framesPerRow;
}

void CGame::Render()
{
    ++m_nFramesRequested;
    if (!m_pDevice || !m_pSprite) return;
    // Only the colour is cleared, as there is no depth buffer. The order of the draws decides what
    // covers what: background, nodes, banner, then the animations on top.
    m_pDevice->Clear(0, nullptr, D3DCLEAR_TARGET, m_dwClearColor, 1.0f, 0);
    m_pDevice->BeginScene();
    m_pDevice->SetSamplerState(0, D3DSAMP_MINFILTER, D3DTEXF_LINEAR);
    m_pDevice->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    // The background is scaled by the width in both directions.
    const float bk = static_cast<float>(m_Board.TableWidth()) / static_cast<float>(kBackgroundSize);
    // A table 720 wide gives 720 / 480 = 1.5, so the picture covers 720 x 720 whatever the table
    // height is.
    m_Background.Draw(m_pDevice, m_pSprite, 0, D3DXVECTOR2(0, 0), D3DXVECTOR2(bk, bk));
    const int32_t count = m_Board.NodeCount();
    for (int32_t i = 0; i < count; ++i) {
        CNode* node = m_Board.Node(i);
        if (node && node->state != NodeEmpty) node->Draw(*this);
    }
    if (m_bShowBanner) {
        const D3DXVECTOR2 at(static_cast<float>(m_Board.TableWidth() - m_Banner.m_nBannerWidth) * 0.5f,
                             static_cast<float>(m_Board.TableHeight() - m_Banner.m_nBannerHeight) * 0.5f);
        m_Banner.DrawRank(*this, at);
    }
    for (LinkAnimation& a : m_Animations) a.Draw(*this);
    m_pDevice->EndScene();
    if (m_pDevice->Present(nullptr, nullptr, nullptr, nullptr) == D3DERR_DEVICELOST)
        StartRecovery();
    else
        m_nResetAttempts = 0;  // a frame got through: the next loss starts with fresh attempts
}

void CBannerControl::DrawRank(CGame& scene, const D3DXVECTOR2& position)
{
    DrawRankWith(scene.m_pDevice, scene.m_pSprite, scene.m_pFont, position);
}

void LinkPath::DrawLine(CGame& scene) const
{
    if (!drawn) return;
    const CCards& line = scene.m_Line;
    if (line.m_nFrameWidth <= 0 || line.m_nFrameHeight <= 0) return;
    // The scale stretches a line frame to one board cell: a cell 48 wide and a frame 8 wide give
    // 6. The check above keeps a frame size of 0 from becoming the divisor.
    const D3DXVECTOR2 scale(static_cast<float>(scene.m_Board.CellWidth()) / static_cast<float>(line.m_nFrameWidth),
                            static_cast<float>(scene.m_Board.CellHeight()) / static_cast<float>(line.m_nFrameHeight));
    std::vector<LinePiece> pieces;
    LinePieces(scene.m_Board, pieces);
    for (const LinePiece& p : pieces)
        scene.m_Line.Draw(scene.m_pDevice, scene.m_pSprite, p.frame, D3DXVECTOR2(p.x, p.y), scale);
}

// ---------------------------------------------------------------------------------------------
// Lost device: the wait for a device that may be reset runs on a window timer of the control,
// checked once a second, so the host's thread is never held up.

void CGame::StartRecovery()
{
    if (m_bRecovering) return;
    // The attempts count on until a frame has been presented, so a device that resets but is
    // lost again at once still gives up after the last attempt.
    m_bRecovering = 1;
    m_bMayReset = 0;
    ContinueRecovery();
}

void CGame::StopRecovery()
{
    if (m_bRecovering && m_hWnd) KillTimer(m_hWnd, kDeviceRetryTimer);
    m_bRecovering = 0;
}

// One step of the recovery: wait for another tick, try a reset, or give up. StartRecovery runs the
// first step itself. Once StopRecovery has cleared the flag, a late timer message has no effect.
void CGame::ContinueRecovery()
{
    if (!m_bRecovering) return;
    if (!m_pDevice || m_nResetAttempts >= kMaxResetAttempts) {
        // Given up: frames stay skipped until the scene is made again.
        StopRecovery();
        return;
    }
    if (!m_bMayReset) {
        const HRESULT level = m_pDevice->TestCooperativeLevel();
        // Waiting costs no attempt, since the count goes up only right before a reset. Any other
        // answer, D3DERR_DEVICENOTRESET included, goes on to the reset. SetTimer with the same id
        // replaces the running timer instead of adding a second one.
        if (level == D3DERR_DEVICELOST) {
            if (m_hWnd) SetTimer(m_hWnd, kDeviceRetryTimer, kRecoveryCheckMs, nullptr);
            return;
        }
    }
    ++m_nResetAttempts;
    // The font and the sprite hold default-pool resources, and Reset fails while such resources
    // exist. The sheets' textures are in the managed pool and stay. Until the sprite is made
    // again, its null pointer makes Render skip the frame.
    ReleaseInto(m_pFont);
    ReleaseInto(m_pSprite);
    if (m_pD3D) {
        D3DDISPLAYMODE mode{};
        if (SUCCEEDED(m_pD3D->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode)))
            m_PresentParams.BackBufferFormat = mode.Format;
    }
    const HRESULT reset = m_pDevice->Reset(&m_PresentParams);
    if (FAILED(reset)) {
        // After D3DERR_DEVICENOTRESET the next tick skips the cooperative level test and resets
        // straight away; after another failure it tests first.
        m_bMayReset = reset == D3DERR_DEVICENOTRESET ? 1 : 0;
        // Failed attempts 1 to 4 wait for the next tick, the fifth ends the recovery.
        if (m_nResetAttempts >= kMaxResetAttempts) {
            StopRecovery();
        } else if (m_hWnd) {
            SetTimer(m_hWnd, kDeviceRetryTimer, kRecoveryCheckMs, nullptr);
        }
        return;
    }
    if (FAILED(D3DXCreateFontA(m_pDevice, m_hFont, &m_pFont))) m_pFont = nullptr;
    if (FAILED(D3DXCreateSprite(m_pDevice, &m_pSprite))) m_pSprite = nullptr;
    SetProjection();
    // The recovery must end before Render: if that frame finds the device lost again,
    // StartRecovery would return early while the flag is still set. The nested recovery keeps the
    // attempt count, so the chain ends after kMaxResetAttempts resets.
    StopRecovery();
    Render();
}

// ---------------------------------------------------------------------------------------------
// Sheets

void CGame::LoadSheet(CCards& sheet, const FileInfo& info)
{
    // The layout must be set before Load, which reads the image size from the sheet.
    sheet.SetLayout(info);
    // The path may fill all kFileInfoPathMax bytes without a terminator; the extra zero byte ends
    // the string.
    char path[kFileInfoPathMax + 1] = {};
    std::memcpy(path, info.path, kFileInfoPathMax);
    sheet.Load(m_pDevice, path);
}

void CGame::AddLinkImage(const FileInfo& info) { LoadSheet(m_Cards, info); }

void CGame::InitSmallCardImage(const FileInfo* info)
{
    // Null loads the sheet again from the description already held in m_SmallCardInfo.
    if (info) CopyFileInfo(*info, m_SmallCardInfo);
    LoadSheet(m_SmallCards, m_SmallCardInfo);
}

void CGame::InitClearImage(const FileInfo& info)
{
    CopyFileInfo(info, m_ClearInfo);
    LoadSheet(m_Clear, m_ClearInfo);
}

void CGame::InitLineImage(const FileInfo& info)
{
    CopyFileInfo(info, m_LineInfo);
    LoadSheet(m_Line, m_LineInfo);
}

void CGame::InitBorderImage(const FileInfo& info)
{
    CopyFileInfo(info, m_BorderInfo);
    LoadSheet(m_Border, m_BorderInfo);
}

void CGame::InitScoreImage(const FileInfo& info)
{
    CopyFileInfo(info, m_BannerInfo);
    LoadSheet(m_Banner, m_BannerInfo);
}

// The two records must be different ones, because the target path is cleared before the source
// path is read.
void CGame::CopyFileInfo(const FileInfo& from, FileInfo& to)
{
    std::memcpy(&to, &from, offsetof(FileInfo, path));
    std::memset(to.path, 0, sizeof to.path);
    std::memcpy(to.path, from.path, kFileInfoPathMax);
}

// The resource folder and the device must be set before this call: the path is built from the
// folder, and without a device Load leaves the sheet with no texture.
void CGame::LoadBackground()
{
    FileInfo info{};
    info.image_width = 512;
    info.image_height = 512;
    info.frame_width = kBackgroundSize;
    info.frame_height = kBackgroundSize;
    info.frames_per_row = 1;
    std::snprintf(info.path, sizeof info.path, "%s\\image\\bk.png", m_strResourceDir.c_str());
    LoadSheet(m_Background, info);
}
