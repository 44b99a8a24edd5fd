#pragma once
// The average viewer: the plug-in that opens a recording together with the
// averages (evoked responses) computed from it. This header holds its names;
// the names of its average files follow the rule of
// tracecore/averaging/averagefiles.h.

namespace averageviewer {

constexpr char kModuleName[] = "ERP";
constexpr char kProductTitle[] = "Orlesk Vx++::ERP 2023";
constexpr char kMenuOpenFormat[] = "%s Mode Open";
// The viewer's message module (and message table).
constexpr char kMessageModule[] = "AverageViewer";
// Trials with these discard bits stay out of an average recomputed at open.
constexpr int kExcludeMask = 6;

}  // namespace averageviewer
