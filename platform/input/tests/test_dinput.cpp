/*
 * Drives the keyboard device through its public interface with injected key events, checking held
 * keys, quick taps, loss of the foreground, forced loss and refused calls. The fixture starts each
 * of its tests with a fresh window system, cleared hooks, a foreground main window with a child,
 * and a device that is not yet configured; SetUpLikeTheBoard then takes it to the acquired state.
 * The last test needs no window and checks object creation on its own.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/input/dinput.h"
#include "platform/win/testing.h"
#include "platform/win/window.h"

namespace {

using platform::win::testing::DeactivateApp;
using platform::win::testing::InjectKey;

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    // Window state and input hooks outlive a single test, so both are reset before anything is
    // created.
    platform::win::testing::ResetWindowSystem();
    platform::input::ResetInputHooks();
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "KeyboardTestMain";
    RegisterClassA(&wc);
    main_ = CreateWindowExA(0, "KeyboardTestMain", "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480,
                            nullptr, nullptr, nullptr, nullptr);
    child_ = CreateWindowExA(0, "KeyboardTestMain", "board", WS_CHILD | WS_VISIBLE, 0, 0, 100, 100, main_,
                             nullptr, nullptr, nullptr);
    ASSERT_TRUE(main_ && child_);
    SetForegroundWindow(main_);
    ASSERT_EQ(DirectInput8Create(nullptr, DIRECTINPUT_VERSION, IID_IDirectInput8, reinterpret_cast<void**>(&di_),
                                 nullptr), DI_OK);
    ASSERT_EQ(di_->CreateDevice(GUID_SysKeyboard, &kb_, nullptr), DI_OK);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when either pointer may still be null.
    if (kb_) kb_->Release();
    if (di_) di_->Release();
    platform::win::testing::ResetWindowSystem();
  }
  // Data format, non-exclusive foreground level on the main window, acquired.
  void SetUpLikeTheBoard() {
    ASSERT_EQ(kb_->SetDataFormat(&c_dfDIKeyboard), DI_OK);
    ASSERT_EQ(kb_->SetCooperativeLevel(main_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND), DI_OK);
    ASSERT_EQ(kb_->Acquire(), DI_OK);
  }
  HRESULT Read(uint8_t (&state)[256]) {
    // Zeroing first means that a read which fails shows all keys up, not leftovers of the previous
    // read.
    std::memset(state, 0, sizeof state);
    return kb_->GetDeviceState(256, state);
  }

  HWND main_ = nullptr, child_ = nullptr;
  IDirectInput8* di_ = nullptr;
  IDirectInputDevice8* kb_ = nullptr;
};

TEST_F(Keyboard, ReportsHeldKeysByScanCode) {
  SetUpLikeTheBoard();
  InjectKey(0x20 /* VK_SPACE */, DIK_SPACE, true);
  InjectKey(0x70 /* VK_F1 */, DIK_F1, true);
  InjectKey(0x26 /* VK_UP */, 0, true);  // an extended key, by its virtual key alone
  uint8_t s[256];
  ASSERT_EQ(Read(s), DI_OK);
  EXPECT_TRUE(s[DIK_SPACE] & 0x80);
  EXPECT_TRUE(s[DIK_F1] & 0x80);
  EXPECT_TRUE(s[DIK_UP] & 0x80);
  // DIK_UP is 0xC8; without bit 7 it is 0x48, the byte that must stay clear.
  EXPECT_FALSE(s[DIK_UP & 0x7F] & 0x80);  // not the keypad key that shares its scan code
  EXPECT_FALSE(s[DIK_F2] & 0x80);
  // A held key stays down on every read; a released one is up.
  InjectKey(0x20, DIK_SPACE, false);
  ASSERT_EQ(Read(s), DI_OK);
  EXPECT_FALSE(s[DIK_SPACE] & 0x80);
  EXPECT_TRUE(s[DIK_F1] & 0x80);
}

TEST_F(Keyboard, ATapBetweenTwoReadsReadsAsDownOnce) {
  SetUpLikeTheBoard();
  uint8_t s[256];
  ASSERT_EQ(Read(s), DI_OK);
  InjectKey(0x20 /* VK_SPACE */, DIK_SPACE, true);
  InjectKey(0x20, DIK_SPACE, false);
  InjectKey(0x25 /* VK_LEFT */, 0, true);  // extended
  InjectKey(0x25, 0, false);
  ASSERT_EQ(Read(s), DI_OK);
  EXPECT_TRUE(s[DIK_SPACE] & 0x80);
  EXPECT_TRUE(s[DIK_LEFT] & 0x80);
  EXPECT_FALSE(s[DIK_F1] & 0x80);
  // The previous read stored the new press counts, so the same taps no longer differ and only the
  // real up state is left.
  ASSERT_EQ(Read(s), DI_OK);
  EXPECT_FALSE(s[DIK_SPACE] & 0x80);
  EXPECT_FALSE(s[DIK_LEFT] & 0x80);
  // A tap while the keyboard was not acquired is not replayed after acquisition.
  kb_->Unacquire();
  InjectKey(0x20, DIK_SPACE, true);
  InjectKey(0x20, DIK_SPACE, false);
  // Acquire takes the press counts afresh, which absorbs the tap above.
  ASSERT_EQ(kb_->Acquire(), DI_OK);
  ASSERT_EQ(Read(s), DI_OK);
  EXPECT_FALSE(s[DIK_SPACE] & 0x80);
}

