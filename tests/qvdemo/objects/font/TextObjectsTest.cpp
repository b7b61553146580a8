// CText rows and the "text" script object: rows cut to their size, missing
// rows reported, and fills scheduled on the timeline.
#include "qvcommon/QVCommon.h"
#include "qvcommon/qvts.h"
#include "qvdemo/objects/font/Text.h"
#include "qvdemo/objects/font/TextScriptObject.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace qvcommon;

namespace {

TEST(Text, RowsAreCutFilledAndChecked) {
  // A new CText starts with one row.
  CText text;
  EXPECT_EQ(text.RowCount(), 1);
  EXPECT_EQ(text.SetRows(3), 0);
  std::string strLong(100, 'x');
  // A 100-character fill is cut to 79 characters.
  EXPECT_EQ(text.FillColumn(2, strLong.c_str()), 0);
  EXPECT_EQ(std::string(text.GetRow(2)), std::string(79, 'x'));
  // Rows are indexed from 0, so row 3 of 3 is refused with 1 and the error text quoted below.
  EXPECT_EQ(text.FillColumn(3, "no"), 1);
  EXPECT_STREQ(QVGetAdditionalErrorInformation(),
               "ERROR: CText::FillColumn failed. Could not fill row 3. Only 3 rows available. Text(58)");
  EXPECT_EQ(text.FillColumn(-1, "no"), 1);
  // A negative row count is refused with QV_ERR_UNEXPECTED_VALUE and leaves the three rows in
  // place.
  EXPECT_EQ(text.SetRows(-2), 1);
  EXPECT_EQ(QVGetLastError(), QV_ERR_UNEXPECTED_VALUE);
  QVResetLastError();
  EXPECT_EQ(text.RowCount(), 3);
  // Clear empties the rows' text but keeps their count.
  text.Clear();
  EXPECT_EQ(text.RowCount(), 3);
  EXPECT_STREQ(text.GetRow(2), "");
}

TEST(TextObject, RegistersItsFunctionsAndAliasesTheRowsFields) {
  std::unique_ptr<CScriptObject> pObject(CreateObjectByName("text"));
  ASSERT_NE(pObject, nullptr);
  EXPECT_EQ(pObject->m_iTypeId, 8);
  EXPECT_EQ(pObject->m_ucLayer, 255);
  const char* functions[] = {"setup", "fill", "clear"};
  ASSERT_EQ(pObject->GetFunctionCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(pObject->GetFunctionName(i), functions[i]);
  const char* members[] = {"typenr", "id", "layer", "r1", "g1", "b1", "a1", "r2", "g2", "b2", "a2", "x", "y", "rot"};
  ASSERT_EQ(pObject->GetDataMemberCount(), 14);
  for (int i = 0; i < 14; ++i) EXPECT_EQ(pObject->GetDataMemberName(i), members[i]);
  // The "a2" and "y" members point straight at the CText fields, so script writes change the text
  // itself; a2 starts at 255.
  CText& text = static_cast<CTextScriptObject*>(pObject.get())->GetText();
  EXPECT_EQ(pObject->GetDataMember(pObject->FindDataMember("a2"))->pAddress, &text.m_iA2);
  EXPECT_EQ(pObject->GetDataMember(pObject->FindDataMember("y"))->pAddress, &text.m_fY);
  EXPECT_EQ(text.m_iA2, 255);
}

TEST(TextObject, FillsAndSetupsWaitForTheirTimeAndClearActsAtOnce) {
  std::string strError;
  auto callback = [&](const void*, int, int iCode) {
    if (!QVFailed(iCode)) return 0;
    const char* psz = QVGetAdditionalErrorInformation();
    strError = psz ? psz : "failed";
    return 1;
  };
  const std::string strSource =
      "demo texts\n"
      "object T is text\n"
      "T.setup 2 columns\n"
      "T.fill row 0 with hello\n"
      "at ms 100\n"
      "T.fill row 1 with later\n"
      "at ms 200\n"
      "T.setup 4 columns\n"
      "T.clear\n";
  CCompiler compiler(callback);
  compiler.SetSource(strSource.c_str(), static_cast<int>(strSource.size()));
  ASSERT_EQ(compiler.Compile(), 0) << strError;
  CEventManager events;
  CVM vm(&events, callback);
  vm.Load(compiler.GetProgram(), compiler.GetProgramSize());
  ASSERT_EQ(vm.Run(), 0) << strError;
  events.Finalize();
  // The static_cast relies on object 2 being the text object the script declared.
  CText& text = static_cast<CTextScriptObject*>(vm.GetObject(2))->GetText();
  // "clear" acted while the script ran, before the timeline started.
  EXPECT_EQ(text.RowCount(), 2);
  EXPECT_STREQ(text.GetRow(0), "");
  // Updating to 100 ms and calling the functions runs only the fill scheduled at 100 ms. The 200
  // ms setup has not run yet, so the count stays 2.
  events.Update(100);
  events.CallFunctions();
  EXPECT_STREQ(text.GetRow(1), "later");
  EXPECT_EQ(text.RowCount(), 2);
  // Reaching 200 ms runs the "setup 4 columns" call, which raises the row count to 4.
  events.Update(200);
  events.CallFunctions();
  EXPECT_EQ(text.RowCount(), 4);
}

}  // namespace
