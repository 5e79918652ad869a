// CGame, keys and sounds: the keyboard polled on timer 100, the music performance and the
// four sounds.
#include <cstdio>
#include <cstring>

#include "board_control/game.h"
#include "platform/win/afx.h"

namespace {

// Re-acquiring a keyboard that answers "input lost" is tried this often per poll at most.
constexpr int kMaxReacquire = 3;
constexpr UINT kKeyboardPollMs = 30;

// The keys the board answers, in the order they are looked at, and what each sends.
struct KeyCommand {
    uint8_t scanCode;
    UINT message;  // 0: the system hint
};
constexpr KeyCommand kKeys[CGame::kKeyCount] = {
    {DIK_SPACE, 0},
    {DIK_F1, WM_LINK_FRIEND},
    {DIK_F2, WM_LINK_ARRANGE},
    {DIK_F3, WM_LINK_STYLE},
};

}  // namespace

void CGame::InitMouse(HWND mainWindow)
{
    if (!mainWindow) return;
    InitKeyboard(mainWindow);
    InitMusic(mainWindow);
    if (!m_pLoader) return;
    char folder[600];
    std::snprintf(folder, sizeof folder, "%s\\wav", m_strResourceDir.c_str());
    for (int s = 0; s < SoundCount; ++s) m_Sounds[s].Load(folder, SoundFile(static_cast<Sound>(s)), m_pLoader);
}

void CGame::InitKeyboard(HWND mainWindow)
{
    if (!m_pInput) {
        void* input = nullptr;
        if (FAILED(DirectInput8Create(AfxGetInstanceHandle(), DIRECTINPUT_VERSION, IID_IDirectInput8, &input,
                                      nullptr)) ||
            !input)
            return;
        m_pInput = static_cast<IDirectInput8*>(input);
    }
    if (!m_pKeyboard) {
        IDirectInputDevice8* keyboard = nullptr;
        if (FAILED(m_pInput->CreateDevice(GUID_SysKeyboard, &keyboard, nullptr)) || !keyboard) return;
        if (FAILED(keyboard->SetDataFormat(&c_dfDIKeyboard)) ||
            FAILED(keyboard->SetCooperativeLevel(mainWindow, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND))) {
            keyboard->Release();
            return;
        }
        m_pKeyboard = keyboard;
    }
    m_pKeyboard->Acquire();
    for (auto& down : m_bKeyDown) down = 0;
    if (m_hWnd) SetTimer(m_hWnd, kKeyboardTimer, kKeyboardPollMs, nullptr);
}

void CGame::InitMusic(HWND mainWindow)
{
    // A loader that could not be made is not asked for again: its message shows once.
    if (m_pLoader || m_bMusicFailed) return;
    void* loader = nullptr;
    if (FAILED(CreateDirectMusicObject(CLSID_DirectMusicLoader, nullptr, IID_IDirectMusicLoader8, &loader)) ||
        !loader) {
        m_bMusicFailed = 1;
        MessageBoxA(mainWindow, "IID_IDirectMusicLoader8 没建立", nullptr, MB_OK);
        return;
    }
    m_pLoader = static_cast<IDirectMusicLoader8*>(loader);
    void* performance = nullptr;
    if (FAILED(CreateDirectMusicObject(CLSID_DirectMusicPerformance, nullptr, IID_IDirectMusicPerformance8,
                                       &performance)) ||
        !performance) {
        MessageBoxA(mainWindow, "IID_IDirectMusicPerformance8 没建立", nullptr, MB_OK);
        return;
    }
    m_pPerformance = static_cast<IDirectMusicPerformance8*>(performance);
    m_pPerformance->InitAudio(nullptr, nullptr, mainWindow, DMUS_APATH_SHARED_STEREOPLUSREVERB, 64, DMUS_AUDIOF_ALL,
                              nullptr);
}

void CGame::PollKeyboard()
{
    if (!m_pKeyboard) return;
    uint8_t state[256] = {};
    if (FAILED(m_pKeyboard->GetDeviceState(sizeof state, state))) {
        // Keys released while the keyboard was away must not swallow the next press.
        for (auto& down : m_bKeyDown) down = 0;
        for (int i = 0; i < kMaxReacquire; ++i)
            if (m_pKeyboard->Acquire() != DIERR_INPUTLOST) break;
        return;
    }
    // A key acts once per press, on its way down, and not on a locked board. The first key
    // pressed in this poll, in the order above, acts alone.
    int acting = -1;
    for (int k = 0; k < kKeyCount; ++k) {
        const int32_t down = (state[kKeys[k].scanCode] & 0x80) ? 1 : 0;
        if (down && !m_bKeyDown[k] && acting < 0) acting = k;
        m_bKeyDown[k] = down;
    }
    if (acting < 0 || m_bInputLocked) return;
    if (kKeys[acting].message) {
        if (m_hWnd) SendMessage(m_hWnd, kKeys[acting].message, 0, 0);
        return;
    }
    if (m_Board.SystemHintsUsed() < 6) {
        if (m_Board.SystemHint()) {
            CheckSelection();
            Render();
        }
    } else if (m_hWnd) {
        SendMessage(m_hWnd, WM_LINK_SYSHELP, 0, 0);
    }
}

void CGame::EnableSound(bool enable)
{
    for (CSimpleSound& s : m_Sounds) s.Enable(enable);
}

void CGame::PlaySound(Sound s)
{
    if (s < 0 || s >= SoundCount) return;
    if (m_Sounds[s].m_bEnabled) {
        if (m_SoundsPlayed.size() >= kSoundsRemembered) m_SoundsPlayed.erase(m_SoundsPlayed.begin());
        m_SoundsPlayed.push_back(SoundFile(s));
    }
    m_Sounds[s].Play(m_pPerformance);
}
