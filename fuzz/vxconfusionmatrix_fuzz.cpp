// links: VxEngine
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/vxengine/metrics.h"

// Confusion-matrix (".cm") files and the figures computed from what they hold.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Vx::ConfusionMatrix cm;
  if (!cm.Parse(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  std::vector<double> rows;
  (void)Vx::GetChi2Vector(cm, rows);
  (void)Vx::GetKappa(cm);
  (void)Vx::GetMutualInformation(cm, 2.0);
  (void)Vx::GetITR_Wolpaw(cm);
  (void)Vx::GetITR_Nykopp(cm);
  (void)Vx::GetTNR(cm);
  (void)cm.ToText();
  return 0;
}
