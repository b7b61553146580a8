// The "font" script object run from Q3 scripts: its functions and members,
// timed fills and prints drawn headless, and the errors of bad rows and
// effect numbers.
#include "qvcommon/qvts.h"
#include "qvdemo/objects/font/FontScriptObject.h"
#include "qvdemo/objects/font/QVFFile.h"
#include "qvdemo/objects/font/Text.h"
#include "qvdemo/objects/font/d3dfont.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/ScriptRegistry.h"
#include "qvdemo/script/Vm.h"
#include "qvengine/core/qvengine.h"
#include "qvfw/effects/common/DemoTime.h"
#include "tests/common/EffectsFixture.h"

#include <fstream>
#include <memory>
#include <string>

using namespace qvcore;
using namespace qvcommon;
using namespace qvtest;

namespace {

// The name lists are compared index by index, so registering the same names in another order
// fails. Each count is asserted before its loop so the loop never asks for an index past the
// registered entries.
TEST(FontObject, RegistersItsFunctionsAndMembersInOrder) {
  struct {
    const char* type;
    int id, layer;
    std::vector<std::string> functions, members;
  } cases[] = {
      {"font",
       9,
       150,
       {"loadqvf", "loadttf", "loadeffect", "clear", "use", "print", "create", "fill", "fadeout"},
       {"typenr", "id", "layer", "flags", "x", "y"}},
  };
  for (auto& c : cases) {
    std::unique_ptr<CScriptObject> pObject(CreateObjectByName(c.type));
    ASSERT_NE(pObject, nullptr) << c.type;
    EXPECT_EQ(pObject->m_iTypeId, c.id);
    EXPECT_EQ(pObject->m_ucLayer, c.layer);
    ASSERT_EQ(pObject->GetFunctionCount(), static_cast<int>(c.functions.size())) << c.type;
    for (size_t i = 0; i < c.functions.size(); ++i) EXPECT_EQ(pObject->GetFunctionName(int(i)), c.functions[i]);
    ASSERT_EQ(pObject->GetDataMemberCount(), static_cast<int>(c.members.size())) << c.type;
    for (size_t i = 0; i < c.members.size(); ++i) EXPECT_EQ(pObject->GetDataMemberName(int(i)), c.members[i]);
  }
  // Grammars whose keywords the compiler matches.
  std::unique_ptr<CScriptObject> pFont(CreateObjectByName("font"));
  // FindFunction's result is asserted non-null before its grammar is read. The test fails cleanly
  // if "fadeout" is not registered.
  const qvscript::_sScriptFunction* pFade = pFont->FindFunction("fadeout");
  ASSERT_NE(pFade, nullptr);
  std::string strGrammar;
  // Each token adds a leading space, and each placeholder appears as "<arg>". The expected string
  // therefore holds nine tokens, three of them arguments.
  for (const qvscript::_sGrammarToken& t : pFade->vGrammar)
    strGrammar += t.bPlaceholder ? " <arg>" : std::string(" ") + t.szKeyword;
  EXPECT_EQ(strGrammar, " from effect <arg> to effect <arg> for <arg> ms");
}

// A script compiled and run once, its timeline then played frame by frame.
class FontScript : public EffectsTest {
 protected:
  // The base SetUp runs first. Then blocks.qvf is written so that each script's loadqvf finds it.
  void SetUp() override {
    EffectsTest::SetUp();
    // Characters of the block font are solid 4 x 8 rectangles.
    SGlyphAtlas atlas;
    atlas.m_uSize = 64;
    atlas.m_uHeight = 8;
    atlas.m_texels.assign(64 * 64, 0xFFFF);
    // Sixteen 4-texel cells fill one 64-texel atlas row, so glyph i sits at column i % 16 and row
    // i / 16. For example, i = 33 gives u0 = 4/64 and v0 = 16/64 = 0.25.
    for (int i = 0; i < 95; ++i) {
      float* g = atlas.m_afGlyphs[i];
      g[0] = (i % 16) * 4 / 64.0f;
      g[1] = (i / 16) * 8 / 64.0f;
      g[2] = g[0] + 4 / 64.0f;
      g[3] = g[1] + 8 / 64.0f;
    }
    std::vector<uint8_t> bytes = QVFWrite(atlas);
    std::ofstream("blocks.qvf", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  // The VM is released before the base fixture's teardown runs.
  void TearDown() override {
    m_pVM.reset();
    EffectsTest::TearDown();
  }
  // 0 when the script compiled and ran; the failure's text otherwise.
  std::string Run(const std::string& strSource) {
    std::string strError;
    // Codes that don't fail return 0. A failure records the additional error text, or "failed"
    // when there is none, and returns 1.
    auto callback = [&](const void*, int, int iCode) {
      if (!QVFailed(iCode)) return 0;
      const char* psz = QVGetAdditionalErrorInformation();
      strError = psz ? psz : "failed";
      return 1;
    };
    CCompiler compiler(callback);
    compiler.SetSource(strSource.c_str(), static_cast<int>(strSource.size()));
    // A compile failure gets the "compile: " prefix, and no VM is built.
    if (compiler.Compile() != 0) return "compile: " + strError;
    // The VM is kept in the fixture because Font and FrameAt read its objects after Run returns.
    m_pVM = std::make_unique<CVM>(&m_events, callback);
    m_pVM->Load(compiler.GetProgram(), compiler.GetProgramSize());
    m_pVM->Run();
    m_events.Finalize();
    // The last error is cleared here, so a later QVGetLastError check sees only errors raised
    // while frames play.
    QVResetLastError();
    return strError;
  }
  // dynamic_cast yields null if object 2 is not a font object, and the tests assert against that.
  CFontScriptObject* Font() { return dynamic_cast<CFontScriptObject*>(m_pVM->GetObject(2)); }
  std::vector<DWORD> FrameAt(int t) {
    // The global demo time and the event manager are both moved to the same t before the frame is
    // drawn.
    g_iDemoTime = t;
    m_events.Update(t);
    QVSetBackgroundColor(0, 0, 0, 0);
    QVBeginRender(true);
    m_events.CallFunctions();
    QVEndRender(false);
    return ReadTarget(BackBuffer());
  }
  // Rows are 800 pixels wide, and the mask drops the alpha byte so only RGB is compared.
  static DWORD At(const std::vector<DWORD>& pixels, int x, int y) { return pixels[size_t(y) * 800 + x] & 0xFFFFFF; }

  CEventManager m_events;
  std::unique_ptr<CVM> m_pVM;
};

TEST_F(FontScript, TimedFillAndPrintDrawRowsWhileThePrintRuns) {
  ASSERT_EQ(Run("demo fonts\n"
                "object F is font\n"
                "F.loadqvf \"blocks.qvf\"\n"
                "F.create 2 rows\n"
                "F.fill row 0 with AB\n"
                "at ms 100\n"
                "F.fill row 1 with C\n"
                "F.print using effect 0 for 500 ms\n"),
            "");
  CFontScriptObject* pFont = Font();
  ASSERT_NE(pFont, nullptr);
  // The "flags" member follows the renderer the load made.
  const qvscript::_sDataMember* pFlags = pFont->GetDataMember(pFont->FindDataMember("flags"));
  ASSERT_NE(pFlags, nullptr);
  EXPECT_EQ(pFlags->pAddress, pFont->GetRenderer()->GetFlagsAddress());
  // The row-1 fill is scheduled at 100 ms. No frame has played yet, so the row is still empty.
  EXPECT_STREQ(pFont->GetText()->GetRow(1), "");

  // The print starts at 100 ms, so at 50 ms nothing is drawn.
  std::vector<DWORD> before = FrameAt(50);
  EXPECT_TRUE(NearRGB(At(before, 1, 1), 0, 0));
  std::vector<DWORD> during = FrameAt(300);
  EXPECT_STREQ(pFont->GetText()->GetRow(1), "C");
  // Each glyph is 4 x 8 pixels: A covers x 0–3 and B covers x 4–7 on row 0, while C covers y 8–15.
  // The point (5, 9) lies past C's only character.
  EXPECT_TRUE(NearRGB(At(during, 1, 1), 0xFFFFFF, 0));  // A
  EXPECT_TRUE(NearRGB(At(during, 5, 1), 0xFFFFFF, 0));  // B
  EXPECT_TRUE(NearRGB(At(during, 1, 9), 0xFFFFFF, 0));  // C, a row lower
  EXPECT_TRUE(NearRGB(At(during, 5, 9), 0, 0));
  // The 500 ms print began at 100 ms, so it has ended by 700 ms.
  std::vector<DWORD> after = FrameAt(700);
  EXPECT_TRUE(NearRGB(At(after, 1, 1), 0, 0));
}

TEST_F(FontScript, BadRowsAndEffectNumbersAreErrors) {
  // The error text carries no "compile: " prefix. The failure is therefore reported after
  // compilation, while the script runs, with no frame played.
  EXPECT_EQ(Run("demo fonts\nobject F is font\nF.create 2 rows\nF.fill row 5 with x\n"),
            "ERROR: CText::FillColumn failed. Could not fill row 5. Only 2 rows available. Text(58)");

  ASSERT_EQ(Run("demo fonts\n"
                "object F is font\n"
                "F.loadqvf \"blocks.qvf\"\n"
                "F.fill row 0 with A\n"
                "F.print using effect 3 for 500 ms\n"),
            "");
  // The script itself ran without error. The bad effect number is only reported once a frame plays
  // the print: it sets the last error and draws nothing.
  std::vector<DWORD> pixels = FrameAt(100);
  EXPECT_EQ(QVGetLastError(), QV_ERR_UNEXPECTED_VALUE);
  EXPECT_TRUE(NearRGB(At(pixels, 1, 1), 0, 0));
}

}  // namespace
