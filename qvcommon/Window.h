// The player's one top-level window: routes each window message to the handler
// registered for its number, and pumps every waiting message, without blocking,
// so that the frame loop can poll it between frames.
#pragma once

#include <map>

#include "platform/window/winuser.h"
#include "qvcommon/QVCommon.h"

namespace qvcommon {

class CWindow;

// A message handler gets the window and the message's two parameters.
typedef long (*QVMessageHandler)(CWindow& window, long wParam, long lParam);
typedef std::map<long, QVMessageHandler> QVMessageHandlerMap;

class CWindow {
 public:
  explicit CWindow(HINSTANCE hInstance);
  CWindow(const CWindow& other) = default;
  CWindow& operator=(const CWindow& other) = default;
  ~CWindow();

  // Registers the window class "Window"; throws std::runtime_error on failure.
  static void ClassInit(HINSTANCE hInstance);

  // Creates the window with a client area of width x height; 0 or 1.
  int Create(const char* title, HWND parent, long style, int width, int height, int x, int y);

  // Returns the handler registered before for the message, or null.
  QVMessageHandler RegisterMessageHandler(long message, QVMessageHandler handler);
  QVMessageHandlerMap::iterator GetMessageHandler(long message);
  QVMessageHandlerMap::iterator NoMessageHandler() { return m_Handlers.end(); }

  // Handles every message that waits (with the peek flag clear: waits for
  // one first). 1: the window is gone and the program should end; 0: go on.
  // Throws std::runtime_error before Create.
  int Dispatch();

  void ShowWindow(int showCommand);
  void UsePeekMessage(bool use) { m_bUsePeek = use; }
  void UseWaitMessage(bool use) { m_bUseWait = use; }

  // true also detaches the window: its stored object, the handle and g_hWnd.
  void SetExit(bool exit);
  bool IsExit() const { return m_bExit; }
  void SetExitCode(long code) { m_lExitCode = code; }
  long GetExitCode() const { return m_lExitCode; }

  void SetHWND(HWND hWnd);
  operator HWND() const { return m_hWnd; }

  int GetClientX() const { return m_iClientX; }
  int GetClientY() const { return m_iClientY; }

  static long OnDestroy(CWindow& window, long wParam, long lParam);
  static long OnClose(CWindow& window, long wParam, long lParam);
  static long OnMove(CWindow& window, long wParam, long lParam);
  static LRESULT MsgRouter(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

  static bool m_ClassRegistered;

 private:
  HINSTANCE m_hInstance;
  HWND m_hWnd = nullptr;
  bool m_bExit = false;
  long m_lExitCode = 0;
  QVMessageHandlerMap m_Handlers;
  bool m_bUsePeek = true;
  bool m_bUseWait = false;
  int m_iClientX = 0;
  int m_iClientY = 0;
};

}  // namespace qvcommon
