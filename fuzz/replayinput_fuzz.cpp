// links: SpellerReplayForms SpellerKit VxEngine
// SpellerReplay's input text on arbitrary bytes: whatever it holds, the replay
// reads its symbols from any place in it and gives a report.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "fuzz_files.h"
#include "spellerkit/codinggenerator.h"
#include "tools/spellerreplay/replay.h"

namespace {

// Logical symbols x, y and an undo U; semantic symbols a, b, c, equally likely.
Vx::TEncoder& Encoder() {
  static Vx::TEncoder* encoder = [] {
    auto* lsa = new Vx::VxLogicalAlphabet("LA", new Vx::TLogicalSymbol<std::string>("-"),
                                          new Vx::TLogicalSymbolCreator<std::string>());
    for (char const* t : {"x", "y", "U"}) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>(t));
    auto* ssa = new Vx::VxSemanticAlphabet("SA", new Vx::TSemanticSymbolCreator<std::string>());
    std::map<std::string, double> p;
    for (char const* t : {"a", "b", "c"}) {
      ssa->AddSymbol(new Vx::TSemanticSymbol<std::string>(t));
      p[t] = 1.0 / 3;
    }
    ssa->SetSymbolsProb(p);
    auto* e = new Vx::TEncoder("E");
    e->SetLSA(lsa);
    e->SetSSA(ssa);
    e->SetUndo(e->GetLSA()->GetSymbol(2));
    Vx::CodingGeneratorClassic generator(e);
    if (!generator.Generate()) std::abort();
    return e;
  }();
  return *encoder;
}

Vx::ConfusionMatrix& Matrix() {
  static Vx::ConfusionMatrix* matrix = [] {
    auto* m = new Vx::ConfusionMatrix();
    m->SetLSA(Encoder().GetLSA(), false);
    EasyMat<int> counts(3, 4, 1);
    for (int r = 0; r < 3; ++r) counts[r][r] = 40;
    if (!m->SetMatrix(counts)) std::abort();
    return m;
  }();
  return *matrix;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzfiles::Folder() + "input.txt";
  fuzzfiles::Write(path, data, size);
  spellerreplay::ReplaySettings settings;
  settings.sequenceLength = 40;
  settings.iterations = 2;
  Vx::VxControlInterface control;
  std::int32_t next = 0;
  const std::string report =
      spellerreplay::Replay(path, {&Encoder()}, {&Matrix()}, settings, control, [&next]() -> std::int32_t {
        next = (next + 7919) % 1000003;
        return next;
      });
  // At least the header line, however the text reads.
  if (report.find('\n') == std::string::npos) std::abort();
  return 0;
}
