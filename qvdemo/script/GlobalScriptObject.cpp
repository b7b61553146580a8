// The global object: the built-in functions of Q3. Each reads its arguments
// from the machine and either acts at once or records timed work on the
// event manager, as the machine's time offset says.
#include "qvdemo/script/GlobalScriptObject.h"

#include "qvcommon/InterpolateLinear.h"
#include "qvcommon/InterpolateOverhauser.h"
#include "qvcommon/MemBlock.h"
#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/ArgumentScriptObject.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/HeapScriptObject.h"
#include "qvdemo/script/Q3Type.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/ScriptText.h"
#include "qvdemo/script/Vm.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace qvcommon;

// The type-mismatch error of a vector text that does not parse; "set" and
// "define" report it alike.
static void ReportVectorMismatch(int iCount, int iResult, const char* szSource) {
  // Sets the type-mismatch error first, then the matching text: the two-float scheme when iCount
  // is 2, otherwise the three-float scheme, whose two wordings differ only by a tab, chosen when
  // Q3ParseText returned 2.
  QVSetLastError(QV_ERR_TYPE_MISMATCH);
  if (iCount == 2)
    QVSetAdditionalErrorInformation(
        "D3DXVECTOR2 has to be assigned a value of scheme \"(<float>,<float>)\"! ErrorString: '%s'", szSource);
  else
    QVSetAdditionalErrorInformation(iResult == 2 ? "D3DXVECTOR3 has to be assigned a value of scheme "
                                                   "\"(<float>,<float>,<float>)\"!\tErrorString: '%s'"
                                                 : "D3DXVECTOR3 has to be assigned a value of scheme "
                                                   "\"(<float>,<float>,<float>)\"! ErrorString: '%s'",
                                    szSource);
}

// The factories are function-local statics, so they are built on the first call only and a
// repeated call makes no second set; they pair the names global, heap and Argument with the type
// ids 0, 1 and 2.
void RegisterBuiltinScriptTypes() {
  static TScriptObjectFactory<CGlobalScriptObject> s_GlobalFactory("global", 0);
  static TScriptObjectFactory<CHeapScriptObject> s_HeapFactory("heap", 1);
  static TScriptObjectFactory<CArgumentScriptObject> s_ArgumentFactory("Argument", 2);
}

namespace {

// Fixed error positions (see _QVSetErrorPos).
constexpr int kPosSetType = 536;              // "set" into a member of no value type
constexpr int kPosAddType = 1379;             // "add" to a member of no number type
constexpr int kPosDefineConstant = 1514;      // "define" into a constant
constexpr int kPosDefineType = 1758;          // "define" into an object or a member of no value type
constexpr int kPosLinfadeType = 981;          // "linfade" without its target
constexpr int kPosOhfadeType = 1111;          // "ohfade" without its target
constexpr int kPosRunWithoutCompiler = 1446;  // "run" of a source without a compiler

using EventFunction = QVEventFunction;

// Casts a member function of this class to the event manager's function type; only a conversion
// that static_cast allows will compile.
template <class F>
EventFunction AsEvent(F pfn) {
  return static_cast<EventFunction>(pfn);
}

// What a scheduled assignment copies: from a source address (a member, or a
// value converted when the statement ran) into the target.
struct _sCopyBlock {
  void* pTarget;
  // Either the source member's own address or a block made by NewParamBlock or NewParamText in
  // FuncSet. It is read only when Copy runs, so a scheduled copy from a member takes that member's
  // value at the scheduled time, not at the statement.
  const void* pSource;
  int iType;      // the target's type
  int iCapacity;  // of a text target
};

// A delayed integer add: the target's address and the amount parsed when "add" ran, applied later
// by AddValue.
struct _sAddBlock {
  int* pTarget;
  int iValue;
};

// One scheduled fade, shared by its FadeFrame and FadeEnd events. Exactly one of the two
// interpolators is set, and which one it is tells both handlers whether to write an int or a
// float.
struct _sFadeBlock {
  // A copy of the target's descriptor, so the fade does not depend on the machine's argument
  // storage after the statement ends.
  qvscript::_sDataMember target;
  std::unique_ptr<CInterpolate<int>> pIntFade;
  std::unique_ptr<CInterpolate<float>> pFloatFade;
  // The exact end values that FadeEnd writes, whatever the interpolator yields near the end.
  int iEndInt;
  float fEndFloat;
};

// Keeps time sums from wrapping: INT_MAX plus 10 gives INT_MAX, not a negative time.
int ClampTime(long long llTime) { return static_cast<int>(std::clamp<long long>(llTime, INT_MIN, INT_MAX)); }

// The keys of a fade from "from" to "to" over iStart..iEnd; an Overhauser fade
// gets a third key back at "from", one duration later, to shape its end.
template <class T>
std::unique_ptr<CInterpolate<T>> MakeFade(bool bOverhauser, T from, T to, int iStart, int iEnd, int iDuration) {
  std::unique_ptr<CInterpolate<T>> pFade;
  if (bOverhauser)
    pFade = std::make_unique<CInterpolateOverhauser<T>>();
  else
    pFade = std::make_unique<CInterpolateLinear<T>>();
  // The start and end keys. For a fade from 0 to 10 starting at 1000 over 500 ms, they are (0,
  // 1000) and (10, 1500).
  pFade->AddKey(from, iStart);
  pFade->AddKey(to, iEnd);
  // Continuing that example, the Overhauser fade gets a third key (0, 2000). The sum is clamped so
  // that a late end cannot overflow.
  if (bOverhauser) pFade->AddKey(from, ClampTime(static_cast<long long>(iEnd) + iDuration));
  return pFade;
}

// A text target is filled by CopyText, bounded by its capacity. Any other type copies exactly the
// byte count its type info gives, and a type with no info or zero bytes copies nothing.
void Copy(const _sCopyBlock& b) {
  if (b.iType == Q3_ARG) {
    CopyText(static_cast<char*>(b.pTarget), b.iCapacity, static_cast<const char*>(b.pSource));
    return;
  }
  const qvscript::_sQ3TypeInfo* pInfo = Q3GetTypeInfo(b.iType);
  if (pInfo && pInfo->iValueBytes > 0) std::memcpy(b.pTarget, b.pSource, static_cast<size_t>(pInfo->iValueBytes));
}

// A text target must say how much it holds before a text goes into it.
bool CheckTextCapacity(const qvscript::_sDataMember* pTarget) {
  // Only a positive capacity, given at registration, allows text to be written.
  if (pTarget->iCapacity > 0) return true;
  QVSetLastError(QV_ERR_UNKNOWN_BUFFER_SIZE);
  QVSetAdditionalErrorInformation("Q3: Cannot copy a text into a member of unknown size.");
  return false;
}

// Reports a type mismatch at one of the fixed positions above, with no extra text.
void SetTypeError(int iLine) {
  QVSetLastError(QV_ERR_TYPE_MISMATCH);
  _QVSetErrorPos("GlobalScriptObject", iLine);
}

}  // namespace

