// The player's window: class registration, creation, the handler table and the
// one-message pump.
#include "qvcommon/Window.h"

#include <stdexcept>

#include "qvcommon/QVCommon.h"

namespace qvcommon {

bool CWindow::m_ClassRegistered = false;

namespace {
const int kMaxMessagesPerDispatch = 1000;
// Fixed error position (see _QVSetErrorPos).
constexpr int kPosShowWithoutWindow = 177;  // ShowWindow before the window exists
}  // namespace

CWindow::CWindow(HINSTANCE hInstance) : m_hInstance(hInstance) {
  if (!m_ClassRegistered) ClassInit(hInstance);
  g_hInstance = hInstance;
}

CWindow::~CWindow() { m_Handlers.clear(); }

void CWindow::ClassInit(HINSTANCE hInstance) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof(wc);
  wc.style = CS_OWNDC;
  wc.lpfnWndProc = MsgRouter;
  wc.hInstance = hInstance;
  wc.hIcon = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hIconSm = LoadIconA(nullptr, IDI_APPLICATION);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  wc.lpszClassName = "Window";
  if (!RegisterClassExA(&wc)) throw std::runtime_error("Could not register window class");
  m_ClassRegistered = true;
}

int CWindow::Create(const char* title, HWND parent, long style, int width, int height, int x, int y) {
  RECT rect{0, 0, width, height};
  AdjustWindowRect(&rect, static_cast<DWORD>(style), FALSE);
  HWND hWnd = CreateWindowExA(0, "Window", title, static_cast<DWORD>(style), x, y, rect.right - rect.left,
                              rect.bottom - rect.top, parent, nullptr, m_hInstance, this);
  if (!hWnd) {
    QVErrorMsg("Failed to create window!");
    return 1;
  }
  m_bExit = false;
  m_lExitCode = 0;
  m_bUsePeek = true;
  m_bUseWait = false;
  RegisterMessageHandler(WM_DESTROY, OnDestroy);
  RegisterMessageHandler(WM_CLOSE, OnClose);
  RegisterMessageHandler(WM_MOVE, OnMove);
  SetHWND(hWnd);
  return 0;
}

QVMessageHandler CWindow::RegisterMessageHandler(long message, QVMessageHandler handler) {
  QVMessageHandler old = nullptr;
  auto it = m_Handlers.find(message);
  if (it != m_Handlers.end()) old = it->second;
  m_Handlers[message] = handler;
  return old;
}

QVMessageHandlerMap::iterator CWindow::GetMessageHandler(long message) { return m_Handlers.find(message); }

int CWindow::Dispatch() {
  // A window that has been destroyed keeps answering "end" rather than
  // throwing, so a frame loop that polls once more still ends cleanly.
  if (m_bExit) return 1;
  if (!m_hWnd) throw std::runtime_error("Window not yet created");
  MSG msg;
  bool got = m_bUsePeek ? PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE) != FALSE : GetMessageA(&msg, m_hWnd, 0, 0) > 0;
  if (!got) {
    if (m_bUseWait) WaitMessage();
    return m_bExit ? 1 : 0;
  }
  // Every message that waits is handled, without blocking: a key press is
  // three messages, and at the low frame rates of heavy scenes one message a
  // frame let typed text lag seconds behind the keyboard. The bound keeps a
  // handler that posts as it handles from holding the frame up for ever.
  for (int i = 0; got && i < kMaxMessagesPerDispatch; ++i) {
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (m_bExit || !m_hWnd) break;
    got = PeekMessageA(&msg, m_hWnd, 0, 0, PM_REMOVE) != FALSE;
  }
  return m_bExit ? 1 : 0;
}

void CWindow::ShowWindow(int showCommand) {
  if (!m_hWnd) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("Window", kPosShowWithoutWindow);
    return;
  }
  ::ShowWindow(m_hWnd, showCommand);
}

void CWindow::SetExit(bool exit) {
  m_bExit = exit;
  if (!exit) return;
  if (m_hWnd) SetWindowLongPtrA(m_hWnd, GWLP_USERDATA, 0);
  SetHWND(nullptr);
}

void CWindow::SetHWND(HWND hWnd) {
  m_hWnd = hWnd;
  g_hWnd = hWnd;
}

long CWindow::OnDestroy(CWindow& window, long, long) {
  PostQuitMessage(0);
  window.SetExit(true);
  return 0;
}

long CWindow::OnClose(CWindow& window, long, long) {
  DestroyWindow(window.m_hWnd);
  return 0;
}

long CWindow::OnMove(CWindow& window, long, long lParam) {
  window.m_iClientX = static_cast<short>(LOWORD(lParam));
  window.m_iClientY = static_cast<short>(HIWORD(lParam));
  return 0;
}

LRESULT CWindow::MsgRouter(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWindow* window = nullptr;
  if (message == WM_NCCREATE) {
    window = static_cast<CWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    SetWindowLongPtrA(hWnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
    if (window) window->SetHWND(hWnd);
  } else {
    window = reinterpret_cast<CWindow*>(GetWindowLongPtrA(hWnd, GWLP_USERDATA));
  }
  if (window) {
    auto it = window->GetMessageHandler(static_cast<long>(message));
    if (it != window->m_Handlers.end() && it->second)
      return it->second(*window, static_cast<long>(wParam), static_cast<long>(lParam));
  }
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

}  // namespace qvcommon
