// Fitting a crowded montage into the traces' area: the rows a page can hold
// apart, and the sensitivity at which the traces keep to their rows.
#include <QFontMetrics>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "plotpanes/traxbase.h"
#include "tracecore/recording/eegfileinfo.h"
#include "tracecore/recording/sensitivity.h"
#include "viewers/shared/tracewindow/tracceex.h"

namespace {

// Brain signals first, then polygraphic ones, then the rest.
int ShowRank(int type) { return (type & 0x20000) ? 0 : (type & 0x40000) ? 1 : 2; }

}  // namespace

double TracceEx::Spread(std::vector<float> values) {
  values.erase(std::remove_if(values.begin(), values.end(), [](float v) { return !std::isfinite(v); }),
               values.end());
  if (values.size() < 2) return 0.0;
  const size_t lo = values.size() / 50, hi = values.size() - 1 - values.size() / 50;
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(lo), values.end());
  const float low = values[lo];
  std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(hi), values.end());
  return static_cast<double>(values[hi]) - low;
}

bool TracceEx::FitCrowdedChannels(ChannelValues const& values, bool crowdedOnly, ChannelFilter const& free) {
  EEGTraceInfoType* trace = m_pFile ? m_pFile->GetTIT() : nullptr;
  if (!m_pTrax || !trace) return false;
  const QRect grid = m_pTrax->GetGridRect();
  const unsigned long long total = trace->GetNumTraces();
  std::vector<ChnType*> shown;
  for (unsigned i = 0; i < total; ++i)
    if (ChnType* c = trace->GetChn(i); c && c->GetShow()) shown.push_back(c);
  if (shown.empty()) return false;

  // Rows of at least three quarters of a line of text.
  const int pitch = std::max(6, QFontMetrics(font()).height() * 3 / 4);
  const size_t room = static_cast<size_t>(std::max(8, grid.height() / pitch - 1));
  auto isFree = [&free](ChnType const* c) { return free && free(c); };
  // A montage that fits, with `crowdedOnly`, fits only its free channels.
  const bool fitAll = !crowdedOnly || shown.size() > room;
  if (!fitAll && std::none_of(shown.begin(), shown.end(), isFree)) return false;
  bool hidden = false;
  if (shown.size() > room) {
    std::vector<ChnType*> order = shown;
    std::stable_sort(order.begin(), order.end(),
                     [](ChnType* a, ChnType* b) { return ShowRank(a->GetType()) < ShowRank(b->GetType()); });
    for (size_t i = room; i < order.size(); ++i) order[i]->SetShow(false);
    shown.erase(std::remove_if(shown.begin(), shown.end(), [](ChnType* c) { return !c->GetShow(); }),
                shown.end());
    hidden = true;
  }

  // The sensitivity of each type and unit from the median spread of its shown
  // channels, never more sensitive than the step the channels have.
  const double lane = static_cast<double>(grid.height()) / static_cast<double>(shown.size() + 1);
  const auto params = m_pTrax->GetChnToDrawParamsMap();
  std::map<std::pair<int, std::string>, std::vector<double>> spreads;
  std::map<std::pair<int, std::string>, double> pixPerCm;
  std::map<ChnType*, double> own;
  std::vector<float> samples;
  for (ChnType* c : shown) {
    samples.clear();
    values(c, samples);
    const double spread = Spread(samples);
    const auto key = std::make_pair(c->GetType(), Sens::ChannelUnit(*c));
    if (spread > 0 && std::isfinite(spread)) {
      spreads[key].push_back(spread);
      own[c] = spread;
    }
    if (auto p = params.find(c); p != params.end())
      pixPerCm[key] = p->second.m_PixPerUnit * p->second.m_UnitPerCm;
  }
  // The step whose trace of a spread takes at most 80 % of a row.
  auto fitting = [lane](double spread, double perCm) {
    const double wanted = spread * perCm / (0.8 * lane * 10.0);
    for (int s = 0; s < Sens::kStepCount; ++s)
      if (Sens::fSensVal[s] >= wanted) return s;
    return Sens::kStepCount - 1;
  };
  bool changed = hidden;
  for (auto& [key, spreadsOfKey] : spreads) {
    std::nth_element(spreadsOfKey.begin(),
                     spreadsOfKey.begin() + static_cast<std::ptrdiff_t>(spreadsOfKey.size() / 2),
                     spreadsOfKey.end());
    const double perCm = pixPerCm[key];
    if (perCm <= 0) continue;
    const int step = fitting(spreadsOfKey[spreadsOfKey.size() / 2], perCm);
    for (unsigned i = 0; i < total; ++i) {
      ChnType* c = trace->GetChn(i);
      if (!c || c->GetType() != key.first || Sens::ChannelUnit(*c) != key.second) continue;
      const bool freeStep = isFree(c);
      if (!fitAll && !freeStep) continue;
      int chosen = freeStep ? step : std::max(step, Sens::GetSensIndex(c->GetSens()));
      // A channel that swings over its neighbours' rows at its type's step
      // (an amplifier's bipolar inputs recorded as EEG) gets a step of its own.
      if (auto found = own.find(c);
          found != own.end() && found->second * perCm / (Sens::fSensVal[chosen] * 10.0) > 1.5 * lane)
        chosen = std::max(chosen, fitting(found->second, perCm));
      if (chosen == Sens::GetSensIndex(c->GetSens())) continue;
      SetChnSens(c, static_cast<unsigned>(chosen));
      changed = true;
    }
  }
  if (!changed) return false;
  m_pTrax->SetMontage(trace->GetMtg(), true);
  UpdateChnInfoBar();
  // The side bar's pages hear of it once this paint is over.
  QTimer::singleShot(0, this, [this] { NotifyChannelsChanged(); });
  return true;
}
