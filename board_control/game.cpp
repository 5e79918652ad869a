// CGame, the control part: board operations, clicks, links, selection, animation timers.
#include "board_control/game.h"

#include <cstring>

namespace {

// Indexed by the Sound enum, so the order must follow it: SoundVanish (0) is the first name,
// SoundSelect (3) the last.
const char* const kSoundFiles[CGame::SoundCount] = {"SOUND53.WAV", "SWPCM166.WAV", "modem.wav", "butup.wav"};

}  // namespace

const char* CGame::SoundFile(Sound s) { return s >= 0 && s < SoundCount ? kSoundFiles[s] : ""; }

CGame::CGame() = default;

// The keyboard is unacquired and released before the DirectInput object that made it, and the
// performance is closed down before its own release. The window may already be destroyed here, so
// IsWindow guards the kill of the keyboard timer.
CGame::~CGame() {
  if (m_pKeyboard) {
    m_pKeyboard->Unacquire();
    m_pKeyboard->Release();
    m_pKeyboard = nullptr;
  }
  if (m_pInput) {
    m_pInput->Release();
    m_pInput = nullptr;
  }
  ReleaseDevice();
  if (m_pPerformance) m_pPerformance->CloseDown();
  if (m_pLoader) {
    m_pLoader->Release();
    m_pLoader = nullptr;
  }
  if (m_pPerformance) {
    m_pPerformance->Release();
    m_pPerformance = nullptr;
  }
  StopAnimations();
  if (m_hWnd && IsWindow(m_hWnd)) KillTimer(m_hWnd, kKeyboardTimer);
}

void CGame::SetBorder(int16_t border) {
  m_nBorder = border;
  // Takes the table size the board has now, so InitDevice must have set it before.
  m_Border.SetSize(m_Board.TableWidth(), m_Board.TableHeight(), border);
  m_Board.SetBorder(border);
}

void CGame::SetNodeSize(int16_t width, int16_t height) { m_Board.SetNodeSize(width, height); }

void CGame::CheckSelection() {
  if (m_nSelected < 0) return;
  const CNode* n = m_Board.Node(m_nSelected);
  if (!n || n->state != NodeSelected) m_nSelected = -1;
}

// A refused size leaves the board without cells and is not reported to the caller. The selection
// is dropped either way, since no cell of a new grid starts out selected.
void CGame::InitNodes(int16_t nodeClass, int16_t rows, int16_t cols, int16_t num, const int16_t* types) {
  m_Board.BuildFromTypes(nodeClass, rows, cols, num, types);
  CheckSelection();
}

void CGame::InitCommNodes(int16_t nodeClass, int16_t rows, int16_t cols, int16_t num, const NodeEntry* entries) {
  m_Board.BuildFromEntries(nodeClass, rows, cols, num, entries);
  CheckSelection();
}

void CGame::InitNodesOnDemo(int16_t nodeClass, int16_t rows, int16_t cols) {
  m_Board.BuildDemo(nodeClass, rows, cols);
  CheckSelection();
}

void CGame::ArrangeNodes(int16_t num, const NodeEntry* entries) {
  // Looks at num alone, so input is unlocked even when entries is nullptr.
  if (num > 0) m_bInputLocked = 0;
  m_Board.Arrange(num, entries);
  CheckSelection();
}

void CGame::ClearNodes(const NodeEntry* start, const NodeEntry* end) {
  if (m_Board.ClearPair(start, end)) {
    CheckSelection();
    Render();
  }
}

void CGame::HelpByFriend(const NodeEntry* start, const NodeEntry* end) {
  if (m_Board.MarkFriendPair(start, end)) {
    CheckSelection();
    Render();
  }
}

void CGame::StartOneHand() {
  m_bInputLocked = 0;
  StopAnimations();
  m_Animations.clear();
  m_nSelected = -1;
  m_Board.StartOneHand();
  ShowScore(0, 0, 0, 0);
}

bool CGame::SystemHelp() {
  // With 5 hints used one more is still given; with 6 the answer is false. True says only that
  // hints were left, not that a pair was marked.
  if (m_Board.SystemHintsUsed() > 5) return false;
  if (m_Board.SystemHint()) {
    CheckSelection();
    Render();
  }
  return true;
}

void CGame::ShowScore(int16_t isshow, int16_t sort, int16_t width, int16_t height) {
  if (isshow == 1) {
    m_bShowBanner = 1;
    m_Banner.m_nRank = sort;
    m_Banner.SetSize(width, height);
  } else {
    m_Banner.m_nRank = -1;
    m_bShowBanner = 0;
  }
}

