/*
 * Builds a tab-separated report with one row for each combination of pass, matrix and encoder.
 * When generation is on, a row takes a stretch of the input text from a random start, encodes it
 * and runs it through the simulated classification. The row then gives figures for the given
 * matrix, for the posterior matrix that the simulation filled, or for both, as the settings ask.
 * The header is written once and repeats the conditions of the row code, so a column added to one
 * needs its counterpart in the other.
 */
#include "tools/spellerreplay/replay.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/os/random.h"
#include "platform/vxengine/metrics.h"
#include "spellerkit/searchresults.h"

namespace spellerreplay {

// Only the last extension is dropped, and a bare file name stays without a folder: "data/text.txt"
// with "M1" gives "data/text_M1_SIMUL_MULTI.txt".
std::string ReportName(const std::string& inputPath, const std::string& matrixFileName) {
  const std::filesystem::path input(inputPath);
  std::string folder = input.parent_path().string();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + input.stem().string() + "_" + matrixFileName + "_SIMUL_MULTI.txt";
}

namespace {

// Per-symbol counts: the logical symbols in alphabet order, then the abstention.
struct SymbolCounts {
  std::vector<const Vx::VxLogicalSymbol*> symbols;
  std::vector<long long> counts;
  explicit SymbolCounts(const Vx::TEncoder& e) {
    if (const Vx::VxLogicalAlphabet* lsa = e.GetLSA()) {
      for (const auto& s : *lsa) symbols.push_back(static_cast<const Vx::VxLogicalSymbol*>(s.get()));
      if (lsa->GetSpecialSymbol()) symbols.push_back(lsa->GetSpecialSymbol());
    }
    // Both vectors have the same length and order, which lets the header print the names and the
    // rows print the counts independently. An encoder without a logical alphabet has neither.
    counts.assign(symbols.size(), 0);
  }
  // Symbols are matched by address, not by text, so they must come from the alphabet of the
  // encoder given to the constructor. Anything else is left uncounted.
  void Count(const Vx::VxLogicalSymbol* s) {
    for (std::size_t i = 0; i < symbols.size(); ++i)
      if (symbols[i] == s) {
        ++counts[i];
        return;
      }
  }
};

// The twelve names stand in the order in which MatrixFigures writes its values; change both
// together.
void MatrixNames(std::ostream& out, const char* prefix) {
  for (const char* name : {"AskedH", "HMax", "MI", "E", "ITR(Wolpaw)", "ITR(Nykopp)", "Kappa", "Accuracy",
                           "Wrong", "Correct", "Abst", "Asked"})
    out << prefix << name << '\t';
}

void MatrixFigures(std::ostream& out, const Vx::ConfusionMatrix& m) {
  out << Vx::GetAskedH(m, 2) << '\t' << Vx::GetHMax(m, 2) << '\t' << Vx::GetMutualInformation(m, 2) << '\t'
      << Vx::GetE(m, 2) << '\t' << Vx::GetITR_Wolpaw(m) << '\t' << Vx::GetITR_Nykopp(m) << '\t'
      << Vx::GetKappa(m) << '\t' << Vx::GetAccuracy(m) << '\t' << m.GetWrongCount() << '\t'
      << m.GetCorrectCount() << '\t' << m.GetAbstCount() << '\t' << m.GetAskedCount() << '\t';
}

// A figure as the stream writes it; "-" where there is none.
struct Figure {
  double value;
};
// The wrapper type selects this overload instead of the stream's own for double. NaN and both
// infinities come out as the dash.
std::ostream& operator<<(std::ostream& out, Figure f) {
  if (std::isfinite(f.value)) return out << f.value;
  return out << '-';
}

void Header(std::ostream& out, const ReplaySettings& s, const SymbolCounts& symbols) {
  const bool g = s.generate;
  if (g && s.saveInput) out << "SS_IN\tLS_IN\t";
  if (g && s.saveOutput) out << "LS_OUT\t";
  out << "SS_SIZE_IN\t";
  if (g) {
    out << "LS_SIZE_IN\t";
    if (s.post) out << "LS_SIZE_OUT\t";
  }
  out << "Encoder\tPreECM\t";
  // The lone tab that opens this block, like the one before the posterior block, makes an empty
  // column that sets the groups apart.
  if (s.pre) {
    out << '\t';
    if (g)
      for (const auto* sym : symbols.symbols) out << "Pre(" << sym->GetText() << ")\t";
    MatrixNames(out, "Pre");
    // The kernel's costs count the selections one wanted selection takes; the
    // column says so, beside tools whose cost counts per semantic symbol.
    out << "PreEfficiency\tPreLCW\tPreEESL\tPreESC\t";
  }
  if (s.post && g) {
    out << '\t';
    for (const auto* sym : symbols.symbols) out << "Post(" << sym->GetText() << ")\t";
    MatrixNames(out, "Post");
    out << "PostEfficiencyA\tPostEfficiencyC\tPostLCW\tPostEESL\tPostESC\t";
  }
  out << '\n';
}

}  // namespace

// Returns the whole report as text and writes no file itself. The control object is pointed at
// each row's encoder and matrix in turn and keeps the last pair afterwards.
std::string Replay(const std::string& inputPath, const std::vector<const Vx::TEncoder*>& encoders,
                   const std::vector<const Vx::ConfusionMatrix*>& matrices, const ReplaySettings& settings,
                   Vx::VxControlInterface& control, const Vx::LongDraw& draw,
                   const std::function<bool(unsigned long, unsigned long)>& progress,
                   std::vector<std::string>* unrated) {
  std::ostringstream out;
  const bool g = settings.generate;
  bool first = true;
  // A negative iteration count is raised to 0 first, since the cast to unsigned would turn it into
  // a huge total. 2 passes over 3 matrices and 4 encoders make 24 rows.
  const unsigned long total =
      static_cast<unsigned long>(std::max(settings.iterations, 0LL)) * matrices.size() * encoders.size();
  unsigned long done = 0;
  for (long long pass = 0; pass < settings.iterations; ++pass)
    for (const Vx::ConfusionMatrix* m : matrices)
      for (const Vx::TEncoder* e : encoders) {
        // Called before each row with the number of rows finished, so it sees 0 up to total - 1.
        // Stopping returns the complete rows made so far, or an empty text when it stops before
        // the first.
        if (progress && !progress(done, total)) return out.str();
        ++done;
        control.SetEncoder(e);
        control.SetConfusionMatrix(m);
        std::ifstream input(inputPath, std::ios::binary);
        std::error_code ec;
        // The overload with an error code does not throw. An unreadable size counts as length 0,
        // which leaves the start at 0.
        const auto size = std::filesystem::file_size(inputPath, ec);
        const unsigned long long len = ec ? 0 : static_cast<unsigned long long>(size);
        SymbolCounts pre(*e), post(*e);
        Vx::ConfusionMatrix posterior;
        // The symbol titles come from the first encoder, so they describe the later rows only if
        // the other encoders have the same symbols in the same order.
        if (first) Header(out, settings, pre);
        first = false;

        unsigned long long start = 0;
        // The length test avoids a division by zero, and the unsigned cast keeps even a negative
        // draw inside the file. A draw of 1007 on a 250-byte file starts at byte 7.
        if (len != 0) start = static_cast<unsigned long long>(draw ? draw() : platform::LRand()) % len;
        input.seekg(static_cast<std::streamoff>(start));
        long long n = settings.sequenceLength;
        long long k = 0;
        Vx::LogicalList logical;
        if (g) {
          long long accepted = 0;
          char ch;
          // Characters without a semantic symbol are passed over and do not count towards the
          // length. Reading stops at the end of the file without wrapping round, so a start near
          // the end yields a shorter sequence.
          while (accepted < n && input.get(ch)) {
            const Vx::VxSymbol* s = e->GetSSA() ? e->GetSSA()->FindSymbol(std::string(1, ch), true) : nullptr;
            if (!s) continue;
            for (const auto* l : e->EncodeOne(s, false)) logical.push_back(l);
            if (settings.saveInput) out << ch;
            ++accepted;
          }
          if (settings.saveInput) out << '\t';
          // From here on the row reports the number of symbols really encoded. Without generation
          // n stays at the requested length.
          n = accepted;
          k = n;
          if (settings.saveInput)
            for (const auto* l : logical) out << (l ? l->GetText() : "*") << '\t';
        }
        // The size and the prior counts must be taken before the simulation, which replaces the
        // contents of this list with the typed symbols.
        const std::size_t lsIn = logical.size();
        if (g && settings.pre)
          for (const auto* l : logical) pre.Count(l);
        int lsOut = 0;
        if (g) {
          lsOut = Vx::SimulateClassification(*e, logical, *m, posterior, draw);
          if (settings.post)
            for (const auto* l : logical)
              if (l) post.Count(l);
          if (settings.saveOutput)
            for (const auto* l : logical) out << (l ? l->GetText() : "*") << '\t';
        }
        out << n << '\t';
        if (g) {
          out << lsIn << '\t';
          if (settings.post) out << lsOut << '\t';
        }
        out << e->GetName() << '\t' << m->GetName() << '\t';
        if (settings.pre) {
          out << '\t';
          if (g)
            for (long long c : pre.counts) out << c << '\t';
          MatrixFigures(out, *m);
          // Kept in a variable because both the cell and the search for a missing figure's reason
          // need it.
          const double efficiency = control.GetEfficiency();
          out << Figure{efficiency} << '\t' << e->GetMeanCodeWordLength() << '\t'
              << Figure{control.GetExpectedEncodedLength(k)} << '\t' << Figure{control.GetESC()} << '\t';
          // The reasons are optional and gathered without duplicates, so the same one arising in
          // many rows is listed once.
          if (unrated)
            if (std::string why = speller::NoFigureReason(*e, efficiency);
                !why.empty() && std::find(unrated->begin(), unrated->end(), why) == unrated->end())
              unrated->push_back(std::move(why));
        }
        // The posterior matrix is filled only by the simulation, so without generation this block
        // is left out even when it is asked for.
        if (settings.post && g) {
          out << '\t';
          for (long long c : post.counts) out << c << '\t';
          // The control's figures below must rate the simulated run, so the switch has to come
          // before they are fetched.
          control.SetConfusionMatrix(&posterior);
          MatrixFigures(out, posterior);
          out << Figure{control.GetEfficiencyAPosterioriA()} << '\t'
              << Figure{control.GetEfficiencyAPosterioriC()} << '\t' << e->GetMeanCodeWordLength() << '\t'
              << Figure{control.GetExpectedEncodedLength(k)} << '\t'
              << Figure{control.GetExpectedSelectionCostAPosterioriA()} << '\t';
          // The loop must not keep a matrix that dies with this line.
          control.SetConfusionMatrix(m);
        }
        out << '\n';
      }
  return out.str();
}

}  // namespace spellerreplay
