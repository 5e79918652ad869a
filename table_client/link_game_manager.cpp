#include "table_client/link_game_manager.h"

#include "platform/win/gdi.h"
#include "table_client/salon_app.h"

void LoadLinkTableBitmaps() {
  TableBitmaps& b = GetTableBitmaps();
  b.showBoard1 = nullptr;
  b.showBoard2 = nullptr;
  b.showBoard3 = nullptr;
  HBITMAP background = nullptr;
  if (HINSTANCE lib = theApp.GetGameLibrary()) background = LoadBitmapA(lib, "TABLE_BK2");
  // A second load (a new table window) replaces the old picture instead of leaking it.
  if (b.tableBackground && b.tableBackground != background) DeleteObject(b.tableBackground);
  b.tableBackground = background;
}
