#pragma once
// The random encoder search's candidates: fixed-length codings drawn as the
// "Fixed Length Random" generator draws them, each rated as the control loop
// rates an encoder with that coding (semantic symbols per selection), without
// installing every candidate in the encoder.
#include <cstdint>
#include <vector>

#include "platform/vxengine/controlinterface.h"
#include "spellerkit/codinggenerator.h"

namespace speller {

class RandomCodingSearch {
 public:
  // The encoder whose alphabets, undo symbol and probabilities the codings
  // are for; it receives a coding only through Install.
  explicit RandomCodingSearch(Vx::TEncoder& encoder) : m_encoder(encoder), m_generator(&encoder) {}
  // Rate against this matrix with this corrector (null: the standard one);
  // false when the matrix cannot rate the encoder's codings.
  bool Prepare(const Vx::ConfusionMatrix& cm, const Vx::ErrorCorrector* corrector);
  // Draws the next coding; false when none can be drawn for the alphabets.
  bool Next();
  // The efficiency of the coding drawn last: NaN when it cannot be rated.
  double Efficiency();
  // Puts the coding drawn last into the encoder.
  bool Install() { return m_generator.Install(); }

 private:
  Vx::TEncoder& m_encoder;
  Vx::CodingGeneratorFixedRnd m_generator;
  Vx::CodingRating m_rating;
  bool m_prepared = false;
  std::vector<double> m_probs;
  // The matrix row of every letter of the generator's table, for its version.
  std::vector<int> m_letterRows;
  unsigned m_rowsVersion = 0;
};

}  // namespace speller