TEST_F(Keyboard, SeesKeysOnlyWhileTheMainWindowIsInTheForeground) {
  SetUpLikeTheBoard();
  InjectKey(0x71 /* VK_F2 */, DIK_F2, true);
  DeactivateApp();
  uint8_t s[256];
  // No hook is involved here: the read itself notices that the window is no longer in front and
  // drops the acquisition.
  EXPECT_EQ(Read(s), DIERR_INPUTLOST);
  EXPECT_EQ(s[DIK_F2], 0);
  // Re-acquiring is refused until the window comes back, then the keys are seen again.
  EXPECT_EQ(kb_->Acquire(), DIERR_OTHERAPPHASPRIO);
  SetForegroundWindow(main_);
  EXPECT_EQ(kb_->Acquire(), DI_OK);
  // F2 was never released, so it shows through the current key state, not as a new press since
  // Acquire.
  ASSERT_EQ(Read(s), DI_OK);
  EXPECT_TRUE(s[DIK_F2] & 0x80);
}

TEST_F(Keyboard, LostKeyboardAnswersInputLostUntilReacquired) {
  SetUpLikeTheBoard();
  platform::input::LoseKeyboard(2);
  uint8_t s[256];
  EXPECT_EQ(Read(s), DIERR_INPUTLOST);
  EXPECT_EQ(Read(s), DIERR_INPUTLOST);
  // SetUpLikeTheBoard has already called Acquire once, so the test compares the difference: two
  // forced failures, one success and one call without effect make 4.
  int before = platform::input::AcquireCalls();
  EXPECT_EQ(kb_->Acquire(), DIERR_INPUTLOST);
  EXPECT_EQ(kb_->Acquire(), DIERR_INPUTLOST);
  EXPECT_EQ(kb_->Acquire(), DI_OK);
  EXPECT_EQ(kb_->Acquire(), DI_NOEFFECT);
  EXPECT_EQ(platform::input::AcquireCalls() - before, 4);
  EXPECT_EQ(Read(s), DI_OK);
  kb_->Unacquire();
  EXPECT_EQ(Read(s), DIERR_NOTACQUIRED);
}

TEST_F(Keyboard, RefusesBadSetUp) {
  uint8_t s[256];
  EXPECT_EQ(kb_->Acquire(), DIERR_INVALIDPARAM);  // no data format yet
  // Never acquired is told apart from lost: there was no acquisition to lose.
  EXPECT_EQ(Read(s), DIERR_NOTACQUIRED);
  DIDATAFORMAT small = c_dfDIKeyboard;
  small.dwDataSize = 16;
  EXPECT_EQ(kb_->SetDataFormat(&small), DIERR_INVALIDPARAM);
  EXPECT_EQ(kb_->SetDataFormat(nullptr), DIERR_INVALIDPARAM);
  struct Case { HWND window; DWORD flags; HRESULT hr; };
  // The first three rows break the rule of one flag from each pair; the last two have good flags
  // but a window that is not top-level, or none.
  for (Case c : {Case{main_, DISCL_NONEXCLUSIVE, DIERR_INVALIDPARAM},
                 Case{main_, DISCL_EXCLUSIVE | DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, DIERR_INVALIDPARAM},
                 Case{main_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND | DISCL_BACKGROUND, DIERR_INVALIDPARAM},
                 Case{child_, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, E_HANDLE},
                 Case{nullptr, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND, E_HANDLE}})
    EXPECT_EQ(kb_->SetCooperativeLevel(c.window, c.flags), c.hr) << c.flags;
  SetUpLikeTheBoard();
  EXPECT_EQ(kb_->SetDataFormat(&c_dfDIKeyboard), DIERR_ACQUIRED);
  EXPECT_EQ(kb_->GetDeviceState(16, s), DIERR_INVALIDPARAM);
}

TEST(DirectInputCreation, ChecksVersionDeviceAndFailureHooks) {
  platform::input::ResetInputHooks();
  void* obj = nullptr;
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0700, IID_IDirectInput8, &obj, nullptr), DIERR_OLDDIRECTINPUTVERSION);
  EXPECT_EQ(obj, nullptr);
  ASSERT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8, &obj, nullptr), DI_OK);
  auto* di = static_cast<IDirectInput8*>(obj);
  IDirectInputDevice8* dev = nullptr;
  EXPECT_EQ(di->CreateDevice(GUID_SysMouse, &dev, nullptr), DIERR_DEVICENOTREG);
  // The hook also affects an object that already exists, since CreateDevice checks it at each
  // call.
  platform::input::SetCreateFailure(false, true);
  EXPECT_EQ(di->CreateDevice(GUID_SysKeyboard, &dev, nullptr), DIERR_DEVICENOTREG);
  EXPECT_EQ(dev, nullptr);
  di->Release();
  // Each call sets both flags, so this one also lifts the device failure.
  platform::input::SetCreateFailure(true, false);
  EXPECT_EQ(DirectInput8Create(nullptr, 0x0800, IID_IDirectInput8, &obj, nullptr), E_FAIL);
  platform::input::ResetInputHooks();
}

}  // namespace
