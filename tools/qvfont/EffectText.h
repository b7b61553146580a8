// The readable text form of font effect files: one field or key per line,
// "#" starts a comment. qvfont compiles it into the binary file and prints
// binary files back in it.
#pragma once

#include "qvdemo/objects/font/FontEffectFile.h"

#include <string>

// Parses the text form. False with a message naming the line on errors.
bool EffectFromText(const std::string& strText, SFontEffectFile& effect, std::string& strError);

// Prints an effect in the text form that EffectFromText reads back to the
// same effect.
std::string EffectToText(const SFontEffectFile& effect);
