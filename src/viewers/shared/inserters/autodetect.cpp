/*
 * Finds candidate events in sample arrays, by threshold or by template correlation, and reads or
 * writes the files that feed those searches. On the correlation path a template, resampled when it
 * comes from XML, goes through CorrelateTemplate; FindPeaks turns the coefficients into lags and
 * DetectionSpacing turns the lags into distances. CorrelateTemplate pads its result to L + T + 1
 * values and FindPeaks takes T off again to find where to stop, so the two must change together.
 * The functions share no state beyond their arguments and results.
 */
#include "viewers/shared/inserters/autodetect.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <numeric>
#include <pugixml.hpp>
#include <sstream>

#include "formkit/events/eventlistfiles.h"
#include "platform/os/atomicfile.h"
#include "platform/os/muldiv.h"

namespace autodetect {

std::vector<std::size_t> ThresholdRuns(float const* x, std::size_t count, double threshold, bool lower, int gap,
                                       bool atPeak) {
  std::vector<std::size_t> out;
  auto meets = [&](std::size_t i) {
    // A NaN sample fails both comparisons, so it counts as a non-meeting sample.
    const double v = x[i];
    return lower ? v < threshold : v > threshold;
  };
  std::size_t k = 0;
  while (k < count) {
    if (!meets(k)) {
      ++k;
      continue;
    }
    std::size_t chosen = k;
    if (gap <= 0) {
      out.push_back(chosen);
      ++k;
      continue;
    }
    std::size_t i = k + 1;
    int quiet = 0;
    // The scan ends once `gap` non-meeting samples follow one another. With threshold 5, gap 2 and
    // samples 6 1 7 1 1 8, the single quiet sample at 1 is bridged, the two at 3 and 4 close the
    // run, and the result is {2, 5} with atPeak or {0, 5} without.
    for (; i < count && quiet < gap; ++i) {
      if (meets(i)) {
        quiet = 0;
        if (atPeak && (lower ? x[i] < x[chosen] : x[i] > x[chosen])) chosen = i;
      } else {
        ++quiet;
      }
    }
    out.push_back(chosen);
    // The quiet samples that closed the run are already known not to meet the criterion, so the
    // search resumes after them.
    k = i;
  }
  return out;
}

std::vector<Stretch> ArtifactStretches(float const* x, std::size_t count, float threshold, bool lower,
                                       bool rectify, int pre, int post, int quiet) {
  std::vector<Stretch> out;
  bool open = false;
  long long a = 0, b = 0;
  for (std::size_t n = 0; n < count; ++n) {
    const long long i = static_cast<long long>(n);
    const float v = rectify ? std::fabs(x[n]) : x[n];
    const bool crosses = lower ? v <= threshold : v >= threshold;
    if (crosses) {
      if (!open) a = i, open = true;
      // b follows the latest crossing, so a new crossing within the quiet time extends the open
      // stretch. With quiet 2 and a last crossing at 12, samples 13 and 14 keep it open and sample
      // 15 closes it.
      b = i;
    } else if (open && i - b > quiet) {
      out.push_back({a + pre, b + post});
      open = false;
    }
  }
  // Here `post` is not applied: the stretch simply runs to the last sample.
  if (open) out.push_back({a + pre, static_cast<long long>(count) - 1});
  return out;
}

std::valarray<float> CorrelateTemplate(float const* s, std::size_t L, std::valarray<float> const& tmpl,
                                       void (*progress)(void*, int), void* context) {
  const std::size_t T = tmpl.size();
  if (T < 6) return {};
  std::vector<double> t(std::begin(tmpl), std::end(tmpl));
  const double mean = std::accumulate(t.begin(), t.end(), 0.0) / static_cast<double>(T);
  double nt = 0;
  for (double& v : t) v -= mean, nt += v * v;
  nt = std::sqrt(nt);
  // Lags that are never computed keep this 0. With L = 1000 and T = 100 there are 1101 values, of
  // which 0 to 899 are computed.
  std::valarray<float> r(0.0f, L + T + 1);
  if (progress) progress(context, 0);
  // Only the windows that fit: with a signal shorter than the template, none.
  const std::size_t lags = L > T ? L - T : 0;
  const int intL = static_cast<int>(std::min<std::size_t>(L, 0x7fffffff));
  // Each window's sum and sum of squares run along the signal (taken afresh
  // every 1024 lags, so rounding cannot build up); the template is centred,
  // so the window's mean drops out of the products.
  double sum = 0, sq = 0;
  for (std::size_t i = 0; i < lags; ++i) {
    float const* w = s + i;
    if (i % 1024 == 0) {
      sum = sq = 0;
      for (std::size_t k = 0; k < T; ++k) sum += w[k], sq += static_cast<double>(w[k]) * w[k];
    } else {
      // The window slides by one: the sample entering on the right is added and the one just left
      // behind is taken off. s[i - 1] exists because lag 0 goes through the other branch.
      const double in = w[T - 1], out = s[i - 1];
      sum += in - out;
      sq += in * in - out * out;
    }
    double d0 = 0, d1 = 0, d2 = 0, d3 = 0;
    std::size_t k = 0;
    // Four separate sums take the products in groups of four, and the loop after this one adds the
    // remainder to d0. For T = 10 this covers 0 to 7 and leaves 8 and 9.
    for (; k + 4 <= T; k += 4) {
      d0 += w[k] * t[k];
      d1 += w[k + 1] * t[k + 1];
      d2 += w[k + 2] * t[k + 2];
      d3 += w[k + 3] * t[k + 3];
    }
    for (; k < T; ++k) d0 += w[k] * t[k];
    // Sum of squared deviations from the window's mean: for 1 to 6, sum is 21 and sq is 91, giving
    // 91 - 73.5 = 17.5. The test below is relative to sq, so rounding residue in a flat window is
    // not taken for variation, whatever the signal's amplitude.
    const double nw2 = sq - sum * sum / static_cast<double>(T);
    // A window without variation has no coefficient.
    r[i] = nw2 > 1e-12 * sq ? static_cast<float>((d0 + d1 + d2 + d3) / (std::sqrt(nw2) * nt))
                            : std::numeric_limits<float>::quiet_NaN();
    if (progress && (i & 0x3ff) == 0) progress(context, MulDiv(static_cast<int>(i), 100, intL));
  }
  return r;
}

std::vector<int> FindPeaks(std::valarray<float> const& r, int T, float thr, int d) {
  std::vector<int> out;
  // The scan covers lags d up to, but not including, this end, so d lags are left out at the start
  // as well. With L = 1000, T = 100 and d = 50 it runs from 50 to 950.
  const long long end = static_cast<long long>(r.size()) - T - d;
  if (d >= end) return out;
  // A non-finite value passes no comparison.
  auto above = [&](long long i) { return r[static_cast<std::size_t>(i)] > thr; };
  if (d <= 0) {
    for (long long i = 0; i < end; ++i)
      if (above(i)) out.push_back(static_cast<int>(i));
    return out;
  }
  long long i = d;
  while (i < end) {
    if (!above(i)) {
      ++i;
      continue;
    }
    long long best = i, k = i;
    if (i + 1 < end && d > 1) {
      k = i + 1;
      // Walks on from the first lag above the threshold, moving best to each higher value, until d
      // - 1 lags have passed without a higher one. With d = 3 and a peak at 10, k stops at 12.
      for (;;) {
        if (r[static_cast<std::size_t>(k)] > r[static_cast<std::size_t>(best)]) best = k;
        if (k + 1 >= end || k - best + 1 >= d) break;
        ++k;
      }
    }
    out.push_back(static_cast<int>(best));
    // The next candidate is at least d + 1 lags after best: for d = 3 and best = 10, k is 12 and
    // the scan resumes at 14.
    i = k + 2;
  }
  return out;
}

bool DetectionSpacing(std::vector<int> const& lags, Spacing& out) {
  if (lags.size() < 2) return false;
  std::vector<double> d;
  // The lags must be ascending, as FindPeaks returns them, for the distances to be positive.
  for (std::size_t i = 1; i < lags.size(); ++i) d.push_back(lags[i] - lags[i - 1]);
  out.mean = std::accumulate(d.begin(), d.end(), 0.0) / static_cast<double>(d.size());
  std::sort(d.begin(), d.end());
  // Needs the sorted order; for distances 10, 20, 30, 40 it takes index 2, which is 30.
  out.median = d[d.size() / 2];
  out.min = d.front();
  out.max = d.back();
  return true;
}

bool ResampleTemplate(std::vector<double> const& values, unsigned m, int offset, unsigned f, Template& out) {
  // The upper limits keep both rates within int for the MulDiv calls below.
  if (m == 0 || f == 0 || m > 0x7fffffffu || f > 0x7fffffffu) return false;
  const int n = static_cast<int>(values.size());
  if (offset < 0 || offset >= n) offset = 0;
  offset = MulDiv(offset, static_cast<int>(f), static_cast<int>(m));
  const int T = std::max(0, MulDiv(n, static_cast<int>(f), static_cast<int>(m)));
  out.samples.resize(static_cast<std::size_t>(T), 0.0f);
  // Rounding can push a valid offset onto the end: offset 99 of 100 values going from rate 1000 to
  // 100 becomes 10 while T is also 10, so it falls back to 0.
  if (offset < 0 || offset >= T) offset = 0;
  out.offset = offset;
  for (int i = 0; i < T; ++i) {
    // Position of output sample i among the input values. From rate 200 to 500, i = 3 lies at 1.2,
    // so the result is 0.8 of value 1 plus 0.2 of value 2.
    const double x = static_cast<double>(i) * m / f;
    const int k = std::min(static_cast<int>(x), n - 1);
    const double frac = x - k;
    // Past the last value read, the last value stands for the next one.
    const double next = k + 1 < n ? values[static_cast<std::size_t>(k + 1)] : values.back();
    out.samples[static_cast<std::size_t>(i)] =
        static_cast<float>((1.0 - frac) * values[static_cast<std::size_t>(k)] + frac * next);
  }
  return true;
}

int ReadTemplateXml(std::string const& path, unsigned rate, Template& out) {
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return -1;
  pugi::xml_node root = doc.child("DOC");
  if (!root) return -1;
  const unsigned m = root.child("Params").attribute("SR").as_uint(0);
  const int offset = root.child("Params").attribute("Peak").as_int(0);
  if (m == 0) return -2;
  std::istringstream in(root.child("Template").attribute("Samples").value());
  std::vector<double> values;
  // Reading stops at the first token that is not a number; what was read before it is kept.
  for (double v; in >> v;) values.push_back(v);
  return ResampleTemplate(values, m, offset, rate, out) ? 0 : -2;
}

int WriteTemplateXml(std::string const& path, unsigned rate, Template const& tmpl) {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  pugi::xml_node params = root.append_child("Params");
  params.append_attribute("SR").set_value(rate);
  params.append_attribute("Peak").set_value(static_cast<unsigned>(std::max(0, tmpl.offset)));
  std::ostringstream text;
  for (float v : tmpl.samples) text << v << '\t';
  root.append_child("Template").append_attribute("Samples").set_value(text.str().c_str());
  std::ostringstream bytes;
  doc.save(bytes, "\t");
  return platform::WriteFileAtomic(path, bytes.str()) ? 0 : -1;
}

int ReadTemplateText(std::string const& path, Template& out) {
  std::ifstream in(path);
  if (!in) return -1;
  std::vector<float> values;
  for (float v; in >> v;) values.push_back(v);
  // Leaves `out` untouched when the file holds no leading number.
  if (values.empty()) return -3;
  out.samples = std::valarray<float>(values.data(), values.size());
  out.offset = static_cast<int>(values.size() / 2);
  return 0;
}

bool ReadListLines(std::string const& path, std::vector<std::string>& lines, std::string* problem) {
  // Binary mode hands the bytes over unconverted, which is why a carriage return is stripped by
  // hand below.
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    if (problem) *problem = "it cannot be opened";
    return false;
  }
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A binary file would give a list of nonsense names, and types named after them.
  if (!formkit::LooksLikeText(bytes)) {
    if (problem) *problem = "it is not a text file";
    return false;
  }
  std::istringstream in(std::move(bytes));
  // Cleared only after both checks have passed, so a failed read leaves the caller's lines alone.
  lines.clear();
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!FirstWord(line).empty()) lines.push_back(line);
  }
  return true;
}

std::string FirstWord(std::string const& line) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  return word;
}

std::vector<Named> NameTriggers(std::vector<bool> const& skip, std::size_t names, bool stateMode,
                                std::size_t& consumed) {
  std::vector<Named> out;
  std::size_t n = 0;
  bool pending = false;
  std::size_t begin = 0;
  for (std::size_t t = 0; t < skip.size() && n < names; ++t) {
    // The first trigger of a pair only marks the begin; its own skip flag is not looked at. In
    // state mode, five triggers with only number 3 skipped give one state over triggers 0 and 1,
    // consume a second name for 2 and 3, and leave 4 unpaired, so consumed is 2.
    if (stateMode && !pending) {
      pending = true;
      begin = t;
      continue;
    }
    if (!skip[t]) out.push_back({n, stateMode ? begin : t, t});
    ++n;
    pending = false;
  }
  consumed = n;
  return out;
}

}  // namespace autodetect
