#pragma once
// Runs a Python peer (Debian's /usr/bin/python3 with its numpy, MNE, neo) on
// the benchmark's data in the same run: the script does its own setup
// (imports), times only the work, and prints the seconds it took as its last
// line. The benchmark reports that time as the iteration's (manual time), so
// interpreter start and imports are not counted against the peer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace qexbench {

// The folder of a benchmark's source (pass __FILE__), where its peer script
// lies: the path as the compiler saw it, relative to the build folder (the
// parent of the program's folder) unless absolute. Ends with '/'.
inline std::string SourceFolderOf(std::string here) {
  here.erase(here.find_last_of('/') + 1);
  if (here.empty() || here[0] != '/') {
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
    exe.erase(exe.find_last_of('/'));
    here = exe + "/../" + here;
  }
  return here;
}

// The seconds the script printed last; a negative value when it failed (its
// error output is then shown).
inline double RunPythonSeconds(std::string const& script) {
  char const* tmp = std::getenv("TMPDIR");
  const std::string errors = std::string(tmp && *tmp ? tmp : "/tmp") + "/qex_python_peer.err";
  const std::string command = "/usr/bin/python3 - 2>'" + errors + "' <<'QEXPEER'\n" + script + "\nQEXPEER\n";
  std::FILE* p = popen(command.c_str(), "r");
  if (!p) return -1;
  char line[256];
  double seconds = -1;
  while (std::fgets(line, sizeof line, p)) seconds = std::atof(line);
  if (pclose(p) != 0) {
    if (std::FILE* e = std::fopen(errors.c_str(), "r")) {
      while (std::fgets(line, sizeof line, e)) std::fputs(line, stderr);
      std::fclose(e);
    }
    seconds = -1;
  }
  std::remove(errors.c_str());
  return seconds;
}

// One iteration a run of the script, timed by the script itself.
inline void TimePythonPeer(benchmark::State& state, std::string const& script) {
  for (auto _ : state) {
    const double seconds = RunPythonSeconds(script);
    if (seconds < 0) {
      state.SkipWithError("the Python peer failed (is it installed?)");
      return;
    }
    state.SetIterationTime(seconds);
  }
}

// One iteration a run of a peer script file beside the benchmark's source
// (its folder from SourceFolderOf) with its arguments; the script prints the
// seconds of its work first. `what` names the peer in the error.
inline void TimePeerScript(benchmark::State& state, std::string const& command, char const* what) {
  for (auto _ : state) {
    std::FILE* p = popen(command.c_str(), "r");
    double seconds = -1.0;
    if (!p || std::fscanf(p, "%lf", &seconds) != 1) {
      if (p) pclose(p);
      state.SkipWithError((std::string(what) + " did not run").c_str());
      return;
    }
    pclose(p);
    state.SetIterationTime(seconds);
  }
}

}  // namespace qexbench
