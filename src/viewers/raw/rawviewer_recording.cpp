
/*
 * Turns a recording's sensor list into electrode records and fills its trace with the default
 * processors. The two functions share no state: one returns a new list, the other changes the
 * trace's processor chain. The order of the appends is the order of the chain, with the spatial
 * filters first, then the mean and trend removers, and the time-domain filters last.
 */
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/processing/sensorprocessors.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/spatialfilters/laplacian.h"
#include "tracecore/spatialfilters/spatialfilter.h"
#include "viewers/raw/rawviewer.h"

namespace rawviewer {

// Null entries are skipped, so the result can be shorter than the list and an index in one need
// not match the other. A sensor without coordinates still gets its record, with its name and
// zeros.
std::vector<ElectInfo> MakeElectrodes(std::list<SensorType const*> const& sensors, bool threeD) {
  std::vector<ElectInfo> result;
  result.reserve(sensors.size());
  for (SensorType const* sensor : sensors) {
    ElectInfo e;
    if (!sensor) continue;
    e.name = sensor->GetName();
    if (threeD) {
      if (sensor->HasCoords3D()) {
        std::array<double, 3> xyz{};
        sensor->GetCoords3D(xyz);
        e.x = xyz[0];
        // A sensor at (1, 10, 5) is stored as (1, 7.19, -5).
        e.y = xyz[1] - k3DYShift;
        e.z = -xyz[2];
      }
    } else if (sensor->HasCoords2D()) {
      std::array<double, 2> xy{};
      sensor->GetCoords2D(xy);
      e.x = xy[0];
      e.y = xy[1];
    }
    result.push_back(e);
  }
  return result;
}

void InstallDefaultProcessors(EEGFileInfoType* recording, GenericPlatform const* platform,
                              std::list<SensorType const*> const& mappable, DefaultEditors const& editors) {
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (!trace) return;
  ProcessorsListType& chain = trace->GetProcessors();

  // Each processor here takes the same path: Init with the trace, append to the chain, then set
  // whether it is on.
  auto* user = new CustomSpatialFilter("User Defined Spatial Filter", "", mappable, "", false);
  user->SetEditor(editors.userFilter);
  user->Init(platform, trace);
  chain.AppendProcessor(user);
  user->SetEnable(nullptr, false);

  // With 8 mappable sensors the filter is left out of the chain altogether; with 9 it is added,
  // switched off, using 4 neighbours.
  if (mappable.size() >= kMinLaplacianSensors) {
    auto* laplacian = new SmallLaplacian("Small Laplacian", mappable, kLaplacianNeighbours, "", false);
    laplacian->SetEditor(editors.laplacian);
    laplacian->Init(platform, trace);
    chain.AppendProcessor(laplacian);
    laplacian->SetEnable(nullptr, false);
  }

  auto* mean = new ProcDeOffsetSensorsList("Cephalic Mean Remover", true);
  mean->Init(platform, trace);
  chain.AppendProcessor(mean);
  mean->SetEnable(nullptr, true);

  auto* trend = new ProcDeTrendSensorsList("Cephalic Trend Remover", true);
  trend->Init(platform, trace);
  chain.AppendProcessor(trend);
  trend->SetEnable(nullptr, false);

  FillTimeDomainFilters(trace, editors.timeDomain, platform, true);
}

}  // namespace rawviewer
