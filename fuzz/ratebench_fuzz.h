#pragma once
// What RateBench does with a matrix it has read: the chi-square test, its
// icon, the sum with itself and the ".cm" text.
#include <vector>

#include "tools/ratebench/resultfiles.h"

inline void ExerciseDeduced(const ratebench::Deduced& d) {
  const ratebench::ChiSquareTest test = ratebench::TestMatrix(d.ecm);
  (void)test.Icon(0.05);
  std::vector<int> refused;
  (void)ratebench::SumMatrices({&d.ecm, &d.ecm}, refused);
  (void)d.ecm.ToText();
}
