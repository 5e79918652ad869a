// CAvact_Manager: the table's avatar items. It reads config\avatarconfig.ini below the game
// folder, makes one item per playing person (the picture the server's avatar list names, else
// the default picture for the person's sex) and, at each login answer, has the play table show
// every item at its seat. It owns the items: an item is never removed, replaced or moved while
// the manager lives, because the avatar board control and the avatar item windows keep their
// addresses.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win/handles.h"
#include "table_framework/avatar_item.h"

class AvatarListMessage;
class CPtbPokeSalonImp;
struct PersonRecord;

// A picture or movie name taken from the server or from a file: not empty, no folder
// separator, no "..", ":", "*" or "?" (cp936-aware: a trail byte 0x5C is part of its
// character). Anything else could name a file outside the folder it is joined to.
bool IsPlainPictureName(std::string_view name);
// Whether a regular file exists at exactly this path (Windows form, cp936); no pattern.
bool IsRegularPictureFile(const std::string& path);

class CAvact_Manager {
 public:
  CAvact_Manager();
  virtual ~CAvact_Manager();
  CAvact_Manager(const CAvact_Manager&) = delete;
  CAvact_Manager& operator=(const CAvact_Manager&) = delete;

  void SetRootPath(const char* root);
  void SetOwnerTable(CPtbPokeSalonImp* table) { m_pTable = table; }
  // The avatar folder "%s\\qvshow", the picture size and the core rectangle of every item.
  void LoadConfig();
  // The default picture for the person's sex (16-bit sex 0: the female one); the two names are
  // read from the file the first time.
  void GetDefaultAvatar(const PersonRecord& person, std::string& out);
  // The first item of that person, else null.
  CAvact_Adv_Item* FindItem(int32_t id);
  // One avatar list (3110 + 50k): an item for every listed playing person without one, with
  // the picture the entry names when it is a plain name of a file in the avatar folder.
  void AddAvatarItems(const AvatarListMessage& list);
  // The login answer: a default item for every person who is not a watcher and has none.
  void AddDefaultItems();
  // Has the play table show every item at its seat, then hands the adverts to the seats that
  // show a default avatar.
  void AssignSeats();
  // The advert feed config\advrss.xml, read through the platform's XML document class. This
  // machine has no such class: the advert folder is set and no advert is added.
  void LoadAdverts(int32_t gameId, int32_t gameSubId);

  const std::vector<std::unique_ptr<CAvact_Adv_Item>>& Items() const { return m_items; }

  std::string m_strShowFolder;
  std::string m_strAdvFolder;
  std::string m_strRootPath;
  std::string m_strDefaultMale;
  std::string m_strDefaultFemale;
  std::vector<std::unique_ptr<CAvact_Adv_Item>> m_items;
  SIZE m_sizeOrigin{};
  RECT m_rcCore{};
  CPtbPokeSalonImp* m_pTable = nullptr;  // not owned

 private:
  std::string ConfigFile() const;
  // A new avatar item of the person with the path cut to what the readers take.
  void AddAvatarItem(uint32_t id, const std::string& path);
};
