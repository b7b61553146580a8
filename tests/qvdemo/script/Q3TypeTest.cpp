// The value types' one table: a constant of every type written by the
// compiler reads back through the machine's heap as the same bytes, and the
// texts values are written as.
#include "qvdemo/script/Q3Type.h"

#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace qvcommon;

namespace {

// Keeps what its one argument held when its function ran.
class CTypeProbe : public CScriptObject {
 public:
  // All seven functions share Keep, so the probe records the argument of whichever one the script
  // calls.
  explicit CTypeProbe(int iTypeId) : CScriptObject(iTypeId) {
    for (const char* szGrammar : {"i <int>", "f <flt>", "t <arg>", "b <bool>", "v <v3>", "y <byte>", "o <obj>"})
      RegisterFunction([](CScriptObject* p) { static_cast<CTypeProbe*>(p)->Keep(); }, szGrammar);
  }
  // Reads the argument the machine holds for the instruction now running; when it is missing,
  // ASSERT_NE only returns from Keep and the test fails at the comparisons that follow.
  void Keep() {
    const qvscript::_sDataMember* pArgument = GetVM()->GetInstructionData();
    ASSERT_NE(pArgument, nullptr);
    iType = pArgument->iType;
    const auto* p = static_cast<const unsigned char*>(pArgument->pAddress);
    // A text is copied up to and including its terminator, an object argument's address is the
    // object itself, and any other type copies the value size given by the type table.
    if (iType == Q3_ARG)
      vBytes.assign(p, p + std::strlen(reinterpret_cast<const char*>(p)) + 1);
    else if (iType == Q3_OBJ)
      pObject = static_cast<const CScriptObject*>(pArgument->pAddress);
    else
      vBytes.assign(p, p + Q3GetTypeInfo(iType)->iValueBytes);
  }
  // 0 means no probe function has run.
  int iType = 0;
  std::vector<unsigned char> vBytes;
  const CScriptObject* pObject = nullptr;
};

// Registers CTypeProbe for scripts as Q3TypeProbe, with its own id 0x7A03.
TScriptObjectFactory<CTypeProbe> g_TypeProbeFactory("Q3TypeProbe", 0x7A03);

// Copies the bytes of any value as the host stores them; for the float[3] array T is the whole
// array, so the result is 12 bytes.
template <class T>
std::vector<unsigned char> Bytes(const T& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  return {p, p + sizeof(T)};
}

struct _sCase {
  const char* szCall;  // the probe's function and its constant
  int iType;
  std::vector<unsigned char> vValue;  // the value's bytes as the machine holds them
};

}  // namespace

// Each case runs through the whole path: the compiler's record tag and its length, then loading
// and running, then the bytes the probe received.
TEST(Q3Type, EveryConstantWrittenByTheCompilerReadsBackAsTheSameValue) {
  const float afVector[3] = {1.5f, -2.0f, 0.25f};
  const _sCase aCases[] = {
      {"i -123456", Q3_INT, Bytes(-123456)},
      {"i 0x10", Q3_INT, Bytes(16)},
      {"f 2.5", Q3_FLT, Bytes(2.5f)},
      {"t hello", Q3_ARG, {'h', 'e', 'l', 'l', 'o', 0}},
      {"b TRUE", Q3_BOOL, {1}},
      {"b false", Q3_BOOL, {0}},
      {"v \"(1.5,-2,0.25)\"", Q3_V3, Bytes(afVector)},
      {"y 200", Q3_BYTE, {200}},
  };
  for (const _sCase& c : aCases) {
    SCOPED_TRACE(c.szCall);
    const std::string sSource = std::string("demo d\nobject p is Q3TypeProbe\np.") + c.szCall;
    CCompiler compiler([](const void*, int, int) { return 1; });
    compiler.SetSource(sSource.c_str(), static_cast<int>(sSource.size()));
    ASSERT_EQ(compiler.Compile(), 0);

    // The constant record: the first word (1,0) and the record after it.
    const unsigned char* pProgram = compiler.GetProgram();
    const int iSize = compiler.GetProgramSize();
    ASSERT_GT(iSize, 5);
    EXPECT_EQ(pProgram[4], c.iType);
    // The payload length is measured over the bytes after the tag, and iSize - 5 bounds the
    // search.
    const int iPayload = Q3RecordPayload(pProgram[4], pProgram + 5, iSize - 5);
    // A text record's length is the text plus its terminator, 6 for "hello"; every other type has
    // a fixed length from the table.
    const int iExpected = c.iType == Q3_ARG ? static_cast<int>(c.vValue.size()) : Q3GetTypeInfo(c.iType)->iRecordBytes;
    EXPECT_EQ(iPayload, iExpected);

    CEventManager events;
    // The callback answers 1 for failing codes and 0 for all others.
    CVM vm(&events, [](const void*, int, int iCode) { return QVFailed(iCode) ? 1 : 0; });
    // The last error is cleared before the run and again after the check, so a failure in one case
    // does not show up in the next.
    QVResetLastError();
    ASSERT_EQ(vm.Load(pProgram, iSize), 0);
    vm.Run();
    EXPECT_EQ(QVGetLastError(), 0);
    QVResetLastError();
    // The first object the script declares is number 2, the same number its object constant
    // records.
    const auto* pProbe = dynamic_cast<const CTypeProbe*>(vm.GetObject(2));
    ASSERT_NE(pProbe, nullptr);
    EXPECT_EQ(pProbe->iType, c.iType);
    EXPECT_EQ(pProbe->vBytes, c.vValue);
  }
}

