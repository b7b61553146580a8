// The author's reference of the script object types, written from the type
// registry itself: every type with its functions' grammar and its data
// members with their types and defaults, as Markdown.
#pragma once

#include <string>

// Appends the reference of every registered type, or of the one named by
// szType (any case), to *psOut. False, with nothing appended, when szType
// names no registered type.
bool WriteReference(const char* szType, std::string* psOut);
