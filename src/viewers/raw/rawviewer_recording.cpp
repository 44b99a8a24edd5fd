#include <strings.h>

#include <cstdio>
#include <pugixml.hpp>

#include "syscore/errors.h"
#include "syscore/user.h"
#include "tracecore/eegfileinfo.h"
#include "tracecore/filterprocessor.h"
#include "tracecore/laplacian.h"
#include "tracecore/sensorprocessors.h"
#include "tracecore/spatialfilter.h"
#include "viewers/raw/rawviewer.h"

namespace rawviewer {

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

bool IsBareMontageName(std::string const& name) { return tracecore::IsBareFileName(name); }

std::set<std::string> ReadAutoLoadNames(UserType const* user) {
  std::set<std::string> names;
  if (!user) return names;
  const int count = user->GetInt("MontageAutoLoad", "Count", 0);
  for (int i = 0; i < count; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "Item_%d", i);
    char name[128] = {};
    user->GetString("MontageAutoLoad", key, name, sizeof name, "");
    if (!name[0]) continue;
    // The name becomes a file name in the montage folder: one that could reach
    // elsewhere is not followed.
    if (!IsBareMontageName(name)) {
      NotifyError("_debug.txt", 1, 4, nullptr, "Montage auto-load: ignored name \"%s\"", name);
      continue;
    }
    names.insert(name);
  }
  return names;
}

namespace {

SensorType const* FindByName(EEGFileInfoType* recording, char const* name) {
  if (!name || !*name) return nullptr;
  EEGTraceInfoType* trace = recording->GetTIT();
  return trace ? trace->GetSensorByName(name) : nullptr;
}

}  // namespace

bool LoadMontageFile(EEGFileInfoType* recording, std::string const& path,
                     std::list<SensorType const*> const& sensors) {
  if (!recording || !recording->GetTIT()) return false;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return false;
  pugi::xml_node node = doc.child("DOC").child("Montage");
  MontageType montage(node.child_value("Name"));
  for (pugi::xml_node trace : node.children("Trace")) {
    std::string pos = trace.attribute("Pos").as_string();
    if (pos.empty()) pos = trace.attribute("Left").as_string();
    std::string neg = trace.attribute("Neg").as_string();
    if (neg.empty()) neg = trace.attribute("Right").as_string();
    SensorType const* active = FindByName(recording, pos.c_str());
    SensorType const* reference = FindByName(recording, neg.c_str());
    if (!active && !reference) continue;
    ChnType channel;
    channel.SetSensors(active, reference, Sens::TypeDefault, trace.attribute("Name").as_string());
    montage.AppendChannel(channel);
  }
  for (pugi::xml_node ar : node.children("AR")) {
    char const* name = ar.attribute("Sensor").as_string();
    SensorType const* match = nullptr;
    for (SensorType const* sensor : sensors)
      if (sensor && strcasecmp(sensor->GetName().c_str(), name) == 0) match = sensor;
    montage.AddAvgSensor(match);
  }
  if (montage.GetNumTraces() == 0) return false;
  recording->GetMontageList().AppendUserMontage(montage);
  recording->ChangeMntg(0, false, nullptr);
  return true;
}

int LoadAutoMontages(EEGFileInfoType* recording, UserType const* user, std::string const& folder,
                     std::list<SensorType const*> const& sensors) {
  int loaded = 0;
  for (std::string const& name : ReadAutoLoadNames(user))
    if (LoadMontageFile(recording, folder + name + ".mnt", sensors)) ++loaded;
  return loaded;
}

void InstallDefaultProcessors(EEGFileInfoType* recording, GenericPlatform const* platform,
                              std::list<SensorType const*> const& mappable, DefaultEditors const& editors) {
  EEGTraceInfoType* trace = recording ? recording->GetTIT() : nullptr;
  if (!trace) return;
  ProcessorsListType& chain = trace->GetProcessors();

  auto* user = new CustomSpatialFilter("User Defined Spatial Filter", "", mappable, "", false);
  user->SetEditor(editors.userFilter);
  user->Init(platform, trace);
  chain.AppendProcessor(user);
  user->SetEnable(nullptr, false);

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

  const size_t before = chain.Size();
  FillTimeDomainFilters(trace, editors.timeDomain, platform, true);
  // The built-in filters (no filter sections in the settings) come without
  // their per-sensor filters: they get them here, as the configured ones do.
  size_t position = 0;
  for (ProcBase* proc : chain)
    if (position++ >= before)
      if (auto* filter = dynamic_cast<ProcFilterSensorsList*>(proc); filter && filter->GetFilters().empty())
        filter->Init(platform, trace);
}

}  // namespace rawviewer
