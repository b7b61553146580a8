// The player's window headless: handlers by message number, one message per
// Dispatch, closing, moving, and the errors before the window exists.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "qvcommon/QVCommon.h"
#include "qvcommon/Window.h"

using namespace qvcommon;

namespace {

// Handlers append (message, wParam) in the order Dispatch calls them; SetUp clears the list before
// each test.
std::vector<std::pair<long, long>> g_keys;  // message, wParam

long OnKey(CWindow&, long wParam, long) {
  g_keys.emplace_back(WM_KEYDOWN, wParam);
  return 0;
}

long OnChar(CWindow&, long wParam, long) {
  g_keys.emplace_back(WM_CHAR, wParam);
  return 0;
}

// The ASSERT returns only from this helper, but gtest still marks the test failed when SDL does
// not queue the event.
void Push(const SDL_Event& e) { ASSERT_EQ(SDL_PushEvent(const_cast<SDL_Event*>(&e)), 1); }

// Only the type, state and key are set; the value-initialised rest stays zero.
void PushKey(SDL_Keycode key) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.state = SDL_PRESSED;
  e.key.keysym.sym = key;
  Push(e);
}

void PushWindowEvent(Uint8 event, int x = 0, int y = 0) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  e.window.data1 = x;
  e.window.data2 = y;
  Push(e);
}

class Window : public ::testing::Test {
 protected:
  // Both display variables are cleared once, before any window is made, so the suite runs
  // headless.
  static void SetUpTestSuite() {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
  }

  void SetUp() override {
    g_keys.clear();
    // Drains messages left by earlier tests so that none reach this test's handlers.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    ASSERT_EQ(m_window.Create(const_cast<char*>("test"), nullptr, WS_OVERLAPPEDWINDOW, 800, 600, CW_USEDEFAULT,
                              CW_USEDEFAULT),
              0);
    // Whatever the system queued at creation.
    while (!m_window.IsExit() && PeekMessageA(&msg, m_window, 0, 0, PM_NOREMOVE)) m_window.Dispatch();
  }

  // A closed window has already dropped its handle, so only a live one is destroyed.
  void TearDown() override {
    if (HWND h = m_window) DestroyWindow(h);
  }

  CWindow m_window{GetModuleHandleA(nullptr)};
};

TEST_F(Window, CreateSetsTheGlobalHandleAndASecondWindowSharesTheClass) {
  EXPECT_NE(static_cast<HWND>(m_window), nullptr);
  EXPECT_EQ(g_hWnd, static_cast<HWND>(m_window));
  EXPECT_TRUE(CWindow::m_ClassRegistered);
  EXPECT_NO_THROW(CWindow second(GetModuleHandleA(nullptr)));
  EXPECT_EQ(g_hInstance, GetModuleHandleA(nullptr));
}

TEST_F(Window, DispatchHandlesEveryWaitingMessageInOneCall) {
  // The first registration returns nullptr because no handler was registered before it.
  EXPECT_EQ(m_window.RegisterMessageHandler(WM_KEYDOWN, OnKey), nullptr);
  m_window.RegisterMessageHandler(WM_CHAR, OnChar);
  EXPECT_EQ(m_window.Dispatch(), 0) << "an empty queue returns at once";
  EXPECT_TRUE(g_keys.empty());

  // Two key presses, three messages with the character Enter makes: one
  // call takes them all, in order.
  PushKey(SDLK_F5);
  // F5 makes only a key message; Enter also makes the character 13, which is expected after both
  // key messages.
  PushKey(SDLK_RETURN);
  std::vector<std::pair<long, long>> expected = {{WM_KEYDOWN, VK_F5}, {WM_KEYDOWN, VK_RETURN}, {WM_CHAR, 13}};
  EXPECT_EQ(m_window.Dispatch(), 0);
  EXPECT_EQ(g_keys, expected);
  // A second call finds nothing new, which shows that the first call drained the queue.
  EXPECT_EQ(m_window.Dispatch(), 0);
  EXPECT_EQ(g_keys.size(), expected.size());
}

TEST_F(Window, RegisteringAgainReplacesAndReturnsTheOldHandler) {
  m_window.RegisterMessageHandler(WM_CHAR, OnKey);
  // Replacing a handler returns the one it displaced; an unregistered message yields the
  // NoMessageHandler sentinel.
  EXPECT_EQ(m_window.RegisterMessageHandler(WM_CHAR, OnChar), &OnKey);
  EXPECT_EQ(m_window.GetMessageHandler(WM_CHAR)->second, &OnChar);
  EXPECT_EQ(m_window.GetMessageHandler(WM_KEYUP), m_window.NoMessageHandler());
}

TEST_F(Window, CloseButtonEndsTheLoop) {
  // Closing clears both handles and sets the exit flag, and Dispatch keeps returning 1 after that.
  PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
  EXPECT_EQ(m_window.Dispatch(), 1);
  EXPECT_TRUE(m_window.IsExit());
  EXPECT_EQ(g_hWnd, nullptr);
  EXPECT_EQ(static_cast<HWND>(m_window), nullptr);
  EXPECT_EQ(m_window.Dispatch(), 1);
  // The thread is told to quit, as the system's quit message does.
  MSG msg;
  // Removes every queued message, noting whether a WM_QUIT was among them.
  bool quit = false;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) quit |= msg.message == WM_QUIT;
  EXPECT_TRUE(quit);
}

TEST_F(Window, MoveUpdatesTheSignedClientPosition) {
  // The negative x must survive the trip through the event's data fields.
  PushWindowEvent(SDL_WINDOWEVENT_MOVED, -5, 10);
  EXPECT_EQ(m_window.Dispatch(), 0);
  EXPECT_EQ(m_window.GetClientX(), -5);
  EXPECT_EQ(m_window.GetClientY(), 10);
}

// Before Create, Dispatch throws, while ShowWindow reports through the last-error state, naming
// the file and a line in it.
TEST(WindowBeforeCreate, DispatchThrowsAndShowSetsTheLastError) {
  CWindow window(GetModuleHandleA(nullptr));
  try {
    window.Dispatch();
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Window not yet created");
  }
  // Cleared so that the error checked can only come from ShowWindow; it is cleared again at the
  // end for later tests.
  QVResetLastError();
  window.ShowWindow(SW_SHOW);
  EXPECT_EQ(QVGetLastError(), QV_ERR_NULL_POINTER);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(), "File: 'Window' Line: '177'");
  QVResetLastError();
}

}  // namespace
