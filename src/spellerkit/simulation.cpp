/*
 * Spells a symbol sequence through a random classifier, editing the list in place until it holds
 * what was typed. The cursor parts the typed symbols before it from those still to spell. A draw
 * picks a column in the cumulative row of the symbol at the cursor, and the outcome either moves
 * the cursor on or inserts symbols before it. A second function words the mismatch between an
 * encoder and a matrix.
 */
#include "spellerkit/simulation.h"

#include <unordered_map>
#include <vector>

#include "platform/os/random.h"

namespace Vx {

int SimulateClassification(const TEncoder& encoder, LogicalList& seq, const ConfusionMatrix& prior,
                           ConfusionMatrix& posterior, const LongDraw& draw) {
  const EasyMat<double> cumulative = prior.GetCumulativeMat();
  const VxLogicalAlphabet* alphabet = encoder.GetLSA();
  const VxLogicalSymbol* undo = encoder.GetUndoSymbol();
  const VxLogicalSymbol* abstention = alphabet ? alphabet->GetSpecialSymbol() : nullptr;

  EasyMat<int>& counts = posterior.GetMatrix();
  const EasyMat<int>& shape = prior.GetMatrix();
  // Zeroed ahead of the alphabet test, so figures of an earlier run are gone even when there is no
  // alphabet to simulate with.
  counts.assign(shape.size(), std::vector<int>(shape.empty() ? 0 : shape.front().size(), 0));
  if (!alphabet) return static_cast<int>(seq.size());
  posterior.SetLSA(alphabet, false);

  // Positions by identity; a symbol not met by pointer is looked up by text.
  const int size = static_cast<int>(alphabet->size());
  std::vector<const VxLogicalSymbol*> symbols(size);
  std::unordered_map<const VxSymbol*, int> index;
  for (int i = 0; i < size; ++i) {
    symbols[i] = static_cast<const VxLogicalSymbol*>(alphabet->GetSymbol(i));
    index.emplace(symbols[i], i);
  }
  auto indexOf = [&](const VxSymbol* s) {
    if (!s) return -1;
    const auto found = index.find(s);
    return found != index.end() ? found->second : alphabet->GetIndex(s);
  };
  auto column = [&](const VxLogicalSymbol* k, int j) {
    // A classified symbol outside the alphabet counts as an abstention.
    return k == abstention || j >= size ? size : j;
  };

  // One pass adds at most two symbols, so a list of 3 stops at 300 or 301.
  const std::int32_t limit = 100 * static_cast<std::int32_t>(seq.size());
  const int rows = static_cast<int>(cumulative.size());
  auto cursor = seq.begin();
  while (cursor != seq.end() && static_cast<std::int32_t>(seq.size()) < limit) {
    const VxLogicalSymbol* s = *cursor;
    const int i = indexOf(s);
    // A symbol without a row is stepped over before the draw and uses up no random number.
    if (i < 0 || i >= rows) {
      ++cursor;
      continue;
    }
    const std::int32_t value = draw ? draw() : platform::LRand();
    const double x = static_cast<double>(value % 1000000) / 1000000.0;
    // The first column above x wins: with 0.7, 0.9, 1.0 an x of 0.7 gives column 1. The strict
    // comparison keeps a column of zero probability from being picked.
    const std::vector<double>& row = cumulative[i];
    int j = 0;
    while (j < static_cast<int>(row.size()) && !(row[j] > x)) ++j;
    const VxLogicalSymbol* k = j < size ? symbols[j] : abstention;
    if (!s || !k) {
      ++cursor;
      continue;
    }
    const int col = column(k, j);
    if (i < static_cast<int>(counts.size()) && col < static_cast<int>(counts[i].size())) ++counts[i][col];

    if (k == s) {
      ++cursor;
    } else if (k == abstention) {
      // Inserting before the cursor leaves it on the same symbol, which is then drawn again.
      seq.insert(cursor, abstention);
    } else if (k == undo) {
      // The symbol this undo cancels: the nearest one before the cursor that
      // earlier undos have not already taken back.
      auto cancelled = seq.end();
      int undos = 0, ordinary = 0;
      for (auto it = cursor; it != seq.begin();) {
        --it;
        if (*it == undo)
          ++undos;
        else if (*it != abstention)
          ++ordinary;
        // After A, B, undo another undo cancels A: B only evens out the first undo (1 to 1), A
        // tips the count (2 to 1).
        if (ordinary > undos) {
          cancelled = it;
          break;
        }
      }
      seq.insert(cursor, undo);
      // The cancelled symbol has to be spelled again before the asked one.
      if (cancelled != seq.end()) cursor = seq.insert(cursor, *cancelled);
    } else {
      seq.insert(cursor, k);
      // The undo must itself pass the classifier: A misread as B leaves B, undo, A with the cursor
      // on undo.
      cursor = seq.insert(cursor, undo);
    }
  }
  return static_cast<int>(seq.size());
}

std::string UnfitPair(const TEncoder& encoder, const ConfusionMatrix& matrix) {
  const int symbols = encoder.GetLSA() ? static_cast<int>(encoder.GetLSA()->size()) : 0;
  if (symbols == matrix.GetRowCount()) return {};
  return encoder.GetName() + " (" + std::to_string(symbols) + " logical symbols) with " + matrix.GetName() +
         " (" + std::to_string(matrix.GetRowCount()) + ")";
}

}  // namespace Vx