CGlobalScriptObject::CGlobalScriptObject(int iTypeId) : CScriptObject(iTypeId) {
  // The layer that every event this object schedules (copies, adds, prints, fades) is posted on.
  m_ucLayer = 20;
  // snprintf truncates the version text to the buffer and always terminates it.
  std::snprintf(m_szVersion, sizeof(m_szVersion), "%s", "Q3 - Quorvex Scripting System v0.1a");
  // The qualified calls name this class's versions explicitly; during construction a derived
  // override would not be reached in any case.
  CGlobalScriptObject::RegisterDataMembers();
  CGlobalScriptObject::RegisterFunctions();
}

void CGlobalScriptObject::RegisterDataMembers() {
  // The only member registered with a capacity, so "set" and "define" can write text into it after
  // CheckTextCapacity.
  RegisterDataMember(m_szVersion, Q3_ARG, "version", sizeof(m_szVersion));
  RegisterDataMember(&m_iTestInt, Q3_INT, "testint");
  RegisterDataMember(&m_fTestFloat, Q3_FLT, "testfloat");
  RegisterDataMember(&m_bTestBool, Q3_BOOL, "testbool");
  RegisterDataMember(m_afTestV2, Q3_V2, "testv2");
  RegisterDataMember(m_afTestV3, Q3_V3, "testv3");
  RegisterDataMember(m_afTestV32, Q3_V3, "testv32");
}

