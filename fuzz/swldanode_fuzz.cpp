// links: qex_swlda VxEngine
#include <cstddef>
#include <cstdint>
#include <sstream>

#include "classifiers/StepDiscriminant/swlda.h"

// A saved SWLDA classifier node (settings, selection and weights).
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return 0;
  SWLDA s;
  if (s.Read(doc.child("classifier")) == 0 && s.CanClassify()) {
    NEWMAT::RowVector x(s.GetWeights().Nrows());
    x = 1.0;
    (void)s.GetScore(x);
    std::ostringstream os;
    s.GetTrainingInfo(os);
  }
  return 0;
}
