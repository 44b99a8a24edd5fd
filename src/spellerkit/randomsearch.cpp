/*
 * Rates randomly drawn codings without putting them into the encoder. Prepare comes first, then
 * Next and Efficiency for each candidate, and Install for one worth keeping, before the next draw
 * replaces it. Matrix row numbers are cached per letter of the generator's table, so rating a
 * candidate is mostly additions.
 */
#include "spellerkit/randomsearch.h"

#include <algorithm>
#include <limits>

namespace speller {

bool RandomCodingSearch::Prepare(const Vx::ConfusionMatrix& cm, const Vx::ErrorCorrector* corrector) {
  m_prepared = m_rating.Prepare(m_encoder, cm, corrector);
  m_probs = m_encoder.GetSemanticProbs();
  // Cached rows belong to the previous matrix and must not outlive it.
  m_letterRows.clear();
  m_rowsVersion = 0;
  return m_prepared;
}

bool RandomCodingSearch::Next() { return m_generator.Draw(); }

double RandomCodingSearch::Efficiency() {
  const Vx::CodewordTable& table = m_generator.Table();
  const std::vector<std::uint32_t>& drawn = m_generator.Drawn();
  if (!m_prepared || drawn.empty()) return std::numeric_limits<double>::quiet_NaN();
  if (m_rowsVersion != m_generator.TableVersion()) {
    const Vx::VxLogicalAlphabet* lsa = m_encoder.GetLSA();
    m_letterRows.resize(table.symbols.size());
    for (std::size_t i = 0; i < table.symbols.size(); ++i) {
      const int position = lsa->IndexOf(table.symbols[i]);
      m_letterRows[i] = position < 0 ? -1 : m_rating.Row(static_cast<std::size_t>(position));
    }
    m_rowsVersion = m_generator.TableVersion();
  }
  const std::size_t length = table.length;
  const std::size_t n = std::min(m_probs.size(), drawn.size());
  m_rating.Clear();
  for (std::size_t j = 0; j < n; ++j) {
    // Codewords lie end to end in the table: with length 3, codeword 2 starts at letter 6.
    const int* letter = m_letterRows.data() + drawn[j] * length;
    for (std::size_t p = 0; p < length; ++p)
      if (letter[p] >= 0) m_rating.Add(letter[p], m_probs[j]);
  }
  // An expected cost of 4 selections per symbol gives 0.25.
  return 1.0 / m_rating.SemanticCost();
}

}  // namespace speller
