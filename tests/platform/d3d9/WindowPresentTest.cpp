// Presenting into a real window (run under xvfb-run): the back buffer
// reaches the screen the right way up and through the gamma ramp. Without a
// display the test is skipped; CTest runs it under xvfb-run.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/d3d9/d3d9.h"
#include "platform/d3dx9tex/d3dx9tex.h"
#include "platform/window/winuser.h"

#include "tests/common/TempFolder.h"

namespace {

LRESULT Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hWnd, message, wParam, lParam);
}

void Pump() {
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// The whole screen as 0xAARRGGBB, through ImageMagick and our PNG loader.
bool Screenshot(IDirect3DDevice9* pDevice, std::vector<DWORD>* pPixels, UINT* pWidth, UINT* pHeight) {
  // The temporary folder, and the PNG inside it, live only until the function returns, which is
  // after the image has been read into memory.
  const qvtest::CTempFolder temp("qv-shot");
  const auto path = temp / "shot.png";
  // ImageMagick's import grabs the root window, which is the whole display and not just the test
  // window. A nonzero exit status, for example when import is missing, makes the function return
  // false.
  std::string command = "import -window root " + path.string() + " 2>/dev/null";
  if (std::system(command.c_str()) != 0) return false;
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> png((std::istreambuf_iterator<char>(in)), {});
  IDirect3DTexture9* pShot = nullptr;
  // Decodes the PNG at its own size, as one level with no filtering, into a scratch A8R8G8B8
  // texture that can be locked and read on the CPU.
  if (FAILED(D3DXCreateTextureFromFileInMemoryEx(pDevice, png.data(), (UINT)png.size(), D3DX_FROM_FILE, D3DX_FROM_FILE,
                                                 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_SCRATCH, D3DX_FILTER_NONE,
                                                 D3DX_FILTER_NONE, 0, nullptr, nullptr, &pShot)))
    return false;
  D3DSURFACE_DESC d;
  pShot->GetLevelDesc(0, &d);
  D3DLOCKED_RECT lr;
  // Only level 0 exists, since the texture was created with a single level.
  pShot->LockRect(0, &lr, nullptr, D3DLOCK_READONLY);
  pPixels->clear();
  for (UINT y = 0; y < d.Height; ++y)
    for (UINT x = 0; x < d.Width; ++x) pPixels->push_back(((DWORD*)((BYTE*)lr.pBits + y * lr.Pitch))[x] | 0xFF000000);
  pShot->UnlockRect(0);
  pShot->Release();
  *pWidth = d.Width, *pHeight = d.Height;
  return true;
}

}  // namespace