void CGame::SetBkColor(int16_t r, int16_t g, int16_t b, int16_t a) {
  // Keeps the low byte, so 256 becomes 0 and -1 becomes 255. With a 255, r 89, g 135 and b 178 the
  // colour is 0xFF5987B2.
  auto byte = [](int16_t v) { return static_cast<uint32_t>(static_cast<uint16_t>(v) & 0xFFu); };
  m_dwClearColor = (byte(a) << 24) | (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

void CGame::SetResourceDir(const char* folder) {
  m_strResourceDir = folder ? folder : "";
  LoadBackground();
}

// A record's timer id is 500 plus its place in the vector, so when two records are both running
// the new one gets 502. The pointer is taken after the vector has grown, because growth can move
// the records.
void CGame::StartRemoval(const LinkPath& path) {
  ++m_nRemovalsStarted;
  LinkAnimation* record = nullptr;
  for (size_t i = 0; i < m_Animations.size() && !record; ++i)
    if (!m_Animations[i].m_bRunning) {
      record = &m_Animations[i];
      record->Prepare(static_cast<int32_t>(kFirstAnimationTimer + i), m_hWnd);
    }
  if (!record) {
    const int32_t id = static_cast<int32_t>(kFirstAnimationTimer + m_Animations.size());
    record = &m_Animations.emplace_back();
    record->Prepare(id, m_hWnd);
  }
  record->Start(path, m_Board);
}

void CGame::StopAnimations() {
  for (LinkAnimation& a : m_Animations) a.Stop();
}

void CGame::OnClick(int32_t x, int32_t y) {
  if (m_bInputLocked) return;
  CNode* q = m_Board.NodeAt(x, y);
  if (!q) return;
  // An index outside the current grid gives nullptr, and the click then counts as a first pick.
  CNode* r = m_nSelected >= 0 ? m_Board.Node(m_nSelected) : nullptr;
  if (!r) {
    PlaySound(SoundSelect);
    LinkBoard::Toggle(*q);
    m_nSelected = m_Board.IndexOf(q);
    Render();
    return;
  }
  if (q == r) {
    PlaySound(SoundSelect);
    LinkBoard::Toggle(*q);
    m_nSelected = -1;
    Render();
    return;
  }
  LinkPath path;
  if (m_Board.Link(q, r, path)) {
    // The earlier tile is selected already, so this frame shows both tiles selected before the
    // link is handled.
    LinkBoard::Toggle(*q);
    Render();
    // The events raised from here run the host's code, which may call back into the control
    // (change the board, start a hand, even replace this scene): nothing of the scene is
    // touched once they have run.
    m_nSelected = -1;
    if (m_bPlayMode)
      LinkDone(q, r, path);
    else
      WatchLink(q, r);
  } else {
    // The refusal sound means equal types without a path; with different types the click just
    // moves the selection.
    PlaySound(q->type == r->type ? SoundRefusal : SoundSelect);
    LinkBoard::Toggle(*r);
    LinkBoard::Toggle(*q);
    m_nSelected = m_Board.IndexOf(q);
    Render();
  }
}

void CGame::LinkDone(CNode* q, CNode* r, const LinkPath& path) {
  // The states change before the message goes out, so a host that asks for the tiles left during
  // the call no longer counts this pair.
  q->state = NodeRemoving;
  r->state = NodeRemoving;
  PlaySound(SoundLink);
  StartRemoval(path);
  // Filled in before sending, since the host may free the cells during the call. SendMessage
  // returns only after the message is handled, so the addresses of these locals stay valid until
  // then.
  NodeEntry last{m_Board.IndexOf(q), q->type};
  NodeEntry earlier{m_Board.IndexOf(r), r->type};
  if (m_hWnd)
    SendMessage(m_hWnd, WM_LINK_RESULT, reinterpret_cast<WPARAM>(&last), reinterpret_cast<LPARAM>(&earlier));
}

void CGame::WatchLink(CNode* q, CNode* r) {
  // Both tiles stay drawn as selected; no sound, no animation.
  NodeEntry last{m_Board.IndexOf(q), q->type};
  NodeEntry earlier{m_Board.IndexOf(r), r->type};
  if (m_hWnd)
    SendMessage(m_hWnd, WM_LINK_RESULT, reinterpret_cast<WPARAM>(&last), reinterpret_cast<LPARAM>(&earlier));
}

void CGame::OnTimer(UINT_PTR id) {
  if (id == kKeyboardTimer) {
    PollKeyboard();
    return;
  }
  if (id == kDeviceRetryTimer) {
    if (m_bRecovering) {
      // A window timer repeats until killed, so it is stopped before the recovery goes on.
      KillTimer(m_hWnd, kDeviceRetryTimer);
      ContinueRecovery();
    }
    return;
  }
  // Other ids below 500 are ignored, and so is a late animation message that arrives after
  // StartOneHand has emptied the list.
  if (id < kFirstAnimationTimer || m_Animations.empty()) return;
  // Every event advances every record, whichever timer it came from.
  for (size_t i = 0; i < m_Animations.size(); ++i) m_Animations[i].Tick(*this);
  CheckSelection();
  Render();
}
