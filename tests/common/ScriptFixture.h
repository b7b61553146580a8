// Drawing tests driven by Q3 scripts: compile and run a script once, then
// play frames at chosen demo times and read the pixels.
#pragma once

#include <memory>
#include <string>

#include "qvcommon/qvts.h"
#include "qvdemo/script/Compiler.h"
#include "qvdemo/script/Vm.h"
#include "tests/common/EffectsFixture.h"

namespace qvtest {

class ScriptTest : public EffectsTest {
 protected:
  void TearDown() override {
    m_pVM.reset();
    m_pCompiler.reset();
    EffectsTest::TearDown();
  }

  // Compiles and runs the script, then finalizes its timeline. False (with
  // the reason in m_sError) when it does not compile or run. Scripts that
  // hand objects to functions declare them in a first program (the machine
  // keeps them for the second, whose constants refer to them).
  bool RunScript(const std::string& source, const std::string& declarations = "") {
    auto stop = [](const void*, int, int code) { return qvcommon::QVFailed(code) ? 1 : 0; };
    qvcommon::QVResetLastError();  // an error left by the run before would stop this one
    m_Events.Reset();
    m_pVM.reset();
    m_pCompiler = std::make_unique<CCompiler>(stop);
    m_pVM = std::make_unique<CVM>(&m_Events, stop);
    for (const std::string* text : {&declarations, &source}) {
      if (text->empty()) continue;
      m_pCompiler->SetSource(text->c_str(), static_cast<int>(text->size()));
      if (m_pCompiler->Compile() != 0) return Failed();
      if (m_pVM->Load(m_pCompiler->GetProgram(), m_pCompiler->GetProgramSize()) != 0 || m_pVM->Run() != 0)
        return Failed();
    }
    m_Events.Finalize();
    return true;
  }

  // One frame at demo time t: the timeline's calls between the frame bracket.
  void PlayFrame(int t, DWORD background = 0xFF000000) {
    g_iDemoTime = t;
    m_Events.Update(t);
    Frame([this] { m_Events.CallFunctions(); }, background);
  }

  // The object the script declared under this name.
  template <class T>
  T* Object(const char* name) {
    for (int i = 0; i < m_pCompiler->GetPrototypeCount(); ++i)
      if (Q3Equal(m_pCompiler->GetObjectName(i), name)) return dynamic_cast<T*>(m_pVM->GetObject(i));
    return nullptr;
  }

  bool Failed() {
    const char* info = qvcommon::QVGetAdditionalErrorInformation();
    m_sError = std::to_string(qvcommon::QVGetLastError()) + ": " + (info ? info : "");
    return false;
  }

  qvcommon::CEventManager m_Events;
  std::unique_ptr<CCompiler> m_pCompiler;
  std::unique_ptr<CVM> m_pVM;
  std::string m_sError;
};

}  // namespace qvtest
