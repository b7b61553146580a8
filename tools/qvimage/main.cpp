// qvimage: draws the bundled demo's pictures from code, so that every pixel of
// the demo is our own.
//   qvimage OUTDIR   writes loadscreen.jpg, backdrop.jpg, emblem.png, the
//                    plasma's plasma.jpg and ripple.png, the particles'
//                    spark.png and the equaliser's frames eq0.png to eq5.png
#include "platform/imagewrite/imagewrite.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {
struct CCanvas {
  int m_nWidth, m_nHeight;
  std::vector<uint8_t> m_vPixels;  // RGBA rows, top first

  CCanvas(int w, int h) : m_nWidth(w), m_nHeight(h), m_vPixels(static_cast<size_t>(w) * h * 4, 0) {}

  uint8_t* At(int x, int y) { return &m_vPixels[(static_cast<size_t>(y) * m_nWidth + x) * 4]; }

  // Blends a colour over the pixel with coverage a (0..1).
  void Blend(int x, int y, double r, double g, double b, double a) {
    if (x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight || a <= 0.0) return;
    a = std::min(a, 1.0);
    uint8_t* p = At(x, y);
    p[0] = static_cast<uint8_t>(std::lround(p[0] * (1.0 - a) + r * a));
    p[1] = static_cast<uint8_t>(std::lround(p[1] * (1.0 - a) + g * a));
    p[2] = static_cast<uint8_t>(std::lround(p[2] * (1.0 - a) + b * a));
    p[3] = static_cast<uint8_t>(std::lround(p[3] * (1.0 - a) + 255.0 * a));
  }

  void Rect(int x0, int y0, int x1, int y1, double r, double g, double b, double a = 1.0) {
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) Blend(x, y, r, g, b, a);
  }
};

// A 5 x 7 pixel font for the few capitals, digits and signs the pictures use.
const char* Glyph(char c) {
  switch (c) {
    case 'A':
      return " ### #   ##   #######   ##   ##   #";
    case 'B':
      return "#### #   ##   ##### #   ##   ##### ";
    case 'C':
      return " ### #   ##    #    #    #   # ### ";
    case 'D':
      return "#### #   ##   ##   ##   ##   ##### ";
    case 'E':
      return "######    #    #### #    #    #####";
    case 'G':
      return " ### #   ##    # ####   ##   # ####";
    case 'H':
      return "#   ##   ##   #######   ##   ##   #";
    case 'I':
      return " ###   #    #    #    #    #   ### ";
    case 'L':
      return "#    #    #    #    #    #    #####";
    case 'N':
      return "#   ###  ## # ##  ###   ##   ##   #";
    case 'O':
      return " ### #   ##   ##   ##   ##   # ### ";
    case 'P':
      return "#### #   ##   ##### #    #    #    ";
    case 'Q':
      return " ### #   ##   ##   ## # ##  #  ## #";
    case 'R':
      return "#### #   ##   ##### # #  #  # #   #";
    case 'S':
      return " ####    #     ###     #    #####  ";
    case 'T':
      return "#####  #    #    #    #    #    #  ";
    case 'U':
      return "#   ##   ##   ##   ##   ##   # ### ";
    case 'V':
      return "#   ##   ##   ##   ##   # # #   #  ";
    case 'X':
      return "#   ##   # # #   #   # # #   ##   #";
    case 'Y':
      return "#   ##   # # #   #    #    #    #  ";
    case '.':
      return "                              ##  ";
    default:
      return "                                   ";
  }
}

void Text(CCanvas& c, const std::string& str, int x, int y, int nScale, double r, double g, double b) {
  for (char ch : str) {
    const char* p = Glyph(ch);
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx)
        if (p[gy * 5 + gx] == '#')
          c.Rect(x + gx * nScale, y + gy * nScale, x + (gx + 1) * nScale, y + (gy + 1) * nScale, r, g, b);
    x += 6 * nScale;
  }
}

int TextWidth(const std::string& str, int nScale) { return static_cast<int>(str.size()) * 6 * nScale - nScale; }