void CGlobalScriptObject::RegisterFunctions() {
  // Each pattern pairs a handler with its statement form. Each <arg> is one argument that the
  // handler reads from the machine in order: for example, linfade reads target, from, to and
  // duration through GetInstructionData.
  RegisterFunction(&CGlobalScriptObject::FuncObject, "object <arg> is <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncCall, "call <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncSet, "set <arg> to <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncPrint, "print <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncAtMs, "at ms <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncFirst, "first");
  RegisterFunction(&CGlobalScriptObject::FuncLinearInterpolate, "linfade <arg> from <arg> to <arg> for <arg> ms");
  RegisterFunction(&CGlobalScriptObject::FuncOverhauserInterpolate, "ohfade <arg> from <arg> to <arg> for <arg> ms");
  RegisterFunction(&CGlobalScriptObject::FuncProvide, "provide <arg> with <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncLoop, "loop <arg> for <arg> times");
  RegisterFunction(&CGlobalScriptObject::FuncWaitFor, "wait for <arg> ms");
  RegisterFunction(&CGlobalScriptObject::FuncAdd, "add <arg> to <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncRun, "run <arg>");
  RegisterFunction(&CGlobalScriptObject::FuncDefine, "define <arg> to <arg>");
}

// ---------------------------------------------------------------- the clock

void CGlobalScriptObject::FuncAtMs() {
  int iTime;
  // Sets an absolute time offset; if the argument cannot be read, the offset keeps its old value.
  if (ReadArgumentNumber(GetVM()->GetInstructionData(), &iTime)) GetVM()->m_iTimeOffset = iTime;
}

void CGlobalScriptObject::FuncWaitFor() {
  int iTime;
  if (!ReadArgumentNumber(GetVM()->GetInstructionData(), &iTime)) return;
  CVM* pVM = GetVM();
  // After "first" (offset -1), the wait sets the time directly; otherwise it adds to it. For
  // example, "at ms 1000" then "wait for 250" gives 1250, while "first" then "wait for 250" gives
  // 250.
  pVM->m_iTimeOffset = pVM->m_iTimeOffset < 0 ? iTime : ClampTime(static_cast<long long>(pVM->m_iTimeOffset) + iTime);
}

// The value -1 means "now": set copies at once only at exactly -1, print acts at once for any
// negative offset, and fades treat it as time 0.
void CGlobalScriptObject::FuncFirst() { GetVM()->m_iTimeOffset = -1; }

// -------------------------------------------------------- objects and macros

void CGlobalScriptObject::FuncObject() {
  CVM* pVM = GetVM();
  // The word after the statement carries the type id to create in its s1.
  const qvscript::_sWord* pWord = pVM->Next();
  if (!pWord) return;
  const int iTypeId = pWord->s1;
  CScriptObject* pObject = CreateObjectById(iTypeId);
  if (!pObject) {
    // A known type that could not be made: memory ran out, as the error says.
    if (GetScriptTypeName(iTypeId) && QVGetLastError() == QV_ERR_OUT_OF_MEMORY) return;
    QVSetLastError(QV_ERR_NULL_POINTER);
    QVSetAdditionalErrorInformation("Global object: No script object type has the id %d.", iTypeId);
    return;
  }
  pObject->SetVM(pVM);
  // The id is taken from the object count before this object is pushed.
  pObject->m_iId = pVM->GetObjectCount();
  QVDemoLog("Global object: Created script object of type %d and id %d.", iTypeId, pObject->m_iId);
  pVM->m_vObjects.push_back(pObject);
  // A program may declare another global object; its calls, loops and runs
  // must reach the machine's one heap as this object's do.
  if (auto* pGlobal = dynamic_cast<CGlobalScriptObject*>(pObject)) pGlobal->SetHeap(m_pHeap);
  // The heap is told of the new object only when object number 1 really is a heap object;
  // otherwise this step is skipped.
  if (auto* pHeap = dynamic_cast<CHeapScriptObject*>(pVM->GetObject(1))) pHeap->ObjectCreated(pObject);
}

// The label word of "call" and "loop"; only macro names make one.
static const qvscript::_sWord* ReadMacroLabel(CVM* pVM, const char* szStatement) {
  // A missing word gives null without setting any error. A word whose s1 is not 0xFFFF is refused,
  // and its s2 is otherwise the label's offset from the heap's code base.
  const qvscript::_sWord* pWord = pVM->Next();
  if (pWord && pWord->s1 != 0xFFFF) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("VM: %s expects the name of a macro declared before it (s1=0x%X,s2=0x%X).",
                                    szStatement, pWord->s1, pWord->s2);
    return nullptr;
  }
  return pWord;
}

void CGlobalScriptObject::FuncCall() {
  CVM* pVM = GetVM();
  // Arguments follow the statement word as four-byte words, so this is the position just past the
  // statement word and its label word.
  const int iReturn = pVM->m_iIP + 8;
  const qvscript::_sWord* pLabel = ReadMacroLabel(pVM, "call");
  // If the heap cannot push the return position, the macro is not entered and execution goes on
  // after the statement.
  if (!pLabel || !m_pHeap->PushCall(iReturn)) return;
  pVM->m_iIP = m_pHeap->m_iCodeBase + pLabel->s2;
}

void CGlobalScriptObject::FuncLoop() {
  CVM* pVM = GetVM();
  // The loop statement's own position is pushed as the return point, so each time the macro ends
  // the loop statement runs again and decides whether to repeat.
  const int iStatement = pVM->m_iIP;
  const qvscript::_sWord* pLabel = ReadMacroLabel(pVM, "loop");
  if (!pLabel) return;
  const int iLabel = pLabel->s2;
  CHeapScriptObject& heap = *m_pHeap;
  // When the label on top of the loop stack matches, this is a return from that loop's macro, not
  // a fresh loop.
  if (!heap.m_vLoopCounters.empty() && heap.m_vLoopLabels.back() == iLabel) {
    // Post-decrement, so iBefore is the count before this pass. With "loop m for 3 times", the
    // first entry pushes 3; the returns then see 3 and 2 and run the macro again; the return that
    // sees 1 ends the loop, so the macro runs three times in all.
    const int iBefore = heap.m_vLoopCounters.back()--;
    if (iBefore != 1) {
      if (heap.PushCall(iStatement)) pVM->m_iIP = heap.m_iCodeBase + iLabel;
      return;
    }
    // On a return pass the count argument is not read; instead the position moves on by one
    // four-byte word.
    pVM->m_iIP += 4;
    heap.m_vLoopCounters.pop_back();
    heap.m_vLoopLabels.pop_back();
    return;
  }
  int iCount;
  if (!ReadArgumentNumber(pVM->GetInstructionData(), &iCount)) return;
  // The loop stacks are only pushed after the call is pushed, so a failed push leaves the call and
  // loop stacks matched.
  if (!heap.PushCall(iStatement)) return;
  heap.m_vLoopLabels.push_back(iLabel);
  // A count below 1 runs the macro once.
  heap.m_vLoopCounters.push_back(std::max(iCount, 1));
  pVM->m_iIP = heap.m_iCodeBase + iLabel;
}

// ------------------------------------------------------------- assignment

bool CGlobalScriptObject::RejectConstantTarget(const char* szWhat, int iLine) {
  CVM* pVM = GetVM();
  const long long llWord = static_cast<long long>(pVM->m_iIP) + 4;
  // Reads the first argument word straight from the program bytes. A position before the program,
  // or a word that would run past its end, is not treated as a rejection.
  if (pVM->m_iIP < -4 || llWord + 4 > pVM->m_iProgramSize) return false;
  unsigned short s1, s2;
  std::memcpy(&s1, pVM->m_vProgram.data() + llWord, 2);
  std::memcpy(&s2, pVM->m_vProgram.data() + llWord + 2, 2);
  // Only a target word whose s1 is 1, the heap's object number, is refused.
  if (s1 != 1) return false;
  // "set" reports a text error, while "define" passes null and reports a fixed error position.
  if (szWhat) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("%s failed. Leftvalue on heap signals userdata (s1=%d,s2=%d)", szWhat, s1, s2);
  } else {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    _QVSetErrorPos("GlobalScriptObject", iLine);
  }
  // Skips past the statement word and the target word; once that reaches the program's end, the
  // position becomes -1.
  const long long llSkip = static_cast<long long>(pVM->m_iIP) + 8;
  pVM->m_iIP = llSkip >= pVM->m_iProgramSize ? -1 : static_cast<int>(llSkip);
  return true;
}

void CGlobalScriptObject::FuncSet() {
  if (RejectConstantTarget("Set", 0)) return;
  CVM* pVM = GetVM();
  const qvscript::_sDataMember* pTarget = pVM->GetInstructionData();
  // The target is read first and the source second, matching "set <arg> to <arg>".
  const qvscript::_sDataMember* pSource = pVM->GetInstructionData();
  if (!pTarget || !pSource) return;

  // By default the copy reads the source member itself; the cases below replace pSource when a
  // text has to be converted first.
  _sCopyBlock block{pTarget->pAddress, pSource->pAddress, pTarget->iType, pTarget->iCapacity};
  const int iSource = pSource->iType;
  const char* szSource = static_cast<const char*>(pSource->pAddress);
  auto fail = [](const char* szFormat, int iType) {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    QVSetAdditionalErrorInformation(szFormat, iType);
  };
  qvscript::_uQ3Value value;
  switch (pTarget->iType) {
    case Q3_INT:
    case Q3_BYTE:
      if (iSource == Q3_ARG) {
        if (Q3ParseText(pTarget->iType, szSource, &value) != 0) {
          QVSetLastError(QV_ERR_TYPE_MISMATCH);
          QVSetAdditionalErrorInformation(pTarget->iType == Q3_INT ? "Q3: Could not convert token '%s' to integer!"
                                                                   : "Q3: Could not convert token '%s' to byte!",
                                          szSource);
          return;
        }
        // The text is converted now, into a new block. A byte target also gets its value stored as
        // an int, and Copy then takes only the byte count of the byte type.
        block.pSource = NewParamBlock<int>(value.i);
      } else if (iSource != Q3_INT)
        return fail("Can't assign an int var a value of type '%d'.", iSource);
      break;
    case Q3_FLT:
      if (iSource == Q3_ARG) {
        if (Q3ParseText(Q3_FLT, szSource, &value) != 0) {
          QVSetLastError(QV_ERR_TYPE_MISMATCH);
          QVSetAdditionalErrorInformation("Q3: Could not convert token '%s' to float!", szSource);
          return;
        }
        block.pSource = NewParamBlock<float>(value.f);
      } else if (iSource != Q3_FLT)
        return fail("Can't assign a floatvar a value of type '%d'.", iSource);
      break;
    case Q3_ARG:
      if (iSource != Q3_ARG) {
        QVSetLastError(QV_ERR_TYPE_MISMATCH);
        QVSetAdditionalErrorInformation(
            "Conversion from nonstring to string not supported unless explicitely "
            "wished and granted from Zelkor >:)");
        return;
      }
      if (!CheckTextCapacity(pTarget)) return;
      // The text is copied now, so a scheduled set writes the text as it was when the statement
      // ran.
      block.pSource = NewParamText(szSource);
      break;
    case Q3_BOOL:
      // A text that does not parse as a bool falls through to the else branch and fails, because
      // Q3_ARG is not Q3_BOOL; a bool source is copied from the member.
      if (iSource == Q3_ARG && Q3ParseText(Q3_BOOL, szSource, &value) == 0)
        block.pSource = NewParamBlock<unsigned char>(value.uc);
      else if (iSource != Q3_BOOL)
        return fail("Can't assign a boolvar a value of type '%d'.", iSource);
      break;
    case Q3_V2:
    case Q3_V3:
      if (iSource == Q3_ARG) {
        const int iResult = Q3ParseText(pTarget->iType, szSource, &value);
        if (iResult != 0) {
          ReportVectorMismatch(pTarget->iType == Q3_V2 ? 2 : 3, iResult, szSource);
          return;
        }
        // Three floats are always kept, so one block serves both vector types; Copy takes only two
        // of them for a D3DXVECTOR2.
        auto* pValue = NewParamBlock<std::array<float, 3>>();
        std::copy(value.af, value.af + 3, pValue->begin());
        block.pSource = pValue->data();
      } else if (iSource != pTarget->iType)
        return fail(pTarget->iType == Q3_V2 ? "Can't assign a D3DXVECTOR2 var a value of type '%d'."
                                            : "Can't assign a D3DXVECTOR3 var a value of type '%d'.",
                    iSource);
      break;
    default:
      SetTypeError(kPosSetType);
      return;
  }

  // Only an offset of exactly -1 copies at once. Otherwise the block itself is copied into a new
  // block, and CopyValue runs once at that time.
  if (pVM->m_iTimeOffset == -1) {
    Copy(block);
    return;
  }
  pVM->GetEventManager()->EventOnce(m_ucLayer, static_cast<CClass*>(this), AsEvent(&CGlobalScriptObject::CopyValue),
                                    static_cast<unsigned long>(static_cast<unsigned>(pVM->m_iTimeOffset)),
                                    NewParamBlock<_sCopyBlock>(block));
}

// Event handler for a scheduled set; it always reports 0.
int CGlobalScriptObject::CopyValue(void* pBlock) {
  Copy(*static_cast<_sCopyBlock*>(pBlock));
  return 0;
}

void CGlobalScriptObject::FuncDefine() {
  if (RejectConstantTarget(nullptr, kPosDefineConstant)) return;
  CVM* pVM = GetVM();
  const qvscript::_sDataMember* pTarget = pVM->GetInstructionData();
  const qvscript::_sDataMember* pSource = pVM->GetInstructionData();
  if (!pTarget || !pSource) return;
  const int iTarget = pTarget->iType;
  const int iSource = pSource->iType;
  void* pTo = pTarget->pAddress;
  const void* pFrom = pSource->pAddress;
  const char* szSource = static_cast<const char*>(pFrom);

  // Objects are never copied over each other.
  if (iTarget == Q3_OBJ || iTarget < Q3_INT || iTarget > Q3_OBJ) return SetTypeError(kPosDefineType);
  // Different types are allowed only when one side is text.
  if (iTarget != iSource && iTarget != Q3_ARG && iSource != Q3_ARG) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("VM: define failed. second param is of incompatible type!");
    return;
  }
  // "define" always writes at once and never looks at the time offset.
  if (iTarget == iSource) {
    if (iTarget == Q3_ARG && !CheckTextCapacity(pTarget)) return;
    Copy({pTo, pFrom, iTarget, pTarget->iCapacity});
    return;
  }
  if (iSource == Q3_ARG) {
    // Numbers read leniently here: a text that is no number gives 0.
    qvscript::_uQ3Value value;
    // The result is checked only for bool and vector targets.
    const int iResult = Q3ParseText(iTarget, szSource, &value);
    switch (iTarget) {
      case Q3_INT:
        std::memcpy(pTo, &value.i, 4);
        return;
      case Q3_BYTE:
        *static_cast<unsigned char*>(pTo) = static_cast<unsigned char>(value.i);
        return;
      case Q3_FLT:
        std::memcpy(pTo, &value.f, 4);
        return;
      case Q3_BOOL:
        if (iResult == 0) {
          *static_cast<unsigned char*>(pTo) = value.uc;
          return;
        }
        QVSetLastError(QV_ERR_TYPE_MISMATCH);
        QVSetAdditionalErrorInformation("Couldn't set boolean value to '%s'.", szSource);
        return;
      case Q3_V2:
      case Q3_V3: {
        const int iCount = iTarget == Q3_V2 ? 2 : 3;
        if (iResult != 0) {
          ReportVectorMismatch(iCount, iResult, szSource);
          return;
        }
        // A D3DXVECTOR2 target receives only the first two of the three parsed floats.
        std::memcpy(pTo, value.af, static_cast<size_t>(iCount) * 4);
        return;
      }
      default:
        return SetTypeError(kPosDefineType);
    }
  }
  // A text target from a value of another type; an object writes nothing.
  if (!CheckTextCapacity(pTarget)) return;
  char szText[128];
  // The value is formatted into 128 chars in the define style; if formatting fails, nothing is
  // written. CopyText then bounds the result to the target's capacity.
  if (!Q3FormatValue(iSource, pFrom, kQ3DefineStyle, szText, sizeof(szText))) return;
  CopyText(static_cast<char*>(pTo), pTarget->iCapacity, szText);
}

