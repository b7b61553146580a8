// A fast PNG encoder for frame capture (repeats of one pixel or one byte only).
#pragma once

#include <vector>

// Encodes rows of 8-bit red, green, blue, alpha pixels, top row first, as a
// complete PNG file in out. False when the arguments make no picture.
bool QVEncodeFastPNG(std::vector<unsigned char>& out, int iWidth, int iHeight, const void* pRGBA, int iStride);
