// The game's map and style lists, as the play table reads them from its link folder: the input
// is the file, read once as map.txt and once as style.txt. Every map kept fits the preview
// board, its cells are cell values and its texts end inside their fields.
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "table_client/maps_styles.h"
#include "tests/fuzz/check.h"

namespace {

std::string ListPath() {
  static const std::string path = "/tmp/torvane_fuzz_list_" + std::to_string(::getpid()) + ".txt";
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  {
    std::ofstream out(ListPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  const std::string file = platform::ToWindowsPath(ListPath());
  std::vector<MapInfo> maps;
  LoadMaps(file, &maps);
  READER_CHECK(maps.size() <= static_cast<size_t>(kMaxMapEntries));
  for (const MapInfo& m : maps) {
    READER_CHECK(m.rows > 0 && m.cols > 0 && static_cast<int64_t>(m.rows) * m.cols <= kMapCells);
    READER_CHECK(std::memchr(m.name, '\0', sizeof m.name) != nullptr);
    for (int16_t c : m.cells) READER_CHECK(c >= 0 && c <= 15);
  }
  std::vector<StyleInfo> styles;
  LoadStyles(file, &styles);
  READER_CHECK(styles.size() <= static_cast<size_t>(kMaxStyleEntries));
  for (const StyleInfo& s : styles) READER_CHECK(std::memchr(s.name, '\0', sizeof s.name) != nullptr);
  ::unlink(ListPath().c_str());
  return 0;
}
