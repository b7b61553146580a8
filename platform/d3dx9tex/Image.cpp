// Image decoding through stb_image, and D3DX's filters and texel formats.
#include "platform/d3dx9tex/Image.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "platform/stb/StbLibrary.h"

namespace qvd3dx {

namespace {

// Larger images would need gigabytes; refuse them before decoding.
constexpr UINT64 kMaxPixels = 1ull << 26;

bool StartsWith(const BYTE* p, UINT uSize, const char* pMagic, UINT uLength) {
  return uSize >= uLength && std::memcmp(p, pMagic, uLength) == 0;
}

// The file format from the leading bytes; TGA has no signature, so it is
// what remains once the formats stb also reads but D3DX does not are out.
bool DetectFormat(const BYTE* p, UINT uSize, D3DXIMAGE_FILEFORMAT* pFormat) {
  // First match wins; data matching no signature, however short, falls through to TGA, which is
  // assumed rather than confirmed.
  if (StartsWith(p, uSize, "\xFF\xD8\xFF", 3)) {
    *pFormat = D3DXIFF_JPG;
  } else if (StartsWith(p, uSize, "\x89PNG", 4)) {
    *pFormat = D3DXIFF_PNG;
  } else if (StartsWith(p, uSize, "BM", 2)) {
    *pFormat = D3DXIFF_BMP;
  } else if (StartsWith(p, uSize, "DDS ", 4)) {
    // DDS (and its DXTn blocks) needs its own loader; it plugs in here.
    return false;
  } else if (StartsWith(p, uSize, "GIF8", 4) || StartsWith(p, uSize, "8BPS", 4) || StartsWith(p, uSize, "#?", 2) ||
             StartsWith(p, uSize, "P5", 2) || StartsWith(p, uSize, "P6", 2) ||
             StartsWith(p, uSize, "\x53\x80\xF6\x34", 4)) {
    return false;
  } else {
    *pFormat = D3DXIFF_TGA;
  }
  return true;
}

}  // namespace

// Asks stb for size and channel count without decoding pixels; pInfo may be null. Null or empty
// data is D3DERR_INVALIDCALL, every other failure D3DXERR_INVALIDDATA.
HRESULT ProbeImage(LPCVOID pData, UINT uSize, D3DXIMAGE_INFO* pInfo) {
  if (!pData || uSize == 0) return D3DERR_INVALIDCALL;
  const auto* p = static_cast<const BYTE*>(pData);
  D3DXIMAGE_FILEFORMAT fileFormat;
  if (!DetectFormat(p, uSize, &fileFormat)) return D3DXERR_INVALIDDATA;
  const qvstb::SStb* pStb = qvstb::Stb();
  if (!pStb) return D3DXERR_INVALIDDATA;
  int w = 0, h = 0, comp = 0;
  // stb takes an int length, so sizes above 0x7FFFFFFF are refused before the cast.
  if (uSize > 0x7FFFFFFF || !pStb->stbi_info_from_memory(p, (int)uSize, &w, &h, &comp)) return D3DXERR_INVALIDDATA;
  if (w <= 0 || h <= 0) return D3DXERR_INVALIDDATA;
  if (pInfo) {
    pInfo->Width = (UINT)w;
    pInfo->Height = (UINT)h;
    pInfo->Depth = 1;
    pInfo->MipLevels = 1;
    // comp is stb's channel count (1 grey, 2 grey and alpha, 3 RGB, 4 RGBA), so only 2 and 4 carry
    // alpha.
    pInfo->Format = (comp == 2 || comp == 4) ? D3DFMT_A8R8G8B8 : D3DFMT_X8R8G8B8;
    pInfo->ResourceType = D3DRTYPE_TEXTURE;
    pInfo->ImageFileFormat = fileFormat;
  }
  return D3D_OK;
}

// Probing first makes the checks and the returned info identical to ProbeImage's; pImage and pInfo
// are written only on success.
HRESULT DecodeImage(LPCVOID pData, UINT uSize, CImage* pImage, D3DXIMAGE_INFO* pInfo) {
  D3DXIMAGE_INFO info;
  HRESULT hr = ProbeImage(pData, uSize, &info);
  if (FAILED(hr)) return hr;
  // Checked from the header before stb allocates, in 64 bits: 8192 x 8192 = 2^26 passes, 8193 x
  // 8192 fails.
  if ((UINT64)info.Width * info.Height > kMaxPixels) return E_OUTOFMEMORY;
  // ProbeImage succeeded, so the library is there.
  const qvstb::SStb* pStb = qvstb::Stb();
  int w = 0, h = 0, comp = 0;
  // Asking for 4 components makes stb expand every file to RGBA bytes, with missing alpha as 255,
  // so the loop below handles one layout.
  stbi_uc* pRGBA = pStb->stbi_load_from_memory(static_cast<const stbi_uc*>(pData), (int)uSize, &w, &h, &comp, 4);
  if (!pRGBA) return D3DXERR_INVALIDDATA;
  pImage->uWidth = (UINT)w;
  pImage->uHeight = (UINT)h;
  pImage->pixels.resize((size_t)w * h);
  for (size_t i = 0; i < pImage->pixels.size(); ++i) {
    const stbi_uc* s = pRGBA + i * 4;
    // Bytes 0A 14 1E FF (in RGBA order) become 0xFF0A141E.
    pImage->pixels[i] = ((DWORD)s[3] << 24) | ((DWORD)s[0] << 16) | ((DWORD)s[1] << 8) | s[2];
  }
  pStb->stbi_image_free(pRGBA);
  if (pInfo) *pInfo = info;
  return D3D_OK;
}

namespace {

// Source taps and weights of one destination coordinate along one axis.
struct Taps {
  std::vector<UINT> index;
  std::vector<float> weight;
};

// For each destination coordinate along one axis, lists the source texels and weights that form
// it; Resample applies the x and y lists separably. scale is source texels per destination texel.
std::vector<Taps> AxisTaps(UINT uSrcStart, UINT uSrcLength, UINT uDestLength, bool bPoint) {
  std::vector<Taps> taps(uDestLength);
  double scale = (double)uSrcLength / uDestLength;
  for (UINT d = 0; d < uDestLength; ++d) {
    Taps& t = taps[d];
    if (bPoint) {
      // For 4 -> 2 (scale 2), d = 0 takes texel 1 and d = 1 takes texel 3; the clamp keeps
      // rounding below uSrcLength.
      UINT s = std::min<UINT>((UINT)((d + 0.5) * scale), uSrcLength - 1);
      t.index.push_back(uSrcStart + s), t.weight.push_back(1.0f);
    } else if (scale <= 1.0) {
      // Enlarging: linear between the two nearest source centres.
      double c = std::clamp((d + 0.5) * scale - 0.5, 0.0, (double)(uSrcLength - 1));
      // c is the destination centre in source space, clamped to the outer source centres: for 2 ->
      // 4, d = 1 gives c = 0.25, so taps 0 and 1 are weighted 0.75 and 0.25.
      UINT s0 = (UINT)c, s1 = std::min(s0 + 1, uSrcLength - 1);
      float f = (float)(c - s0);
      t.index.push_back(uSrcStart + s0), t.weight.push_back(1.0f - f);
      t.index.push_back(uSrcStart + s1), t.weight.push_back(f);
    } else {
      // Shrinking: the average over the footprint, partial texels weighted.
      double a = d * scale, b = (d + 1) * scale;
      // Each texel overlapping the footprint [a, b) weighs overlap / scale: for 3 -> 2, d = 0
      // covers [0, 1.5), so texel 0 weighs 0.667 and texel 1 weighs 0.333.
      for (UINT s = (UINT)a; s < uSrcLength && s < b; ++s) {
        double w = std::min<double>(s + 1, b) - std::max<double>(s, a);
        if (w > 0) t.index.push_back(uSrcStart + s), t.weight.push_back((float)(w / scale));
      }
    }
  }
  return taps;
}

}  // namespace

// Two separable passes: horizontal into float rows, then vertical with rounding to 8 bits. Only
// the low byte of filter selects the method, so mirror and dither bits have no effect and LINEAR,
// TRIANGLE and BOX share one path. rect must lie inside the source.
CImage Resample(const CImage& source, const RECT& rect, UINT uWidth, UINT uHeight, DWORD filter) {
  CImage out;
  out.uWidth = uWidth;
  out.uHeight = uHeight;
  out.pixels.assign((size_t)uWidth * uHeight, 0);
  UINT sw = (UINT)(rect.right - rect.left), sh = (UINT)(rect.bottom - rect.top);
  // D3DX_DEFAULT is all ones; masked first it would be 0xFF and match no filter.
  DWORD kind = filter == D3DX_DEFAULT ? D3DX_FILTER_TRIANGLE : (filter & 0xFF);
  // Without scaling every filter gives each texel its source texel (one tap
  // of weight 1), so the overlap is copied and the rest is transparent black.
  if (kind == D3DX_FILTER_NONE || (sw == uWidth && sh == uHeight)) {
    for (UINT y = 0; y < std::min(sh, uHeight); ++y)
      for (UINT x = 0; x < std::min(sw, uWidth); ++x)
        out.pixels[(size_t)y * uWidth + x] = source.pixels[(size_t)(rect.top + y) * source.uWidth + rect.left + x];
    return out;
  }
  bool bPoint = kind == D3DX_FILTER_POINT;
  std::vector<Taps> xs = AxisTaps((UINT)rect.left, sw, uWidth, bPoint);
  std::vector<Taps> ys = AxisTaps((UINT)rect.top, sh, uHeight, bPoint);
  // Horizontal pass over the rows the vertical taps need, in floats.
  std::vector<float> rows((size_t)source.uHeight * uWidth * 4, 0.0f);
  // Only rows that some vertical tap reads get the horizontal pass; the others stay zero and are
  // never read.
  std::vector<bool> needed(source.uHeight, false);
  for (const Taps& t : ys)
    for (UINT i : t.index) needed[i] = true;
  for (UINT y = 0; y < source.uHeight; ++y) {
    if (!needed[y]) continue;
    const DWORD* pRow = &source.pixels[(size_t)y * source.uWidth];
    for (UINT x = 0; x < uWidth; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < xs[x].index.size(); ++k) {
        DWORD c = pRow[xs[x].index[k]];
        float w = xs[x].weight[k];
        // Channel ch is bits 8 * ch: 0 blue, 1 green, 2 red, 3 alpha.
        for (int ch = 0; ch < 4; ++ch) acc[ch] += w * (float)((c >> (ch * 8)) & 0xFF);
      }
      std::memcpy(&rows[((size_t)y * uWidth + x) * 4], acc, sizeof acc);
    }
  }
  for (UINT y = 0; y < uHeight; ++y)
    for (UINT x = 0; x < uWidth; ++x) {
      float acc[4] = {0, 0, 0, 0};
      for (size_t k = 0; k < ys[y].index.size(); ++k) {
        const float* p = &rows[((size_t)ys[y].index[k] * uWidth + x) * 4];
        for (int ch = 0; ch < 4; ++ch) acc[ch] += ys[y].weight[k] * p[ch];
      }
      DWORD c = 0;
      // Rounds, then clamps: 255.6 gives 255, -0.4 gives 0.
      for (int ch = 0; ch < 4; ++ch) c |= (DWORD)std::clamp((int)std::lround(acc[ch]), 0, 255) << (ch * 8);
      out.pixels[(size_t)y * uWidth + x] = c;
    }
  return out;
}

