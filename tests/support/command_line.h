#pragma once
// A tool form started as its program's entry starts it with files named on
// the command line: the arguments read in the folder the program was started
// in (relative names, as a shell hands them), the folder of the files kept,
// the form made and shown, and the files opened once the loop runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/programinfo.h"
#include "toolkit/programmain.h"

namespace qextest {

template <class Form>
std::unique_ptr<Form> StartWith(std::vector<std::string> const& args, std::string const& startFolder) {
  std::vector<std::string> line{"Tool"};
  line.insert(line.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : line) argv.push_back(a.data());
  const std::filesystem::path kept = std::filesystem::current_path();
  std::filesystem::current_path(startFolder);
  const std::vector<std::string> files =
      platform::CommandLineFiles(static_cast<int>(argv.size()), argv.data());
  // The program moves to its own folder before the form opens the files.
  std::filesystem::current_path(kept);
  toolkit::RememberNamedFolder<Form>(files);
  auto form = std::make_unique<Form>();
  toolkit::ShowMainForm(*form, files);
  QApplication::processEvents();
  return form;
}

}  // namespace qextest
