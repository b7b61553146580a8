// Windows and the message queue over SDL2: SDL's events are turned into window
// messages as the queue is read; without a display a window has no pixels but
// keeps its messages, so the player runs the same way headless.
#include "platform/window/winuser.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <thread>

#include <strings.h>

#include "platform/sdl/QVSdl.h"
#include "platform/window/WindowGL.h"

namespace {

// Frame sizes that AdjustWindowRect adds and CreateWindowExA takes off again:
// SDL windows are sized by their client area, the window manager adds the rest.
constexpr int kCaptionHeight = 23;
constexpr int kSizingBorder = 4;
constexpr int kThinBorder = 1;
constexpr int kMenuHeight = 20;

// Orders class names without regard to case, so a class registered as "Main" is found by "MAIN",
// and two names that differ only in case count as the same class in RegisterClassExA.
struct ClassName {
  bool operator()(const std::string& a, const std::string& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
      return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
    });
  }
};

// One record per window, kept under its handle. sdl stays null for a window without pixels, and gl
// is made only on the first QVWindowGLContext call. clientWidth and clientHeight hold the size
// worked out at creation; GetClientRect uses them when there is no SDL window.
struct Window {
  WNDPROC proc = nullptr;
  SDL_Window* sdl = nullptr;
  SDL_GLContext gl = nullptr;
  LONG_PTR userData = 0;
  DWORD style = 0;
  int clientWidth = 0;
  int clientHeight = 0;
  // The state set by the last ShowWindow, so that ShowWindow can return the previous one.
  bool visible = false;
  // Set as soon as DestroyWindow starts. A second DestroyWindow, for example from WM_DESTROY, then
  // returns FALSE, and Target no longer sends events to the window.
  bool destroying = false;
};

// Class, window, queue and keyboard state. It is reached only through S(), so it is built at first
// use rather than during static initialisation.
struct State {
  std::map<std::string, WNDCLASSEXA, ClassName> classes;
  std::map<std::string, std::string, ClassName> classNames;  // keeps the name strings alive
  // Ordered by handle value. Handles only grow, so the last live entry that Target walks past is
  // the newest window.
  std::map<uintptr_t, Window> windows;
  std::deque<MSG> queue;
  // Each window takes the next value and none is reused, so a handle kept after its window is
  // destroyed finds nothing in Find.
  uintptr_t nextHandle = 0x10000;
  // Set only once SDL's event subsystem has started. While it is false, Pump does nothing and
  // WaitForEvent sleeps.
  bool events = false;
  bool videoTried = false;
  bool video = false;
  // Indexed by virtual-key code (0 to 255). keyDown follows SDL's key events; keyPressed stays set
  // until GetAsyncKeyState reads it.
  bool keyDown[256] = {};
  bool keyPressed[256] = {};
  // A display counter as in Win32: it starts at 0, and the cursor is shown while it is 0 or more.
  int cursorCount = 0;
};

State& S() {
  static State state;
  return state;
}

uintptr_t Key(HWND hWnd) { return reinterpret_cast<uintptr_t>(hWnd); }

// The pointer stays valid while other windows are added or removed, because std::map does not move
// its nodes. It becomes invalid once this window's entry is erased.
Window* Find(HWND hWnd) {
  auto it = S().windows.find(Key(hWnd));
  return it == S().windows.end() ? nullptr : &it->second;
}

bool InitEvents() {
  State& s = S();
  // events becomes true only when SDL starts, so a failed start is tried again on the next window
  // creation.
  if (!s.events) s.events = QVSdl() && QVSdl()->InitSubSystem(SDL_INIT_EVENTS) == 0;
  return s.events;
}

// Without a runtime folder (and no socket path of its own) no Wayland
// compositor can be reached, and SDL's try would have libwayland print an
// "error:" line on standard error of every headless run: that driver is left
// out of the ones SDL tries, unless the user names drivers.
void LeaveOutUnreachableWayland(const SQVSdl& sdl) {
  // If the user names SDL_VIDEODRIVER, or a runtime folder exists, SDL's own driver choice is left
  // alone.
  if (std::getenv("SDL_VIDEODRIVER") || std::getenv("XDG_RUNTIME_DIR")) return;
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // An absolute WAYLAND_DISPLAY is a socket path that works without the runtime folder.
  if (wayland && wayland[0] == '/') return;
  sdl.SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm,offscreen,dummy");
}

