// The format table of the device.
#include "platform/d3d9/Formats.h"

namespace qvd3d {

namespace {

// D3D packs alpha in bits 31-24 and blue in bits 7-0 of a 32-bit texel; GL_BGRA with the _REV
// packed type reads the same bit positions, so the memory copy uploads unchanged.
constexpr FormatInfo kA8R8G8B8 = {
    4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
// The X formats have the same storage as their A twins, but the alpha swizzle reads GL_ONE, so
// whatever the unused bits hold samples as opaque.
constexpr FormatInfo kX8R8G8B8 = {
    4, GL_RGBA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
// With GL_RGBA instead of GL_BGRA, the _REV type takes red from bits 7-0, which matches the ABGR
// bit order.
constexpr FormatInfo kA8B8G8R8 = {
    4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
constexpr FormatInfo kX8B8G8R8 = {
    4, GL_RGBA8, GL_RGBA, GL_UNSIGNED_INT_8_8_8_8_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
// Three bytes per texel with no packed type, so the upload reads the bytes in memory order: blue,
// then green, then red.
constexpr FormatInfo kR8G8B8 = {3, GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
constexpr FormatInfo kR5G6B5 = {2, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
constexpr FormatInfo kA1R5G5B5 = {
    2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
// Bit 15 is stored as alpha but never read, because the swizzle replaces alpha with one.
constexpr FormatInfo kX1R5G5B5 = {
    2, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
constexpr FormatInfo kA4R4G4B4 = {
    2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA}};
constexpr FormatInfo kX4R4G4B4 = {
    2, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, {GL_RED, GL_GREEN, GL_BLUE, GL_ONE}};
// The single byte lands in red; the swizzle moves it to alpha and reads colour as zero.
constexpr FormatInfo kA8 = {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_ZERO, GL_ZERO, GL_ZERO, GL_RED}};
constexpr FormatInfo kL8 = {1, GL_R8, GL_RED, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_ONE}};
// Luminance is the low byte and alpha the high byte, so they arrive as red and green; the swizzle
// spreads red over rgb and reads green as alpha.
constexpr FormatInfo kA8L8 = {2, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, {GL_RED, GL_RED, GL_RED, GL_GREEN}};

}  // namespace

// Each case returns the address of a constant that lives for the whole program, so callers can
// keep the pointer.
const FormatInfo* GetColorFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_A8R8G8B8:
      return &kA8R8G8B8;
    case D3DFMT_X8R8G8B8:
      return &kX8R8G8B8;
    case D3DFMT_A8B8G8R8:
      return &kA8B8G8R8;
    case D3DFMT_X8B8G8R8:
      return &kX8B8G8R8;
    case D3DFMT_R8G8B8:
      return &kR8G8B8;
    case D3DFMT_R5G6B5:
      return &kR5G6B5;
    case D3DFMT_A1R5G5B5:
      return &kA1R5G5B5;
    case D3DFMT_X1R5G5B5:
      return &kX1R5G5B5;
    case D3DFMT_A4R4G4B4:
      return &kA4R4G4B4;
    case D3DFMT_X4R4G4B4:
      return &kX4R4G4B4;
    case D3DFMT_A8:
      return &kA8;
    case D3DFMT_L8:
      return &kL8;
    case D3DFMT_A8L8:
      return &kA8L8;
    default:
      return nullptr;
  }
}

bool IsRenderTargetFormat(D3DFORMAT format) {
  return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5;
}

bool IsDepthFormat(D3DFORMAT format) {
  switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
    case D3DFMT_D24X8:
    case D3DFMT_D24S8:
    case D3DFMT_D24X4S4:
    case D3DFMT_D15S1:
    case D3DFMT_D32:
      return true;
    default:
      return false;
  }
}

bool DepthFormatHasStencil(D3DFORMAT format) {
  return format == D3DFMT_D24S8 || format == D3DFMT_D24X4S4 || format == D3DFMT_D15S1;
}

// D24X4S4 and D15S1 also get 24-bit depth with 8-bit stencil. D24X8, D32 and any format not
// matched here fall through to GL_DEPTH_COMPONENT24.
GLenum DepthInternalFormat(D3DFORMAT format) {
  if (DepthFormatHasStencil(format)) return GL_DEPTH24_STENCIL8;
  if (format == D3DFMT_D16 || format == D3DFMT_D16_LOCKABLE) return GL_DEPTH_COMPONENT16;
  return GL_DEPTH_COMPONENT24;
}

}  // namespace qvd3d
