// What both fuzz targets do with a program: run it with a word limit (a run
// that goes round without end aborts, a finding), build and replay its
// timeline, and drop everything before the next input.
#pragma once

#include <vector>

void RunAndReplay(const std::vector<unsigned char>& vProgram);