// Video is tried once.
bool InitVideo() {
  State& s = S();
  if (!s.videoTried) {
    // Marked before anything can fail. A missing SDL or a failed start is therefore not retried,
    // and later calls only return s.video.
    s.videoTried = true;
    const SQVSdl* sdl = QVSdl();
    if (!sdl) return false;
    // With this hint SDL does not turn the closing of the last window into SDL_QUIT, and the next
    // hint keeps a full-screen window from minimising when it loses focus.
    sdl->SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    sdl->SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    LeaveOutUnreachableWayland(*sdl);
    s.video = sdl->InitSubSystem(SDL_INIT_VIDEO) == 0;
    // Without a display SDL falls back to its offscreen driver on its own;
    // that is taken only when asked for by name. Otherwise the windows stay
    // without pixels and the device draws headless.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* driver = s.video ? sdl->GetCurrentVideoDriver() : nullptr;
    bool fallback = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
    // Example: with no display and no SDL_VIDEODRIVER, SDL ends up on "offscreen", asked is null,
    // and video is shut down again. With SDL_VIDEODRIVER=Offscreen the names match without regard
    // to case, and the driver is kept.
    if (fallback && !(asked && strcasecmp(asked, driver) == 0)) {
      sdl->QuitSubSystem(SDL_INIT_VIDEO);
      s.video = false;
    }
  }
  return s.video;
}

// Width of one side of the frame. A thick frame takes precedence over a border, so
// WS_OVERLAPPEDWINDOW gives 4.
int FrameLeft(DWORD style) {
  if (style & WS_THICKFRAME) return kSizingBorder;
  return (style & (WS_BORDER | WS_CAPTION)) ? kThinBorder : 0;
}

int FrameTop(DWORD style, bool menu) {
  int top = FrameLeft(style);
  // WS_CAPTION holds two bits and includes WS_BORDER, so both must be set. WS_BORDER alone gives a
  // thin border but no caption. Example: WS_OVERLAPPEDWINDOW with a menu gives 4 + 23 + 20 = 47.
  if ((style & WS_CAPTION) == WS_CAPTION) top += kCaptionHeight;
  return top + (menu ? kMenuHeight : 0);
}

// The window that receives an SDL event: the one whose SDL id it names, else
// the newest window (synthetic events, headless runs).
HWND Target(Uint32 windowId) {
  HWND newest = nullptr;
  for (auto& [key, w] : S().windows) {
    if (w.destroying) continue;
    // A windowId of 0 never matches, so synthetic events fall through to the newest live window.
    // Windows being destroyed are skipped.
    if (windowId != 0 && w.sdl && QVSdl()->GetWindowID(w.sdl) == windowId) return reinterpret_cast<HWND>(key);
    newest = reinterpret_cast<HWND>(key);
  }
  return newest;
}