void CGlobalScriptObject::FuncAdd() {
  CVM* pVM = GetVM();
  const qvscript::_sDataMember* pSource = pVM->GetInstructionData();
  // The source is read before the target, matching "add <arg> to <arg>".
  const qvscript::_sDataMember* pTarget = pVM->GetInstructionData();
  if (!pSource || !pTarget) return;
  void* pTo = pTarget->pAddress;
  const void* pFrom = pSource->pAddress;
  const int iSource = pSource->iType;
  const char* szSource = static_cast<const char*>(pFrom);
  switch (pTarget->iType) {
    case Q3_INT: {
      int iAdd;
      if (iSource == Q3_INT)
        std::memcpy(&iAdd, pFrom, 4);
      else if (iSource == Q3_ARG) {
        // Only a text source is scheduled, and only when the offset is 0 or more. An int member
        // source is added at once whatever the offset.
        iAdd = Q3ParseDecimal(szSource);
        if (pVM->m_iTimeOffset >= 0) {
          pVM->GetEventManager()->EventOnce(
              m_ucLayer, static_cast<CClass*>(this), AsEvent(&CGlobalScriptObject::AddValue),
              static_cast<unsigned long>(pVM->m_iTimeOffset), NewParamBlock<_sAddBlock>(static_cast<int*>(pTo), iAdd));
          return;
        }
      } else
        return;
      // An immediate add goes through AddValue too, so both paths wrap alike.
      _sAddBlock block{static_cast<int*>(pTo), iAdd};
      AddValue(&block);
      return;
    }
    case Q3_FLT: {
      float fAdd, f;
      if (iSource == Q3_FLT)
        std::memcpy(&fAdd, pFrom, 4);
      else if (iSource == Q3_ARG)
        fAdd = std::strtof(szSource, nullptr);
      else
        return;
      std::memcpy(&f, pTo, 4);
      f += fAdd;
      std::memcpy(pTo, &f, 4);
      return;
    }
    case Q3_V2:
    case Q3_V3: {
      // Vectors are added component by component, and only to a vector of the same type.
      if (iSource != pTarget->iType) return;
      const size_t n = pTarget->iType == Q3_V2 ? 2 : 3;
      float afTo[3], afFrom[3];
      std::memcpy(afTo, pTo, n * 4);
      std::memcpy(afFrom, pFrom, n * 4);
      for (size_t i = 0; i < n; ++i) afTo[i] += afFrom[i];
      std::memcpy(pTo, afTo, n * 4);
      return;
    }
    case Q3_BYTE: {
      unsigned char* pByte = static_cast<unsigned char*>(pTo);
      // The byte sum wraps modulo 256, so 250 plus 10 gives 4.
      if (iSource == Q3_ARG)
        *pByte = static_cast<unsigned char>(*pByte + Q3ParseDecimal(szSource));
      else if (iSource == Q3_BYTE)
        *pByte = static_cast<unsigned char>(*pByte + *static_cast<const unsigned char*>(pFrom));
      return;
    }
    default:
      SetTypeError(kPosAddType);
      return;
  }
}

