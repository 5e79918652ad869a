/*
 * Fills, names and archives one person's record. A new record starts blank, SetFromPERSON lays the
 * lobby's data over it, and Serialize moves part of it to or from an archive with one list of
 * calls for both directions. Texts go through a bounded copy because they are fixed arrays inside
 * the record.
 */
#include "table_framework/person_record.h"

#include <cstring>
#include <string>

#include "table_client/lobby_types.h"
#include "table_framework/archive.h"
#include "table_framework/wire.h"

PersonRecord::PersonRecord() {
  // The zero fill also covers the padding and must come first, or it would wipe the values set
  // below. The desk and seat numbers get -1 because 0 is a usable number.
  std::memset(static_cast<void*>(this), 0, sizeof(*this));
  deskno = seatno = watchno = -1;
  mark1 = mark2 = -1;
  flag1 = flag2 = flag3 = 1;
}

// A null source leaves the record unchanged. Fields not named here, such as extra1 to extra4, keep
// what they held.
void PersonRecord::SetFromPERSON(const PERSON* per) {
  if (per == nullptr) return;
  // The limit of 33 leaves the last of the 34 bytes for the terminating zero.
  wire::CopyText(username, sizeof username, per->username, 33);
  wire::CopyText(nickname, sizeof nickname, per->nickname, 33);
  id = per->id;
  sex = per->sex;
  wealth = per->wealth;
  money = per->money;
  ip = per->ip;
  proxyip = per->proxyip;
  networkspeed = per->networkspeed;
  link_num = per->link_num;
  break_num = per->break_num;
  startgame_num = per->startgame_num;
  forceexit_num = per->forceexit_num;
  is_permit_watch = per->is_permit_watch;
  gamescore = per->gamescore;
  winnum = per->winnum;
  losenum = per->losenum;
  equalnum = per->equalnum;
  score_level = per->score_level;
  teamid = per->teamid;
  status = per->status;
  deskno = per->deskno;
  seatno = per->seatno;
  watchno = per->watchno;
  headpicid = per->headpicid;
  ismember = per->ismember;
  level = per->level;
  priority = per->priority;
  forbidtype = per->forbidtype;
  groupid = per->groupid;  // 16-bit in the lobby's record: sign-extended
  ismyfriend = per->ismyfriend;
  ismydislike = per->ismydislike;
  // Each text keeps a terminating zero, even when the lobby filled its field to the end.
  wire::CopyText(m_sSRemark, sizeof m_sSRemark, per->m_sSRemark, sizeof per->m_sSRemark);
  wire::CopyText(m_sDRemark, sizeof m_sDRemark, per->m_sDRemark, sizeof per->m_sDRemark);
  wire::CopyText(m_sCRemark, sizeof m_sCRemark, per->m_sCRemark, sizeof per->m_sCRemark);
  wire::CopyText(school_name, sizeof school_name, per->school_name, sizeof per->school_name);
  wire::CopyText(level_name, sizeof level_name, per->level_name, sizeof per->level_name);
}

const char* PersonStatusText(int16_t status) {
  switch (status) {
    case 1: return "无";
    case 2: return "等待";
    case 3: return "同意";
    case 4: return "游戏";
    case 5: return "旁观";
    case 6: return "忙碌中";
    case 7: return "进餐中";
    case 8: return "休息中";
    case 9: return "离线中";
    case 10: return "电话中";
    default: return "未知";
  }
}

namespace {

void SerializeText(CArchive& ar, char* field, size_t size) {
  if (ar.IsStoring()) {
    // strnlen stops at the field's size, so a text without a terminating zero is not read past its
    // end.
    ar << std::string(field, strnlen(field, size));
  } else {
    std::string s;
    ar >> s;
    wire::CopyText(field, size, s.c_str(), s.size());
  }
}

template <typename T>
void SerializeValue(CArchive& ar, T& v) {
  if (ar.IsStoring())
    ar << v;
  else
    ar >> v;
}

}  // namespace

// The order of these calls is the file format and differs from the order in memory; moving, adding
// or dropping one makes existing archives load into the wrong fields. school_name, level_name, the
// flags, marks and wire values are not archived, so loading leaves them alone. If a read throws,
// the fields before it have already changed.
void PersonRecord::Serialize(CArchive& ar) {
  // The user name keeps at most 33 bytes, as everywhere else.
  SerializeText(ar, username, 34);
  SerializeText(ar, nickname, 34);
  SerializeValue(ar, ip);
  SerializeValue(ar, proxyip);
  SerializeValue(ar, id);
  SerializeValue(ar, sex);
  SerializeValue(ar, priority);
  SerializeValue(ar, forbidtype);
  SerializeValue(ar, headpicid);
  SerializeValue(ar, ismember);
  SerializeValue(ar, level);
  SerializeValue(ar, wealth);
  SerializeValue(ar, money);
  SerializeValue(ar, extra1);
  SerializeValue(ar, extra2);
  SerializeValue(ar, extra3);
  SerializeValue(ar, groupid);
  SerializeValue(ar, networkspeed);
  SerializeValue(ar, link_num);
  SerializeValue(ar, break_num);
  SerializeValue(ar, startgame_num);
  SerializeValue(ar, forceexit_num);
  SerializeValue(ar, extra4);
  SerializeValue(ar, is_permit_watch);
  SerializeValue(ar, gamescore);
  SerializeValue(ar, winnum);
  SerializeValue(ar, losenum);
  SerializeValue(ar, equalnum);
  SerializeValue(ar, score_level);
  SerializeValue(ar, teamid);
  SerializeValue(ar, status);
  SerializeValue(ar, deskno);
  SerializeValue(ar, seatno);
  SerializeValue(ar, watchno);
  SerializeValue(ar, ismyfriend);
  SerializeValue(ar, ismydislike);
  SerializeText(ar, m_sSRemark, sizeof m_sSRemark);
  SerializeText(ar, m_sDRemark, sizeof m_sDRemark);
  SerializeText(ar, m_sCRemark, sizeof m_sCRemark);
}