// Milliseconds since the first message, from our own clock: posting a message
// must not load SDL.
DWORD Ticks() {
  // The start is fixed at the first call, so the first message is stamped 0. A DWORD of
  // milliseconds wraps after about 49.7 days.
  static const auto s_start = std::chrono::steady_clock::now();
  auto elapsed = std::chrono::steady_clock::now() - s_start;
  return DWORD(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Post(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG msg{};
  msg.hwnd = hWnd;
  msg.message = message;
  msg.wParam = wParam;
  msg.lParam = lParam;
  // pt is left zero.
  msg.time = Ticks();
  S().queue.push_back(msg);
}

int VirtualKey(const SDL_Keysym& key) {
  SDL_Keycode k = key.sym;
  // Letters map to upper case, so SDLK_c becomes 'C'. Keys without a mapping return 0, and
  // Translate drops them.
  if (k >= SDLK_a && k <= SDLK_z) return 'A' + (k - SDLK_a);
  if (k >= SDLK_0 && k <= SDLK_9) return '0' + (k - SDLK_0);
  if (k >= SDLK_F1 && k <= SDLK_F12) return VK_F1 + (k - SDLK_F1);
  // SDL's keypad 1 to 9 are contiguous, and keypad 0 is handled on its own below. Example:
  // SDLK_KP_5 gives VK_NUMPAD0 + 1 + 4 = 0x65.
  if (k >= SDLK_KP_1 && k <= SDLK_KP_9) return VK_NUMPAD0 + 1 + (k - SDLK_KP_1);
  switch (k) {
    case SDLK_BACKSPACE:
      return VK_BACK;
    case SDLK_TAB:
      return VK_TAB;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return VK_RETURN;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT:
      return VK_MENU;
    case SDLK_PAUSE:
      return VK_PAUSE;
    case SDLK_CAPSLOCK:
      return VK_CAPITAL;
    case SDLK_ESCAPE:
      return VK_ESCAPE;
    case SDLK_SPACE:
      return VK_SPACE;
    case SDLK_PAGEUP:
      return VK_PRIOR;
    case SDLK_PAGEDOWN:
      return VK_NEXT;
    case SDLK_END:
      return VK_END;
    case SDLK_HOME:
      return VK_HOME;
    case SDLK_LEFT:
      return VK_LEFT;
    case SDLK_UP:
      return VK_UP;
    case SDLK_RIGHT:
      return VK_RIGHT;
    case SDLK_DOWN:
      return VK_DOWN;
    case SDLK_PRINTSCREEN:
      return VK_SNAPSHOT;
    case SDLK_INSERT:
      return VK_INSERT;
    case SDLK_DELETE:
      return VK_DELETE;
    case SDLK_KP_0:
      return VK_NUMPAD0;
    case SDLK_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDLK_KP_PLUS:
      return VK_ADD;
    case SDLK_KP_MINUS:
      return VK_SUBTRACT;
    case SDLK_KP_PERIOD:
      return VK_DECIMAL;
    case SDLK_KP_DIVIDE:
      return VK_DIVIDE;
    case SDLK_NUMLOCKCLEAR:
      return VK_NUMLOCK;
    case SDLK_SCROLLLOCK:
      return VK_SCROLL;
    case SDLK_SEMICOLON:
      return VK_OEM_1;
    case SDLK_EQUALS:
      return VK_OEM_PLUS;
    case SDLK_COMMA:
      return VK_OEM_COMMA;
    case SDLK_MINUS:
      return VK_OEM_MINUS;
    case SDLK_PERIOD:
      return VK_OEM_PERIOD;
    case SDLK_SLASH:
      return VK_OEM_2;
    case SDLK_BACKQUOTE:
      return VK_OEM_3;
    case SDLK_LEFTBRACKET:
      return VK_OEM_4;
    case SDLK_BACKSLASH:
      return VK_OEM_5;
    case SDLK_RIGHTBRACKET:
      return VK_OEM_6;
    case SDLK_QUOTE:
      return VK_OEM_7;
    default:
      break;
  }
  // Keys that match no keycode are checked once more by scancode, for the key SDL reports as
  // non-US backslash.
  return key.scancode == SDL_SCANCODE_NONUSBACKSLASH ? VK_OEM_102 : 0;
}

// Text arrives as UTF-8; the player reads single-byte characters, so code
// points up to 255 pass as Latin-1 and the rest are dropped.
void PostText(HWND hWnd, const char* text) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p) {
    unsigned cp = *p;
    // The length comes from the lead byte's high bits: 110xxxxx has one continuation byte,
    // 1110xxxx two, 11110xxx three. A continuation byte or an invalid lead found here is skipped
    // on its own.
    int extra = cp < 0x80 ? 0 : (cp >> 5) == 6 ? 1 : (cp >> 4) == 14 ? 2 : (cp >> 3) == 30 ? 3 : -1;
    if (extra < 0) {
      ++p;
      continue;
    }
    // Keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for one, two or three continuation
    // bytes. Example: "é" is C3 A9; 0xC3 & 0x1F = 3, then (3 << 6) | 0x29 = 0xE9, which is posted.
    cp &= extra == 0 ? 0x7F : (0x3F >> extra);
    ++p;
    bool ok = true;
    for (int i = 0; i < extra; ++i, ++p) {
      // On a bad continuation byte, p stops on it, and that byte is read again as a new lead.
      if ((*p & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
    }
    // Control characters and DEL are not posted here; TranslateMessage makes the ones the player
    // uses. "€" decodes to 0x20AC and is dropped.
    if (ok && cp >= 0x20 && cp <= 0xFF && cp != 0x7F) Post(hWnd, WM_CHAR, cp, 1);
  }
}

void Translate(const SDL_Event& e) {
  State& s = S();
  switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      int vk = VirtualKey(e.key.keysym);
      if (vk == 0) return;
      bool down = e.type == SDL_KEYDOWN;
      // The key state is recorded before the target check, so GetAsyncKeyState sees the key even
      // when no window receives the message.
      s.keyDown[vk] = down;
      if (down) s.keyPressed[vk] = true;
      HWND target = Target(e.key.windowID);
      if (!target) return;
      // Laid out as in Win32: bits 0 to 15 hold a repeat count of 1, bits 16 to 23 the low byte of
      // the scancode, bit 30 the previous state and bit 31 the transition. A key-up sets both bits
      // 30 and 31.
      LPARAM lParam = 1 | (static_cast<LPARAM>(e.key.keysym.scancode & 0xFF) << 16);
      if (down && e.key.repeat) lParam |= 1L << 30;
      if (!down) lParam |= (1L << 30) | (1L << 31);
      Post(target, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk), lParam);
      break;
    }
    case SDL_TEXTINPUT:
      if (HWND target = Target(e.text.windowID)) PostText(target, e.text.text);
      break;
    case SDL_WINDOWEVENT:
      if (HWND target = Target(e.window.windowID)) {
        // Only closing and moving reach the window; any other window event is ignored.
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) Post(target, WM_CLOSE, 0, 0);
        if (e.window.event == SDL_WINDOWEVENT_MOVED)
          Post(target, WM_MOVE, 0, MAKELPARAM(e.window.data1, e.window.data2));
      }
      break;
    case SDL_QUIT:
      // A signal or the session asking the program to end: the window is closed.
      if (HWND target = Target(0)) Post(target, WM_CLOSE, 0, 0);
      break;
    default:
      break;
  }
}

