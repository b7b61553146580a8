// CClass: the root of every object whose member functions the event manager
// calls; it carries nothing itself.
#pragma once

namespace qvcommon {

class CClass {};

// A timed call: a member function taking the record's parameter block; the
// result is ignored.
typedef int (CClass::*QVEventFunction)(void*);

}  // namespace qvcommon
