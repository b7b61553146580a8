// Test helpers for the music objects: a fresh folder holding music of our
// own under the names a test gives it, the music library on its manual clock,
// and a compiled script run on a timeline whose clock is the music's
// position.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "qvcommon/qvts.h"
#include "qvdemo/script/ScriptObject.h"
#include "qvdemo/script/Vm.h"

namespace qvtest {

class MusicScriptTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `bytes` to `name` in the test folder.
  void Write(const std::string& name, const std::string& bytes);
  void Write(const std::string& name, const std::vector<unsigned char>& bytes);
  // Compiles and runs "demo test" followed by `body`; the last error after
  // the run (cleared), 0 when none.
  int Run(const std::string& body);
  // Object number n of the script (2 is the first it declares).
  CScriptObject* Object(int n) const { return m_pVM->GetObject(n); }
  // Plays the music on by `ms` milliseconds, then reads the clock and runs
  // one frame of the timeline.
  void Frame(int ms);
  std::string LastErrorText() const { return m_sErrorText; }

  std::unique_ptr<qvcommon::CEventManager> m_pEvents;
  std::unique_ptr<CVM> m_pVM;
  std::string m_sErrorText;

 private:
  std::filesystem::path m_dir;
  std::filesystem::path m_oldDir;
};

}  // namespace qvtest
