// SDL2 is opened by the first window, not by loading the libraries that can
// make one: a process that only posts messages or is told to keep dialogs
// quiet never loads it, and a headless one opens it without a word on standard
// error. This binary does not link SDL2 itself.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/dialog/dialog.h"
#include "platform/window/winuser.h"
#include "tests/common/LoadedLibrary.h"

namespace {

bool SdlLoaded() { return qvtest::IsLoaded("libSDL2-2.0.so.0"); }

LRESULT Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace

TEST(LazySdl, TheFirstWindowLoadsSdlAndNothingBeforeIt) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("XDG_RUNTIME_DIR");
  unsetenv("SDL_VIDEODRIVER");
  setenv("QV_NO_DIALOG", "1", 1);
  ASSERT_FALSE(SdlLoaded()) << "loaded at start-up";

  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "LazySdl";
  ASSERT_NE(RegisterClassExA(&wc), 0);
  EXPECT_EQ(MessageBoxA(nullptr, "quiet", "LazySdl", MB_OK), 0);
  EXPECT_FALSE(SdlLoaded()) << "loaded by registering a class or a quiet dialog";

  // Headless, with no display to reach, the window says nothing on standard
  // error (no display server's library complaining while SDL looks for one).
  testing::internal::CaptureStderr();
  HWND hWnd =
      CreateWindowExA(0, "LazySdl", "lazy", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_NE(hWnd, nullptr);
  EXPECT_TRUE(SdlLoaded());
  // The window works as before: a posted message comes back out of the queue.
  ASSERT_TRUE(PostMessageA(hWnd, WM_USER + 1, 7, 0));
  MSG msg{};
  ASSERT_TRUE(PeekMessageA(&msg, hWnd, WM_USER + 1, WM_USER + 1, PM_REMOVE));
  EXPECT_EQ(msg.message, UINT(WM_USER + 1));
  EXPECT_EQ(msg.wParam, WPARAM(7));
  DestroyWindow(hWnd);
}
