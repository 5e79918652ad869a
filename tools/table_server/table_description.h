// What the server takes from the lobby's table description (the INI file the lobby stand-in
// opens, assets/resources/table.ini): the seat count, the desk and the persons. Persons with
// `computer=1` are computer players the server seats itself; `avatar=` names a person's
// picture for the avatar list. Texts are UTF-8 in the file and cp936 here.
//
// And the maps a hand may be dealt from: the link folder's map.txt, the same file the
// table's map dialog lists, so that a map index chosen there names the same map here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/table_server/server_frames.h"

struct TableDescription {
  int seats = 6;
  int16_t desk = 0;
  std::vector<ServerPerson> persons;  // in the order of the file's [person<n>] sections
};

// False with a reason when the file cannot be read or names no seats.
bool ReadTableDescription(const std::string& path, TableDescription& out, std::string* error = nullptr);

// One map: the cells whose value is above 0 take tiles.
struct ServerMap {
  std::string name;
  int rows = 0;
  int cols = 0;
  std::vector<uint8_t> cells;  // rows * cols values 0 to 15
};

// The maps of a map.txt in list order; maps whose rows * cols lies outside 1..250 are left
// out (a layout holds at most 250 cells), as the map dialog leaves them out. A map with
// fewer than two tile cells is played on its whole rectangle. At most 256 entries are read.
std::vector<ServerMap> ReadMaps(const std::string& path);
// The map used when no file gives one: 8 rows of 12 tiles.
ServerMap DefaultMap();
