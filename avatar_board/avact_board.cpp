/*
 * Draws one item into a child window and steps its frames. Paint, Redraw and the erase message
 * lead to Draw, which picks DrawImage or DrawFlash by the kind of item, while timer ticks go
 * straight to DrawImage. The picture and the movie player are made at the first draw that needs
 * them, so creating the window reads no file. The box size and the next window id are shared by
 * all windows of the module.
 */
#include "avatar_board/avact_board.h"

#include <cstring>
#include <stdexcept>

#include "platform/base/text.h"
#include "platform/com/dispatch.h"
#include "platform/com/host.h"
#include "platform/win/gdi.h"
#include "platform/win/shell.h"

namespace {

// The step of 10 leaves room for the movie's child window, which takes the id above its parent's:
// 5001 inside 5000.
UINT g_nextWindowId = kAvactFirstWindowId;
SIZE g_box{90, 160};
// The part of a picture that a core rectangle shows is always 90 x 160 pixels, whatever the box.
constexpr LONG kCoreWidth = 90;
constexpr LONG kCoreHeight = 160;

void RegisterAvactClass() {
  HINSTANCE inst = platform::win::ThisModuleInstance();
  WNDCLASSEXA existing{};
  if (GetClassInfoExA(inst, kAvactWindowClass, &existing)) return;
  WNDCLASSA wc{};
  // CS_DBLCLKS makes Windows send WM_LBUTTONDBLCLK; without it a double click would not reach
  // OpenLink.
  wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = DefWindowProcA;
  wc.hInstance = inst;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<intptr_t>(COLOR_BTNFACE + 1));
  wc.lpszClassName = kAvactWindowClass;
  if (!RegisterClassA(&wc)) throw std::runtime_error("avactwnd: the window class cannot be registered");
}

// The item's text field, up to its first zero and never past its size.
std::string Field(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

}  // namespace

CAvact_Board::CAvact_Board() {
  m_hFont = CreateFontA(12, 6, 0, 0, 500, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "宋体");
}

CAvact_Board::~CAvact_Board() {
  m_pAnimation.reset();
  if (m_hFont) DeleteObject(m_hFont);
  m_pMovie.reset();
  if (m_hWnd && IsWindow(m_hWnd)) DestroyWindow();
}

void CAvact_Board::SetItem(const CAvact_Adv_Item* item) {
  // Addresses are compared, not contents: new data written into the same record keeps the picture
  // already loaded.
  if (item == m_pItem) return;
  m_pItem = item;
  if (m_pAnimation) {
    if (m_hWnd) KillTimer(kAvactFrameTimer);
    m_pAnimation.reset();
  }
  // TRUE asks for an erase, and the erase message is what draws the new item.
  if (m_hWnd && IsWindow(m_hWnd)) Invalidate(TRUE);
}

// Nothing is repainted here; each window picks up the new size at its next draw.
void CAvact_Board::SetBoxSize(int width, int height) { g_box = SIZE{width, height}; }
SIZE CAvact_Board::GetBoxSize() { return g_box; }

BOOL CAvact_Board::Create(HWND parent) {
  m_nWindowId = g_nextWindowId;
  g_nextWindowId += 10;
  if (m_hWnd) return TRUE;
  RegisterAvactClass();
  HWND hwnd = CreateWindowExA(0, kAvactWindowClass, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0, 0,
                              0, 0, parent, reinterpret_cast<HMENU>(static_cast<intptr_t>(m_nWindowId)),
                              platform::win::ThisModuleInstance(), nullptr);
  if (!hwnd) return FALSE;
  // The class itself has only the default procedure, so subclassing is what brings messages to
  // WindowProc. On failure the raw window is destroyed, so that none without its handler stays
  // under the parent.
  if (!SubclassWindow(hwnd)) {
    ::DestroyWindow(hwnd);
    return FALSE;
  }
  return TRUE;
}

void CAvact_Board::Move(const RECT& rect) {
  // IsWindowVisible is also false while a parent is hidden. Such a call changes nothing and must
  // be repeated once the window shows.
  if (!m_hWnd || !IsWindowVisible()) return;
  SetWindowPos(nullptr, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, SWP_NOZORDER);
  Redraw();
}

void CAvact_Board::Redraw() {
  if (!m_pItem || !m_hWnd || !IsWindowVisible()) return;
  HDC dc = GetDC(m_hWnd);
  Draw(dc);
  ReleaseDC(m_hWnd, dc);
}

void CAvact_Board::Paint(HDC dc) { Draw(dc); }

void CAvact_Board::Draw(HDC dc) {
  if (!m_pItem) return;
  if (m_pItem->HasPicture())
    DrawImage(dc);
  else
    DrawFlash(dc);
}

// Expects a client rectangle that starts at 0,0, as GetClientRect gives. For a client of 200 x 200
// and a box of 90 x 160, y0 is 20 and the box is 110..200 across when right, 0..90 when left and
// 55..145 when centred. A box higher than the client gets a negative y0 and sticks out equally
// above and below.
RECT CAvact_Board::ComputeBox(const RECT& c, int16_t align, SIZE box) {
  const LONG y0 = (c.bottom - box.cy - c.top) / 2;
  if (align == kAlignRight) return RECT{c.right - box.cx - c.left, y0, c.right, c.bottom - y0};
  if (align == kAlignLeft) return RECT{0, y0, box.cx, c.bottom - y0};
  const LONG x0 = (c.right - box.cx - c.left) / 2;
  return RECT{x0, y0, x0 + box.cx, y0 + box.cy};
}

