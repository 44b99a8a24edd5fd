#pragma once
// Small encoders and confusion matrices for the coding tests: logical and semantic symbols as
// texts, semantic probabilities given or equal.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/vxengine/confusionmatrix.h"
#include "platform/vxengine/easymat.h"
#include "platform/vxengine/encoder.h"

namespace spellertest {

inline std::unique_ptr<Vx::TEncoder> MakeEncoder(const std::vector<std::string>& logical,
                                                 const std::vector<std::string>& semantic,
                                                 std::vector<double> probs = {}) {
  auto* lsa = new Vx::VxLogicalAlphabet("LA", new Vx::TLogicalSymbol<std::string>("-"),
                                        new Vx::TLogicalSymbolCreator<std::string>());
  for (const auto& t : logical) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>(t));
  auto* ssa = new Vx::VxSemanticAlphabet("SA", new Vx::TSemanticSymbolCreator<std::string>());
  for (const auto& t : semantic) ssa->AddSymbol(new Vx::TSemanticSymbol<std::string>(t));
  if (probs.empty()) probs.assign(semantic.size(), semantic.empty() ? 0.0 : 1.0 / semantic.size());
  std::map<std::string, double> p;
  for (std::size_t i = 0; i < semantic.size(); ++i) p[semantic[i]] = probs[i];
  ssa->SetSymbolsProb(p);
  auto enc = std::make_unique<Vx::TEncoder>("E");
  enc->SetLSA(lsa);
  enc->SetSSA(ssa);
  return enc;
}

// Each semantic symbol's codeword as joined logical texts, in alphabet order.
inline std::vector<std::string> Codewords(const Vx::TEncoder& e) {
  std::vector<std::string> out;
  for (int i = 0; i < static_cast<int>(e.GetSSA()->size()); ++i) {
    std::string w;
    for (const auto* l : e.EncodeOne(e.GetSSA()->GetSymbol(i), false)) w += l->GetText();
    out.push_back(w);
  }
  return out;
}

// Writes to `path` a confusion matrix named `name` over the logical symbols `logical` (one
// column more: abstentions), 40 right answers and 1 of every wrong one a row; false when the
// file could not be written.
inline bool WriteDiagonalMatrix(const std::string& path, const std::string& name,
                                const std::vector<std::string>& logical) {
  auto e = MakeEncoder(logical, {"a"});
  Vx::ConfusionMatrix m;
  m.SetName(name);
  m.SetLSA(e->GetLSA(), false);
  const int n = static_cast<int>(logical.size());
  EasyMat<int> counts(n, n + 1, 1);
  for (int r = 0; r < n; ++r) counts[r][r] = 40;
  return m.SetMatrix(counts) && m.Write(path.c_str());
}

}  // namespace spellertest
