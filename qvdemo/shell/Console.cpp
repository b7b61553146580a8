// Drawing the console and running the lines typed into it.
#include "qvdemo/shell/Console.h"

#include "platform/time/wintime.h"
#include "qvcommon/QVCommon.h"
#include "qvcommon/Window.h"
#include "qvcommon/qvts.h"
#include "qvdemo/objects/font/d3dfont.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/Vm.h"
#include "qvengine/core/qvcore.h"
#include "qvengine/core/texturemanager.h"

#include <cstring>
#include <vector>

namespace qvdemo {

namespace {

// Pre-transformed, coloured vertices of the background quad.
struct SQuadVertex {
  // With XYZRHW and rhw 1, x and y are screen pixels and no transform applies.
  float x, y, z, rhw;
  DWORD colour;
};
const DWORD QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;

const float TEXT_X = 20.0f;
const float TEXT_Y = 150.0f;
const float MESSAGE_Y = 20.0f;
// ARGB colours: opaque green for lines, opaque red for messages.
const DWORD TEXT_COLOUR = 0xFF00FF00;
const DWORD MESSAGE_COLOUR = 0xFFFF0000;

// Opaque red packed into the back buffer's format.
void FillCursor(IDirect3DSurface9* pSurface, int size) {
  D3DSURFACE_DESC desc;
  D3DLOCKED_RECT locked;
  if (FAILED(pSurface->GetDesc(&desc)) || FAILED(pSurface->LockRect(&locked, nullptr, 0))) return;
  for (int y = 0; y < size; ++y) {
    // Rows step by Pitch, which can be wider than size pixels.
    unsigned char* pRow = static_cast<unsigned char*>(locked.pBits) + y * locked.Pitch;
    for (int x = 0; x < size; ++x) {
      switch (desc.Format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
          reinterpret_cast<DWORD*>(pRow)[x] = 0xFFFF0000;
          break;
        case D3DFMT_R5G6B5:
          reinterpret_cast<WORD*>(pRow)[x] = 0xF800;
          break;
        default:
          break;
      }
    }
  }
  pSurface->UnlockRect();
}

}  // namespace

CConsole* CConsole::s_pInstance = nullptr;

CConsole::CConsole() = default;

CConsole::~CConsole() {
  Free();
  if (s_pInstance == this) s_pInstance = nullptr;
}

int CConsole::Create(int width, int height, const char* fontFace, int fontSize, CVM* pVM, CCompiler* pCompiler) {
  // Set first, so the message handlers reach this console even when a resource below fails.
  s_pInstance = this;
  m_pVM = pVM;
  m_pCompiler = pCompiler;
  m_iSpacing = fontSize;
  int result = 0;

  m_pFont = std::make_unique<CFontRenderer>(fontFace, fontSize, 0);
  m_pMessageFont = std::make_unique<CFontRenderer>("Arial", 10, 0);
  // Both fonts are built even after one fails. result only records that something failed.
  for (CFontRenderer* pFont : {m_pFont.get(), m_pMessageFont.get()}) {
    if (FAILED(pFont->BuildFromTrueType()) || FAILED(pFont->CreateVertexBuffer())) result = 1;
  }

  const float screenW = static_cast<float>(qvcore::Width()), screenH = static_cast<float>(qvcore::Height());
  // Centres the quad: an 800x600 console on a 1024x768 screen gives x0 112 and y0 84.
  const float x0 = (screenW - width) / 2.0f, y0 = (screenH - height) / 2.0f;
  const float x1 = x0 + width, y1 = y0 + height;
  // In strip order top-left, top-right, bottom-left, bottom-right, the two triangles cover the
  // rectangle. The top is white and the bottom black, both at alpha 0x80, giving a
  // half-transparent vertical gradient.
  const SQuadVertex aQuad[4] = {
      {x0, y0, 0.0f, 1.0f, 0x80FFFFFF},
      {x1, y0, 0.0f, 1.0f, 0x80FFFFFF},
      {x0, y1, 0.0f, 1.0f, 0x80000000},
      {x1, y1, 0.0f, 1.0f, 0x80000000},
  };
  m_pBackground = qvcore::QVCreateVertexBuffer(sizeof(aQuad), D3DUSAGE_WRITEONLY, QUAD_FVF, D3DPOOL_DEFAULT);
  void* pData = nullptr;
  if (m_pBackground && SUCCEEDED(m_pBackground->Lock(0, sizeof(aQuad), &pData, 0))) {
    std::memcpy(pData, aQuad, sizeof(aQuad));
    m_pBackground->Unlock();
  } else {
    result = 1;
  }

  D3DSURFACE_DESC desc;
  qvcore::QVRenderTarget* pBack = qvcore::BackBuffer();
  // X8R8G8B8 is used when the back buffer cannot be queried.
  D3DFORMAT format = D3DFMT_X8R8G8B8;
  if (pBack && pBack->pSurface && SUCCEEDED(pBack->pSurface->GetDesc(&desc))) format = desc.Format;
  // A square the size of the font, in the back buffer's format, so FillCursor packs red the way
  // the copy target stores it.
  m_pCursor = qvcore::QVCreateImageSurface(m_iSpacing, m_iSpacing, format, D3DPOOL_SYSTEMMEM);
  if (m_pCursor)
    FillCursor(m_pCursor, m_iSpacing);
  else
    result = 1;
  return result;
}

// Nulls each pointer after releasing it, so the destructor's call after an explicit Free releases
// nothing twice.
void CConsole::Free() {
  if (m_pFont) m_pFont->ReleaseDeviceObjects();
  if (m_pMessageFont) m_pMessageFont->ReleaseDeviceObjects();
  m_pFont.reset();
  m_pMessageFont.reset();
  if (m_pBackground) m_pBackground->Release();
  m_pBackground = nullptr;
  if (m_pCursor) m_pCursor->Release();
  m_pCursor = nullptr;
}

long CConsole::OnChar(qvcommon::CWindow&, long wParam, long) {
  // Ignored while no console exists. The character code arrives in wParam.
  if (s_pInstance) s_pInstance->m_Text.OnChar(static_cast<unsigned>(wParam));
  return 0;
}

long CConsole::OnKeyDown(qvcommon::CWindow&, long wParam, long) {
  // Only F5 yields ACTION_START, and the callback runs only if one was set.
  if (s_pInstance && s_pInstance->m_Text.OnKeyDown(static_cast<unsigned>(wParam)) == CConsoleText::ACTION_START &&
      s_pInstance->m_fnStart)
    s_pInstance->m_fnStart();
  return 0;
}

void CConsole::Draw() {
  if (m_Text.IsShown() && qvcore::Device()) DrawOverlay();
  std::string strCommand;
  // A line entered with Return runs once, in the next Draw after it was typed, and after that
  // frame's overlay.
  if (m_Text.TakeCommand(strCommand)) RunCommand(strCommand);
  // Turns off the blending DrawOverlay turned on, so it does not carry into the next frame's
  // drawing.
  if (m_Text.IsShown()) qvcore::QVSetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
}

void CConsole::DrawOverlay() {
  using namespace qvcore;
  QVSetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  QVSetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  QVSetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  QVSetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  // Colour and alpha both come from the vertex diffuse, so any texture bound at stage 0 does not
  // show on the quad.
  QVSetTextureState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
  QVSetTextureState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  QVSetTextureState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  if (m_pBackground) {
    QVSetFVF(QUAD_FVF);
    QVSetVertexBuffer(0, m_pBackground, sizeof(SQuadVertex));
    QVDrawPrimitive(D3DPT_TRIANGLESTRIP, 0, 2);
  }
  if (!m_pFont || !m_pMessageFont) return;

  m_pFont->Draw3DText("QUORSOLE", 6);

  const std::vector<std::string>& vLines = m_Text.GetLines();
  const int scroll = m_Text.GetScroll();
  const bool bEditor = m_Text.IsEditor();
  const float spacing = static_cast<float>(m_iSpacing);
  for (int i = scroll; i < static_cast<int>(vLines.size()) && i < scroll + CConsoleText::VISIBLE_ROWS; ++i) {
    float y = TEXT_Y + (i - scroll) * spacing;
    // In command mode the current line gets the prompt in front. History lines already hold it
    // from Return.
    if (!bEditor && i == m_Text.GetCurrentLine()) {
      std::string strPrompted = std::string(CConsoleText::PROMPT) + vLines[i];
      m_pFont->DrawText(TEXT_X, TEXT_Y + i * spacing, TEXT_COLOUR, strPrompted.c_str(), 0);
    } else {
      m_pFont->DrawText(TEXT_X, y, TEXT_COLOUR, vLines[i].c_str(), 0);
    }
  }
  const std::vector<std::string>& vMessages = m_Text.GetMessages();
  // Messages stack down from MESSAGE_Y at the main font's line spacing.
  for (size_t i = 0; i < vMessages.size(); ++i)
    m_pMessageFont->DrawText(TEXT_X, MESSAGE_Y + i * spacing, MESSAGE_COLOUR, vMessages[i].c_str(), 0);
  DrawCursor();
}

void CConsole::DrawCursor() {
  DWORD now = GetTickCount();
  // DWORD subtraction stays right when GetTickCount wraps. The state flips at most every 200 ms,
  // so the cursor shows every other period.
  if (now - m_dwBlinkTime > 199) {
    m_bBlink = !m_bBlink;
    m_dwBlinkTime = now;
  }
  qvcore::QVRenderTarget* pBack = qvcore::BackBuffer();
  if (!m_bBlink || !m_pCursor || !pBack || !pBack->pSurface) return;
  // The cursor's x is the drawn width of the text before the cursor column, with the prompt in
  // command mode.
  std::string strBefore = m_Text.GetLines()[m_Text.GetCurrentLine()].substr(0, m_Text.GetCursorColumn());
  if (!m_Text.IsEditor()) strBefore = std::string(CConsoleText::PROMPT) + strBefore;
  SIZE extent = {0, 0};
  m_pFont->GetTextExtent(strBefore.c_str(), &extent);
  POINT at = {static_cast<LONG>(TEXT_X) + extent.cx,
              static_cast<LONG>(TEXT_Y) + m_Text.GetCursorRow() * m_iSpacing + m_iSpacing / 5};
  RECT source = {0, 0, m_iSpacing, m_iSpacing};
  // The device refuses a copy that would reach past the back buffer.
  if (at.x + m_iSpacing <= qvcore::Width() && at.y + m_iSpacing <= qvcore::Height())
    qvcore::QVCopySurface(m_pCursor, &source, pBack->pSurface, &at);
}

void CConsole::RunCommand(const std::string& strCommand) {
  if (!m_pVM || !m_pCompiler) return;
  // The prefix turns the typed line into a whole program the compiler accepts.
  std::string strSource = "demo q3_runtime_interpretation " + strCommand;
  bool bOk =
      m_pCompiler->SetSource(strSource.c_str(), static_cast<int>(strSource.size())) == 0 && m_pCompiler->Compile() == 0;
  if (bOk) {
    // The buffer is sized by GetProgramSize, and the VM loads from this copy.
    std::vector<unsigned char> vProgram(static_cast<size_t>(m_pCompiler->GetProgramSize()));
    m_pCompiler->CopyProgram(vProgram.data());
    // datascript.cq3 is written before loading. A failed write counts as failure and the line does
    // not run.
    bOk = m_pCompiler->WriteScriptToDisc("datascript.cq3") == 0 &&
          m_pVM->Load(vProgram.data(), static_cast<int>(vProgram.size())) == 0;
    if (bOk) {
      // Clears older errors before Run, so a failure printed below comes from this run.
      qvcommon::QVResetLastError();
      bOk = m_pVM->Run() == 0;
    }
  }
  // Statements with "at ms" recorded events after the timeline was prepared:
  // they join it now.
  if (qvcommon::CEventManager* pEvents = m_pVM->GetEventManager())
    if (pEvents->GetPendingCount()) pEvents->Finalize();
  // Any failing step (source, compile, write, load or run) prints the last error and then clears
  // it.
  if (!bOk) {
    qvcommon::QVPrintLastError();
    qvcommon::QVResetLastError();
  }
}

}  // namespace qvdemo
