// The window stand-in headless: SDL events pushed into SDL's queue come out as
// window messages, one per read, with Windows virtual-key codes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/window/WindowGL.h"
#include "platform/window/winuser.h"

namespace {

// Every message RecordingProc was handed, in order. SetUp clears it after draining, so a test sees
// only what its own dispatches and the default handling behind them delivered.
std::vector<MSG> g_received;

// Records the message and then hands it to DefWindowProcA, so default handling still runs. For
// example, WM_CLOSE destroys the window, and the messages that follow from that are recorded too.
LRESULT RecordingProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  MSG m{};
  m.hwnd = hWnd;
  m.message = message;
  m.wParam = wParam;
  m.lParam = lParam;
  g_received.push_back(m);
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

class WinUser : public ::testing::Test {
 protected:
  // Runs once before the suite. The display variables are unset before any window exists, and the
  // class registered here serves every window the tests create.
  static void SetUpTestSuite() {
    // Without a display the windows have no pixels: the same on every machine.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = RecordingProc;
    wc.lpszClassName = "TestWindow";
    ASSERT_NE(RegisterClassExA(&wc), 0);
  }

  // Each test gets a fresh window. Draining and then clearing drops whatever creating it queued or
  // dispatched, so every test starts from an empty queue and an empty record.
  void SetUp() override {
    m_hWnd = CreateWindowExA(0, "TestWindow", "test", WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT, 800, 600,
                             nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(m_hWnd, nullptr);
    Drain();
    g_received.clear();
  }

  // The close-button test destroys the window itself, hence the IsWindow check. Draining
  // afterwards empties the thread's queue, so a leftover message such as a posted WM_QUIT cannot
  // reach the next test.
  void TearDown() override {
    if (IsWindow(m_hWnd)) DestroyWindow(m_hWnd);
    Drain();
  }

  // A null window filter takes messages for any window and thread messages as well. They are
  // removed without being dispatched, so RecordingProc never sees them.
  static void Drain() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }

  static void PushKey(SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.sym = key;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(key);
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  // SDL_strlcpy cuts the text to the event's buffer and always terminates it.
  static void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  // For a moved event, data1 and data2 carry the new position; the other events here leave them
  // zero.
  static void PushWindowEvent(Uint8 event, int x = 0, int y = 0) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.data1 = x;
    e.window.data2 = y;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }

  // Every message the window gets, read the way the player's pump reads them:
  // one per call, translated, then dispatched.
  std::vector<MSG> Pump() {
    // Filtering by m_hWnd leaves thread messages such as WM_QUIT in the queue. Translated
    // characters posted during a dispatch are picked up by the same loop.
    std::vector<MSG> taken;
    MSG msg;
    while (PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE)) {
      taken.push_back(msg);
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    return taken;
  }

  HWND m_hWnd = nullptr;
};

TEST_F(WinUser, KeysBecomeKeyDownWithVirtualKeyCodes) {
  struct Case {
    SDL_Keycode key;
    WPARAM vk;
  } cases[] = {
      {SDLK_ESCAPE, VK_ESCAPE},
      {SDLK_TAB, VK_TAB},
      {SDLK_F1, VK_F1},
      {SDLK_F2, VK_F2},
      {SDLK_F5, VK_F5},
      {SDLK_PAGEUP, VK_PRIOR},
      {SDLK_PAGEDOWN, VK_NEXT},
      {SDLK_END, VK_END},
      {SDLK_HOME, VK_HOME},
      {SDLK_LEFT, VK_LEFT},
      {SDLK_UP, VK_UP},
      {SDLK_RIGHT, VK_RIGHT},
      {SDLK_DOWN, VK_DOWN},
      {SDLK_DELETE, VK_DELETE},
      {SDLK_a, 'A'},
      {SDLK_7, '7'},
      {SDLK_KP_ENTER, VK_RETURN},
  };
  // At least two messages are required because TranslateMessage may add a WM_CHAR between the
  // key-down and key-up. Only the first and last messages are checked.
  for (const Case& c : cases) {
    PushKey(c.key, true);
    PushKey(c.key, false);
    std::vector<MSG> got = Pump();
    ASSERT_GE(got.size(), 2u) << SDL_GetKeyName(c.key);
    EXPECT_EQ(got[0].message, static_cast<UINT>(WM_KEYDOWN)) << SDL_GetKeyName(c.key);
    EXPECT_EQ(got[0].wParam, c.vk) << SDL_GetKeyName(c.key);
    EXPECT_EQ(got.back().message, static_cast<UINT>(WM_KEYUP)) << SDL_GetKeyName(c.key);
  }
}

// A text event of two characters yields two WM_CHAR messages, taken one per read. The PM_NOREMOVE
// peek leaves 'b' queued for the next removing read.
TEST_F(WinUser, OneMessagePerReadInArrivalOrder) {
  PushKey(SDLK_F1, true);
  PushText("ab");
  MSG msg;
  ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_KEYDOWN));
  ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('a'));
  ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, 0, 0, PM_NOREMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.wParam, static_cast<WPARAM>('b'));
  EXPECT_FALSE(PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE));
}