// Night sky over a glowing grid horizon.
void Horizon(CCanvas& c, double dHue) {
  const int w = c.m_nWidth, h = c.m_nHeight;
  const int nHorizon = h * 58 / 100;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      double t = static_cast<double>(y) / nHorizon;
      double r, g, b;
      if (y < nHorizon) {
        r = 10 + 90 * t * t;
        g = 6 + 20 * t;
        b = 40 + 90 * t + 30 * dHue;
      } else {
        double d = static_cast<double>(y - nHorizon) / (h - nHorizon);
        r = 30 * (1 - d) + 8;
        g = 8;
        b = 45 * (1 - d) + 20;
      }
      uint8_t* p = c.At(x, y);
      p[0] = static_cast<uint8_t>(r);
      p[1] = static_cast<uint8_t>(g);
      p[2] = static_cast<uint8_t>(std::min(255.0, b));
      p[3] = 255;
    }
  // the sun: a disc cut by bands
  const double cx = w * 0.5, cy = nHorizon - h * 0.02, rad = h * 0.2;
  for (int y = static_cast<int>(cy - rad); y < nHorizon; ++y)
    for (int x = static_cast<int>(cx - rad); x < cx + rad; ++x) {
      double d = std::hypot(x - cx, y - cy);
      double a = std::clamp(rad - d, 0.0, 1.0);
      double v = (y - (cy - rad)) / (2 * rad);
      if (v > 0.55 && std::fmod(y - cy, 9.0) > 9.0 * (1.2 - v)) continue;
      c.Blend(x, y, 255, 200 - 150 * v, 80 + 100 * v, a);
    }
  // grid lines running to the vanishing point, and rows closing in on it
  for (int y = nHorizon; y < h; ++y) {
    double d = static_cast<double>(y - nHorizon) / (h - nHorizon);
    for (int k = -14; k <= 14; ++k) {
      double x = cx + k * d * w * 0.09;
      c.Blend(static_cast<int>(x), y, 255, 60, 200, 0.35 + 0.5 * d);
    }
  }
  for (int k = 1; k < 12; ++k) {
    double d = std::pow(k / 12.0, 2.0);
    int y = nHorizon + static_cast<int>(d * (h - nHorizon));
    c.Rect(0, y, w, y + 1, 255, 60, 200, 0.3 + 0.5 * d);
  }
  // stars
  uint32_t n = 12345;
  for (int i = 0; i < w * h / 900; ++i) {
    n = n * 1664525u + 1013904223u;
    int x = static_cast<int>(n % static_cast<uint32_t>(w));
    n = n * 1664525u + 1013904223u;
    int y = static_cast<int>(n % static_cast<uint32_t>(nHorizon * 2 / 3));
    c.Blend(x, y, 255, 255, 255, 0.3 + 0.7 * ((n >> 24) & 0xFF) / 255.0);
  }
}

// The loading screen is stretched over an 800 x 600 screen, where the
// player draws its bar from (22, 492) to (694, 509): the trough around it
// sits at the same place in the picture's 640 x 480 pixels.
bool LoadScreen(const std::string& strDir) {
  CCanvas c(640, 480);
  Horizon(c, 0.0);
  const std::string strTitle = "QUORVEX VS. VELVET PYLON";
  Text(c, strTitle, (640 - TextWidth(strTitle, 4)) / 2 + 2, 62, 4, 0, 0, 0);
  Text(c, strTitle, (640 - TextWidth(strTitle, 4)) / 2, 60, 4, 255, 235, 250);
  const std::string strSub = "LOADING";
  Text(c, strSub, (640 - TextWidth(strSub, 2)) / 2, 372, 2, 220, 200, 255);
  const double sx = 640.0 / 800.0, sy = 480.0 / 600.0;
  int x0 = static_cast<int>(20 * sx), y0 = static_cast<int>(490 * sy);
  int x1 = static_cast<int>(std::ceil(696 * sx)), y1 = static_cast<int>(std::ceil(511 * sy));
  c.Rect(x0 - 2, y0 - 2, x1 + 2, y1 + 2, 230, 210, 255);
  c.Rect(x0, y0, x1, y1, 12, 8, 30);
  return QVWriteJPEG((strDir + "/loadscreen.jpg").c_str(), c.m_nWidth, c.m_nHeight, 4, c.m_vPixels.data(), 92);
}

bool Backdrop(const std::string& strDir) {
  CCanvas c(640, 480);
  Horizon(c, 1.0);
  return QVWriteJPEG((strDir + "/backdrop.jpg").c_str(), c.m_nWidth, c.m_nHeight, 4, c.m_vPixels.data(), 90);
}

// A glowing ring with a pylon inside, on a transparent ground.
bool Emblem(const std::string& strDir) {
  const int n = 256;
  CCanvas c(n, n);
  const double cx = n / 2.0 - 0.5, cy = n / 2.0 - 0.5;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double d = std::hypot(x - cx, y - cy);
      double ring = std::exp(-std::pow((d - 100.0) / 7.0, 2.0));
      // The glow fades out before the picture's edge: cut off there, it
      // would show the square over a bright ground.
      double glow = std::exp(-std::pow((d - 100.0) / 22.0, 2.0)) * 0.45;
      glow *= std::clamp((126.0 - d) / 18.0, 0.0, 1.0);
      double a = std::min(1.0, ring + glow);
      c.Blend(x, y, 255, 120 + 120 * ring, 230, a);
    }
  // the pylon: a tall triangle with cross bars
  for (int y = 50; y < 206; ++y) {
    double half = 6 + (y - 50) * 0.28;
    c.Rect(static_cast<int>(cx - half), y, static_cast<int>(cx - half + 5), y + 1, 255, 240, 255);
    c.Rect(static_cast<int>(cx + half - 4), y, static_cast<int>(cx + half + 1), y + 1, 255, 240, 255);
  }
  for (int k = 0; k < 5; ++k) {
    int y = 80 + k * 28;
    double half = 6 + (y - 50) * 0.28;
    c.Rect(static_cast<int>(cx - half), y, static_cast<int>(cx + half), y + 4, 255, 240, 255);
  }
  return QVWritePNG((strDir + "/emblem.png").c_str(), n, n, c.m_vPixels.data(), n * 4);
}

