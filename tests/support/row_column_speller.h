#pragma once
// The 12-symbol row/column speller encoder the evoked-response tests and
// benchmarks use: logical symbols "1" .. "12", semantic "A" .. "L", letter c
// coded as the row c / 6 + 1 and the column 7 + c % 6.
#include <memory>
#include <string>

#include "platform/vxengine/encoder.h"

namespace qextest {

// coded (when given) tells whether the encoder took the coding.
inline std::unique_ptr<Vx::TEncoder> RowColumnSpeller(bool* coded = nullptr) {
  auto* lsa = new Vx::VxLogicalAlphabet("L", new Vx::TLogicalSymbol<std::string>("-"),
                                        new Vx::TLogicalSymbolCreator<std::string>());
  for (int i = 1; i <= 12; ++i) lsa->AddSymbol(new Vx::TLogicalSymbol<std::string>(std::to_string(i)));
  auto* ssa = new Vx::VxSemanticAlphabet("S", new Vx::TSemanticSymbolCreator<char>());
  for (char c = 'A'; c <= 'L'; ++c) ssa->AddSymbol(new Vx::TSemanticSymbol<char>(c));
  auto enc = std::make_unique<Vx::TEncoder>("Speller");
  enc->SetLSA(lsa);
  enc->SetSSA(ssa);
  Vx::SymbolCodingMap m;
  for (int c = 0; c < 12; ++c)
    m[static_cast<Vx::VxSemanticSymbol const*>(ssa->GetSymbol(c))] = {
        static_cast<Vx::VxLogicalSymbol const*>(lsa->GetSymbol(c / 6)),
        static_cast<Vx::VxLogicalSymbol const*>(lsa->GetSymbol(6 + c % 6))};
  const bool ok = enc->SetSymbolCodingMap("rows and columns", m);
  if (coded) *coded = ok;
  return enc;
}

}  // namespace qextest
