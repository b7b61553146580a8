// A readable listing of a compiled Q3 program, for authors and for checking
// what the compiler wrote.
#pragma once

#include <string>

// Lists constants, start sequence and code words with what they name. A
// malformed program is listed as far as it is sound, then the fault is
// named; the result is 0 for a sound program, 1 otherwise.
int ListProgram(const unsigned char* pProgram, int iSize, std::string* psListing);
