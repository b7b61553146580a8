// The console ("Quorsole"): the overlay in which an author types Q3 lines that
// run at once against the playing demo, and edits "datascript.q3". The text
// model lives in CConsoleText; this class draws it and runs what it asks for.
#pragma once

#include "qvdemo/shell/ConsoleText.h"

#include "platform/d3d9/d3d9.h"

#include <functional>
#include <memory>

class CVM;
class CCompiler;
class CFontRenderer;

namespace qvcommon {
class CWindow;
}

namespace qvdemo {

class CConsole {
 public:
  CConsole();
  ~CConsole();
  CConsole(const CConsole&) = delete;
  CConsole& operator=(const CConsole&) = delete;

  // Builds the fonts, the background quad and the cursor surface for a
  // console of width x height centred on the screen; 0, or 1 when a device
  // resource cannot be made (the console then still takes keys and runs lines).
  int Create(int width, int height, const char* fontFace, int fontSize, CVM* pVM, CCompiler* pCompiler);
  // Releases the fonts, the quad and the cursor surface.
  void Free();

  // The window message handlers (WM_CHAR, WM_KEYDOWN); both return 0. They
  // reach the one console of the process.
  static long OnChar(qvcommon::CWindow& window, long wParam, long lParam);
  static long OnKeyDown(qvcommon::CWindow& window, long wParam, long lParam);

  // Draws while shown, then runs a line that waits (every frame).
  void Draw();
  void Print(const char* pcText) { m_Text.Print(pcText); }
  void Hide() { m_Text.Hide(); }

  // The machine and compiler that typed lines run on (a reload makes new ones).
  void SetMachine(CVM* pVM, CCompiler* pCompiler) {
    m_pVM = pVM;
    m_pCompiler = pCompiler;
  }

  // What F5 does: the player's "start".
  void SetStartFunction(std::function<void()> fnStart) { m_fnStart = std::move(fnStart); }

  CConsoleText& Text() { return m_Text; }

  // The process's console, for the message handlers and the callback; set by
  // Create, cleared by the destructor.
  static CConsole* Instance() { return s_pInstance; }

 private:
  void DrawOverlay();
  void DrawCursor();
  void RunCommand(const std::string& strCommand);

  CConsoleText m_Text;
  CVM* m_pVM = nullptr;
  CCompiler* m_pCompiler = nullptr;
  std::unique_ptr<CFontRenderer> m_pFont;
  std::unique_ptr<CFontRenderer> m_pMessageFont;
  IDirect3DVertexBuffer9* m_pBackground = nullptr;
  IDirect3DSurface9* m_pCursor = nullptr;
  int m_iSpacing = 12;
  bool m_bBlink = false;
  DWORD m_dwBlinkTime = 0;
  std::function<void()> m_fnStart;

  static CConsole* s_pInstance;
};

}  // namespace qvdemo
