// The parts of a table window and the game manager that creates them, gives them the
// socket control and destroys them again; the framework's process-wide mode values and
// table bitmaps.
//
// Windows are handed as HWND: every part creates its control in `window`; `owner` is the
// window that owns the part (the table window for every part of this system).
#pragma once

#include <cstdint>
#include <memory>

#include "platform/com/com.h"
#include "platform/win/handles.h"

namespace platform::com {
class AxControl;
}

// Base of every part of the table window.
class VRoomImp {
 public:
  virtual ~VRoomImp() = default;
  // First initialisation, once after every part exists.
  virtual void Init() {}
  virtual void Init2() {}
  virtual BOOL Create(HWND window, HWND owner) = 0;
  virtual void Move(int /*x*/, int /*y*/, int /*cx*/, int /*cy*/) {}
  virtual int16_t QueryZero() { return 0; }
};

// The framework's mode values, set by the game manager before any part is created.
struct TableModeGlobals {
  static constexpr int16_t kMaxSeatCount = 6;

  int32_t isPlayer = 1;
  int16_t seatCount = 6;  // 1 to kMaxSeatCount
  int16_t serviceType = -1;
  int16_t gameType = -1;
  int16_t subType = -1;
  int32_t reviewMode = 0;
  int32_t doubleDesk = 0;
};
TableModeGlobals& GetTableModeGlobals();
void ResetTableModeGlobals();
// Stores a seat count within 1 to kMaxSeatCount (everything per seat is kept for six).
void SetTableSeatCount(int16_t seatCount);

// Bitmaps owned by the game manager: three show-board bitmaps and the table background.
struct TableBitmaps {
  HBITMAP showBoard1 = nullptr;
  HBITMAP showBoard2 = nullptr;
  HBITMAP showBoard3 = nullptr;
  HBITMAP tableBackground = nullptr;
};
TableBitmaps& GetTableBitmaps();

class CPtbPokeSalonImp;

// The registry key of the sound switch (its default value, "%d" text; missing means on).
inline constexpr const char* kSoundSettingKey = "Software\\zeltro\\insound";

class CPtbPokeGameManager {
 public:
  CPtbPokeGameManager();
  virtual ~CPtbPokeGameManager();
  CPtbPokeGameManager(const CPtbPokeGameManager&) = delete;
  CPtbPokeGameManager& operator=(const CPtbPokeGameManager&) = delete;

  virtual void Disconnect();
  // Loads the table bitmaps, hosts the socket control (hidden child 20481 of `parent`),
  // keeps its dispatch interface (left empty when the control or the interface is missing:
  // then nothing is ever sent) and stores the seat count.
  virtual void CreateSocket(HWND parent, int16_t seatCount);
  virtual void LoadTableBitmaps() = 0;

  void SetPlayerMode(int32_t isPlayer);
  void SetReviewMode(int32_t review);
  void SetDoubleDesk(int32_t doubleDesk);
  void SetGameTypes(int16_t serviceType, int16_t gameType, int16_t subType);
  void SetSeatCount(int16_t seatCount);
  void ReadSoundSetting();
  void WriteSoundSetting();
  // Stores a sound switch as the key's default value ("%d" text), creating the key when it is
  // missing; false when the key can be neither opened nor created.
  static bool StoreSoundSetting(int32_t sound);

  // Tests and the table window hand a socket object of their own (a counted reference).
  void AttachSocket(IDispatch* socket);

  int32_t m_nSound = 1;
  IDispatch* m_pSocket = nullptr;  // counted reference
  std::unique_ptr<platform::com::AxControl> m_wndSocket;

 protected:
  // The base body of Disconnect (the destructor's).
  void CloseSocket();
  // Hands the socket (a counted reference) to the play table.
  static void GiveSocketToTable(CPtbPokeSalonImp* table, IDispatch* socket);
  static void SetTableSound(CPtbPokeSalonImp* table, int32_t sound);
};