// The plasma's ground: sums of sines whose periods divide the size, so the
// picture tiles when the plasma's flow wraps it.
bool PlasmaTexture(const std::string& strDir) {
  const int n = 256;
  CCanvas c(n, n);
  const double k = 2.0 * 3.14159265358979 / n;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double v = std::sin(x * k * 2) + std::sin(y * k * 3) + std::sin((x + y) * k * 2) +
                 std::sin(std::sin(x * k) * 3 + std::cos(y * k * 2) * 2);
      v = v * 0.25;  // -1 .. 1
      uint8_t* p = c.At(x, y);
      p[0] = static_cast<uint8_t>(std::lround(127.5 + 127.5 * std::sin(3.14159265358979 * v)));
      p[1] = static_cast<uint8_t>(std::lround(40.0 + 40.0 * std::sin(3.14159265358979 * v + 2.0)));
      p[2] = static_cast<uint8_t>(std::lround(150.0 + 105.0 * std::cos(3.14159265358979 * v)));
      p[3] = 255;
    }
  return QVWriteJPEG((strDir + "/plasma.jpg").c_str(), n, n, 4, c.m_vPixels.data(), 88);
}

// The upper plasma layers: cyan bands whose alpha lets the layers below
// show through (the plasma blends its upper layers by texture alpha).
bool RippleTexture(const std::string& strDir) {
  const int n = 128;
  CCanvas c(n, n);
  const double k = 2.0 * 3.14159265358979 / n;
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double v = 0.5 + 0.5 * std::sin(x * k * 3 + 2.0 * std::sin(y * k * 2));
      uint8_t* p = c.At(x, y);
      p[0] = static_cast<uint8_t>(std::lround(40 + 80 * v));
      p[1] = static_cast<uint8_t>(std::lround(120 + 135 * v));
      p[2] = 255;
      p[3] = static_cast<uint8_t>(std::lround(150 * v * v));
    }
  return QVWritePNG((strDir + "/ripple.png").c_str(), n, n, c.m_vPixels.data(), n * 4);
}

// A particle: a soft round glow on black, for drawing added to the picture.
bool Spark(const std::string& strDir) {
  const int n = 32;
  CCanvas c(n, n);
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      double d = std::hypot(x - (n / 2.0 - 0.5), y - (n / 2.0 - 0.5)) / (n / 2.0);
      double v = std::pow(std::clamp(1.0 - d, 0.0, 1.0), 2.0);
      uint8_t* p = c.At(x, y);
      p[0] = static_cast<uint8_t>(std::lround(255 * v));
      p[1] = static_cast<uint8_t>(std::lround(150 * v * v + 60 * v));
      p[2] = static_cast<uint8_t>(std::lround(230 * v));
      p[3] = static_cast<uint8_t>(std::lround(255 * v));
    }
  return QVWritePNG((strDir + "/spark.png").c_str(), n, n, c.m_vPixels.data(), n * 4);
}

// Six frames of an equaliser: eight bars that rise and fall, on a
// transparent ground.
bool Equaliser(const std::string& strDir) {
  const int n = 128, nFrames = 6, nBars = 8;
  for (int f = 0; f < nFrames; ++f) {
    CCanvas c(n, n);
    for (int i = 0; i < nBars; ++i) {
      double level = 0.25 + 0.7 * std::fabs(std::sin(0.9 * i + f * 3.14159265358979 / nFrames * (1 + i % 3)));
      int top = n - 4 - static_cast<int>(level * (n - 8));
      int x0 = 4 + i * 15, x1 = x0 + 11;
      for (int y = top; y < n - 4; y += 4) {
        double h = static_cast<double>(n - 4 - y) / (n - 8);
        c.Rect(x0, y, x1, y + 3, 255 * (0.3 + 0.7 * h), 80 + 120 * (1 - h), 230);
      }
    }
    char name[32];
    std::snprintf(name, sizeof(name), "/eq%d.png", f);
    if (!QVWritePNG((strDir + name).c_str(), n, n, c.m_vPixels.data(), n * 4)) return false;
  }
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qvimage OUTDIR\n");
    return 2;
  }
  std::string strDir = argv[1];
  if (!LoadScreen(strDir) || !Backdrop(strDir) || !Emblem(strDir) || !PlasmaTexture(strDir) || !RippleTexture(strDir) ||
      !Spark(strDir) || !Equaliser(strDir)) {
    std::fprintf(stderr, "qvimage: cannot write the pictures into '%s'\n", strDir.c_str());
    return 1;
  }
  std::printf(
      "qvimage: wrote loadscreen.jpg, backdrop.jpg, emblem.png, plasma.jpg, ripple.png, spark.png and "
      "eq0.png to eq5.png into %s\n",
      strDir.c_str());
  return 0;
}
