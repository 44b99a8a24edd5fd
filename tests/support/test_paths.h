#pragma once
// Folders the tests read from, resolved in one place at run time. Every test unit sees
// these names (the build includes this header first), and none carries a folder of the
// checkout in its own compile line, so a second checkout finds its units in the compiler
// cache.
#include <string>

namespace qextest {
// The checkout's root folder, the build folder, and the build's program folder.
std::string SourceRoot();
std::string BuildRoot();
std::string ProgramDir();
// The configured folder of recordings written by other programs (may not exist).
std::string ConfiguredSharedDataDir();
}  // namespace qextest

#define QEX_PROGRAM_DIR (::qextest::ProgramDir())
#define QEX_SHARED_DATA_DIR (::qextest::ConfiguredSharedDataDir())
#define QEX_TEST_DATA_DIR (::qextest::SourceRoot() + "/tests/data")
#ifdef QEX_TEST_NAME
#define QEX_TEST_SOURCE_DIR (::qextest::SourceRoot() + "/tests/" QEX_TEST_NAME)
#endif
