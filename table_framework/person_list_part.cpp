#include "table_framework/person_list_part.h"

#include "platform/com/host.h"
#include "platform/win/window.h"

using platform::com::CheckResult;

namespace {
intptr_t Addr(const void* p) { return reinterpret_cast<intptr_t>(p); }
constexpr const IID& kListIid = ptb_controls::kIidCohortPane;
}  // namespace

CPtbPersonListImp::~CPtbPersonListImp() {
  m_pPersonListCtrl.Release();
  m_commands.clear();
  m_wndPersonList.reset();
}

BOOL CPtbPersonListImp::Create(HWND window, HWND parent) {
  m_pWindow = window;
  m_pParent = parent;
  if (!CreateControl(window)) {
    MessageBoxA(nullptr, kCreatePersonListErrorText, "", MB_OK);
    return FALSE;
  }
  OnCreated();
  return TRUE;
}

HWND CPtbPersonListImp::GetControlWindow() const { return m_wndPersonList ? m_wndPersonList->Window() : nullptr; }

void CPtbPersonListImp::Move(int x, int y, int cx, int cy) {
  if (HWND w = GetControlWindow(); w && IsWindow(w)) SetWindowPos(w, nullptr, x, y, cx, cy, SWP_NOZORDER);
}

void CPtbPersonListImp::Init() {
  const PersonListSkinValues v = GetSkinValues();
  CheckResult(m_pPersonListCtrl->Op9(v.value1284), kListIid);
  CheckResult(m_pPersonListCtrl->Op10(v.value1281), kListIid);
  CheckResult(m_pPersonListCtrl->Op11(v.value1282), kListIid);
  CheckResult(m_pPersonListCtrl->Op12(v.value1283), kListIid);
  CheckResult(m_pPersonListCtrl->Op13(v.value1285), kListIid);
  CheckResult(m_pPersonListCtrl->Op15(v.value1287), kListIid);
  CheckResult(m_pPersonListCtrl->Op14(v.value1286), kListIid);
  CheckResult(m_pPersonListCtrl->Op28(Addr(v.bitmap1288)), kListIid);
  m_imagesRoom = v.roomIcons;
  m_imagesSkin = v.skinIcons;
  CheckResult(m_pPersonListCtrl->Op7(Addr(&m_imagesRoom), Addr(&m_imagesSkin)), kListIid);
  RegisterSkinWindow();
}

void CPtbPersonListImp::Init2() {
  Init();
  CheckResult(m_pPersonListCtrl->Op16(), kListIid);
}

void CPtbPersonListImp::SetMe(PersonRecord* person) {
  CheckResult(m_pPersonListCtrl->Op21(Addr(person)), kListIid);
  m_pMe = person;
}
void CPtbPersonListImp::AddPerson(PersonRecord* person) { CheckResult(m_pPersonListCtrl->Op8(Addr(person)), kListIid); }
void CPtbPersonListImp::RemovePerson(PersonRecord* person) {
  CheckResult(m_pPersonListCtrl->Op23(Addr(person)), kListIid);
}
void CPtbPersonListImp::Refresh() { CheckResult(m_pPersonListCtrl->Op16(), kListIid); }
void CPtbPersonListImp::AddColumn(const PersonListColumn* column) {
  CheckResult(m_pPersonListCtrl->Op24(Addr(column)), kListIid);
}
void CPtbPersonListImp::ClearColumns() {
  CheckResult(m_pPersonListCtrl->Op25(), kListIid);
  m_columns.clear();
}
void CPtbPersonListImp::SetDeskLayout(intptr_t a, intptr_t b) { CheckResult(m_pPersonListCtrl->Op29(a, b), kListIid); }
void CPtbPersonListImp::SetListStyle(intptr_t value) { CheckResult(m_pPersonListCtrl->Op30(value), kListIid); }
