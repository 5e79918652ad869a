// The avatar items: default pictures by sex, the server's avatar lists with the names they may
// carry, the login answer's default items, the seats they are shown at and the adverts handed
// to seats that show a default picture.
#include <unistd.h>

#include <filesystem>

#include "platform/base/path.h"
#include "table_framework/avatar_manager.h"
#include "table_framework/tests/session_fixture.h"

using namespace session_test;

namespace {

// A throwaway game directory with the config and qvshow folders under it, deleted again by the
// destructor. The process id in the name keeps parallel test processes apart, and the counter
// separates folders made within one process. Root() is the Windows-style path handed to the
// manager, while Dir() is the native path for std::filesystem calls.
class GameFolder {
 public:
  explicit GameFolder(const std::string& ini) {
    dir_ = std::filesystem::temp_directory_path() /
           ("torvane_avatars_" + std::to_string(getpid()) + "_" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_ / "config");
    std::filesystem::create_directories(dir_ / "qvshow");
    root_ = platform::ToWindowsPath(dir_.string());
    // An empty text writes no configuration file at all, which is how the missing-file case is set
    // up.
    if (!ini.empty()) platform::WriteWholeFile(root_ + "\\config\\avatarconfig.ini", ini);
  }
  ~GameFolder() { std::filesystem::remove_all(dir_); }
  const std::string& Root() const { return root_; }
  std::string Picture(const std::string& name) const { return root_ + "\\qvshow\\" + name; }
  // Six bytes are enough, because the tests look for a regular file of that name and never decode
  // a picture.
  void AddPicture(const std::string& name) const { platform::WriteWholeFile(Picture(name), "GIF89a"); }
  const std::filesystem::path& Dir() const { return dir_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::string root_;
};

// The two default pictures differ in extension as well as name, so a mix-up of the sexes shows in
// a path comparison.
const char* const kConfig =
    "[PUBLIC]\nAvactOrigionSize=120,200\nAvactCoreRect=10,20,100,180\n"
    "defaultavatarmale=male.gif\ndefaultavatarfemale=female.png\n";

struct Shown {
  int16_t seat;
  CAvact_Adv_Item* item;
};

// Records the ShowAvatars calls in the order they arrive. The item pointers are borrowed: the
// manager's m_items owns the objects, so they are valid only while those items exist.
class AvatarTable : public TestTable {
 public:
  void ShowAvatars(int16_t seat, CAvact_Adv_Item* item) override { shown.push_back({seat, item}); }
  std::vector<Shown> shown;
};

// One 176-byte avatar entry in network order.
std::vector<uint8_t> AvatarEntry(uint32_t id, const std::string& picture) {
  // Everything not set below stays zero, so a picture name shorter than 40 bytes is followed by a
  // zero. The id goes into bytes 0 to 3 with the high byte first, and the name field starts at
  // byte 100.
  std::vector<uint8_t> e(AvatarWireRecord::kSize, 0);
  e[0] = uint8_t(id >> 24), e[1] = uint8_t(id >> 16), e[2] = uint8_t(id >> 8), e[3] = uint8_t(id);
  // The copy stops at 40 bytes so that a long name cannot run into what follows the name field.
  std::memcpy(e.data() + 100, picture.data(), std::min<size_t>(picture.size(), 40));
  return e;
}

class AvatarManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetTableModeGlobals();
    // The root has to be set before LoadConfig, which takes no path itself and finds
    // config\avatarconfig.ini under the root.
    manager().SetRootPath(folder.Root().c_str());
    manager().LoadConfig();
  }
  CAvact_Manager& manager() { return table.m_AvactManager; }
  void List(std::initializer_list<std::vector<uint8_t>> entries) {
    // The joined bytes are held in a named local so that they outlive AddAvatarItems, which reads
    // the list attached to them.
    const std::vector<uint8_t> body = Cat(entries);
    AvatarListMessage list;
    list.Attach(body.data(), body.size());
    manager().AddAvatarItems(list);
  }
  PersonRecord* Player(uint32_t id, int16_t seat, int16_t sex) {
    // AddPerson takes no sex, so it is set on the returned record. It must be set before the
    // manager is asked for a default picture.
    PersonRecord* p = table.AddPerson(id, "u", "n", seat, kPersonStatusPlaying);
    p->sex = sex;
    return p;
  }

  // Declared before the table, so the folder is already filled when SetUp runs and is removed only
  // after the table is gone.
  GameFolder folder{kConfig};
  AvatarTable table;
};

