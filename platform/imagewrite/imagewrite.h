// Saving pictures as image files: the tools' previews and the player's frame
// capture write PNG through this.
#pragma once

// Writes rows of 8-bit red, green, blue, alpha pixels, top row first, as a
// PNG file. iStride is the distance between rows in bytes. False when the
// arguments make no picture or the file cannot be written.
bool QVWritePNG(const char* pszPath, int iWidth, int iHeight, const void* pRGBA, int iStride);