int CGlobalScriptObject::AddValue(void* pBlock) {
  auto* p = static_cast<_sAddBlock*>(pBlock);
  int iTarget;
  std::memcpy(&iTarget, p->pTarget, 4);
  // Wraps around like the machine's integers rather than overflowing.
  iTarget = static_cast<int>(static_cast<unsigned>(iTarget) + static_cast<unsigned>(p->iValue));
  std::memcpy(p->pTarget, &iTarget, 4);
  return 0;
}

// ------------------------------------------------------------------ print

void CGlobalScriptObject::FuncPrint() {
  CVM* pVM = GetVM();
  const qvscript::_sDataMember* pValue = pVM->GetInstructionData();
  if (!pValue) return;
  // A negative offset prints now, using a copy of the descriptor.
  if (pVM->m_iTimeOffset < 0) {
    qvscript::_sDataMember value = *pValue;
    PrintValue(&value);
    return;
  }
  // The scheduled block holds a copy of the descriptor, not the value, so the value printed is the
  // one the member holds when the event fires.
  pVM->GetEventManager()->EventOnce(m_ucLayer, static_cast<CClass*>(this), AsEvent(&CGlobalScriptObject::PrintValue),
                                    static_cast<unsigned long>(pVM->m_iTimeOffset),
                                    NewParamBlock<qvscript::_sDataMember>(*pValue));
}