TEST_F(AvatarManager, DefaultPictureBySexFromTheConfiguration) {
  PersonRecord* man = Player(1, 0, 1);
  PersonRecord* woman = Player(2, 1, 0);
  PersonRecord* other = Player(3, 2, -1);  // any value but 0 is a man
  std::string out;
  manager().GetDefaultAvatar(*man, out);
  EXPECT_EQ(out, folder.Picture("male.gif"));
  manager().GetDefaultAvatar(*woman, out);
  EXPECT_EQ(out, folder.Picture("female.png"));
  manager().GetDefaultAvatar(*other, out);
  EXPECT_EQ(out, folder.Picture("male.gif"));
  EXPECT_EQ(manager().m_sizeOrigin.cx, 120);
  EXPECT_EQ(manager().m_sizeOrigin.cy, 200);

  // Read once: a changed file does not change the names of this table.
  platform::WriteWholeFile(folder.Root() + "\\config\\avatarconfig.ini", "[PUBLIC]\ndefaultavatarmale=x.gif\n");
  manager().GetDefaultAvatar(*man, out);
  EXPECT_EQ(out, folder.Picture("male.gif"));
}

TEST(AvatarManagerConfig, MissingFileOrNamesThatAreNotPlainGiveThePictureFolderAlone) {
  // The first round has no file, the second has names with a parent path and a drive. Both must
  // end as the folder path with its trailing backslash and nothing after it, so a refused name
  // never becomes part of a path.
  for (const char* ini : {"", "[PUBLIC]\ndefaultavatarmale=..\\..\\secret.gif\ndefaultavatarfemale=C:\\x.png\n"}) {
    GameFolder folder(ini);
    AvatarTable table;
    table.m_AvactManager.SetRootPath(folder.Root().c_str());
    table.m_AvactManager.LoadConfig();
    PersonRecord* p = table.AddPerson(1, "u", "n", 0, kPersonStatusPlaying);
    std::string out;
    p->sex = 1;
    table.m_AvactManager.GetDefaultAvatar(*p, out);
    EXPECT_EQ(out, folder.Root() + "\\qvshow\\") << ini;
    p->sex = 0;
    table.m_AvactManager.GetDefaultAvatar(*p, out);
    EXPECT_EQ(out, folder.Root() + "\\qvshow\\") << ini;
    // Neither round gives an AvactCoreRect, so the rectangle keeps its zero.
    EXPECT_EQ(table.m_AvactManager.m_rcCore.right, 0);
  }
}

