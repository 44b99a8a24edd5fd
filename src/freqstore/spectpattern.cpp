/*
 * Tests how the dominant frequency of a channel behaves over the steps of a result, and keeps the
 * patterns that hold such tests. A condition finds one frequency per step, reduces them to a
 * single number and compares it with its threshold; a pattern counts its conditions that hold.
 * Lists hold raw pointers and free both patterns and conditions, so copying a list clones
 * everything while moving hands the pointers over. Load and Save store measure and mode as plain
 * numbers, so renumbering the enumerators would change the meaning of existing files.
 */
#include "freqstore/spectpattern.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <pugixml.hpp>

#include "freqstore/spectresult.h"
#include "platform/os/folders.h"
#include "syscore/xmlfile.h"

namespace {

// These tables are indexed by Measure and Mode, so their order must follow the enumerators.
char const* const kLong[] = {"Dominant Freq. ", "Dominant Freq. min", "Dominant Freq. max", "Frequency Prevalence",
                             "Dominant Freq. Var."};
char const* const kShort[] = {"DF", "DFmin", "DFMax", "FP", "DFVar"};
char const* const kModes[] = {"< ", "<= ", "= ", ">= ", "> "};

// The band argument is a format string that takes exactly two doubles. A new condition reads
// "DF(4.0; 8.0) > 5.00" in short form; a measure or mode out of range leaves its part empty.
std::string Info(PatternCondition const& c, char const* const* names, char const* band) {
  std::string out = c.Measure >= 0 && c.Measure <= 4 ? names[c.Measure] : "";
  char buf[128];
  std::snprintf(buf, sizeof buf, band, c.BandLo, c.BandHi);
  out += buf;
  out += c.Mode >= 0 && c.Mode <= 4 ? kModes[c.Mode] : "";
  std::snprintf(buf, sizeof buf, "%.2f", c.Value);
  return out + buf;
}

// The frequency of the largest mean power over bins [from, to); 0 when none exceeds 0.
double Dominant(SpectrumSingle const* s, long long from, long long to, double r) {
  if (!s) return 0.0;
  double best = 0.0, freq = 0.0;
  // The upper bound is clamped to the bins present, so a band beyond the spectrum is cut or
  // becomes empty.
  to = std::min<long long>(to, static_cast<long long>(s->Data().size()));
  for (long long i = std::max(0LL, from); i < to; ++i) {
    double p = s->Value(static_cast<unsigned long long>(i)).m_power.GetMean();
    // The strict comparison keeps the lowest frequency when several bins share the largest power.
    if (p > best) {
      best = p;
      // The bin number times the resolution gives the frequency: bin 20 at 0.5 Hz is 10 Hz.
      freq = static_cast<double>(i) * r;
    }
  }
  return freq;
}

}  // namespace

void PatternCondition::GetLongInfo(std::string& out) const { out = Info(*this, kLong, " (%.2f; %.2f) "); }

void PatternCondition::GetShortInfo(std::string& out) const { out = Info(*this, kShort, "(%.1f; %.1f) "); }

bool PatternCondition::Check(SpectMacroResult const* result, ChnType const* channel) const {
  if (!result || Measure < 0 || Measure > 4 || Mode < 0 || Mode > 4) return false;
  unsigned long long const K = result->GetSpeCartoonChnLen();
  // Mean and prevalence have no value without steps.
  if (K == 0 && (Measure == DF || Measure == FP)) return false;
  double const r = result->GetResolutionHz();
  // Bins from lo up to but not including hi are searched. At 0.5 Hz a band of 4 to 8 Hz covers
  // bins 8 to 15, that is 4.0 to 7.5 Hz. A resolution of 0 leaves the range empty and avoids the
  // division.
  long long lo = r > 0 ? static_cast<long long>(std::floor(BandLo / r)) : 0;
  long long hi = r > 0 ? static_cast<long long>(std::floor(BandHi / r)) : 0;
  double sum = 0.0, mn = DBL_MAX, mx = -DBL_MAX;
  unsigned long long inBand = 0;
  for (unsigned long long k = 0; k < K; ++k) {
    SpectrumChn const* s = result->GetSpeCartoon(k, channel);
    if (Measure == FP) {
      // Prevalence searches the whole spectrum and then asks whether the peak lies in the band,
      // both edges included. The other measures look for the peak inside the band only.
      double df = Dominant(s, 0, s ? static_cast<long long>(s->Data().size()) : 0, r);
      if (df >= BandLo && df <= BandHi) ++inBand;
    } else {
      // A step without a spectrum, or without power in the band, yields 0 Hz and still counts,
      // which lowers the mean and the minimum.
      double df = Dominant(s, lo, hi, r);
      sum += df;
      mn = std::min(mn, df);
      mx = std::max(mx, df);
    }
  }
  double stat = 0.0;
  switch (Measure) {
    case DF:
      stat = sum / static_cast<double>(K);
      break;
    case DFMin:
      stat = mn;
      break;
    case DFMax:
      stat = mx;
      break;
    case FP:
      // A percentage of the steps: 3 of 4 steps in the band give 75, so Value is a percentage for
      // this measure and Hz for the others.
      stat = 100.0 / static_cast<double>(K) * static_cast<double>(inBand);
      break;
    case DFVar:
      stat = mx - mn;
      break;
  }
  switch (Mode) {
    case Less:
      return stat < Value;
    case LessEq:
      return stat <= Value;
    case Equal:
      return stat == Value;
    case GreaterEq:
      return stat >= Value;
    default:
      return stat > Value;
  }
}