CImage HalveBox(const CImage& source) {
  CImage out;
  out.uWidth = std::max(1u, source.uWidth / 2);
  out.uHeight = std::max(1u, source.uHeight / 2);
  RECT all = {0, 0, (LONG)source.uWidth, (LONG)source.uHeight};
  return Resample(source, all, out.uWidth, out.uHeight, D3DX_FILTER_BOX);
}

// Exact match including alpha: key 0xFFFF00FF leaves 0x80FF00FF alone.
void ApplyColorKey(CImage* pImage, D3DCOLOR key) {
  if (key == 0) return;
  for (DWORD& c : pImage->pixels)
    if (c == key) c = 0;
}

// Row y starts at pDest + y * pitch. An unsupported format returns false at the first texel,
// before any write; an image with zero width or height returns true.
bool WriteTexels(const CImage& image, D3DFORMAT format, BYTE* pDest, INT pitch) {
  for (UINT y = 0; y < image.uHeight; ++y) {
    BYTE* pRow = pDest + (std::ptrdiff_t)y * pitch;
    for (UINT x = 0; x < image.uWidth; ++x) {
      DWORD c = image.pixels[(size_t)y * image.uWidth + x];
      DWORD a = c >> 24, r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
      switch (format) {
        case D3DFMT_A8R8G8B8:
          ((DWORD*)pRow)[x] = c;
          break;
        case D3DFMT_X8R8G8B8:
          ((DWORD*)pRow)[x] = c | 0xFF000000;
          break;
        case D3DFMT_A8B8G8R8:
          ((DWORD*)pRow)[x] = (a << 24) | (b << 16) | (g << 8) | r;
          break;
        case D3DFMT_X8B8G8R8:
          ((DWORD*)pRow)[x] = 0xFF000000 | (b << 16) | (g << 8) | r;
          break;
        case D3DFMT_R8G8B8:
          pRow[x * 3] = (BYTE)b, pRow[x * 3 + 1] = (BYTE)g, pRow[x * 3 + 2] = (BYTE)r;
          break;
        // Keeps the top nibble of each channel: 0x80 gives 0x8.
        case D3DFMT_A4R4G4B4:
          ((WORD*)pRow)[x] = (WORD)(((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
          break;
        case D3DFMT_X4R4G4B4:
          ((WORD*)pRow)[x] = (WORD)(0xF000 | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
          break;
        // Truncates: red 0xFF gives 31, green 0x80 gives 32.
        case D3DFMT_R5G6B5:
          ((WORD*)pRow)[x] = (WORD)(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
          break;
        case D3DFMT_A1R5G5B5:
          ((WORD*)pRow)[x] = (WORD)(((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          break;
        case D3DFMT_X1R5G5B5:
          ((WORD*)pRow)[x] = (WORD)(0x8000 | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          break;
        case D3DFMT_L8:
          // The weights add to 256, plus 128 to round: white gives (255 * 256 + 128) >> 8 = 255.
          pRow[x] = (BYTE)((r * 54 + g * 183 + b * 19 + 128) >> 8);
          break;
        case D3DFMT_A8:
          pRow[x] = (BYTE)a;
          break;
        case D3DFMT_A8L8:
          ((WORD*)pRow)[x] = (WORD)((a << 8) | ((r * 54 + g * 183 + b * 19 + 128) >> 8));
          break;
        default:
          return false;
      }
    }
  }
  return true;
}

}  // namespace qvd3dx
