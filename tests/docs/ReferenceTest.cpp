// The manual's type pages against the player's own reference (q3c
// --reference, written from the type registry): every registered type has its
// page, every function its heading with the exact grammar, every data member
// its table row with the registry's type and default; and the pages document
// no type, function or member that the registry lacks.
#include "ManualPages.h"
#include "tests/common/CommandOutput.h"

#include <gtest/gtest.h>

using namespace qvtest;

namespace {

// The reference by type name.
std::map<std::string, STypeEntry> ReadReference(const std::string& sText) {
  std::map<std::string, STypeEntry> mapTypes;
  const std::vector<std::string> vLines = Lines(sText);
  STypeEntry* pEntry = nullptr;
  size_t nSection = 0;
  for (size_t i = 0; i <= vLines.size(); ++i) {
    const bool bEnd = i == vLines.size();
    if (bEnd || vLines[i].rfind("## ", 0) == 0) {
      if (pEntry) ReadMemberRows(vLines, nSection, i, pEntry);
      if (bEnd) break;
      pEntry = &mapTypes[vLines[i].substr(3)];
      nSection = i;
    } else if (pEntry && vLines[i].rfind("- `", 0) == 0) {
      pEntry->setFunctions.insert(Code(vLines[i].substr(2)));
    }
  }
  return mapTypes;
}

// A type page: its "### `grammar`" headings and the rows of its "## Data
// members" section.
STypeEntry ReadTypePage(const fs::path& page) {
  STypeEntry entry;
  const std::vector<std::string> vLines = Lines(ReadText(page));
  size_t nMembers = vLines.size(), nMembersEnd = vLines.size();
  for (size_t i = 0; i < vLines.size(); ++i) {
    if (vLines[i].rfind("### ", 0) == 0) {
      const std::string sGrammar = Code(Trim(vLines[i].substr(4)));
      if (!sGrammar.empty()) entry.setFunctions.insert(sGrammar);
    }
    if (vLines[i] == "## Data members")
      nMembers = i;
    else if (vLines[i].rfind("## ", 0) == 0 && i > nMembers && nMembersEnd == vLines.size())
      nMembersEnd = i;
  }
  ReadMemberRows(vLines, nMembers, nMembersEnd, &entry);
  return entry;
}

class Reference : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const SCommandResult result = RunCommand(QV_BIN_DIR "/q3c --reference");
    ASSERT_EQ(result.status, 0);
    s_mapTypes = ReadReference(result.out);
  }
  static std::map<std::string, STypeEntry> s_mapTypes;
};

std::map<std::string, STypeEntry> Reference::s_mapTypes;

TEST_F(Reference, ListsTheTypesWithTheirFunctionsAndMembers) {
  // The reader above and the reference agree on a few known facts, so that an
  // empty or misread reference cannot pass the tests below.
  ASSERT_GE(s_mapTypes.size(), 20u);
  ASSERT_EQ(s_mapTypes.count("Plasma"), 1u);
  const STypeEntry& plasma = s_mapTypes["Plasma"];
  EXPECT_EQ(plasma.setFunctions.count("changeamplitude <int> for <int> ms"), 1u);
  EXPECT_EQ(plasma.mapMembers.at("typenr"), (SMember{"<int>", "4921"}));
  EXPECT_EQ(s_mapTypes["global"].setFunctions.count("linfade <arg> from <arg> to <arg> for <arg> ms"), 1u);
  EXPECT_EQ(s_mapTypes["global"].mapMembers.at("version").sType, "<arg>");

  const SCommandResult one = RunCommand(QV_BIN_DIR "/q3c --reference plasma");
  EXPECT_EQ(one.status, 0);
  EXPECT_EQ(one.out.rfind("## Plasma\n", 0), 0u) << one.out;
  const SCommandResult unknown = RunCommand(QV_BIN_DIR "/q3c --reference Teapot 2>&1");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_NE(unknown.out.find("q3c: unknown object type 'Teapot'"), std::string::npos) << unknown.out;
}

TEST_F(Reference, EveryTypeHasItsPageWithEveryFunctionAndMember) {
  for (const auto& [sType, reference] : s_mapTypes) {
    const fs::path page = kDocs / "types" / (sType + ".md");
    ASSERT_TRUE(fs::exists(page)) << "no page for the type " << sType;
    const STypeEntry documented = ReadTypePage(page);
    for (const std::string& sGrammar : reference.setFunctions)
      EXPECT_EQ(documented.setFunctions.count(sGrammar), 1u) << page << " lacks the heading ### `" << sGrammar << "`";
    for (const std::string& sGrammar : documented.setFunctions)
      EXPECT_EQ(reference.setFunctions.count(sGrammar), 1u)
          << page << " documents `" << sGrammar << "`, which " << sType << " does not have";
    for (const auto& [sMember, member] : reference.mapMembers) {
      auto it = documented.mapMembers.find(sMember);
      if (it == documented.mapMembers.end()) {
        ADD_FAILURE() << page << " lacks the member `" << sMember << "`";
        continue;
      }
      EXPECT_EQ(it->second.sType, member.sType) << page << ": the type of " << sMember;
      EXPECT_EQ(it->second.sDefault, member.sDefault) << page << ": the default of " << sMember;
    }
    for (const auto& [sMember, member] : documented.mapMembers)
      EXPECT_EQ(reference.mapMembers.count(sMember), 1u)
          << page << " documents the member `" << sMember << "`, which " << sType << " does not have";
  }
}

TEST_F(Reference, EveryTypePageIsARegisteredTypeAndListed) {
  const std::string sIndex = ReadText(kDocs / "types" / "README.md");
  for (const fs::directory_entry& e : fs::directory_iterator(kDocs / "types")) {
    const std::string sName = e.path().stem().string();
    if (sName == "README") continue;
    EXPECT_EQ(s_mapTypes.count(sName), 1u) << e.path() << " documents a type the player does not have";
    EXPECT_NE(sIndex.find("(" + sName + ".md)"), std::string::npos) << "types/README.md does not link " << sName;
  }
}

}  // namespace