int CGlobalScriptObject::PrintValue(void* pBlock) {
  const auto* pValue = static_cast<const qvscript::_sDataMember*>(pBlock);
  if (pValue->iType == Q3_ARG) {
    QVDemoLog("VM: %s", static_cast<const char*>(pValue->pAddress));
    return 0;
  }
  // Bytes are not among the printable types.
  char szText[160];
  // A type that cannot be formatted, and any byte, is logged as an error instead of being printed.
  if (pValue->iType != Q3_BYTE && Q3FormatValue(pValue->iType, pValue->pAddress, kQ3PrintStyle, szText, sizeof(szText)))
    QVDemoLog("VM: %s", szText);
  else
    QVErrorLog("VM: Could not print value of unknown type %d.", pValue->iType);
  return 0;
}

// ---------------------------------------------------------------- provide

void CGlobalScriptObject::FuncProvide() {
  CVM* pVM = GetVM();
  int iReceiver, iSender;
  // Both arguments are object numbers. The receiver is read first, and a failed read of either
  // stops the statement without a message.
  if (!ReadArgumentNumber(pVM->GetInstructionData(), &iReceiver) ||
      !ReadArgumentNumber(pVM->GetInstructionData(), &iSender))
    return;
  CScriptObject* pReceiver = pVM->GetObject(iReceiver);
  CScriptObject* pSender = pVM->GetObject(iSender);
  if (!pReceiver || !pSender) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Connect failed! Receiver id: %d sender id: %d.", iReceiver, iSender);
    return;
  }
  // The receiver is given whatever the sender's GetProvidedObject returns.
  pReceiver->Provide(pSender->GetProvidedObject());
}