// The manager over the five part classes. Chat and PersonList provide SetSocket(IDispatch*)
// (chat only) and RegisterSkinWindow(); the Table class is a CPtbPokeSalonImp.
template <class Table, class SeatShowBoard, class Chat, class HandShowBoard, class PersonList>
class CPtbCommGameManagerWithHandReview_With_SubType : public CPtbPokeGameManager {
 public:
  // The four part objects exist in both modes; the play table comes later by NewTable.
  CPtbCommGameManagerWithHandReview_With_SubType() {
    m_pSeatShowBoard = new SeatShowBoard;
    m_pHandShowBoard = new HandShowBoard;
    m_pChat = new Chat;
    m_pPersonList = new PersonList;
  }

  ~CPtbCommGameManagerWithHandReview_With_SubType() override {
    delete m_pPersonList;
    m_pPersonList = nullptr;
    delete m_pSeatShowBoard;
    m_pSeatShowBoard = nullptr;
    delete m_pChat;
    m_pChat = nullptr;
    delete m_pTable;
    m_pTable = nullptr;
    delete m_pHandShowBoard;
    m_pHandShowBoard = nullptr;
  }

  void Disconnect() override {}

  virtual void InitParts() {
    if (GetTableModeGlobals().reviewMode) {
      if (m_pHandShowBoard) m_pHandShowBoard->Init();
    } else if (m_pChat) {
      m_pChat->Init();
    }
    if (m_pSeatShowBoard) m_pSeatShowBoard->Init();
    if (m_pTable) m_pTable->Init();
    if (m_pPersonList) m_pPersonList->Init();
  }
  virtual void InitChat() {
    if (!GetTableModeGlobals().reviewMode && m_pChat) m_pChat->Init2();
  }
  virtual BOOL CreateSeatShowBoard(HWND window, HWND parent) { return m_pSeatShowBoard->Create(window, parent); }
  virtual BOOL CreateHandShowBoard(HWND window, HWND parent) { return m_pHandShowBoard->Create(window, parent); }
  virtual BOOL CreateChat(HWND window, HWND parent) {
    if (GetTableModeGlobals().reviewMode) return TRUE;
    if (!m_pChat->Create(window, parent)) return FALSE;
    m_pChat->SetSocket(m_pSocket);
    m_pChat->RegisterSkinWindow();
    return TRUE;
  }
  BOOL CreatePersonList(HWND window, HWND parent) {
    if (!m_pPersonList->Create(window, parent)) return FALSE;
    m_pPersonList->RegisterSkinWindow();
    return TRUE;
  }
  virtual BOOL SetUpTable(HWND window, HWND parent) {
    if (!m_pTable) return FALSE;
    const bool review = GetTableModeGlobals().reviewMode != 0;
    m_pTable->SetShowBoards(m_pSeatShowBoard, review ? m_pHandShowBoard : nullptr);
    if (!m_pTable->Create(window, parent)) return FALSE;
    m_pTable->SetPersonList(m_pPersonList);
    if (review) {
      m_pTable->LoadHandReview();
    } else {
      GiveSocketToTable(m_pTable, m_pSocket);
      m_pTable->Connect();
    }
    ReadSoundSetting();
    SetTableSound(m_pTable, m_nSound);
    return TRUE;
  }
  virtual void MoveHandShowBoard(int x, int y, int cx, int cy) { m_pHandShowBoard->Move(x, y, cx, cy); }
  virtual void MoveSeatShowBoard(int x, int y, int cx, int cy) { m_pSeatShowBoard->Move(x, y, cx, cy); }
  virtual void MoveTable(int x, int y, int cx, int cy) {
    if (m_pTable) m_pTable->Move(x, y, cx, cy);
  }
  virtual void MoveChat(int x, int y, int cx, int cy) { m_pChat->Move(x, y, cx, cy); }
  virtual Table* NewTable(int16_t subType) = 0;

  Table* m_pTable = nullptr;
  SeatShowBoard* m_pSeatShowBoard = nullptr;
  Chat* m_pChat = nullptr;
  HandShowBoard* m_pHandShowBoard = nullptr;
  PersonList* m_pPersonList = nullptr;
};
