// The table's catalogue of magic actions (config\actionconfig.ini below the game folder) and
// what the table does with a received one (3040): the pop-up through the play table and the
// chat line, handed to the chat control as an ActionChatLine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/com.h"

class CPtbPokeSalonImp;

// One action of the catalogue. The texts are BSTRs made from the file's cp936 text; the
// accessors give them back as cp936.
class CActionItem {
 public:
  CActionItem() = default;
  virtual ~CActionItem();
  CActionItem(const CActionItem&) = delete;
  CActionItem& operator=(const CActionItem&) = delete;

  std::string Name() const { return Text(m_bstrName); }
  std::string Preview() const { return Text(m_bstrPreview); }
  std::string Swf() const { return Text(m_bstrSwf); }
  std::string Price() const { return Text(m_bstrPrice); }
  void SetName(std::string_view cp936) { Assign(m_bstrName, cp936); }
  void SetPreview(std::string_view cp936) { Assign(m_bstrPreview, cp936); }
  void SetSwf(std::string_view cp936) { Assign(m_bstrSwf, cp936); }
  void SetPrice(std::string_view cp936) { Assign(m_bstrPrice, cp936); }

  int32_t m_nID = 0;          // with the type index, names the action in 3040
  int16_t m_nTypeIndex = 0;   // t of the section "TYPE%d"
  BSTR m_bstrName = nullptr;
  BSTR m_bstrPreview = nullptr;  // full path of the preview picture
  BSTR m_bstrSwf = nullptr;      // full path of the movie
  BSTR m_bstrPrice = nullptr;    // as written in the file; shown, never computed with
  SIZE m_sizeShow{300, 300};     // the pop-up's size

 private:
  static std::string Text(BSTR s);
  static void Assign(BSTR& member, std::string_view cp936);
};

// The record that carries one action's chat line to the chat control (its operation 39), read
// in place there. Little-endian in memory; the item's address is pointer-sized here, so the
// record is 532 bytes followed by the pointer.
#pragma pack(push, 4)
struct ActionChatLine {
  static constexpr size_t kTextSize = 512;
  static constexpr size_t kMaxTextBytes = 510;

  uint8_t kind;              // 1
  uint8_t unset1[3];
  int32_t zero;              // 0
  uint8_t unset8[8];
  char text[kTextSize];      // cp936, at most 510 bytes, the rest zero
  uint16_t firstLength;      // the line's first form in UTF-16 code units
  uint16_t secondLength;     // firstLength + the action name's UTF-16 length + 10
  const CActionItem* item;   // the action, null for lines that are not an action's
};
#pragma pack(pop)
static_assert(offsetof(ActionChatLine, zero) == 4 && offsetof(ActionChatLine, text) == 16 &&
              offsetof(ActionChatLine, firstLength) == 528 && offsetof(ActionChatLine, secondLength) == 530 &&
              offsetof(ActionChatLine, item) == 532);
static_assert(sizeof(ActionChatLine) == 532 + sizeof(void*));

// A chat line record over every byte zeroed: kind 1, the text cut to 510 bytes on a character
// boundary, the two lengths and the item.
void FillActionChatLine(ActionChatLine& line, std::string_view text, uint16_t firstLength, uint16_t secondLength,
                        const CActionItem* item);

// At most max bytes of cp936 text, never ending inside a double-byte character.
std::string CutCp936Text(std::string_view text, size_t max);

class CAction_Manager {
 public:
  // The catalogue is capped: more types or items than this in the file are not read.
  static constexpr int kMaxTypes = 64;
  static constexpr int kMaxItemsPerType = 256;

  CAction_Manager() = default;
  virtual ~CAction_Manager();
  CAction_Manager(const CAction_Manager&) = delete;
  CAction_Manager& operator=(const CAction_Manager&) = delete;

  void SetRootPath(const char* root) { m_strRootPath = root ? root : ""; }
  void SetOwnerTable(CPtbPokeSalonImp* table) { m_pTable = table; }
  // Reads the catalogue; a missing file gives an empty one. Called once at the table's set-up.
  void LoadConfig();
  // The first item of that type section with that id, else null.
  CActionItem* FindItem(int typeIndex, int32_t id) const;
  // A received 3040 body: the pop-up when the action is known, and its chat line when the
  // sender and the action are known.
  void OnMagicAction(const uint8_t* body, size_t length);

  int GetCount() const { return static_cast<int>(m_items.size()); }
  CActionItem* GetItem(int index) const {
    return index >= 0 && index < GetCount() ? m_items[static_cast<size_t>(index)].get() : nullptr;
  }

  std::string m_strSwfFolder;
  std::string m_strPreviewFolder;
  std::string m_strRootPath;
  // Never changed after LoadConfig: the dialogs, the preview grid and the chat keep item pointers.
  std::vector<std::unique_ptr<CActionItem>> m_items;
  CPtbPokeSalonImp* m_pTable = nullptr;
};
