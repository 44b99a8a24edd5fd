#pragma once
// A confusion matrix over the letters A, B, C ... with the given counts.
#include <gtest/gtest.h>

#include <string>

#include "platform/vxengine/metrics.h"

namespace {

Vx::ConfusionMatrix Matrix(const EasyMat<int>& counts) {
  Vx::VxLogicalAlphabet lsa("L", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
  for (std::size_t i = 0; i < counts.size(); ++i)
    lsa.AddSymbol(new Vx::TLogicalSymbol<std::string>(std::string(1, static_cast<char>('A' + i))));
  Vx::ConfusionMatrix cm;
  cm.SetLSA(&lsa, false);
  EXPECT_TRUE(cm.SetMatrix(counts));
  return cm;
}

}  // namespace