// Turns every pending SDL event into messages. It does nothing until a window creation has started
// the event subsystem.
void Pump() {
  if (!S().events) return;
  SDL_Event e;
  while (QVSdl()->PollEvent(&e)) Translate(e);
}

// A null hWnd matches every message, including those posted with no window. lo = hi = 0 means any
// message; otherwise the range includes both ends, for example WM_KEYDOWN to WM_CHAR.
bool Matches(const MSG& m, HWND hWnd, UINT lo, UINT hi) {
  if (hWnd && m.hwnd != hWnd) return false;
  if ((lo || hi) && (m.message < lo || m.message > hi)) return false;
  return true;
}

// Takes the first matching message in queue order. The copy is made before erasing. A null msg
// only tests whether such a message is there.
bool Take(MSG* msg, HWND hWnd, UINT lo, UINT hi, bool remove) {
  auto& q = S().queue;
  for (auto it = q.begin(); it != q.end(); ++it) {
    if (!Matches(*it, hWnd, lo, hi)) continue;
    if (msg) *msg = *it;
    if (remove) q.erase(it);
    return true;
  }
  return false;
}

void WaitForEvent() {
  if (!S().events) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return;
  }
  // Waits up to 100 ms without removing the event (the pointer is null), so the next Pump still
  // reads it. Without events, the 10 ms sleep above keeps the message loops from spinning.
  QVSdl()->WaitEventTimeout(nullptr, 100);
}

SDL_Window* MakeSdlWindow(const char* title, DWORD style, int x, int y, int w, int h) {
  if (!InitVideo()) return nullptr;
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN | SDL_WINDOW_ALLOW_HIGHDPI;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if (!(style & WS_CAPTION)) flags |= SDL_WINDOW_BORDERLESS;
  QVSdl()->GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  QVSdl()->GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  QVSdl()->GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  QVSdl()->GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  QVSdl()->GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  QVSdl()->GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  QVSdl()->GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // CW_USEDEFAULT in x lets SDL choose the position.
  int px = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : x;
  int py = x == CW_USEDEFAULT ? static_cast<int>(SDL_WINDOWPOS_UNDEFINED) : y;
  return QVSdl()->CreateWindow(title ? title : "", px, py, w, h, flags);
}

}  // namespace

HINSTANCE GetModuleHandleA(LPCSTR) {
  // Every module name gives the same handle: the address of this static, which is never null.
  static char module;
  return reinterpret_cast<HINSTANCE>(&module);
}

ATOM RegisterClassExA(const WNDCLASSEXA* wc) {
  // Returns 0 when the class, its name or its procedure is null, or when the name is already
  // registered (without regard to case).
  if (!wc || !wc->lpszClassName || !wc->lpfnWndProc) return 0;
  State& s = S();
  std::string name = wc->lpszClassName;
  if (s.classes.count(name)) return 0;
  auto& kept = s.classNames[name] = name;
  // The class is stored as a copy, so the caller's structure and name string need not outlive the
  // call. The name points into classNames, and the menu name, which is not kept, is cleared.
  WNDCLASSEXA copy = *wc;
  copy.lpszClassName = kept.c_str();
  copy.lpszMenuName = nullptr;
  s.classes[name] = copy;
  // The atom follows the number of classes, so the first class registered gets 0xC001.
  return static_cast<ATOM>(0xC000 + s.classes.size());
}

BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
  if (!className) return FALSE;
  State& s = S();
  auto cls = s.classes.find(className);
  if (cls == s.classes.end()) return FALSE;
  // Refused while any live window has this class's procedure. The check is by procedure, so a
  // window of another class with the same procedure also blocks it.
  for (auto& [key, w] : s.windows) {
    (void)key;
    if (w.proc == cls->second.lpfnWndProc) return FALSE;
  }
  s.classes.erase(cls);
  return TRUE;
}

// The name pointer itself is the handle; nothing is loaded.
HICON LoadIconA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HICON>(const_cast<char*>(name)); }

HCURSOR LoadCursorA(HINSTANCE, LPCSTR name) { return reinterpret_cast<HCURSOR>(const_cast<char*>(name)); }

HGDIOBJ GetStockObject(int object) { return reinterpret_cast<HGDIOBJ>(static_cast<uintptr_t>(0x8A000000u | object)); }

HWND CreateWindowExA(DWORD, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                     HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  State& s = S();
  if (!className) return nullptr;
  auto cls = s.classes.find(className);
  if (cls == s.classes.end()) return nullptr;
  InitEvents();
  // Width and height are outer sizes. Example: CW_USEDEFAULT with WS_OVERLAPPEDWINDOW gives 808 ×
  // 631, and the lines below take the frame off again to get an 800 × 600 client area.
  if (width == CW_USEDEFAULT)
    width = 800 + 2 * FrameLeft(style), height = 600 + FrameTop(style, false) + FrameLeft(style);

  Window w;
  w.proc = cls->second.lpfnWndProc;
  w.style = style;
  // The client area is kept to at least 1 × 1.
  w.clientWidth = std::max(1, width - 2 * FrameLeft(style));
  w.clientHeight = std::max(1, height - FrameTop(style, menu != nullptr) - FrameLeft(style));
  w.sdl = MakeSdlWindow(windowName, style, x, y, w.clientWidth, w.clientHeight);
  HWND hWnd = reinterpret_cast<HWND>(s.nextHandle++);
  // The window is registered before WM_NCCREATE, so the procedure can already use
  // GetWindowLongPtrA and SetWindowLongPtrA on hWnd.
  s.windows[Key(hWnd)] = w;

  CREATESTRUCTA cs{};
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parent;
  cs.cx = width;
  cs.cy = height;
  cs.x = x;
  cs.y = y;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  LPARAM lp = reinterpret_cast<LPARAM>(&cs);
  // If WM_NCCREATE returns 0 or WM_CREATE returns -1, creation is aborted. DestroyWindow then
  // still sends WM_DESTROY and WM_NCDESTROY to the procedure.
  if (!w.proc(hWnd, WM_NCCREATE, 0, lp) || w.proc(hWnd, WM_CREATE, 0, lp) == -1) {
    DestroyWindow(hWnd);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(hWnd, SW_SHOW);
  return hWnd;
}

BOOL DestroyWindow(HWND hWnd) {
  Window* w = Find(hWnd);
  if (!w || w->destroying) return FALSE;
  w->destroying = true;
  WNDPROC proc = w->proc;
  // Both messages go out while the entry still exists, so the procedure can still read its user
  // data.
  proc(hWnd, WM_DESTROY, 0, 0);
  proc(hWnd, WM_NCDESTROY, 0, 0);
  w = Find(hWnd);
  // The context is deleted before the SDL window it was made for.
  if (w->gl) QVSdl()->GL_DeleteContext(w->gl);
  if (w->sdl) QVSdl()->DestroyWindow(w->sdl);
  S().windows.erase(Key(hWnd));
  auto& q = S().queue;
  // Messages still queued for the handle are dropped, so none is dispatched after the window is
  // gone.
  q.erase(std::remove_if(q.begin(), q.end(), [hWnd](const MSG& m) { return m.hwnd == hWnd; }), q.end());
  return TRUE;
}

BOOL IsWindow(HWND hWnd) { return Find(hWnd) ? TRUE : FALSE; }

BOOL ShowWindow(HWND hWnd, int showCommand) {
  Window* w = Find(hWnd);
  if (!w) return FALSE;
  BOOL was = w->visible ? TRUE : FALSE;
  // Every command other than SW_HIDE shows and raises the window. The return value is the
  // visibility before the call.
  w->visible = showCommand != SW_HIDE;
  if (w->sdl) {
    if (w->visible) {
      QVSdl()->ShowWindow(w->sdl);
      QVSdl()->RaiseWindow(w->sdl);
    } else {
      QVSdl()->HideWindow(w->sdl);
    }
  }
  return was;
}

BOOL SetWindowTextA(HWND hWnd, LPCSTR text) {
  Window* w = Find(hWnd);
  if (!w) return FALSE;
  if (w->sdl) QVSdl()->SetWindowTitle(w->sdl, text ? text : "");
  return TRUE;
}

BOOL GetClientRect(HWND hWnd, RECT* rect) {
  Window* w = Find(hWnd);
  if (!w || !rect) return FALSE;
  int cw = w->clientWidth, ch = w->clientHeight;
  // The live SDL size, which follows the user's resizing, is used when there is an SDL window;
  // otherwise the size from creation. It is in window units, not drawable pixels.
  if (w->sdl) QVSdl()->GetWindowSize(w->sdl, &cw, &ch);
  *rect = RECT{0, 0, cw, ch};
  return TRUE;
}

BOOL AdjustWindowRect(RECT* rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

BOOL AdjustWindowRectEx(RECT* rect, DWORD style, BOOL menu, DWORD) {
  if (!rect) return FALSE;
  // The reverse of CreateWindowExA's subtraction. Example: {0,0,800,600} with WS_OVERLAPPEDWINDOW
  // and no menu becomes {-4,-27,804,604}, that is 808 × 631. The bottom gets only the side border.
  rect->left -= FrameLeft(style);
  rect->right += FrameLeft(style);
  rect->top -= FrameTop(style, menu != FALSE);
  rect->bottom += FrameLeft(style);
  return TRUE;
}

LONG_PTR GetWindowLongPtrA(HWND hWnd, int index) {
  Window* w = Find(hWnd);
  // Only GWLP_USERDATA is stored; any other index, or an unknown window, gives 0.
  if (!w || index != GWLP_USERDATA) return 0;
  return w->userData;
}

LONG_PTR SetWindowLongPtrA(HWND hWnd, int index, LONG_PTR value) {
  Window* w = Find(hWnd);
  if (!w || index != GWLP_USERDATA) return 0;
  LONG_PTR old = w->userData;
  w->userData = value;
  return old;
}

LONG GetWindowLongA(HWND hWnd, int index) { return static_cast<LONG>(GetWindowLongPtrA(hWnd, index)); }

LONG SetWindowLongA(HWND hWnd, int index, LONG value) {
  return static_cast<LONG>(SetWindowLongPtrA(hWnd, index, value));
}

LRESULT DefWindowProcA(HWND hWnd, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE:
      return TRUE;
    case WM_CLOSE:
      // Closing destroys the window. Posting WM_QUIT is left to the window procedure.
      DestroyWindow(hWnd);
      return 0;
    default:
      return 0;
  }
}

BOOL PeekMessageA(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax, UINT removeMessage) {
  // A filter handle that names no window gives FALSE without pumping. Events are pumped before the
  // search, so SDL input is in the queue.
  if (hWnd && !Find(hWnd)) return FALSE;
  Pump();
  return Take(msg, hWnd, filterMin, filterMax, (removeMessage & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* msg, HWND hWnd, UINT filterMin, UINT filterMax) {
  for (;;) {
    // Returns -1 once the filtered window is gone. WM_QUIT gives FALSE. Between tries,
    // WaitForEvent blocks for a short time.
    if (hWnd && !Find(hWnd)) return -1;
    Pump();
    if (Take(msg, hWnd, filterMin, filterMax, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
    WaitForEvent();
  }
}

BOOL WaitMessage() {
  for (;;) {
    Pump();
    // Returns once the queue holds any message, for any window, whatever filter the caller uses
    // next.
    if (!S().queue.empty()) return TRUE;
    WaitForEvent();
  }
}

// Keys that type a control character, as the system's keyboard layouts do;
// printable characters come from SDL's text input instead.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  WPARAM ch = 0;
  switch (msg->wParam) {
    case VK_BACK:
      ch = 8;
      break;
    case VK_TAB:
      ch = 9;
      break;
    case VK_RETURN:
      ch = 13;
      break;
    case VK_ESCAPE:
      ch = 27;
      break;
    default:
      return FALSE;
  }
  MSG c = *msg;
  c.message = WM_CHAR;
  c.wParam = ch;
  // Put at the front, so the WM_CHAR is the next message read, ahead of anything already queued.
  S().queue.push_front(c);
  return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  Window* w = Find(msg->hwnd);
  // A message for an unknown window, or for none, such as WM_QUIT, is not dispatched and gives 0.
  return w ? w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

BOOL PostMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  if (hWnd && !Find(hWnd)) return FALSE;
  // A null hWnd is allowed and queues a message for no window.
  Post(hWnd, message, wParam, lParam);
  return TRUE;
}

LRESULT SendMessageA(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Window* w = Find(hWnd);
  // Calls the procedure at once; nothing is queued.
  return w ? w->proc(hWnd, message, wParam, lParam) : 0;
}

// Posted with no window, so GetMessageA or PeekMessageA sees it only when filtering for no window.
void PostQuitMessage(int exitCode) { Post(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

SHORT GetAsyncKeyState(int virtualKey) {
  if (virtualKey < 0 || virtualKey > 255) return 0;
  // Pumps first, so the state includes events that are pending. Reading clears the pressed bit.
  // Example: a key tapped between two calls gives 1; a key pressed and still held gives 0x8001.
  Pump();
  State& s = S();
  SHORT result = static_cast<SHORT>((s.keyDown[virtualKey] ? 0x8000 : 0) | (s.keyPressed[virtualKey] ? 1 : 0));
  s.keyPressed[virtualKey] = false;
  return result;
}

int ShowCursor(BOOL show) {
  State& s = S();
  s.cursorCount += show ? 1 : -1;
  // The count changes even without video; SDL is told only when video is up.
  if (s.video) QVSdl()->ShowCursor(s.cursorCount >= 0 ? SDL_ENABLE : SDL_DISABLE);
  return s.cursorCount;
}

void* QVWindowSDLWindow(HWND hWnd) {
  Window* w = Find(hWnd);
  return w ? w->sdl : nullptr;
}

void* QVWindowGLContext(HWND hWnd) {
  Window* w = Find(hWnd);
  if (!w || !w->sdl) return nullptr;
  if (!w->gl) {
    w->gl = QVSdl()->GL_CreateContext(w->sdl);
    // A swap interval of 0 keeps QVWindowSwap from waiting for the display's refresh.
    if (w->gl) QVSdl()->GL_SetSwapInterval(0);
  }
  // The context is made current on every call, not only when it is created.
  if (w->gl) QVSdl()->GL_MakeCurrent(w->sdl, w->gl);
  return w->gl;
}

bool QVWindowMakeCurrent(HWND hWnd) {
  Window* w = Find(hWnd);
  return w && w->gl && QVSdl()->GL_MakeCurrent(w->sdl, w->gl) == 0;
}

void QVWindowSwap(HWND hWnd) {
  Window* w = Find(hWnd);
  if (w && w->sdl && w->gl) QVSdl()->GL_SwapWindow(w->sdl);
}

bool QVWindowDrawableSize(HWND hWnd, int* width, int* height) {
  Window* w = Find(hWnd);
  if (!w || !w->sdl) return false;
  QVSdl()->GL_GetDrawableSize(w->sdl, width, height);
  return true;
}

bool QVWindowDisplaySize(HWND hWnd, int* width, int* height) {
  Window* w = Find(hWnd);
  if (!w || !w->sdl) return false;
  int iDisplay = QVSdl()->GetWindowDisplayIndex(w->sdl);
  SDL_DisplayMode mode;
  // A failed display lookup falls back to display 0.
  if (QVSdl()->GetDesktopDisplayMode(iDisplay < 0 ? 0 : iDisplay, &mode) != 0) return false;
  *width = mode.w;
  *height = mode.h;
  return true;
}

bool QVWindowSetFullscreen(HWND hWnd, bool fullScreen) {
  Window* w = Find(hWnd);
  if (!w || !w->sdl) return false;
  // Desktop full screen keeps the display's current mode instead of changing the resolution.
  return QVSdl()->SetWindowFullscreen(w->sdl, fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}
