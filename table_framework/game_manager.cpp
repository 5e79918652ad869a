/*
 * Keeps the table framework's process-wide mode values and bitmap handles, and implements the
 * manager base that owns the socket control and the sound switch. The setters write straight into
 * the shared mode values, which the manager template reads when it creates and initialises the
 * parts. The socket pointer is a counted reference, filled either by hosting the control or by
 * attaching an object from outside, and later handed to the table. The sound switch passes between
 * a member and the registry as decimal text.
 */
#include "table_framework/game_manager.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/com/host.h"
#include "platform/win/gdi.h"
#include "platform/win/registry.h"
#include "table_framework/play_table.h"
#include "table_framework/socket_wrapper.h"

namespace {
TableModeGlobals g_modes;
TableBitmaps g_bitmaps;
}  // namespace

TableModeGlobals& GetTableModeGlobals() { return g_modes; }
void ResetTableModeGlobals() { g_modes = TableModeGlobals(); }
TableBitmaps& GetTableBitmaps() { return g_bitmaps; }

void SetTableSeatCount(int16_t seatCount) {
  if (seatCount < 1) seatCount = 1;
  // Out-of-range counts are pulled to the nearest limit: 0 becomes 1, and 9 becomes 6.
  if (seatCount > TableModeGlobals::kMaxSeatCount) seatCount = TableModeGlobals::kMaxSeatCount;
  g_modes.seatCount = seatCount;
}

CPtbPokeGameManager::CPtbPokeGameManager() { g_bitmaps = TableBitmaps(); }

CPtbPokeGameManager::~CPtbPokeGameManager() {
  // Closing comes first, while the interface pointer is still held; the reference is then released
  // before the hosting control goes.
  CloseSocket();
  for (HBITMAP* b : {&g_bitmaps.showBoard1, &g_bitmaps.showBoard2, &g_bitmaps.showBoard3, &g_bitmaps.tableBackground}) {
    if (*b) DeleteObject(*b);
    *b = nullptr;
  }
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = nullptr;
  m_wndSocket.reset();
}

void CPtbPokeGameManager::Disconnect() { CloseSocket(); }

void CPtbPokeGameManager::CloseSocket() { CPtbSocket(m_pSocket).Close(); }

void CPtbPokeGameManager::CreateSocket(HWND parent, int16_t seatCount) {
  LoadTableBitmaps();
  m_wndSocket.reset();
  RECT empty{0, 0, 0, 0};
  HRESULT hr = platform::com::AxControl::Create(CLSID_PtbSock, parent, kSocketControlId, empty, &m_wndSocket);
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = nullptr;
  if (SUCCEEDED(hr) && m_wndSocket) {
    // A successful QueryInterface already returns a counted reference, so no AddRef follows; the
    // destructor or the next replacement releases it.
    if (FAILED(m_wndSocket->Unknown()->QueryInterface(IID_IPtbSock, reinterpret_cast<void**>(&m_pSocket))))
      m_pSocket = nullptr;
  } else {
    OutputDebugStringA("socket control not created\n");
  }
  SetTableSeatCount(seatCount);
}

void CPtbPokeGameManager::AttachSocket(IDispatch* socket) {
  // The new reference is taken before the old one is dropped, so attaching the object already held
  // cannot destroy it in between.
  if (socket) socket->AddRef();
  if (m_pSocket) m_pSocket->Release();
  m_pSocket = socket;
}

void CPtbPokeGameManager::SetPlayerMode(int32_t isPlayer) { g_modes.isPlayer = isPlayer; }
void CPtbPokeGameManager::SetReviewMode(int32_t review) { g_modes.reviewMode = review; }
void CPtbPokeGameManager::SetDoubleDesk(int32_t doubleDesk) { g_modes.doubleDesk = doubleDesk; }
void CPtbPokeGameManager::SetGameTypes(int16_t serviceType, int16_t gameType, int16_t subType) {
  g_modes.serviceType = serviceType;
  g_modes.gameType = gameType;
  g_modes.subType = subType;
}
void CPtbPokeGameManager::SetSeatCount(int16_t seatCount) { SetTableSeatCount(seatCount); }

void CPtbPokeGameManager::ReadSoundSetting() {
  // No key, no default value, or a value that does not fit the buffer: sound on.
  char value[20] = {};
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExA(HKEY_CURRENT_USER, kSoundSettingKey, 0, KEY_QUERY_VALUE, &key);
  if (rc == ERROR_SUCCESS) {
    DWORD size = sizeof value, type = 0;
    rc = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
  }
  // The code here comes from the open or, if that succeeded, from the query, so one test covers
  // both failures.
  if (rc != ERROR_SUCCESS) {
    m_nSound = 1;
    return;
  }
  // Registry text may be stored without its ending zero, so one is forced before parsing.
  value[sizeof value - 1] = 0;
  // The number at the start of the text (none: 0), kept within an int.
  long long n = std::strtoll(value, nullptr, 10);
  // For example, "3000000000" is stored as 2147483647.
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  m_nSound = static_cast<int32_t>(n);
}

void CPtbPokeGameManager::WriteSoundSetting() { StoreSoundSetting(m_nSound); }

bool CPtbPokeGameManager::StoreSoundSetting(int32_t sound) {
  HKEY key = nullptr;
  if (RegCreateKeyExA(HKEY_CURRENT_USER, kSoundSettingKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE | KEY_QUERY_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return false;
  char text[16];
  std::snprintf(text, sizeof text, "%d", sound);
  // The stored size counts the ending zero: "1" is written as 2 bytes.
  RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text), static_cast<DWORD>(std::strlen(text) + 1));
  RegCloseKey(key);
  return true;
}

void CPtbPokeGameManager::GiveSocketToTable(CPtbPokeSalonImp* table, IDispatch* socket) {
  if (table) table->SetSocket(socket);
}

void CPtbPokeGameManager::SetTableSound(CPtbPokeSalonImp* table, int32_t sound) {
  if (table) table->m_bSoundOn = sound;
}
