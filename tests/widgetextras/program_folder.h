#pragma once
// Points the program folder at a fresh folder for a test, so that message
// tables and resource files written there are the ones the code reads.
#include <gtest/gtest.h>

#include <string>

#include "platform/os/folders.h"
#include "support/test_support.h"

namespace qextest {

class ProgramFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    m_saved = platform::ProgramFolder();
    m_program = MakeTempDir("prog");
    platform::SetProgramFolder(m_program);
  }
  void TearDown() override { platform::SetProgramFolder(m_saved); }

  // Writes <program>/<language>/<module>.txt.
  void WriteTable(const std::string& module, const std::string& text, const std::string& language = "Eng") {
    ASSERT_TRUE(platform::MakeDirs(m_program + language + "/"));
    WriteFile(m_program + language + "/" + module + ".txt", text);
  }

  std::string m_program;
  std::string m_saved;
};

}  // namespace qextest