// The record carries only the object's number, while in the machine the argument's address is the
// probe itself.
TEST(Q3Type, AnObjectConstantIsItsNumberInTheRecordAndTheObjectInTheMachine) {
  const std::string sSource = "demo d\nobject p is Q3TypeProbe\np.o p";
  CCompiler compiler([](const void*, int, int) { return 1; });
  compiler.SetSource(sSource.c_str(), static_cast<int>(sSource.size()));
  ASSERT_EQ(compiler.Compile(), 0);
  const unsigned char* pProgram = compiler.GetProgram();
  ASSERT_EQ(pProgram[4], Q3_OBJ);
  EXPECT_EQ(Q3RecordPayload(Q3_OBJ, pProgram + 5, compiler.GetProgramSize() - 5), 2);
  CEventManager events;
  CVM vm(&events, [](const void*, int, int iCode) { return QVFailed(iCode) ? 1 : 0; });
  ASSERT_EQ(vm.Load(pProgram, compiler.GetProgramSize()), 0);
  vm.Run();
  const auto* pProbe = dynamic_cast<const CTypeProbe*>(vm.GetObject(2));
  ASSERT_NE(pProbe, nullptr);
  EXPECT_EQ(pProbe->pObject, pProbe);
  QVResetLastError();
}

// Text without a terminator inside the given 2 bytes is unterminated, a float needs more than 2
// bytes, and the tags 9 and 0 are both unknown.
TEST(Q3Type, RecordsThatDoNotFitAreFaults) {
  const unsigned char abText[] = {'a', 'b'};
  const unsigned char abFloat[] = {0, 0};
  EXPECT_EQ(Q3RecordPayload(Q3_ARG, abText, 2), Q3_RECORD_UNTERMINATED);
  EXPECT_EQ(Q3RecordPayload(Q3_FLT, abFloat, 2), Q3_RECORD_PAST_THE_END);
  EXPECT_EQ(Q3RecordPayload(9, abFloat, 2), Q3_RECORD_UNKNOWN_TYPE);
  EXPECT_EQ(Q3RecordPayload(0, abFloat, 2), Q3_RECORD_UNKNOWN_TYPE);
}

// Listing writes the shortest form ("3.14159", "true"), print uses six decimals and "TRUE", and
// define rounds a lone float to two decimals but gives vector parts six; the v2 case reads only
// the first two floats of af.
TEST(Q3Type, ValuesAreWrittenInEachBuiltInsWording) {
  const float af[3] = {0.5f, 1.0f, -2.0f};
  const unsigned char ucTrue = 1;
  const float f = 3.14159f;
  struct {
    int iType;
    const void* pValue;
    const qvscript::_sQ3TextStyle* pStyle;
    const char* szText;
  } aCases[] = {
      {Q3_FLT, &f, &kQ3ListingStyle, "3.14159"},
      {Q3_FLT, &f, &kQ3PrintStyle, "3.141590"},
      {Q3_FLT, &f, &kQ3DefineStyle, "3.14"},
      {Q3_V3, af, &kQ3ListingStyle, "(0.5,1,-2)"},
      {Q3_V2, af, &kQ3PrintStyle, "(0.500000,1.000000)"},
      {Q3_V3, af, &kQ3DefineStyle, "(0.500000,1.000000,-2.000000)"},
      {Q3_BOOL, &ucTrue, &kQ3ListingStyle, "true"},
      {Q3_BOOL, &ucTrue, &kQ3PrintStyle, "TRUE"},
      {Q3_BOOL, &ucTrue, &kQ3DefineStyle, "True"},
  };
  for (const auto& c : aCases) {
    char szText[64];
    ASSERT_TRUE(Q3FormatValue(c.iType, c.pValue, *c.pStyle, szText, sizeof(szText)));
    EXPECT_STREQ(szText, c.szText);
  }
  // The buffer starts as "x" to show that a failed format still leaves an empty string.
  char szText[8] = "x";
  EXPECT_FALSE(Q3FormatValue(Q3_ARG, "text", kQ3PrintStyle, szText, sizeof(szText)));
  EXPECT_STREQ(szText, "");
}
