/*
 * Copies electrodes, tells which have a usable place on the plane, names map configurations and
 * works out interpolated values. A configuration's order rests wholly on its generated name, so
 * two configurations with equal names count as the same key in an ordered container.
 */
#include "scalpplot/electinfo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

std::map<Interpolator::Algo, std::string> Interpolator::AlgoNames;

ElectInfo::ElectInfo(char const* electName, double px, double py, double pz)
    : Vx::Point3D(px, py, pz), name(electName ? electName : "") {}

namespace scalpplot {
bool HasPlanePosition(ElectInfo const& electrode) {
  // Position files place electrodes on the unit disc, a few a little beyond it.
  constexpr double kReach = 4.0;
  // The bounds are inclusive and z is not checked: x = 1.2 passes, x = 4.5 fails.
  return std::isfinite(electrode.x) && std::isfinite(electrode.y) && std::abs(electrode.x) <= kReach &&
         std::abs(electrode.y) <= kReach;
}

bool AnyPlanePosition(std::vector<ElectInfo> const& electrodes) {
  return std::any_of(electrodes.begin(), electrodes.end(), HasPlanePosition);
}
}  // namespace scalpplot

void ElectInfo::Copy(ElectInfo const& other) {
  x = other.x;
  y = other.y;
  z = other.z;
  name = other.name;
  on = other.on;
}

void ElectValueInfo::Copy(ElectValueInfo const& other) {
  ElectInfo::Copy(other);
  m_value1 = other.m_value1;
  m_value2 = other.m_value2;
}

char const* AbstractMapCFG::GetName() const {
  std::ostringstream s;
  s << Interpolator::AlgoNames[m_algo] << "-" << m_nearest << "-";
  s.write(m_fileName, static_cast<std::streamsize>(strnlen(m_fileName, sizeof m_fileName)));
  s << "-";
  for (ElectInfo const& e : m_electrodes)
    if (e.on) s << e.name << "-";
  m_name = s.str();
  return m_name.c_str();
}

bool AbstractMapCFG::operator<(AbstractMapCFG const& other) const {
  // Copied because GetName returns a pointer into the object's own buffer, which a second call
  // rewrites when an object is compared with itself.
  std::string const mine = GetName();
  return std::strcmp(mine.c_str(), other.GetName()) < 0;
}

double ElementInfo::ComputeValue(std::vector<double> const& values) {
  double sum = 0.0;
  // Weights are not rescaled when an index is skipped: {0: 0.25, 2: 0.75} over {4, 8, 12} gives
  // 10, over {4, 8} just 1.
  for (auto const& [index, weight] : m_weights)
    if (index >= 0 && static_cast<size_t>(index) < values.size()) sum += weight * values[index];
  m_value = sum;
  return sum;
}