// ------------------------------------------------------------------ fades

void CGlobalScriptObject::FuncLinearInterpolate() { Fade(false); }

void CGlobalScriptObject::FuncOverhauserInterpolate() { Fade(true); }

void CGlobalScriptObject::Fade(bool bOverhauser) {
  CVM* pVM = GetVM();
  const char* szName = bOverhauser ? "FuncOverhauserInterpolate" : "FuncLinearInterpolate";
  // An offset of -1 after "first" starts the fade at time 0.
  const int iStart = std::max(pVM->m_iTimeOffset, 0);
  const qvscript::_sDataMember* pTarget = pVM->GetInstructionData();
  if (!pTarget) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    _QVSetErrorPos("GlobalScriptObject", bOverhauser ? kPosOhfadeType : kPosLinfadeType);
    return;
  }
  if (pTarget->iType != Q3_INT && pTarget->iType != Q3_FLT) {
    QVSetLastError(QV_ERR_TYPE_MISMATCH);
    QVSetAdditionalErrorInformation("Error: %s failed. Argument 1 is of unexpected type '%d'.", szName, pTarget->iType);
    return;
  }
  const qvscript::_sDataMember* pFrom = pVM->GetInstructionData();
  // Each later argument is read only if the one before it was present, so one missing argument
  // stops the whole fade.
  const qvscript::_sDataMember* pTo = pFrom ? pVM->GetInstructionData() : nullptr;
  const qvscript::_sDataMember* pDuration = pTo ? pVM->GetInstructionData() : nullptr;
  if (!pDuration) {
    QVSetLastError(QV_ERR_NULL_POINTER);
    QVSetAdditionalErrorInformation("Error: %s failed. Missing arguments.", szName);
    return;
  }
  int iDuration;
  if (!ReadArgumentNumber(pDuration, &iDuration)) return;
  // A fade of no length (or a negative one) sets the end value at its start.
  iDuration = std::max(iDuration, 0);
  // For example, "at ms 1000" and a fade over 500 ms give start 1000 and end 1500.
  const int iEnd = ClampTime(static_cast<long long>(iStart) + iDuration);

  auto* pFade = NewParamBlock<_sFadeBlock>();
  pFade->target = *pTarget;
  if (pTarget->iType == Q3_INT) {
    int iFrom, iTo;
    if (!ReadArgumentNumber(pFrom, &iFrom) || !ReadArgumentNumber(pTo, &iTo)) return;
    pFade->iEndInt = iTo;
    pFade->pIntFade = MakeFade(bOverhauser, iFrom, iTo, iStart, iEnd, iDuration);
  } else {
    float fFrom, fTo;
    if (!ReadArgumentFloat(pFrom, &fFrom) || !ReadArgumentFloat(pTo, &fTo)) return;
    pFade->fEndFloat = fTo;
    pFade->pFloatFade = MakeFade(bOverhauser, fFrom, fTo, iStart, iEnd, iDuration);
  }

  CEventManager* pEvents = pVM->GetEventManager();
  // FadeEnd is always scheduled, even for a zero-length fade, so the target ends exactly on the
  // "to" value.
  pEvents->EventOnce(m_ucLayer, static_cast<CClass*>(this), AsEvent(&CGlobalScriptObject::FadeEnd),
                     static_cast<unsigned long>(iEnd), pFade);
  // A zero-length fade needs no frame updates; FadeEnd alone sets its value at the start time.
  if (iDuration == 0) return;
  // Frame updates start at the fade's start and are stopped one ms after its end. In the example
  // above they run from 1000 until 1501, while FadeEnd writes at 1500. A negative id schedules no
  // stop.
  const int iId = pEvents->EventStart(m_ucLayer, static_cast<CClass*>(this), AsEvent(&CGlobalScriptObject::FadeFrame),
                                      static_cast<unsigned long>(iStart), pFade);
  if (iId >= 0)
    pEvents->EventStop(static_cast<unsigned short>(iId),
                       static_cast<unsigned long>(ClampTime(static_cast<long long>(iEnd) + 1)));
}

int CGlobalScriptObject::FadeFrame(void* pBlock) {
  auto* pFade = static_cast<_sFadeBlock*>(pBlock);
  // Takes the event manager's current time, with negative times treated as 0, and writes the
  // interpolated value straight into the target.
  const int iNow = std::max(GetVM()->GetEventManager()->GetTime(), 0);
  if (pFade->pIntFade) {
    int iValue;
    pFade->pIntFade->Interpolate(&iValue, iNow);
    std::memcpy(pFade->target.pAddress, &iValue, 4);
  } else {
    float fValue;
    pFade->pFloatFade->Interpolate(&fValue, iNow);
    std::memcpy(pFade->target.pAddress, &fValue, 4);
  }
  return 0;
}

