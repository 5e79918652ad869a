#include "platform/display/display.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <map>

#include "platform/base/text.h"
#include "platform/gfx/image.h"
#include "platform/win/gdi_shapes.h"
#include "platform/win/surface.h"
#include "platform/win/window.h"

namespace platform::display {
namespace {

using gfx::ImageBuffer;

// Premultiplied source over an opaque destination.
uint32_t Over(uint32_t src, uint32_t dst) {
  const uint32_t keep = 255 - (src >> 24);
  auto ch = [&](int shift) {
    const uint32_t v = ((src >> shift) & 0xFF) + (((dst >> shift) & 0xFF) * keep + 127) / 255;
    return std::min<uint32_t>(v, 255) << shift;
  };
  return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

uint64_t Compose(HWND hwnd, ImageBuffer* out, int ox, int oy, gfx::ClipRect clip) {
  uint64_t gen = 0;
  win::Surface* s = win::GetWindowSurface(hwnd);
  if (s) {
    gen += s->generation;
    // A shaped window shows only what its region covers; a layered one with per-pixel alpha is
    // composed over what lies below.
    std::vector<RECT> shape;
    const bool shaped = win::GetWindowShape(hwnd, &shape);
    const bool alpha = win::IsLayeredWithAlpha(hwnd);
    std::vector<uint8_t> inside;
    if (shaped) {
      inside.assign(static_cast<size_t>(s->width) * s->height, 0);
      for (const RECT& r : shape)
        for (int y = std::max<int>(0, r.top); y < std::min<int>(s->height, r.bottom); ++y)
          for (int x = std::max<int>(0, r.left); x < std::min<int>(s->width, r.right); ++x)
            inside[static_cast<size_t>(y) * s->width + x] = 1;
    }
    const int x0 = std::max(clip.left, ox), y0 = std::max(clip.top, oy);
    const int x1 = std::min({clip.right, ox + s->width, out->width});
    const int y1 = std::min({clip.bottom, oy + s->height, out->height});
    for (int y = std::max(0, y0); y < y1; ++y)
      for (int x = std::max(0, x0); x < x1; ++x) {
        if (shaped && !inside[static_cast<size_t>(y - oy) * s->width + (x - ox)]) continue;
        uint32_t& d = out->px[static_cast<size_t>(y) * out->width + x];
        const uint32_t p = s->Row(y - oy)[x - ox];
        d = alpha ? Over(p, d) : (shaped ? p | 0xFF000000u : p);
      }
  }
  RECT rc{};
  GetClientRect(hwnd, &rc);
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const gfx::ClipRect inner{std::max(clip.left, ox), std::max(clip.top, oy),
                            std::min<int>(clip.right, ox + rc.right), std::min<int>(clip.bottom, oy + rc.bottom)};
  for (HWND child : win::ChildrenBottomUp(hwnd)) {
    if (!IsWindowVisible(child)) continue;
    POINT co{0, 0};
    ClientToScreen(child, &co);
    gen += Compose(child, out, ox + (co.x - origin.x), oy + (co.y - origin.y), inner) + 1;
  }
  return gen;
}

// A pop-up that is layered or shaped and owned (directly or further up) by `root`: it is shown
// composed over its owner's picture rather than as a rectangle of its own.
bool IsOverlayOf(HWND hwnd, HWND root) {
  if (!(GetWindowLongPtrA(hwnd, GWL_EXSTYLE) & WS_EX_LAYERED) && !win::GetWindowShape(hwnd, nullptr)) return false;
  for (HWND o = GetWindow(hwnd, GW_OWNER); o; o = GetWindow(o, GW_OWNER))
    if (o == root || (root == nullptr)) return true;
  return false;
}

// Sum of the surface generations and visible children of a window: changes with any redraw.
// The visible overlays the window owns are composed over it, in z-order.
uint64_t ComposeInto(HWND hwnd, ImageBuffer* out) {
  RECT rc{};
  GetClientRect(hwnd, &rc);
  *out = ImageBuffer(std::max<LONG>(0, rc.right - rc.left), std::max<LONG>(0, rc.bottom - rc.top), 0xFF000000);
  uint64_t gen = Compose(hwnd, out, 0, 0, {0, 0, out->width, out->height});
  if (GetWindowLongPtrA(hwnd, GWL_STYLE) & WS_CHILD) return gen;
  POINT origin{0, 0};
  ClientToScreen(hwnd, &origin);
  const std::vector<HWND> tops = win::TopLevelWindowsBottomUp();
  auto self = std::find(tops.begin(), tops.end(), hwnd);
  for (auto it = self == tops.end() ? tops.end() : self + 1; it != tops.end(); ++it) {
    if (!IsWindowVisible(*it) || !IsOverlayOf(*it, hwnd)) continue;
    POINT co{0, 0};
    ClientToScreen(*it, &co);
    gen += Compose(*it, out, co.x - origin.x, co.y - origin.y, {0, 0, out->width, out->height}) + 1;
  }
  return gen;
}

struct Shown {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int width = 0, height = 0;
  uint64_t generation = ~0ull;
};

bool g_running = false;
HWND g_pump = nullptr;
std::map<HWND, Shown> g_shown;
HWND g_focusLost = nullptr;  // lost the display's focus in the current round
HWND g_raised = nullptr;     // the active window as the display last knew it
constexpr UINT_PTR kPumpTimer = 0x7D01;

void Forget(Shown& s) {
  if (s.texture) SDL_DestroyTexture(s.texture);
  if (s.renderer) SDL_DestroyRenderer(s.renderer);
  if (s.window) SDL_DestroyWindow(s.window);
  s = Shown{};
}

HWND WindowOf(Uint32 sdlWindowId) {
  for (auto& [hwnd, s] : g_shown)
    if (s.window && SDL_GetWindowID(s.window) == sdlWindowId) return hwnd;
  return nullptr;
}

UINT VirtualKey(SDL_Keycode k) {
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<UINT>('A' + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<UINT>('0' + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<UINT>(0x70 + (k - SDLK_F1));
  switch (k) {
    case SDLK_BACKSPACE: return 0x08;
    case SDLK_TAB: return 0x09;
    case SDLK_RETURN: case SDLK_KP_ENTER: return 0x0D;
    case SDLK_LSHIFT: case SDLK_RSHIFT: return 0x10;
    case SDLK_LCTRL: case SDLK_RCTRL: return 0x11;
    case SDLK_LALT: case SDLK_RALT: return 0x12;
    case SDLK_ESCAPE: return 0x1B;
    case SDLK_SPACE: return 0x20;
    case SDLK_PAGEUP: return 0x21;
    case SDLK_PAGEDOWN: return 0x22;
    case SDLK_END: return 0x23;
    case SDLK_HOME: return 0x24;
    case SDLK_LEFT: return 0x25;
    case SDLK_UP: return 0x26;
    case SDLK_RIGHT: return 0x27;
    case SDLK_DOWN: return 0x28;
    case SDLK_INSERT: return 0x2D;
    case SDLK_DELETE: return 0x2E;
    default: return 0;
  }
}

// The press before, for telling double clicks by the window system's own rules rather than
// SDL's (which counts clicks over a far wider area): the same button on the same window within
// the double-click time and rectangle, and only for a window whose class asks for double
// clicks; the press after a double click is a plain one again.
struct Press {
  Uint8 button = 0;
  Uint32 time = 0;
  POINT at{};
  HWND target = nullptr;
  bool doubled = false;
};
Press g_lastPress;
constexpr Uint32 kDoubleClickMs = 500;

bool WantsDoubleClicks(HWND hwnd) {
  char name[256] = {};
  if (!GetClassNameA(hwnd, name, sizeof name)) return false;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  const auto inst = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(hwnd, GWLP_HINSTANCE));
  return GetClassInfoExA(inst, name, &wc) && (wc.style & CS_DBLCLKS);
}

bool IsDoubleClick(Uint8 button, Uint32 time, POINT screen) {
  HWND target = GetCapture() ? GetCapture() : WindowFromPoint(screen);
  const Press& last = g_lastPress;
  const bool twice = target && last.target == target && last.button == button && !last.doubled &&
                     time - last.time <= kDoubleClickMs &&
                     std::abs(screen.x - last.at.x) * 2 <= GetSystemMetrics(SM_CXDOUBLECLK) &&
                     std::abs(screen.y - last.at.y) * 2 <= GetSystemMetrics(SM_CYDOUBLECLK) &&
                     WantsDoubleClicks(target);
  g_lastPress = Press{button, time, screen, target, twice};
  return twice;
}

// The window that becomes active when the display gives hwnd the keyboard focus: hwnd itself,
// or, while it is disabled under a modal window, the enabled window it owns.
HWND ActivationTarget(HWND hwnd) {
  if (!IsWindow(hwnd) || !IsWindowVisible(hwnd)) return nullptr;
  if (IsWindowEnabled(hwnd)) return (GetWindowLongA(hwnd, GWL_EXSTYLE) & WS_EX_NOACTIVATE) ? nullptr : hwnd;
  std::vector<HWND> tops = win::TopLevelWindowsBottomUp();
  for (auto it = tops.rbegin(); it != tops.rend(); ++it)
    if (*it != hwnd && GetParent(*it) == hwnd && IsWindowVisible(*it) && IsWindowEnabled(*it)) return *it;
  return nullptr;
}

// The display gave hwnd the keyboard focus: the window system follows, as activation by the
// user does. A loss of focus before it in the same round was a move between our own windows.
void Activate(HWND hwnd) {
  g_focusLost = nullptr;
  HWND target = ActivationTarget(hwnd);
  if (!target) return;
  g_raised = target;
  if (GetActiveWindow() != target) SetActiveWindow(target);
}

// After a round of events: a loss of focus that no gain followed means another program has
// the keyboard, and the application is deactivated (foreground-only input stops). The other
// way round, a window that the application activated itself is raised on the display.
void SyncActivation() {
  HWND lost = g_focusLost;
  g_focusLost = nullptr;
  HWND active = GetActiveWindow();
  SDL_Window* focus = SDL_GetKeyboardFocus();
  if (lost && active && !(focus && WindowOf(SDL_GetWindowID(focus)))) {
    SetActiveWindow(nullptr);
    g_raised = nullptr;
    return;
  }
  if (!active || active == g_raised) return;
  auto it = g_shown.find(active);
  if (it == g_shown.end() || !it->second.window) return;
  SDL_RaiseWindow(it->second.window);
  g_raised = active;
}

void FeedEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      Uint32 id = e.type == SDL_MOUSEMOTION ? e.motion.windowID : e.button.windowID;
      HWND hwnd = WindowOf(id);
      if (!hwnd) return;
      int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
      int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
      POINT p{x, y};
      ClientToScreen(hwnd, &p);
      Uint32 buttons = SDL_GetMouseState(nullptr, nullptr);
      WPARAM keys = ((buttons & SDL_BUTTON_LMASK) ? 0x1 : 0) | ((buttons & SDL_BUTTON_RMASK) ? 0x2 : 0);
      UINT msg = WM_MOUSEMOVE;
      if (e.type != SDL_MOUSEMOTION) {
        const bool down = e.type == SDL_MOUSEBUTTONDOWN;
        const bool left = e.button.button == SDL_BUTTON_LEFT;
        if (!left && e.button.button != SDL_BUTTON_RIGHT) return;
        if (!down) {
          msg = left ? WM_LBUTTONUP : WM_RBUTTONUP;
        } else {
          const bool twice = IsDoubleClick(e.button.button, e.button.timestamp, p);
          msg = left ? (twice ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN) : (twice ? WM_RBUTTONDBLCLK : WM_RBUTTONDOWN);
        }
      }
      win::FeedMouseScreen(msg, p.x, p.y, keys);
      return;
    }
    case SDL_MOUSEWHEEL: {
      HWND hwnd = WindowOf(e.wheel.windowID);
      if (!hwnd || e.wheel.y == 0) return;
      int x = 0, y = 0;
      SDL_GetMouseState(&x, &y);
      POINT p{x, y};
      ClientToScreen(hwnd, &p);
      const int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      win::FeedWheel(std::clamp(notches, -100, 100) * 120, p.x, p.y);
      return;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      UINT vk = VirtualKey(e.key.keysym.sym);
      if (vk) win::FeedKey(vk, 0, e.type == SDL_KEYDOWN);
      return;
    }
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
        if (HWND hwnd = WindowOf(e.window.windowID)) Activate(hwnd);
      } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
        if (HWND hwnd = WindowOf(e.window.windowID)) g_focusLost = hwnd;
      } else if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        if (HWND hwnd = WindowOf(e.window.windowID)) PostMessageA(hwnd, WM_CLOSE, 0, 0);
      } else if (e.window.event == SDL_WINDOWEVENT_EXPOSED) {
        if (HWND hwnd = WindowOf(e.window.windowID)) g_shown[hwnd].generation = ~0ull;
      }
      return;
    default:
      return;
  }
}