PatternCondition* Pattern::CreateCondition() {
  // The pattern has no cleanup of its own, because copies of a pattern share these pointers;
  // DeleteCondition or the owning list frees them.
  Conditions.push_back(new PatternCondition());
  return Conditions.back();
}

void Pattern::DeleteCondition(PatternCondition** c) {
  if (!c || !*c) return;
  // The argument must be the caller's own variable, not the element inside the list: remove
  // destroys that element, and the pointer is read again afterwards.
  Conditions.remove(*c);
  delete *c;
  *c = nullptr;
}

int Pattern::Check(std::map<PatternCondition*, bool>& out, SpectMacroResult const* result, ChnType const* channel) {
  int n = 0;
  for (PatternCondition* c : Conditions) {
    bool ok = c->Check(result, channel);
    // The map is not cleared first, so outcomes of other conditions from an earlier call remain in
    // it.
    out[c] = ok;
    n += ok ? 1 : 0;
  }
  return n;
}

PatternList::PatternList(PatternList const& other) : std::list<Pattern*>() { *this = other; }

// Clearing the source ensures that its destructor cannot free patterns that now belong to this
// list.
PatternList::PatternList(PatternList&& other) noexcept : std::list<Pattern*>(std::move(other)) { other.clear(); }

PatternList& PatternList::operator=(PatternList const& other) {
  // Without this test, assigning a list to itself would free the patterns before they are copied.
  if (this == &other) return *this;
  Free();
  for (Pattern const* p : other) {
    Pattern* copy = Create(p->Name.c_str());
    for (PatternCondition const* c : p->Conditions) *copy->CreateCondition() = *c;
  }
  return *this;
}

PatternList& PatternList::operator=(PatternList&& other) noexcept {
  if (this == &other) return *this;
  // The own patterns must go first, as the list assignment below would drop their pointers without
  // deleting them.
  Free();
  std::list<Pattern*>::operator=(std::move(other));
  other.clear();
  return *this;
}

PatternList::~PatternList() { Free(); }

void PatternList::Free() {
  for (Pattern* p : *this) {
    // Conditions are deleted before their pattern, since they can be reached only through it.
    for (PatternCondition* c : p->Conditions) delete c;
    delete p;
  }
  clear();
}

Pattern* PatternList::Create(char const* name) {
  push_back(new Pattern(name));
  return back();
}

void PatternList::Delete(Pattern** p) {
  if (!p || !*p) return;
  remove(*p);
  for (PatternCondition* c : (*p)->Conditions) delete c;
  delete *p;
  *p = nullptr;
}

std::string PatternList::FilePath() { return platform::DataHome() + "/QexStudio/SpectralPattern.xml"; }

void PatternList::Load() {
  pugi::xml_document doc;
  // A missing or unreadable file leaves the list as it was, without any report to the caller.
  if (!doc.load_file(FilePath().c_str())) return;
  for (pugi::xml_node pn : doc.child("DOC").children("Pattern")) {
    Pattern* p = Create(pn.attribute("Name").as_string());
    for (pugi::xml_node cn : pn.children("Condition")) {
      PatternCondition* c = p->CreateCondition();
      // An absent attribute reads as 0 and replaces the default of a new condition, so a missing
      // BandHi becomes 0 and not 8. Numbers outside the enumerators are taken over too; Check then
      // returns false for them.
      c->BandLo = cn.attribute("BandLo").as_double();
      c->BandHi = cn.attribute("BandHi").as_double();
      c->Measure = cn.attribute("Measure").as_int();
      c->Mode = cn.attribute("Mode").as_int();
      c->Value = cn.attribute("Value").as_double();
    }
  }
}

int PatternList::Save() const {
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("DOC");
  for (Pattern const* p : *this) {
    pugi::xml_node pn = root.append_child("Pattern");
    pn.append_attribute("Name") = p->Name.c_str();
    for (PatternCondition const* c : p->Conditions) {
      pugi::xml_node cn = pn.append_child("Condition");
      cn.append_attribute("BandLo") = c->BandLo;
      cn.append_attribute("BandHi") = c->BandHi;
      cn.append_attribute("Measure") = c->Measure;
      cn.append_attribute("Mode") = c->Mode;
      cn.append_attribute("Value") = c->Value;
    }
  }
  return syscore::SaveXmlDocument(doc, FilePath()) ? 0 : -1;
}