// Two dots in a row are refused even inside a name, as in a..b.gif, and so are separators, drive
// colons and wildcards. The byte pair 95 5C must pass: its second byte equals a backslash but
// belongs to a double-byte character, so the check has to step by character and not by byte.
TEST(AvatarPictureNames, OnlyPlainNamesPass) {
  struct Case {
    const char* name;
    bool plain;
  } cases[] = {
      {"face.gif", true},        {"头像.png", true},      {"\x95\x5C.gif", true},  // trail byte 0x5C
      {"", false},               {"..", false},           {"a..b.gif", false},
      {"..\\x.gif", false},      {"sub\\x.gif", false},   {"sub/x.gif", false},
      {"C:x.gif", false},        {"*.gif", false},        {"a?.gif", false},
      {"\\\\host\\x.gif", false}, {"x.gif\\", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsPlainPictureName(c.name), c.plain) << c.name;
}

TEST_F(AvatarManager, AvatarListNamesAPictureOnlyWhenItIsAPlainRegularFile) {
  folder.AddPicture("face.gif");
  folder.AddPicture("male.gif");
  // A directory with a picture's name shows that existing is not enough; it must be a regular
  // file.
  std::filesystem::create_directories(folder.Dir() / "qvshow" / "folder.gif");
  // This file really exists one level above qvshow, so ..\secret.gif would be found if the name
  // were joined without a check. The expected fallback therefore proves the refusal, not a missing
  // file.
  platform::WriteWholeFile(folder.Root() + "\\secret.gif", "GIF89a");
  const struct {
    const char* name;
    const char* expected;  // picture in the avatar folder
  } cases[] = {
      {"face.gif", "face.gif"},    {"FACE.GIF", "FACE.GIF"},  // the platform's names are case-blind
      {"missing.gif", "male.gif"}, {"folder.gif", "male.gif"}, {"..\\secret.gif", "male.gif"},
      {"*.gif", "male.gif"},       {"", "male.gif"},
  };
  // A fresh id for each case, because a person who already has an item keeps it and a later list
  // would change nothing.
  uint32_t id = 100;
  for (const auto& c : cases) {
    Player(id, 0, 1);
    List({AvatarEntry(id, c.name)});
    CAvact_Adv_Item* item = manager().FindItem(static_cast<int32_t>(id));
    ASSERT_NE(item, nullptr) << c.name;
    // FACE.GIF is found although the file is face.gif, and the item keeps the spelling the server
    // sent.
    EXPECT_EQ(std::string(item->m_szPath), folder.Picture(c.expected)) << c.name;
    ++id;
  }
}

TEST_F(AvatarManager, AvatarListMakesOneItemPerPlayingPerson) {
  folder.AddPicture("a.gif");
  folder.AddPicture("b.gif");
  Player(1, 0, 1);
  table.AddPerson(2, "w", "w", 1, kPersonStatusWatching);
  table.AddPerson(3, "r", "r", 1, 3);  // neither player nor watcher
  Player(4, 2, 0);
  // The second entry of person 1 in the same list and a later list are ignored; 99 is unknown.
  List({AvatarEntry(1, "a.gif"), AvatarEntry(2, "a.gif"), AvatarEntry(3, "a.gif"), AvatarEntry(1, "b.gif"),
        AvatarEntry(99, "a.gif")});
  // The ignored entry for person 1 does not stop the one after it: person 4 still gets an item.
  List({AvatarEntry(1, "b.gif"), AvatarEntry(4, "b.gif")});
  ASSERT_EQ(manager().Items().size(), 2u);
  const CAvact_Adv_Item& first = *manager().Items()[0];
  EXPECT_EQ(first.m_nId, 1);
  EXPECT_EQ(std::string(first.m_szPath), folder.Picture("a.gif"));
  EXPECT_EQ(first.m_nType, 1);
  // A person's item carries -1 here, whereas the adverts made in a later test carry 1.
  EXPECT_EQ(first.m_nAdvId, -1);
  EXPECT_EQ(first.m_nShowLen, 60);
  EXPECT_EQ(first.m_nInterval, 60);
  // The four values are those of AvactCoreRect in the configuration, in the same order.
  EXPECT_EQ(first.m_rcCore[0], 10);
  EXPECT_EQ(first.m_rcCore[1], 20);
  EXPECT_EQ(first.m_rcCore[2], 100);
  EXPECT_EQ(first.m_rcCore[3], 180);
  EXPECT_EQ(manager().Items()[1]->m_nId, 4);
  EXPECT_EQ(manager().FindItem(2), nullptr);
  EXPECT_EQ(manager().FindItem(3), nullptr);
  EXPECT_TRUE(table.shown.empty());  // the lists show nothing
}

TEST_F(AvatarManager, LongPathsAreCutOnACharacterBoundary) {
  // A root whose picture path is longer than what an item holds.
  std::string deep = folder.Root();
  std::filesystem::path dir = folder.Dir();
  // Grows the native path and its code page 936 form side by side. Each round adds a backslash and
  // five two-byte characters, 11 bytes, so a shorter root ends at 240 to 250 bytes. The 16 bytes
  // of \qvshow\male.gif then always push it past 250.
  while (deep.size() < 240) {
    dir /= "深层文件夹";
    deep += "\\" + platform::Utf8ToCp936("深层文件夹");
  }
  // Only the config folder is made here: a default picture's path is built without the file having
  // to exist.
  std::filesystem::create_directories(dir / "config");
  std::filesystem::copy_file(folder.Dir() / "config" / "avatarconfig.ini", dir / "config" / "avatarconfig.ini");
  AvatarTable t;
  t.m_AvactManager.SetRootPath(deep.c_str());
  t.m_AvactManager.LoadConfig();
  t.AddPerson(1, "u", "n", 0, kPersonStatusPlaying)->sex = 1;
  t.m_AvactManager.AddDefaultItems();
  ASSERT_EQ(t.m_AvactManager.Items().size(), 1u);
  const std::string path = t.m_AvactManager.Items()[0]->m_szPath;
  EXPECT_LE(path.size(), 250u);
  // A cut that would split a two-byte character drops its first half too, so 249 is allowed beside
  // 250.
  EXPECT_GE(path.size(), 249u);
  EXPECT_EQ(path, CutCp936Text(deep + "\\qvshow\\male.gif", 250));
}

TEST_F(AvatarManager, LoginAnswerGivesDefaultsAndShowsEveryItemAtItsSeat) {
  folder.AddPicture("face.gif");
  Player(1, 0, 1);
  Player(2, 3, 0);
  table.AddPerson(3, "w", "w", 0, kPersonStatusWatching);
  Player(4, 1, 1);
  // Person 4 has an item before the defaults are added, so AddDefaultItems makes two more and the
  // total is 3. The watcher gets none.
  List({AvatarEntry(4, "face.gif")});
  manager().AddDefaultItems();
  ASSERT_EQ(manager().Items().size(), 3u);
  EXPECT_EQ(std::string(manager().FindItem(1)->m_szPath), folder.Picture("male.gif"));
  EXPECT_EQ(std::string(manager().FindItem(2)->m_szPath), folder.Picture("female.png"));
  EXPECT_EQ(manager().FindItem(3), nullptr);

  // Person 4 got the first item but is shown last, because the order follows the persons and not
  // the items.
  manager().AssignSeats();
  ASSERT_EQ(table.shown.size(), 3u);  // person list order
  EXPECT_EQ(table.shown[0].seat, 0);
  EXPECT_EQ(table.shown[0].item, manager().FindItem(1));
  EXPECT_EQ(table.shown[1].seat, 3);
  EXPECT_EQ(table.shown[2].seat, 1);
  EXPECT_EQ(table.shown[2].item, manager().FindItem(4));
}

TEST_F(AvatarManager, AdvertsGoToSeatsShowingADefaultPicture) {
  folder.AddPicture("face.gif");
  Player(1, 2, 1);   // default: marked
  Player(2, 5, 0);   // default: marked
  Player(3, 1, 1);   // own picture
  Player(4, 40, 1);  // outside the seats: shown, never marked
  List({AvatarEntry(3, "face.gif")});
  manager().AddDefaultItems();
  std::vector<CAvact_Adv_Item*> adverts;
  // The raw pointers are kept for the comparison below, while ownership moves into m_items.
  for (int i = 0; i < 3; ++i) {
    auto advert = std::make_unique<CAvact_Adv_Item>();
    advert->m_nAdvId = 1;
    adverts.push_back(advert.get());
    table.m_AvactManager.m_items.push_back(std::move(advert));
  }
  manager().AssignSeats();
  // Four persons come first, then the three adverts, which is why the adverts are looked up from
  // index 4.
  ASSERT_EQ(table.shown.size(), 7u);
  EXPECT_EQ(table.shown[3].seat, 40);
  // Each search starts one seat after the previous one started, so all three find seat 2.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(table.shown[4 + i].seat, 2);
    EXPECT_EQ(table.shown[4 + i].item, adverts[static_cast<size_t>(i)]);
  }

  // With fewer seats than marks would need, the marks stay inside the seat count.
  table.shown.clear();
  // Seats 0 and 1 remain, so the marks at 2 and 5 fall away. The four persons are still shown at
  // their own seats, including seat 40.
  SetTableSeatCount(2);
  manager().AssignSeats();
  EXPECT_EQ(table.shown.size(), 4u);  // no seat below 2 is marked: no advert
}

