#pragma once
// Spectral patterns: named sets of conditions on how the dominant frequency of
// one channel behaves over the steps of a spectral result (its mean, minimum,
// maximum or range within a band, or how often it falls into a band). The
// patterns of the installation live in "SpectralPattern.xml" of the shared
// "QexStudio" data folder.

#include <list>
#include <map>
#include <string>

class ChnType;
class SpectMacroResult;

class PatternCondition {
 public:
  enum Measure : int { DF = 0, DFMin = 1, DFMax = 2, FP = 3, DFVar = 4 };
  enum Mode : int { Less = 0, LessEq = 1, Equal = 2, GreaterEq = 3, Greater = 4 };

  void GetLongInfo(std::string& out) const;
  void GetShortInfo(std::string& out) const;
  // True when the condition holds for the channel of the result.
  bool Check(SpectMacroResult const* result, ChnType const* channel) const;

  double BandLo = 4.0;
  double BandHi = 8.0;
  int Measure = 0;
  int Mode = 4;
  double Value = 5.0;
};

class Pattern {
 public:
  explicit Pattern(char const* name) : Name(name ? name : "") {}
  // Copies share the conditions with the source.
  Pattern(Pattern const&) = default;
  Pattern& operator=(Pattern const&) = default;
  ~Pattern() = default;

  PatternCondition* CreateCondition();
  void DeleteCondition(PatternCondition** c);
  // The number of conditions that hold; out gets each one's outcome.
  int Check(std::map<PatternCondition*, bool>& out, SpectMacroResult const* result, ChnType const* channel);

  std::string Name;
  std::list<PatternCondition*> Conditions;  // owned by the pattern list's patterns
};

class PatternList : public std::list<Pattern*> {
 public:
  PatternList() = default;
  PatternList(PatternList const& other);
  PatternList(PatternList&& other) noexcept;
  PatternList& operator=(PatternList const& other);
  PatternList& operator=(PatternList&& other) noexcept;
  ~PatternList();

  Pattern* Create(char const* name);
  void Delete(Pattern** p);
  // Appends the file's patterns; the list is not emptied first.
  void Load();
  // 0; -1 when the file could not be written (the old one stays whole).
  int Save() const;
  static std::string FilePath();

 private:
  void Free();
};
