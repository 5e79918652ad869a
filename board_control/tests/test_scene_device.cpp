// The device: the set-up of a scene, a scene without a device that keeps the board working,
// and a lost device brought back from a timer without holding up the host's thread.
#include "board_control/tests/scene_fixture.h"

namespace {

using namespace scene_test;
using platform::win::testing::AdvanceClock;
namespace gt = platform::gfx::testing;

class DeviceTest : public SceneTest {
 protected:
  // Presents and resets with the given result since the last call.
  std::pair<int, int> Taken(HRESULT presented = S_OK, HRESULT reset = S_OK) {
    int p = 0, r = 0;
    for (const DrawRecord& rec : gt::TakeDrawRecords(game_->m_pDevice)) {
      p += rec.kind == DrawKind::Present && rec.result == presented;
      r += rec.kind == DrawKind::Reset && rec.result == reset;
    }
    return {p, r};
  }
  int Presents(HRESULT result = S_OK) { return Taken(result).first; }
};

TEST_F(DeviceTest, SetUpOfTheDevice) {
  CGame& g = MakeGame(480, 400);
  ASSERT_NE(g.m_pDevice, nullptr);
  EXPECT_NE(g.m_pSprite, nullptr);
  EXPECT_NE(g.m_pFont, nullptr);
  EXPECT_EQ(g.m_PresentParams.BackBufferWidth, 480u);
  EXPECT_EQ(g.m_PresentParams.BackBufferHeight, 400u);
  EXPECT_EQ(g.m_PresentParams.SwapEffect, D3DSWAPEFFECT_DISCARD);
  EXPECT_TRUE(g.m_PresentParams.Windowed);
  EXPECT_EQ(g.m_PresentParams.PresentationInterval, D3DPRESENT_INTERVAL_IMMEDIATE);
  EXPECT_EQ(g.m_Board.TableWidth(), 480);
  DWORD value = 1;
  g.m_pDevice->GetRenderState(D3DRS_LIGHTING, &value);
  EXPECT_EQ(value, 0u);
  g.m_pDevice->GetRenderState(D3DRS_CULLMODE, &value);
  EXPECT_EQ(value, static_cast<DWORD>(D3DCULL_NONE));
  D3DMATRIX projection{};
  g.m_pDevice->GetTransform(D3DTS_PROJECTION, &projection);
  D3DXMATRIX expected;
  D3DXMatrixPerspectiveFovLH(&expected, 45.0f, 1.3333334f, 0.1f, 100.0f);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_FLOAT_EQ(projection.m[i][j], expected.m[i][j]);
  g.Render();
  EXPECT_EQ(Presents(), 1);
}

TEST_F(DeviceTest, WithoutADeviceClicksEventsCountsAndSoundsStillWork) {
  for (int hook = 0; hook < 2; ++hook) {
    SCOPED_TRACE(hook == 0 ? "no Direct3D" : "device creation fails");
    gt::ResetGraphicsHooks();
    if (hook == 0) gt::SetDirect3DUnavailable(true);
    else gt::SetDeviceCreationFails(true);
    platform::sound::ClearPlayedSounds();
    SentMessages().clear();
    CGame& g = MakeGame(480, 120);
    EXPECT_EQ(g.m_pDevice, nullptr);
    EXPECT_EQ(g.m_pSprite, nullptr);
    LoadSheets(g);
    g.InitMouse(main_);
    g.StartOneHand();
    const NodeEntry entries[] = {{0, 1}, {1, 1}, {3, 2}};
    g.InitCommNodes(1, 1, 4, 3, entries);
    g.Render();
    g.OnClick(60, 60);
    g.OnClick(180, 60);
    ASSERT_EQ(SentMessages().size(), 1u);
    EXPECT_EQ(SentMessages()[0].msg, WM_LINK_RESULT);
    EXPECT_EQ(g.m_Board.LeftNum(), 1);
    AdvanceClock(200);
    EXPECT_EQ(g.m_Board.Node(0)->state, NodeEmpty);
    EXPECT_EQ(Played(), (std::vector<std::string>{"butup.wav", "SWPCM166.WAV", "SOUND53.WAV"}));
  }
}

TEST_F(DeviceTest, LostDeviceIsResetFromATimer) {
  CGame& g = MakeGame(480, 480);
  LoadSheets(g);
  IDirect3DDevice9* dev = g.m_pDevice;
  gt::LoseDevice(dev, 2);  // two more checks say "lost", then a reset may succeed
  g.Render();              // comes back at once: the wait runs on the timer
  EXPECT_EQ(Taken(D3DERR_DEVICELOST), std::make_pair(1, 0));
  AdvanceClock(1000);
  EXPECT_EQ(Taken(), std::make_pair(0, 0));
  AdvanceClock(1000);  // the device may be reset now: reset, objects made again, one frame
  EXPECT_EQ(Taken(), std::make_pair(1, 1));
  EXPECT_NE(g.m_pSprite, nullptr);
  EXPECT_NE(g.m_pFont, nullptr);
  EXPECT_EQ(g.m_pDevice, dev);
  g.Render();
  EXPECT_EQ(Presents(), 1);
  EXPECT_FALSE(KillTimer(hwnd_, kDeviceRetryTimer));
}

TEST_F(DeviceTest, RecoveryGivesUpAfterFiveFailedResets) {
  CGame& g = MakeGame(480, 480);
  IDirect3DDevice9* dev = g.m_pDevice;
  gt::LoseDevice(dev, 0);
  gt::FailNextResets(dev, 100);
  g.Render();
  int resets = 0;
  for (int i = 0; i < 10; ++i) {
    for (const DrawRecord& r : gt::TakeDrawRecords(dev)) resets += r.kind == DrawKind::Reset;
    AdvanceClock(1000);
  }
  for (const DrawRecord& r : gt::TakeDrawRecords(dev)) resets += r.kind == DrawKind::Reset;
  EXPECT_EQ(resets, 5);
  EXPECT_FALSE(KillTimer(hwnd_, kDeviceRetryTimer));
  // The board still takes its operations.
  const int16_t types[] = {1, 1};
  g.InitNodes(1, 1, 2, 0, types);
  g.Render();
  EXPECT_EQ(g.m_Board.LeftNum(), 2);
}

}  // namespace