void Show(HWND hwnd) {
  Shown& s = g_shown[hwnd];
  ImageBuffer img;
  uint64_t gen = ComposeInto(hwnd, &img);
  RECT wr{};
  GetWindowRect(hwnd, &wr);
  if (img.width <= 0 || img.height <= 0) return;
  if (!s.window) {
    char title[256] = {};
    GetWindowTextA(hwnd, title, sizeof title);
    s.window = SDL_CreateWindow("", wr.left, wr.top, img.width, img.height, SDL_WINDOW_SHOWN);
    if (!s.window) return;
    std::string t = Cp936ToUtf8(title);
    SDL_SetWindowTitle(s.window, t.c_str());
    s.renderer = SDL_CreateRenderer(s.window, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!s.renderer) return;
  if (s.width != img.width || s.height != img.height) {
    if (s.texture) SDL_DestroyTexture(s.texture);
    SDL_SetWindowSize(s.window, img.width, img.height);
    s.texture = SDL_CreateTexture(s.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, img.width,
                                  img.height);
    s.width = img.width, s.height = img.height;
    s.generation = ~0ull;
  }
  if (gen == s.generation || !s.texture) return;
  s.generation = gen;
  SDL_UpdateTexture(s.texture, nullptr, img.px.data(), img.width * 4);
  SDL_RenderClear(s.renderer);
  SDL_RenderCopy(s.renderer, s.texture, nullptr, nullptr);
  SDL_RenderPresent(s.renderer);
}

LRESULT CALLBACK PumpProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_TIMER && wParam == kPumpTimer) {
    PumpDisplay();
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

}  // namespace

