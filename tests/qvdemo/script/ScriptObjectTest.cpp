// Script objects: function and data member registration and numbering.
#include "qvdemo/script/ScriptObject.h"

#include "qvcommon/QVCommon.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Up returns void and Down returns int; both are numbered in registration order, 0 and 1, and Down
// never reads its <int> argument.
class CCounter : public CScriptObject {
 public:
  explicit CCounter(int iTypeId) : CScriptObject(iTypeId) {
    RegisterFunction(&CCounter::Up, "up");
    RegisterFunction(&CCounter::Down, "down by <int>");
  }
  void Up() { ++m_iCount; }
  int Down() {
    m_iCount -= 10;
    return 0;
  }
  int m_iCount = 0;
};

// Reads the whole log from the working directory; a missing file gives an empty string, and
// because the log may hold earlier lines, the test searches it instead of comparing it.
std::string ReadErrorLog() {
  std::ifstream in("DizizeDa.log");
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

// Every object starts with three members: typenr holds the constructor's id (42 here), and Layer
// is a byte that starts at 255; any index outside 0..2 gives null.
TEST(ScriptObject, BaseMembersAreTypenrIdAndLayerInThatOrder) {
  CScriptObject object(42);
  ASSERT_EQ(object.GetDataMemberCount(), 3);
  EXPECT_EQ(object.FindDataMember("typenr"), 0);
  EXPECT_EQ(object.FindDataMember("ID"), 1);
  EXPECT_EQ(object.FindDataMember("Layer"), 2);
  EXPECT_EQ(object.GetDataMember(0)->iType, Q3_INT);
  EXPECT_EQ(*static_cast<int*>(object.GetDataMember(0)->pAddress), 42);
  EXPECT_EQ(object.GetDataMember(2)->iType, Q3_BYTE);
  EXPECT_EQ(*static_cast<unsigned char*>(object.GetDataMember(2)->pAddress), 255);
  EXPECT_EQ(object.GetDataMember(3), nullptr);
  EXPECT_EQ(object.GetDataMember(-1), nullptr);
}

// Member names are matched without regard to case, so "SPEED" replaces the address and type of
// "speed" but keeps number 3, and the count stays at 4.
TEST(ScriptObject, ReRegisteringAMemberKeepsItsNumberWithTheNewAddressAndType) {
  CScriptObject object(1);
  float fSpeed = 0;
  int iSpeed = 0;
  object.RegisterDataMember(&fSpeed, Q3_FLT, "speed");
  object.RegisterDataMember(&iSpeed, Q3_INT, "SPEED");
  ASSERT_EQ(object.GetDataMemberCount(), 4);
  EXPECT_EQ(object.FindDataMember("speed"), 3);
  EXPECT_EQ(object.GetDataMember(3)->pAddress, &iSpeed);
  EXPECT_EQ(object.GetDataMember(3)->iType, Q3_INT);
}

// Tabs, CR and LF separate words like spaces do; the first word is the function's name, found as
// "set", and the placeholder <Int> is read without regard to case, while the keyword keeps its
// text "TO".
TEST(ScriptObject, GrammarNamesAndPlaceholdersAreCaseInsensitiveKeywordsKeepTheirText) {
  CScriptObject object(1);
  object.RegisterFunction([](CScriptObject*) {}, "SET <ARG> TO\t<Int>\r\n");
  const qvscript::_sScriptFunction* pFunction = object.FindFunction("set");
  ASSERT_NE(pFunction, nullptr);
  EXPECT_EQ(pFunction->iNumber, 0);
  ASSERT_EQ(pFunction->vGrammar.size(), 3u);
  EXPECT_TRUE(pFunction->vGrammar[0].bPlaceholder);
  EXPECT_EQ(pFunction->vGrammar[0].iType, Q3_ARG);
  EXPECT_FALSE(pFunction->vGrammar[1].bPlaceholder);
  EXPECT_STREQ(pFunction->vGrammar[1].szKeyword, "TO");
  EXPECT_TRUE(pFunction->vGrammar[2].bPlaceholder);
  EXPECT_EQ(pFunction->vGrammar[2].iType, Q3_INT);
}

// Starting from 0, Up adds 1 and Down takes 10, giving -9; CallFunction returns true for both
// valid numbers although Down returns 0, and false for 2 and -1.
TEST(ScriptObject, HandlersAreNumberedInRegistrationOrderAndCalledByNumber) {
  CCounter counter(7);
  ASSERT_EQ(counter.GetFunctionCount(), 2);
  EXPECT_EQ(counter.FindFunction("DOWN")->iNumber, 1);
  EXPECT_TRUE(counter.CallFunction(0));
  EXPECT_TRUE(counter.CallFunction(1));
  EXPECT_EQ(counter.m_iCount, -9);
  EXPECT_FALSE(counter.CallFunction(2));
  EXPECT_FALSE(counter.CallFunction(-1));
}

// A grammar that is blank or null registers nothing, and the log line names the type id 4711.
TEST(ScriptObject, BlankGrammarRegistersNothingAndLogsTheTypeId) {
  CScriptObject object(4711);
  object.RegisterFunction([](CScriptObject*) {}, " \t\r\n ");
  object.RegisterFunction([](CScriptObject*) {}, nullptr);
  EXPECT_EQ(object.GetFunctionCount(), 0);
  EXPECT_NE(ReadErrorLog().find("ScriptObject: Could not register function in scriptingobject 4711. Invalid "
                                "grammarstring."),
            std::string::npos);
}
