// The Q3 value types in one table: for each type its grammar token, its size
// in memory and in a program's constant records, how a text reads as a value
// of it and how a value is written as text. The compiler, the heap, the
// built-ins and the program listing all go through it, so that the layout of
// a constant record exists once.
#pragma once

#include <cstddef>
#include <string>

namespace qvscript {

// What one value type is.
struct _sQ3TypeInfo {
  int iType;
  const char* szToken;  // grammar token, "<int>"
  // Bytes a value takes in memory; 0 for a text (its length) and an object
  // (held as a pointer, never copied).
  int iValueBytes;
  // Bytes after the type byte of a constant record; 0 for a text, which runs
  // to its zero. An object is stored as its 16-bit object number.
  int iRecordBytes;
};

}  // namespace qvscript

// The description of a type id, or null for an id that is no value type.
const qvscript::_sQ3TypeInfo* Q3GetTypeInfo(int iType);

// ---------------------------------------------------------- constant records

// A constant record is one type byte followed by the value: 4 bytes for an
// int or a float, 1 for a bool or a byte, 8 and 12 for the vectors, 2 for an
// object number, the characters and a zero for a text.
enum eQ3RecordFault {
  Q3_RECORD_UNKNOWN_TYPE = -1,  // the type byte names no type with a record
  Q3_RECORD_UNTERMINATED = -2,  // a text without its zero within the program
  Q3_RECORD_PAST_THE_END = -3,  // the value runs past the end of the program
};

// Bytes of the value after a record's type byte, given the iAvailable bytes
// that follow the type byte; an eQ3RecordFault when the record is unsound.
int Q3RecordPayload(int iType, const unsigned char* pPayload, int iAvailable);

// Appends a record (type byte and value) to *psRecord. pValue points at the
// value as held in memory; for an object at its 16-bit number, for a text at
// its characters.
void Q3AppendRecord(std::string* psRecord, int iType, const void* pValue);

// ----------------------------------------------------------------- texts

namespace qvscript {

// A value read from a text: ints and bytes as i, floats as f, bools as uc,
// vectors as af.
union _uQ3Value {
  int i;
  float f;
  unsigned char uc;
  float af[3];
};

}  // namespace qvscript

// Reads szText as a value of iType: ints and bytes in decimal or "0x" hex,
// floats in decimal, bools as "true" or "false" in any case, vectors as
// "(<float>,<float>)" or "(<float>,<float>,<float>)". Returns 0 when the text
// has that shape, 1 when not, 2 when a vector misses only its second comma,
// -1 for a type that has no text form. The value is filled also on failure
// with what a lenient reading gives (0 for a number that does not parse).
int Q3ParseText(int iType, const char* szText, qvscript::_uQ3Value* pValue);

namespace qvscript {

// How values are written as text: each built-in that shows a value keeps the
// wording it has always had.
struct _sQ3TextStyle {
  const char* szFloat;    // a float on its own
  const char* szElement;  // a float inside a vector
  const char* szTrue;
  const char* szFalse;
};

}  // namespace qvscript
extern const qvscript::_sQ3TextStyle kQ3ListingStyle;   // q3c's program listing
extern const qvscript::_sQ3TextStyle kQ3PrintStyle;     // "print"
extern const qvscript::_sQ3TextStyle kQ3DefineStyle;    // "define" of a text from a value
extern const qvscript::_sQ3TextStyle kQ3ArgumentStyle;  // a value passed where a text is wanted

// Writes the value at pValue (laid out as in memory or in a record) into
// szText as the style says. Ints, floats, bools, bytes and vectors only:
// false, with szText empty, for a text, an object or an unknown type.
bool Q3FormatValue(int iType, const void* pValue, const qvscript::_sQ3TextStyle& style, char* szText, size_t nSize);