bool ComposeWindow(HWND hwnd, gfx::ImageBuffer* out) {
  if (!out || !IsWindow(hwnd)) return false;
  ComposeInto(hwnd, out);
  return true;
}

bool SnapshotWindowToPNG(HWND hwnd, const std::string& linuxPath) {
  ImageBuffer img;
  if (!ComposeWindow(hwnd, &img) || img.width <= 0 || img.height <= 0) return false;
  return gfx::WritePng(linuxPath, img.view(), true);
}

bool StartDisplay() {
  if (g_running) return true;
  // A display server, or a video driver chosen explicitly (SDL_VIDEODRIVER, e.g. "dummy").
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY") && !set("SDL_VIDEODRIVER")) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  g_running = true;
  static bool registered = false;
  if (!registered) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = PumpProc;
    wc.lpszClassName = "TorvaneDisplayPump";
    RegisterClassA(&wc);
    registered = true;
  }
  g_pump = CreateWindowExA(0, "TorvaneDisplayPump", "", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
  if (g_pump) SetTimer(g_pump, kPumpTimer, 16, nullptr);
  return true;
}

bool DisplayRunning() { return g_running; }

void PumpDisplay() {
  if (!g_running) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) FeedEvent(e);
  std::vector<HWND> tops = win::TopLevelWindowsBottomUp();
  for (auto it = g_shown.begin(); it != g_shown.end();) {
    const bool keep = std::find(tops.begin(), tops.end(), it->first) != tops.end() && IsWindowVisible(it->first);
    if (!keep) {
      Forget(it->second);
      it = g_shown.erase(it);
    } else {
      ++it;
    }
  }
  for (HWND hwnd : tops)
    if (hwnd != g_pump && IsWindowVisible(hwnd) && !IsOverlayOf(hwnd, nullptr)) Show(hwnd);
  SyncActivation();
}

void StopDisplay() {
  if (!g_running) return;
  for (auto& [hwnd, s] : g_shown) Forget(s);
  g_shown.clear();
  g_focusLost = g_raised = nullptr;
  g_lastPress = Press{};
  if (g_pump && IsWindow(g_pump)) DestroyWindow(g_pump);
  g_pump = nullptr;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_WasInit(0) == 0) SDL_Quit();
  g_running = false;
}

}  // namespace platform::display

extern "C" const platform::display::DisplayEntryPoints* TorvaneDisplayEntryPoints() {
  static const platform::display::DisplayEntryPoints entries{&platform::display::StartDisplay,
                                                             &platform::display::DisplayRunning,
                                                             &platform::display::SnapshotWindowToPNG};
  return &entries;
}
