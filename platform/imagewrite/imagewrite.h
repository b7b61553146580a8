// Saving pictures as image files: the tools' previews and the player's frame
// capture write PNG through this.
#pragma once

// Writes rows of 8-bit red, green, blue, alpha pixels, top row first, as a
// PNG file. iStride is the distance between rows in bytes. False when the
// arguments make no picture or the file cannot be written.
bool QVWritePNG(const char* pszPath, int iWidth, int iHeight, const void* pRGBA, int iStride);

// Writes rows of 8-bit pixels of iChannels bytes (3 RGB or 4 RGBA; alpha is
// dropped), top row first, as a baseline JPEG of the given quality (1..100).
bool QVWriteJPEG(const char* pszPath, int iWidth, int iHeight, int iChannels, const void* pPixels, int iQuality);

// The zlib effort of QVWritePNG, 1 (fast, for frame capture) to 9; 8 at start.
// At 1 or below, frames go through a fast encoder that codes only repeats:
// larger files, a tenth of the time.
void QVSetPNGCompression(int iLevel);
