#pragma once
// Small encoders for the coding tests: logical and semantic symbols as texts,
// semantic probabilities given or equal.
#include <memory>
#include <string>
#include <vector>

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

}  // namespace spellertest
