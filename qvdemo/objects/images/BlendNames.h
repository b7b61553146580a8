// Blend factors and operations by name, as scripts write them for bitmaps
// and animations ("SRCALPHA", "REVSUB"); names compare exactly.
#pragma once

// The D3DBLEND value of a factor name, or -1.
int QVBlendFactorByName(const char* szName);
// The D3DBLENDOP value of an operation name, or -1.
int QVBlendOpByName(const char* szName);
// True when a lookup above found its name; otherwise sets the last error
// (unexpected value, "No valid blendmode specified!") and returns false.
bool QVBlendNameFound(int value);