void CAvact_Board::DrawImage(HDC dc) {
  // The object stays until SetItem gets another address, so the file is loaded once for an item
  // and not at every frame.
  if (!m_pAnimation) {
    m_pAnimation = std::make_unique<CAnimationImage>();
    m_pAnimation->Load(Field(m_pItem->m_szPath, sizeof m_pItem->m_szPath).c_str());
    m_pAnimation->SetTimerId(kAvactFrameTimer);
    m_pAnimation->SetOwnerWnd(m_hWnd);
    m_pAnimation->NextFrame();
  }
  RECT client{};
  GetClientRect(&client);
  const RECT box = ComputeBox(client, m_nAlign, g_box);
  // Without a core the whole picture is fitted to the box. Otherwise only the core's left and top
  // are used: a core at 25,10 shows the source 25,10 to 115,170.
  if (m_pItem->CoreIsEmpty()) {
    m_pAnimation->Draw(dc, box.left, box.top, box.right, box.bottom);
  } else {
    const RECT source{m_pItem->m_rcCore[0], m_pItem->m_rcCore[1], m_pItem->m_rcCore[0] + kCoreWidth,
                      m_pItem->m_rcCore[1] + kCoreHeight};
    m_pAnimation->DrawPart(dc, box, source);
  }
}

void CAvact_Board::DrawFlash(HDC) {
#ifdef AVACT_BOARD_HOSTS_MOVIES
  // The player is looked for once in the object's life, so a machine without it does not repeat
  // the search at every paint.
  if (!m_bMovieTried) {
    m_bMovieTried = true;
    CLSID clsid{};
    if (SUCCEEDED(CLSIDFromProgID("ShockwaveFlash.ShockwaveFlash", &clsid)) &&
        SUCCEEDED(platform::com::AxControl::Create(clsid, m_hWnd, m_nWindowId + 1, RECT{}, &m_pMovie)) && m_pMovie &&
        m_pMovie->Dispatch()) {
      IDispatch* player = m_pMovie->Dispatch();
      std::u16string movieName = u"Movie", playName = u"Play";
      LPOLESTR names[] = {movieName.data(), playName.data()};
      DISPID movie = -1, play = -1;
      // Both names must resolve before anything is set, and Movie is put before Play is called.
      if (SUCCEEDED(player->GetIDsOfNames(GUID{}, &names[0], 1, 0, &movie)) &&
          SUCCEEDED(player->GetIDsOfNames(GUID{}, &names[1], 1, 0, &play))) {
        const std::u16string path = platform::Cp936ToUtf16(Field(m_pItem->m_szPath, sizeof m_pItem->m_szPath));
        VARIANT v{};
        v.vt = VT_BSTR;
        // The string belongs to this function, which frees it after the call that passes it.
        v.bstrVal = SysAllocString(path.c_str());
        platform::com::DispInvoke(player, movie, DISPATCH_PROPERTYPUT, {v});
        SysFreeString(v.bstrVal);
        platform::com::DispInvoke(player, play, DISPATCH_METHOD, {});
      }
    }
  }
  if (!m_pMovie || !m_pMovie->Window()) return;
  RECT client{};
  GetClientRect(&client);
  // A centred movie fills the whole client area; only the two side alignments use the box.
  const RECT place = m_nAlign == kAlignRight || m_nAlign == kAlignLeft ? ComputeBox(client, m_nAlign, g_box) : client;
  ::SetWindowPos(m_pMovie->Window(), nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER);
#endif
}

bool CAvact_Board::IsOpenableUrl(const std::string& url) {
  const std::string upper = platform::UpperAscii(url);
  size_t scheme = 0;
  if (upper.rfind("HTTP://", 0) == 0)
    scheme = 7;
  else if (upper.rfind("HTTPS://", 0) == 0)
    scheme = 8;
  else
    return false;
  if (url.size() == scheme) return false;
  // The unsigned type lets bytes from 0x80 up pass; as negative chars they would fail the test
  // against 0x20.
  for (unsigned char c : url)
    if (c <= 0x20 || c == '"' || c == 0x7F) return false;
  return true;
}

void CAvact_Board::OpenLink() {
  if (!m_pItem) return;
  const std::string url = Field(m_pItem->m_szUrl, sizeof m_pItem->m_szUrl);
  if (url.empty()) return;
  if (!IsOpenableUrl(url)) {
    OutputDebugStringA("avactwnd: the item's link is not an http or https address, not opened\n");
    return;
  }
  // One argument for the browser, no shell between.
  ShellExecuteA(m_hWnd, "open", "IExplore.exe", url.c_str(), nullptr, SW_SHOWNORMAL);
}

void CAvact_Board::OnTimer(UINT_PTR id) {
  if (id == kAvactFrameTimer) {
    if (m_pAnimation) {
      m_pAnimation->NextFrame();
      HDC dc = GetDC(m_hWnd);
      // Draw's choice is not needed here, because an animation is made only for an item with a
      // picture.
      if (m_pItem) DrawImage(dc);
      ReleaseDC(m_hWnd, dc);
    } else {
      // A tick can still arrive after the picture was dropped; it ends the timer.
      KillTimer(id);
    }
  }
  Default();
}

BOOL CAvact_Board::OnEraseBkgnd(HDC dc) {
  Paint(dc);
  // TRUE says that the background is done, so the class brush does not wipe the picture.
  return TRUE;
}

LRESULT CAvact_Board::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      const LRESULT r = Default();
      if (m_pMovie && m_pMovie->Window()) {
        ::SetWindowPos(m_pMovie->Window(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam), SWP_NOZORDER);
        ::InvalidateRect(m_pMovie->Window(), nullptr, TRUE);
      }
      return r;
    }
    case WM_LBUTTONDBLCLK:
      OpenLink();
      return 0;
    default:
      return CWnd::WindowProc(msg, wParam, lParam);
  }
}