TEST(WindowPresent, PresentShowsTheBackBufferUprightThroughTheGammaRamp) {
  // Without a DISPLAY variable there is no X server to present into or to capture, so the test is
  // skipped rather than failed.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (xvfb-run)";
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "PresentTest";
  // RegisterClassExA returns the class atom, which is 0 on failure, so a failed registration stops
  // the test before any window is created.
  ASSERT_NE(RegisterClassExA(&wc), 0);
  HWND hWnd = CreateWindowExA(0, "PresentTest", "present", WS_OVERLAPPEDWINDOW, 0, 0, 160, 120, nullptr, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(hWnd, nullptr);
  ShowWindow(hWnd, SW_SHOW);
  // Pumping once after showing lets the window get mapped before its client rectangle is read and
  // the device is created on it.
  Pump();
  RECT client;
  GetClientRect(hWnd, &client);

  IDirect3D9* pD3D = Direct3DCreate9(D3D_SDK_VERSION);
  D3DPRESENT_PARAMETERS pp = {};
  // The back buffer takes the client area's size so that Present copies pixel for pixel with no
  // stretching; the pixel counts checked at the end are derived from these two sizes.
  pp.BackBufferWidth = (UINT)(client.right - client.left);
  pp.BackBufferHeight = (UINT)(client.bottom - client.top);
  pp.BackBufferFormat = D3DFMT_X8R8G8B8;
  pp.Windowed = TRUE;
  pp.SwapEffect = D3DSWAPEFFECT_COPY;
  pp.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
  IDirect3DDevice9* pDevice = nullptr;
  ASSERT_EQ(pD3D->CreateDevice(0, D3DDEVTYPE_HAL, hWnd, D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &pDevice), D3D_OK);

  // Top half red, bottom half blue; the ramp turns green full on, so the
  // viewer sees yellow above cyan.
  D3DRECT top = {0, 0, (LONG)pp.BackBufferWidth, (LONG)pp.BackBufferHeight / 2};
  // The bottom half starts at row height/2. For a client area 101 rows high, the top half covers
  // rows 0 to 49 (50 rows) and the bottom half rows 50 to 100 (51 rows); the cyan count below is
  // the total minus the top half, so it absorbs the extra row.
  D3DRECT bottom = {0, (LONG)pp.BackBufferHeight / 2, (LONG)pp.BackBufferWidth, (LONG)pp.BackBufferHeight};
  D3DGAMMARAMP ramp;
  pDevice->GetGammaRamp(0, &ramp);
  // With every green entry at full scale, green reads 255 on screen whatever the back buffer
  // holds, so red is seen as 0xFFFF00 (yellow) and blue as 0x00FFFF (cyan).
  for (int i = 0; i < 256; ++i) ramp.green[i] = 65535;
  pDevice->SetGammaRamp(0, D3DSGR_NO_CALIBRATION, &ramp);
  // The bottom half is drawn, so that frames after the first draw after a
  // present.
  struct V {
    float x, y, z, rhw;
    D3DCOLOR c;
  };
  // Pre-transformed vertices sit half a pixel before the edges so the quad covers exactly the
  // pixel centres from row bottom.y1 to the last row, across every column; for a width of 160, x
  // runs from -0.5 to 159.5.
  float w2 = (float)pp.BackBufferWidth - 0.5f, h2 = (float)pp.BackBufferHeight - 0.5f, hm = (float)bottom.y1 - 0.5f;
  V quad[4] = {{-0.5f, hm, 0, 1, 0xFF0000FF},
               {w2, hm, 0, 1, 0xFF0000FF},
               {-0.5f, h2, 0, 1, 0xFF0000FF},
               {w2, h2, 0, 1, 0xFF0000FF}};
  pDevice->SetRenderState(D3DRS_LIGHTING, FALSE);
  pDevice->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  // Several frames with a short pause each give the X server time to show a settled frame; every
  // frame repeats the clear and the draw, so each one draws after a present.
  for (int frame = 0; frame < 5; ++frame) {
    pDevice->Clear(1, &top, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    // The bottom is cleared to black and only the quad turns it blue, so a draw that did not reach
    // the screen would leave black, which is not counted as cyan.
    pDevice->Clear(1, &bottom, D3DCLEAR_TARGET, 0xFF000000, 1.0f, 0);
    pDevice->BeginScene();
    ASSERT_EQ(pDevice->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(V)), D3D_OK);
    pDevice->EndScene();
    ASSERT_EQ(pDevice->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    Pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  std::vector<DWORD> shot;
  UINT w = 0, h = 0;
  ASSERT_TRUE(Screenshot(pDevice, &shot, &w, &h)) << "ImageMagick's import could not take the screenshot";
  // The sentinels -1 and h let the order check below pass when a colour is absent; the exact
  // counts are what catch a missing colour.
  long yellow = 0, cyan = 0, lastYellowRow = -1, firstCyanRow = (long)h;
  for (UINT y = 0; y < h; ++y)
    for (UINT x = 0; x < w; ++x) {
      DWORD c = shot[(size_t)y * w + x];
      // Only exact colours are counted; other screen pixels such as the window frame or the
      // desktop are ignored, and a pixel off by one in any channel drops out of the count.
      if (c == 0xFFFFFF00) ++yellow, lastYellowRow = std::max(lastYellowRow, (long)y);
      if (c == 0xFF00FFFF) ++cyan, firstCyanRow = std::min(firstCyanRow, (long)y);
    }
  // For a client area of 150 by 101, half is 150 * 50 = 7500 yellow pixels, and cyan is 15150 -
  // 7500 = 7650.
  long half = (long)(pp.BackBufferWidth * (pp.BackBufferHeight / 2));
  EXPECT_EQ(yellow, half);
  EXPECT_EQ(cyan, (long)(pp.BackBufferWidth * pp.BackBufferHeight) - half);
  // The picture is upright when every yellow row lies above every cyan row; an image flipped on
  // the way to the screen would put cyan on top.
  EXPECT_LT(lastYellowRow, firstCyanRow) << "the picture is upside down";

  // The device is released before the Direct3D object and before its window; the final pump
  // handles the messages that destroying the window posts.
  pDevice->Release();
  pD3D->Release();
  DestroyWindow(hWnd);
  Pump();
}