// The UTF-8 text is decoded into characters. Only characters below 256 become a WM_CHAR; any
// others produce no message.
TEST_F(WinUser, TextBecomesSingleByteCharacters) {
  PushText("x\xC3\xA9\xE2\x82\xAC!");  // x, e acute (Latin-1), euro sign (not single-byte), !
  std::vector<WPARAM> chars;
  for (const MSG& m : Pump())
    if (m.message == WM_CHAR) chars.push_back(m.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'x', 0xE9, '!'}));
}

// Enter and Backspace type 13 and 8 after each key-down, including a repeat. The key-up types
// nothing.
TEST_F(WinUser, EnterBackspaceAndTheirRepeatsTypeControlCharacters) {
  PushKey(SDLK_RETURN, true);
  PushKey(SDLK_BACKSPACE, true);
  PushKey(SDLK_BACKSPACE, true, true);
  PushKey(SDLK_BACKSPACE, false);
  std::vector<MSG> got = Pump();
  std::vector<std::pair<UINT, WPARAM>> seen;
  for (const MSG& m : got) seen.emplace_back(m.message, m.wParam);
  std::vector<std::pair<UINT, WPARAM>> expected = {
      {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}, {WM_KEYDOWN, VK_BACK}, {WM_CHAR, 8},
      {WM_KEYDOWN, VK_BACK},   {WM_CHAR, 8},  {WM_KEYUP, VK_BACK},
  };
  EXPECT_EQ(seen, expected);
  // got[4] is the repeated Backspace key-down. Bit 30 of lParam is the previous-state flag.
  EXPECT_TRUE(got[4].lParam & (1L << 30)) << "a repeat says the key was down before";
}

TEST_F(WinUser, CloseButtonClosesThenDestroysTheWindow) {
  // Only WM_CLOSE comes out of the queue. WM_DESTROY and WM_NCDESTROY reach the procedure
  // directly, inside that dispatch.
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  std::vector<MSG> got = Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_CLOSE));
  // The default handling of WM_CLOSE destroys the window, which hears of it
  // during the same dispatch.
  std::vector<UINT> procSaw;
  for (const MSG& m : g_received) procSaw.push_back(m.message);
  EXPECT_EQ(procSaw, (std::vector<UINT>{WM_CLOSE, WM_DESTROY, WM_NCDESTROY}));
  EXPECT_FALSE(IsWindow(m_hWnd));
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE));
}

TEST_F(WinUser, MoveCarriesSignedClientPosition) {
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, -5, 10);
  std::vector<MSG> got = Pump();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].message, static_cast<UINT>(WM_MOVE));
  // The position is packed into lParam, and GET_X_LPARAM sign-extends the low word so that -5
  // survives.
  EXPECT_EQ(GET_X_LPARAM(got[0].lParam), -5);
  EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 10);
}

TEST_F(WinUser, AsyncKeyStateReportsDownAndPressedSinceLastPoll) {
  // Bit 0x8000 means down now and bit 1 means pressed since the last poll; reading clears bit 1. A
  // press reads 0x8001 and then 0x8000, and after the release it reads 0. The pushed events are
  // seen without any pump.
  GetAsyncKeyState(VK_ESCAPE);  // forgets presses of earlier tests
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  PushKey(SDLK_ESCAPE, true);
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_ESCAPE)), 0x8001);
  EXPECT_EQ(static_cast<unsigned short>(GetAsyncKeyState(VK_ESCAPE)), 0x8000);
  PushKey(SDLK_ESCAPE, false);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
  // A press and release between two polls still counts once.
  PushKey(SDLK_ESCAPE, true);
  PushKey(SDLK_ESCAPE, false);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 1);
  EXPECT_EQ(GetAsyncKeyState(VK_ESCAPE), 0);
}

TEST_F(WinUser, QuitMessageIsForTheThreadNotTheWindow) {
  // WM_QUIT belongs to the thread, so the m_hWnd filter misses it and a null filter finds it. Its
  // wParam carries the exit code, 3.
  PostQuitMessage(3);
  MSG msg;
  EXPECT_FALSE(PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 3u);
}

TEST_F(WinUser, AdjustedRectGivesBackTheClientSize) {
  RECT r{0, 0, 800, 600};
  // Growing 800 x 600 by the frame and creating the window at that size must give back a client
  // area of exactly 800 x 600.
  ASSERT_TRUE(AdjustWindowRect(&r, WS_OVERLAPPEDWINDOW, FALSE));
  EXPECT_GT(r.right - r.left, 800);
  HWND h = CreateWindowExA(0, "TestWindow", "sized", WS_OVERLAPPEDWINDOW, 0, 0, r.right - r.left, r.bottom - r.top,
                           nullptr, nullptr, nullptr, nullptr);
  RECT client{};
  ASSERT_TRUE(GetClientRect(h, &client));
  EXPECT_EQ(client.right, 800);
  EXPECT_EQ(client.bottom, 600);
  EXPECT_EQ(QVWindowGLContext(h), nullptr) << "headless windows have no pixels";
  DestroyWindow(h);
}

}  // namespace