// Through the dispatcher: an avatar list and the login answer.
class AvatarSession : public SessionFixture {};

// The list gives person 8 an item and passes over the watcher. The login answer then adds the
// default for the local person, id 7, and still leaves the watcher without one.
TEST_F(AvatarSession, AvatarListThenLoginAnswerMakeTheItems) {
  GameFolder folder(kConfig);
  folder.AddPicture("face.gif");
  table->m_AvactManager.SetRootPath(folder.Root().c_str());
  table->m_AvactManager.LoadConfig();
  table->AddPerson(8, "other", "other", 2, kPersonStatusPlaying, 3)->sex = 0;
  table->AddPerson(9, "watcher", "watcher", 2, kPersonStatusWatching, 3);
  Status(1);
  ASSERT_TRUE(Send(framework_code::kPersonGroupFirst + framework_code::kAvatarListOffset,
                   Cat({AvatarEntry(8, "face.gif"), AvatarEntry(9, "face.gif")})));
  ASSERT_EQ(table->m_AvactManager.Items().size(), 1u);
  EXPECT_EQ(std::string(table->m_AvactManager.FindItem(8)->m_szPath), folder.Picture("face.gif"));
  Login(1, 0, 200);
  ASSERT_EQ(table->m_AvactManager.Items().size(), 2u);
  EXPECT_EQ(std::string(table->m_AvactManager.FindItem(7)->m_szPath), folder.Picture("female.png"));
  EXPECT_EQ(table->m_AvactManager.FindItem(9), nullptr);
}

}  // namespace