int CGlobalScriptObject::FadeEnd(void* pBlock) {
  auto* pFade = static_cast<_sFadeBlock*>(pBlock);
  // The interpolator that is set decides which end value is written, so an Overhauser fade also
  // ends on "to", not on its third key.
  if (pFade->pIntFade)
    std::memcpy(pFade->target.pAddress, &pFade->iEndInt, 4);
  else
    std::memcpy(pFade->target.pAddress, &pFade->fEndFloat, 4);
  return 0;
}

// -------------------------------------------------------------------- run

namespace {

bool EndsWithProgramExtension(const std::string& sName) {
  // Names shorter than four characters never match; otherwise the last four characters are
  // compared with ".cq3" by Q3Equal.
  return sName.size() >= 4 && Q3Equal(std::string_view(sName).substr(sName.size() - 4), ".cq3");
}

// Runs a program on the machine in place of the running one, which goes on
// afterwards with its own program, position, constants and code base.
int RunNested(CVM* pVM, CHeapScriptObject* pHeap, std::vector<unsigned char> vProgram) {
  // The caller's program is moved out before Load, which replaces the machine's program.
  std::vector<unsigned char> vCaller = std::move(pVM->m_vProgram);
  const int iCallerIP = pVM->m_iIP;
  const int iCallerSize = pVM->m_iProgramSize;
  // Saving the heap state keeps the nested run's call and loop stacks from mixing with the
  // caller's.
  CHeapScriptObject::_sState heapState = pHeap->SaveState();

  int iResult = pVM->Load(vProgram.data(), static_cast<int>(vProgram.size()));
  if (iResult == 0) {
    // The depth counts only runs that loaded, and is lowered again whatever Run returns.
    ++pVM->m_iRunDepth;
    iResult = pVM->Run();
    --pVM->m_iRunDepth;
  }

  // The caller's state is restored whether loading or running failed or succeeded.
  pVM->m_vProgram = std::move(vCaller);
  pVM->m_iIP = iCallerIP;
  pVM->m_iProgramSize = iCallerSize;
  pHeap->RestoreState(std::move(heapState));
  return iResult;
}

}  // namespace

void CGlobalScriptObject::FuncRun() {
  CVM* pVM = GetVM();
  const qvscript::_sDataMember* pArgument = pVM->GetInstructionData();
  // Only a text argument is accepted; any other type makes "run" do nothing.
  if (!pArgument || pArgument->iType != Q3_ARG) return;
  const std::string sArgument = static_cast<const char*>(pArgument->pAddress);
  // The depth limit stops scripts that run each other from nesting without end.
  if (pVM->m_iRunDepth >= kMaxRunDepth) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("FuncRun: scripts run each other more than %d deep ('%s').", kMaxRunDepth,
                                    sArgument.c_str());
    return;
  }
  CCompiler* pCompiler = CCompiler::GetRunCompiler();
  std::string sName = sArgument;
  if (!pCompiler) {
    std::string sDerived;
    // With no compiler, a source name is mapped to its compiled name, so "intro.q3" becomes
    // "intro.cq3". A name with no "." stays as it is and then fails the extension check below.
    if (DeriveProgramName(sArgument.c_str(), &sDerived)) sName = sDerived;
  }

  CMemBlock* pBlock = QVLoadFile(sName.c_str(), true);
  if (!pBlock) return;
  // A negative size from the block gives an empty program.
  std::vector<unsigned char> vBytes(pBlock->GetPtr(), pBlock->GetPtr() + std::max(pBlock->GetSize(), 0));

  if (!EndsWithProgramExtension(sName)) {
    if (!pCompiler) {
      QVSetLastError(QV_ERR_NULL_POINTER);
      _QVSetErrorPos("GlobalScriptObject", kPosRunWithoutCompiler);
      return;
    }
    if (pCompiler->SetSource(reinterpret_cast<const char*>(vBytes.data()), static_cast<int>(vBytes.size())) != 0 ||
        pCompiler->Compile() != 0) {
      // The compiler's own error is printed before it is replaced by the run error.
      QVPrintLastError();
      QVSetLastError(QV_ERR_SPECIFIC);
      QVSetAdditionalErrorInformation("FuncRun: Could not compile scriptFile '%s'!", sArgument.c_str());
      return;
    }
    std::string sDerived;
    // The derived name is used here only for this log message; no file is written.
    if (!DeriveProgramName(sArgument.c_str(), &sDerived))
      QVErrorLog("FuncRun(WriteScriptToDisc): Defaulting destination name to 'a.cq3'");
    const unsigned char* pProgram = pCompiler->GetProgram();
    // The compiled program replaces the source bytes that were loaded.
    vBytes.assign(pProgram, pProgram + pCompiler->GetProgramSize());
  }

  // A failure of the nested load or run sets this generic error; the caller's program goes on
  // either way.
  if (RunNested(pVM, m_pHeap, std::move(vBytes)) != 0) {
    QVSetLastError(QV_ERR_SPECIFIC);
    QVSetAdditionalErrorInformation("Q3: Run failed.");
  }
}
