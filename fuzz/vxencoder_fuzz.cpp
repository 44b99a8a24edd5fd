// links: VxEngine
#include <cstddef>
#include <cstdint>

#include "platform/vxengine/encoder.h"

// Encoder (".enc") files, then the figures, a new symbol order and a round of
// encoding and decoding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  pugi::xml_document doc;
  if (!doc.load_buffer(data, size)) return 0;
  Vx::TEncoder e;
  if (e.ReadXML(doc.child("encoder")) != 0) return 0;
  (void)e.CanEncode();
  (void)e.GetProbMapLS();
  (void)e.GetCodeEfficiency();
  std::vector<double> use;
  (void)e.GetPositionUse(use);
  // A new symbol order keeps the codewords' letters.
  if (e.GetLSA() && e.GetLSA()->size() < 8) {
    (void)e.next_permutation_LSA();
    (void)e.GetProbMapLS();
  }
  Vx::LogicalSequence seq;
  if (e.GetSSA() && e.GetSSA()->size() && e.CanEncode()) {
    const Vx::LogicalSequence w = e.EncodeOne(e.GetSSA()->GetSymbol(0), true);
    std::vector<const Vx::VxSemanticSymbol*> out;
    (void)e.Decode(e.CleanSequence(w), out, &seq);
  }
  return 0;
}
