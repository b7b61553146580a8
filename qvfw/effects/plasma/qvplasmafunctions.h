// The plasma's displacement functions: each moves a grid vertex's sampling
// position as a function of its place, an amplitude, a frequency and the time.
// Scripts choose them by number with "setfunction".
#pragma once

// Writes the displaced pixel position of grid point (x, y) into *pOutX, *pOutY.
// fTime is the demo time in seconds.
typedef void (*QVPlasmaFunction)(int* pOutX, int* pOutY, int x, int y, float fAmplitude, float fFrequency, float fTime);

// Number of functions; scripts number them 0 .. QV_PLASMA_FUNCTION_COUNT - 1.
constexpr int QV_PLASMA_FUNCTION_COUNT = 7;

// The function of a number, or null for a number outside the table.
QVPlasmaFunction QVGetPlasmaFunction(int number);

// The screen size the functions spread their patterns over (the back buffer's
// size). The plasma sets it when it builds its layers.
void QVSetPlasmaScreenSize(int width, int height);

// Forgets the state that functions 1 and 6 keep across calls (the size they
// took at their first call and the column and row counters of function 6).
void QVResetPlasmaFunctionState();

void QVPlasmaWave(int* pOutX, int* pOutY, int x, int y, float a, float f, float t);       // 0
void QVPlasmaJitter(int* pOutX, int* pOutY, int x, int y, float a, float f, float t);     // 1
void QVPlasmaTwirl(int* pOutX, int* pOutY, int x, int y, float a, float f, float t);      // 2
void QVPlasmaCrossWave(int* pOutX, int* pOutY, int x, int y, float a, float f, float t);  // 3
void QVPlasmaRipple(int* pOutX, int* pOutY, int x, int y, float a, float f, float t);     // 4
void QVPlasmaZoom(int* pOutX, int* pOutY, int x, int y, float a, float f, float t);       // 5
void QVPlasmaGridWave(int* pOutX, int* pOutY, int x, int y, float a, float f, float t);   // 6

// Truncates towards zero; values that no int can hold (and NaN) become the
// nearest int (NaN: 0) instead of being undefined.
int QVPlasmaTrunc(float value);
