// The resource-file reader, as the table loads the libraries of its game folder: the input
// is the library file. It is loaded as data, and every resource it lists is used the way
// the table uses resources of its type: sounds played, strings loaded at several buffer
// sizes, dialog templates read, bitmaps loaded and drawn, icons and cursors loaded.
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/base/path.h"
#include "platform/base/text.h"
#include "platform/win/gdi.h"
#include "platform/win/module.h"
#include "platform/win/play_sound.h"
#include "platform/win/window.h"
#include "tests/fuzz/check.h"

namespace {

std::string LibraryPath() {
  static const std::string path = "/tmp/torvane_fuzz_res_" + std::to_string(::getpid()) + ".dll";
  return path;
}

const char* IdOf(const platform::win::ResourceId& id) {
  return id.isName ? id.name.c_str() : MAKEINTRESOURCEA(id.number);
}

void Use(HMODULE lib, const platform::win::ResourceEntry& e) {
  const char* type = IdOf(e.type);
  const char* name = IdOf(e.name);
  HRSRC res = FindResourceA(lib, name, type);
  if (!res) return;  // an earlier entry of the same type and name is the one found
  const void* data = LockResource(LoadResource(lib, res));
  const DWORD size = SizeofResource(lib, res);
  if (e.type.isName && platform::EqualsNoCase(e.type.name, "WAVE")) {
    PlaySoundA(static_cast<const char*>(data), nullptr, SND_ASYNC | SND_MEMORY);
    const auto played = platform::win::PlayedSounds();
    if (!played.empty()) READER_CHECK(played.back().bytes.size() <= size);
    PlaySoundA(nullptr, nullptr, 0);
    platform::win::ClearPlayedSounds();
    return;
  }
  if (e.type.isName) return;
  switch (e.type.number) {
    case 6: {  // RT_STRING
      for (int n : {1, 2, 5, 256}) {
        std::vector<char> buf(size_t(n) + 8, '\x7F');
        const int got = LoadStringA(lib, e.name.number, buf.data(), n);
        READER_CHECK(got >= 0 && got < n && buf[size_t(got)] == '\0');
        for (size_t i = size_t(n); i < buf.size(); ++i) READER_CHECK(buf[i] == '\x7F');
      }
      break;
    }
    case 5: {  // RT_DIALOG
      platform::win::DialogTemplate t;
      platform::win::ReadDialogTemplate(data, size, &t);
      break;
    }
    case 2: {  // RT_BITMAP: loaded, then drawn (its pixels are decoded on first drawing)
      HBITMAP bmp = LoadBitmapA(lib, name);
      if (!bmp) break;
      HDC src = CreateCompatibleDC(nullptr);
      HDC dst = CreateCompatibleDC(nullptr);
      HBITMAP target = CreateCompatibleBitmap(nullptr, 8, 8);
      HGDIOBJ oldSrc = SelectObject(src, bmp);
      HGDIOBJ oldDst = SelectObject(dst, target);
      BitBlt(dst, 0, 0, 8, 8, src, 0, 0, SRCCOPY);
      GetPixel(src, 0, 0);
      SelectObject(src, oldSrc);
      SelectObject(dst, oldDst);
      DeleteDC(src);
      DeleteDC(dst);
      DeleteObject(target);
      DeleteObject(bmp);
      break;
    }
    case 3:  // RT_ICON
      if (HICON icon = LoadIconA(lib, name)) DestroyIcon(icon);
      break;
    case 1:  // RT_CURSOR
      if (HCURSOR cursor = LoadCursorA(lib, name)) DestroyCursor(cursor);
      break;
    default:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<platform::win::ResourceEntry> entries;
  const bool readable = platform::win::ReadResourceTable(data, size, &entries);
  {
    std::ofstream out(LibraryPath(), std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  HMODULE lib = LoadLibraryExA(platform::ToWindowsPath(LibraryPath()).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  READER_CHECK((lib != nullptr) == readable);
  if (lib) {
    for (size_t i = 0; i < entries.size() && i < 64; ++i) Use(lib, entries[i]);
    FreeLibrary(lib);
  }
  ::unlink(LibraryPath().c_str());
  return 0;
}
