// The loading screen: "loadscreen.jpg" stretched over the screen and a
// progress bar below it, drawn while the player starts.
#pragma once

#include <memory>

namespace qvengine {
class CBitmap;
}

namespace qvdemo {

class CLoadingScreen {
 public:
  CLoadingScreen();
  ~CLoadingScreen();
  CLoadingScreen(const CLoadingScreen&) = delete;
  CLoadingScreen& operator=(const CLoadingScreen&) = delete;

  // Loads the picture. A missing or broken picture is reported in the error
  // log (and on standard error) and the screen goes on without it: nothing
  // waits for a person to click a dialog away.
  void Load(const char* pcFileName);

  // Draws one whole frame: the picture, then the bar at percent.
  void Draw(int percent);

  // The bar in screen pixels: from (22, 492) to (22 + 672 * percent / 100, 509).
  static void BarRect(int percent, float& x0, float& y0, float& x1, float& y1);
  static const unsigned int BAR_COLOUR = 0xFF1E098A;

  qvengine::CBitmap* Bitmap() { return m_pBitmap.get(); }

 private:
  std::unique_ptr<qvengine::CBitmap> m_pBitmap;
};

}  // namespace qvdemo
