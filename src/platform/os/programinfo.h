#pragma once
// What every program says of itself on the command line, before any window
// exists: "--help" (what it is, how it is called, where its page is) and
// "--version" (the suite's version and the commit it was built from).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The suite's version and the commit the build came from: "0.1.0 (commit 1a2b3c4d5e6f)".
std::string SuiteVersion();

// Where the program's page of the documentation lies: the installed docs folder
// beside the program folder when there is one, else the checkout's.
std::string ProgramDocPath(const std::string& program);

// Answers "--help" or "--version" (also "-h"), when one is among the
// arguments, on standard output: returns the exit status (0) when it
// answered, else -1 and the program goes on. It needs no display. The program
// is named by its file (the running executable's name).
int AnswerInfoOptions(int argc, char** argv);

// The files named on the command line: every argument that is not an option
// ("-x", "--xyz"; "--" ends the options) nor the value of one of
// `valued` ("--screenshot FILE"), made absolute against the folder the program
// was started in, so that a move to the program folder keeps them. Read once
// the application is made, which takes its own options and their values
// ("-style fusion") out of the arguments.
std::vector<std::string> CommandLineFiles(int argc, char** argv,
                                          std::initializer_list<std::string_view> valued = {});

}  // namespace platform
