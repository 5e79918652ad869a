// The play table's avatars: the avatar and action managers set up over the configuration
// folder (in that order), and each seat's item shown where the seat is (the own seat in the
// avatar board control, every other playing seat in an avatar window beside its board).
#include "table_client/link_salon.h"
#include "table_client/salon_app.h"

void CLinkSalonImp::SetupAvatarManagers(const std::string& configFolder) {
  m_AvactManager.SetRootPath(configFolder.c_str());
  m_AvactManager.SetOwnerTable(this);
  m_AvactManager.LoadConfig();
  m_ActionManager.SetRootPath(configFolder.c_str());
  m_ActionManager.SetOwnerTable(this);
  m_ActionManager.LoadConfig();
}

void CLinkSalonImp::ShowAvatars(int16_t seat, CAvact_Adv_Item* item) {
  if (!item) return;
  if (item->m_nId != -1) {
    // A person's item goes only to the seat that person plays at.
    const PersonRecord* owner = FindPersonById(item->m_nId);
    if (!owner || owner->status != kPersonStatusPlaying || owner->seatno != seat) return;
  }
  if (seat == GetMySeat()) {
    PersonRecord* me = GetMe();
    PersonRecord* p = me ? FindPersonByDeskSeat(me->deskno, seat, kPersonStatusPlaying) : nullptr;
    if (m_pAvatarShowBoard) {
      m_pAvatarShowBoard->SetAvactItem(p, item);
      m_pAvatarShowBoard->RepaintBoard();
    }
    return;
  }
  if (!IsSeatPlayer(seat) || item->m_nId == -1 || !m_wndLinkTable.m_hWnd) return;
  const int16_t L = GetLocFromSeatNo(seat);
  if (L < 1 || L >= kMaxLocations) return;
  auto& wnd = m_pAvatarWnd[static_cast<size_t>(L)];
  if (!wnd) {
    auto made = std::make_unique<CAvact_Board>();
    if (!made->Create(m_wndLinkTable.m_hWnd)) return;
    wnd = std::move(made);
  }
  wnd->SetItem(item);
  if (theApp.IsLargeScreen())
    CAvact_Board::SetBoxSize(kLargeTableMetrics.avatarWidth, kLargeTableMetrics.avatarHeight);
  else
    CAvact_Board::SetBoxSize(kSmallTableMetrics.avatarWidth, kSmallTableMetrics.avatarHeight);
  wnd->Move(m_rcAvatar[L]);
}
