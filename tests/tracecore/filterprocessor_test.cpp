/*
 * Exercises the processor that keeps one filter per trace sensor: how it is built from settings or
 * defaults, how its presets and bands are set, how XML groups change it, and what running it does
 * to the samples. The fixture Trace supplies five sensors and a processing chain, and TestPlatform
 * supplies settings held in memory. The usual order is to initialise a processor with a trace so
 * that its filters exist, then set a band, then read the filters back or run the chain. The tests
 * of joint filtering go through FilterTogether, which works out the expected output before the
 * chain overwrites the sensors' samples in place.
 */
#include "tracecore/filters/filterprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "filtertestdata.h"
#include "support/test_support.h"
#include "syscore/config.h"
#include "syscore/platformobject.h"
#include "tracecore/filters/fftfilter.h"
#include "tracecore/filters/firfilter.h"
#include "tracecore/filters/iirfilter.h"
#include "tracecore/recording/traceinfo.h"

namespace {

// A decimal comma, to see that preset labels follow the platform's locale.
class CommaLocale : public GenericLocale {
 public:
  char GetDecimalChar() const override { return ','; }
};

// A platform object with settings in memory and no desktop.
class TestPlatform : public GenericPlatform {
 public:
  // Starts with an empty store, so a test gets the built-in defaults for every key it has not
  // written with Set.
  TestPlatform() { m_cfg = std::make_unique<XMLConfigParams>(); }
  const GenericOS* GetOS() const override { return &m_os; }
  const GenericGUI* GetGUI() const override { return nullptr; }
  const GenericHW* GetHW() const override { return nullptr; }
  GenericOS* GetOS() override { return &m_os; }
  GenericGUI* GetGUI() override { return nullptr; }
  GenericHW* GetHW() override { return nullptr; }
  int Donate() override { return -1; }

  // Values are text even for numbers and switches, as they would be in a settings file.
  void Set(char const* section, char const* key, char const* value) { WriteCfgString(section, key, value); }

 private:
  TGenericOS<CommaLocale> m_os;
};

// A trace at `rate` Hz with two EEG sensors, an EOG, an ECG and a trigger,
// each holding a block of n samples.
struct Trace {
  // The order matters: the rate comes first because Add reads it back from the trace for each
  // sensor, and the samples are filled in only after memory for n of them exists. With the default
  // n of 0 the trace serves tests that look at configuration alone.
  explicit Trace(unsigned int rate, size_t n = 0) {
    trace.SetMemDataSR(rate);
    // The type values decide what the masks in the tests below select: 0x20000 is set in both EEG
    // types, 0x40000 in those of the EOG and ECG, and neither in the trigger's 0x400002.
    eeg1 = Add(0, "Fz", 0x20001);
    eeg2 = Add(1, "Cz", 0x20001);
    eog = Add(2, "EOG", 0x40002);
    ecg = Add(3, "ECG", 0x40004);
    trigger = Add(4, "Trig", 0x400002);
    trace.AllocMemory(n);
    // The samples are written directly and not read from a recording, so the count of loaded
    // samples has to be set by hand.
    trace.m_nLoadedSmpl = static_cast<unsigned int>(n);
    // Every sensor gets the same block, so a difference between two outputs comes from their
    // filters and not from their input.
    const std::valarray<float> block = filtertest::RefBlock(n, rate);
    for (SensorType* s : {eeg1, eeg2, eog, ecg, trigger}) s->SetSignal(block);
  }
  // The fixture keeps the returned pointer for lookups and never deletes the sensor itself.
  SensorType* Add(int index, char const* name, int type) {
    auto* s = new SensorType(name, trace.GetMemDataSR(), type, true, Sensor::Physical);
    trace.AddSensor(index, s);
    return s;
  }
  // Keeps the order of the chain, which the tests rely on when they index the result; processors
  // of another class are passed over by the cast.
  std::vector<ProcFilterSensorsList*> FilterProcs() {
    std::vector<ProcFilterSensorsList*> procs;
    for (ProcBase* p : trace.GetProcessors())
      if (auto* f = dynamic_cast<ProcFilterSensorsList*>(p)) procs.push_back(f);
    return procs;
  }
  // The order is part of the contract: FilterTogether returns its results in this order and the
  // callers match them by position.
  std::vector<SensorType*> All() const { return {eeg1, eeg2, eog, ecg, trigger}; }
  // Runs while the trace and its sensors still exist, since members are destroyed only after the
  // destructor's body.
  ~Trace() { trace.ProcessingClose(); }

  TraceInfoType trace;
  SensorType *eeg1, *eeg2, *eog, *ecg, *trigger;
};

// Counts how often a flag triggers its action. Create it after the setup whose flag changes should
// not be counted.
class CountingListener : public FlagListener {
 public:
  explicit CountingListener(ManagedFlag& flag) : FlagListener("count", flag) {}
  void PerformAction() override { ++calls; }
  int calls = 0;
};

// ------------------------------------------------------------------ defaults

TEST(FillTimeDomainFilters, DefaultSetWithoutSettings) {
  for (bool applyEnabled : {true, false}) {
    Trace t(256);
    ProcEditorBase editor;
    TestPlatform noTypes;
    for (GenericPlatform const* platform :
         {static_cast<GenericPlatform const*>(nullptr), static_cast<GenericPlatform const*>(&noTypes)}) {
      // Both platforms use the same trace, so the processors of the round before must go first;
      // otherwise the second round would find six and not three.
      t.trace.ProcessingClose();
      EXPECT_TRUE(FillTimeDomainFilters(&t.trace, &editor, platform, applyEnabled));
      std::vector<ProcFilterSensorsList*> procs = t.FilterProcs();
      ASSERT_EQ(procs.size(), 3u);
      const Filter::enType kinds[] = {Filter::ChebyshevNotch, Filter::Recursive, Filter::FIR};
      for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(procs[i]->GetFilterType(), kinds[i]);
        EXPECT_STREQ(procs[i]->GetDescr(), "Trace Filter");
        EXPECT_STREQ(procs[i]->GetFamilyName(), "Filter");
        EXPECT_EQ(procs[i]->GetVersionInfo(), "1.0");
        EXPECT_EQ(procs[i]->GetEditor(), &editor);
        EXPECT_EQ(procs[i]->GetFilters().size(), 5u) << "a filter for every sensor, as configured ones have";
        EXPECT_NE(procs[i]->GetFilter(t.trigger), nullptr);
        // Of the default set only the notch processor can start switched on, and only with
        // applyEnabled; without it all three are off. Processors read from settings behave the
        // other way round, as ProcessorsFromTheSettings shows.
        EXPECT_EQ(procs[i]->GetEnable(), i == 0 && applyEnabled) << i;
      }
    }
  }
  // Without a trace there is nothing to fill, and the call reports that by its result.
  EXPECT_FALSE(FillTimeDomainFilters(nullptr, nullptr, nullptr, true));
}

// ------------------------------------------------------------------ Init

TEST(ProcFilterSensorsList, InitGivesEveryTraceSensorAFilter) {
  Trace t(500);
  ProcFilterSensorsList proc(Filter::FIR, "test", 1, 0, true);
  // The dash is the name before Init; the name of the filter kind appears only once Init has run.
  EXPECT_STREQ(proc.GetName(), "-");
  EXPECT_EQ(proc.Init(nullptr, &t.trace), 0);
  EXPECT_STREQ(proc.GetName(), "FIR");
  ASSERT_EQ(proc.GetFilters().size(), 5u);
  // With no platform to read a setting from, the notch falls back to 50 Hz, and each filter below
  // takes over the same value along with the trace's rate.
  EXPECT_DOUBLE_EQ(proc.GetNotchFreq(), 50.0);
  for (SensorType const* s : {t.eeg1, t.eeg2, t.eog, t.ecg}) {
    FilterSignalBase* f = proc.GetFilter(s);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetSR(), 500u);
    EXPECT_DOUBLE_EQ(f->GetNotchFreq(), 50.0);
    EXPECT_EQ(f->GetOwner(), &proc);
  }
  // The trigger has a filter like any other sensor, so a lookup does not give null, but it is
  // switched off with an empty band because smoothing would alter the code values it carries.
  FilterSignalBase* trig = proc.GetFilter(t.trigger);
  ASSERT_NE(trig, nullptr);
  EXPECT_FALSE(trig->GetEnable());
  EXPECT_EQ(trig->GetHiPassFreq(), 0.0);
  EXPECT_EQ(trig->GetLoPassFreq(), 0.0);
  EXPECT_FALSE(trig->GetNotch());

  // The switch is on for brain and polygraphic sensors; whether a filter then
  // filters is its design's business (a recursive one needs a band).
  ProcFilterSensorsList cheby(Filter::ChebyshevNotch, "test", 1, 0, true);
  // This first Init creates the filters; SetFilterAll on the next line works on existing ones.
  cheby.Init(nullptr, &t.trace);
  cheby.SetFilterAll(-1, 0.5, 30, true, true, 500);
  cheby.Init(nullptr, &t.trace);
  EXPECT_TRUE(cheby.GetFilter(t.ecg)->GetEnable());
  EXPECT_FALSE(cheby.GetFilter(t.trigger)->GetEnable());
  // 1000 samples are 2 s at 500 Hz, as long as one period of the 0.5 Hz high-pass.
  EXPECT_EQ(cheby.GetInvalidPreSamples(), 1000u);
  // A null sensor addresses the processor as a whole and not one of its filters.
  cheby.SetEnable(nullptr, false);
  EXPECT_EQ(cheby.GetInvalidPreSamples(), 0u) << "a processor that is off invalidates nothing";
}

TEST(ProcFilterSensorsList, PresetsFromDefaults) {
  Trace t(500);
  ProcFilterSensorsList proc(Filter::FIR, "test", 1, 0, true);
  proc.Init(nullptr, &t.trace);
  ASSERT_EQ(proc.GetLoPassChoices().size(), 8u);
  ASSERT_EQ(proc.GetHiPassChoices().size(), 8u);
  // Without a platform the label is the bare settings key, while the value is still the default: 5
  // Hz at the first place and 40 Hz at the last.
  EXPECT_EQ(proc.GetLoPassChoices()[0], std::make_pair(std::string("LPF0"), 5.0));
  EXPECT_EQ(proc.GetLoPassChoices()[7], std::make_pair(std::string("LPF7"), 40.0));
  EXPECT_EQ(proc.GetHiPassChoices()[7], std::make_pair(std::string("HPF7"), 8.0));
  ASSERT_EQ(proc.GetHiPassTcChoices().size(), 8u) << "one label for all, but each value differs";

  TestPlatform platform;
  proc.Init(&platform, &t.trace);
  // With a platform the label is made from the value, with one decimal and the decimal character
  // of the platform's locale.
  EXPECT_EQ(proc.GetLoPassChoices()[0].first, "5,0 Hz");
  EXPECT_EQ(proc.GetHiPassChoices()[1].first, "2,0 Hz");
  // A time constant is 1 / (2 pi f), so a 1 Hz high-pass has 0.159 s, shown with two decimals as
  // 0,16.
  EXPECT_EQ(proc.GetHiPassTcChoices()[0].first, "0,16 s");
}

TEST(ProcFilterSensorsList, PresetsAndNotchFromSettings) {
  TestPlatform platform;
  platform.Set("Filters", "Notch", "60");
  platform.Set("Filters", "LPF7", "4000");
  platform.Set("Filters", "UseTC", "1");
  platform.Set("Filters", "TC2", "0");  // a time constant of 0 s makes no preset
  Trace slow(100);
  ProcFilterSensorsList proc(Filter::Recursive, "test", 1, 0, true);
  proc.Init(&platform, &slow.trace);
  EXPECT_EQ(proc.GetNotchFreq(), 0.0) << "60 Hz lies above half of 100 Hz";
  // HasNotch follows from the frequency: once Init has set it to 0, no filter of this processor
  // can offer a notch.
  EXPECT_FALSE(proc.HasNotch(nullptr));
  EXPECT_EQ(proc.GetFilter(slow.eeg1)->GetNotchFreq(), 0.0);
  EXPECT_TRUE(proc.GetUseTC());
  // Seven of the eight remain because the zero time constant has no corner frequency: 1 / (2 pi *
  // 0) is undefined.
  ASSERT_EQ(proc.GetHiPassChoices().size(), 7u);
  // With time constants in use the frequency is derived: 1 s gives 0.159 Hz. The value keeps its
  // full precision and only the label is rounded, to 0,2.
  EXPECT_NEAR(proc.GetHiPassChoices()[0].second, 1 / (2 * std::numbers::pi), 1e-12);
  EXPECT_EQ(proc.GetHiPassChoices()[0].first, "0,2 Hz");
  EXPECT_EQ(proc.GetHiPassTcChoices()[0].first, "1,00 s");

  Trace t64(64);
  // A second Init with another trace works the presets out anew for that trace's rate.
  proc.Init(&platform, &t64.trace);
  // The limit here is 0.1 Hz under half the rate: 64 / 2 - 0.1 = 31.9.
  EXPECT_NEAR(proc.GetLoPassChoices().back().second, 31.9, 1e-12) << "40 Hz pulled below half of 64 Hz";
  EXPECT_EQ(proc.GetLoPassChoices().back().first, "31,9 Hz");

  platform.Set("Filters", "Notch", "50");
  // A negative count must give an empty list of presets and must not be taken for a large size.
  platform.Set("Filters", "DefaultCount", "-3");
  proc.Init(&platform, &slow.trace);
  EXPECT_TRUE(proc.GetLoPassChoices().empty());
  EXPECT_DOUBLE_EQ(proc.GetNotchFreq(), 50.0) << "50 Hz is not above the integer half of 100 Hz";
  EXPECT_FALSE(proc.HasNotch(&slow.trace)) << "but not below it either";
}

// ------------------------------------------------------------------ settings

TEST(FillTimeDomainFilters, ProcessorsFromTheSettings) {
  TestPlatform platform;
  // The count says how many sections are read, numbered from Filter0, so five covers Filter0 to
  // Filter4.
  platform.Set("Filters", "TypeCount", "5");
  platform.Set("Filter0", "Type", "Cheby");
  platform.Set("Filter0", "ZeroPhase", "1");
  platform.Set("Filter0", "HPFDef", "0.5");
  platform.Set("Filter0", "LPFDef", "30");
  platform.Set("Filter0", "NotchDef", "1");
  platform.Set("Filter0", "Enabled", "0");
  // Lower case is accepted. Were the text not recognised, the processor would come out as
  // ChebyshevNotch, as the one from Filter4 does.
  platform.Set("Filter1", "Type", "fir");
  platform.Set("Filter1", "Name", "Long FIR");
  platform.Set("Filter1", "Size", "2");
  platform.Set("Filter1", "LPFDef", "40");
  platform.Set("Filter1", "Enabled", "1");
  platform.Set("Filter2", "Type", "Recursive");
  platform.Set("Filter2", "Stages", "3");
  platform.Set("Filter3", "Type", "FFT");
  platform.Set("Filter3", "Load", "0");
  platform.Set("Filter4", "Type", "Elliptic");

  for (bool applyEnabled : {true, false}) {
    Trace t(500);
    ProcEditorBase editor;
    EXPECT_TRUE(FillTimeDomainFilters(&t.trace, &editor, &platform, applyEnabled));
    std::vector<ProcFilterSensorsList*> procs = t.FilterProcs();
    ASSERT_EQ(procs.size(), 4u) << "the section with Load 0 is skipped";

    ProcFilterSensorsList* cheby = procs[0];
    EXPECT_EQ(cheby->GetFilterType(), Filter::ChebyshevNotch);
    // No Name is set for this section, so the description is made from the type text with a prefix
    // for zero phase; Filter1 shows that a given Name is used.
    EXPECT_STREQ(cheby->GetDescr(), "Zero Phase Cheby");
    EXPECT_STREQ(cheby->GetName(), "IIR");
    EXPECT_TRUE(cheby->GetZeroPhase());
    // With applyEnabled the section's value of 0 is obeyed and the processor is off; without it
    // the value is ignored and the processor stays on.
    EXPECT_EQ(cheby->GetEnable(), !applyEnabled);
    EXPECT_EQ(cheby->GetEditor(), &editor);
    for (SensorType const* s : {t.eeg1, t.eog, t.ecg}) {
      FilterSignalBase* f = cheby->GetFilter(s);
      EXPECT_DOUBLE_EQ(f->GetHiPassFreq(), 0.5);
      EXPECT_DOUBLE_EQ(f->GetLoPassFreq(), 30.0);
      EXPECT_TRUE(f->GetNotch());
    }
    // The defaults of a section do not reach the trigger, which keeps its empty band.
    EXPECT_DOUBLE_EQ(cheby->GetFilter(t.trigger)->GetLoPassFreq(), 0.0);

    ProcFilterSensorsList* fir = procs[1];
    EXPECT_EQ(fir->GetFilterType(), Filter::FIR);
    EXPECT_STREQ(fir->GetDescr(), "Long FIR");
    EXPECT_TRUE(fir->GetEnable());
    EXPECT_FALSE(fir->GetZeroPhase());
    auto* firFilter = dynamic_cast<FilterFIRSignal*>(fir->GetFilter(t.eeg2));
    ASSERT_NE(firFilter, nullptr);
    EXPECT_EQ(firFilter->GetFIROrder(), 1000u) << "2 s at 500 Hz";

    ProcFilterSensorsList* recursive = procs[2];
    EXPECT_EQ(recursive->GetFilterType(), Filter::Recursive);
    EXPECT_STREQ(recursive->GetDescr(), "Recursive");
    auto* rec = dynamic_cast<FilterRecursive*>(recursive->GetFilter(t.eeg1));
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->GetNumStages(), 3);
    EXPECT_EQ(recursive->GetEnable(), !applyEnabled) << "Enabled defaults to 0";

    // Index 3 belongs to section Filter4, because the skipped Filter3 leaves no gap in the chain.
    EXPECT_EQ(procs[3]->GetFilterType(), Filter::ChebyshevNotch) << "an unknown type";
  }
}

// ------------------------------------------------------------------ filter configuration XML

std::string ConfigXml(char const* groups) {
  // Supplies the DOC root and the Filter element that LoadXMLConfig needs; text that lacks one of
  // them is refused with -10 in XmlThatCannotBeUsed.
  return std::string(R"(<?xml version="1.0"?><DOC><Filter Name="cfg">)") + groups + "</Filter></DOC>";
}

TEST(ProcFilterSensorsList, XmlGroupsApplyInOrder) {
  Trace t(500);
  ProcFilterSensorsList proc(Filter::ChebyshevNotch, "test", 1, 0, true);
  proc.Init(nullptr, &t.trace);
  const std::string dir = qextest::MakeTempDir("xml");
  const std::string path = dir + "/filters.xml";
  // A group changes only the attributes it names. For the EEG the first group sets 1.5 Hz, 35 Hz
  // and the notch, then the default group replaces 35 by 45 and leaves the other two alone.
  qextest::WriteFile(path, ConfigXml(R"(<Group ApplyTo="EEG" HPFDef="1.5" LPFDef="35" NotchDef="1"/>)"
                                     R"(<Group ApplyTo="Default" LPFDef="45"/>)"
                                     R"(<Group ApplyTo="ECG" HPFDef="0.1" Enabled="false"/>)"));
  EXPECT_EQ(proc.LoadXMLConfig(path.c_str()), 0);
  FilterSignalBase* eeg = proc.GetFilter(t.eeg1);
  EXPECT_DOUBLE_EQ(eeg->GetHiPassFreq(), 1.5);
  EXPECT_DOUBLE_EQ(eeg->GetLoPassFreq(), 45.0) << "the default group comes later and wins";
  EXPECT_TRUE(eeg->GetNotch());
  EXPECT_DOUBLE_EQ(proc.GetFilter(t.eog)->GetHiPassFreq(), 0.0);
  EXPECT_DOUBLE_EQ(proc.GetFilter(t.eog)->GetLoPassFreq(), 45.0);
  // The ECG has the low-pass of the default group as well as its own high-pass, and its Enabled
  // value switches off this one filter, not the processor.
  EXPECT_DOUBLE_EQ(proc.GetFilter(t.ecg)->GetHiPassFreq(), 0.1);
  EXPECT_FALSE(proc.GetFilter(t.ecg)->GetEnable());
  EXPECT_FALSE(proc.GetFilter(t.eog)->IsReady()) << "flushed";
}

TEST(ProcFilterSensorsList, XmlThatCannotBeUsed) {
  Trace t(500);
  ProcFilterSensorsList proc(Filter::FIR, "test", 1, 0, true);
  proc.Init(nullptr, &t.trace);
  const std::string dir = qextest::MakeTempDir("xml");
  struct Case {
    char const* text;
    int result;
  };
  // Well-formed XML without the expected elements gives -10, while text that breaks off gives 0,
  // as do a missing file and a null path below. A result of 0 therefore does not tell a caller
  // that groups were applied.
  for (Case c : {Case{"<DOC><Other/></DOC>", -10}, Case{"<Root><Filter/></Root>", -10},
                 Case{"<DOC><Filter><Group ApplyTo=", 0}}) {
    qextest::WriteFile(dir + "/bad.xml", c.text);
    EXPECT_EQ(proc.LoadXMLConfig((dir + "/bad.xml").c_str()), c.result) << c.text;
  }
  EXPECT_EQ(proc.LoadXMLConfig((dir + "/missing.xml").c_str()), 0);
  EXPECT_EQ(proc.LoadXMLConfig(nullptr), 0);
  EXPECT_EQ(proc.GetFilter(t.eeg1)->GetLoPassFreq(), 0.0) << "nothing changed";
}

// The "XML" setting names a file in the settings file's folder: a bare name
// only, so that a setting cannot make the program read files elsewhere.
TEST(FillTimeDomainFilters, XmlSettingTakesABareFileNameOnly) {
  const std::string dir = qextest::MakeTempDir("cfg");
  const std::string outside = qextest::MakeTempDir("outside");
  const std::string xml = ConfigXml(R"(<Group ApplyTo="Default" LPFDef="33"/>)");
  qextest::WriteFile(dir + "/filters.xml", xml);
  // The same usable file also lies outside the settings folder, so if a path to it were followed,
  // the low-pass would become 33 Hz and the case would fail.
  qextest::WriteFile(outside + "/filters.xml", xml);
  // Keeps the last part of the path, so that the relative case can name this folder by way of the
  // parent directory.
  const std::string outsideName = outside.substr(outside.rfind('/') + 1);

  struct Case {
    std::string name;
    bool loaded;
  };
  for (Case const& c : {Case{"filters.xml", true}, Case{"../" + outsideName + "/filters.xml", false},
                        Case{outside + "/filters.xml", false}, Case{"sub\\filters.xml", false},
                        Case{"..", false}, Case{"missing.xml", false}}) {
    TestPlatform platform;
    // The folder of this file name is where the XML name is looked up, so it is set before the
    // filters are filled.
    platform.SetCfgFileName(dir + "/QexStudio.xml");
    platform.Set("Filters", "TypeCount", "1");
    platform.Set("Filter0", "Type", "FIR");
    platform.Set("Filter0", "XML", c.name.c_str());
    Trace t(500);
    FillTimeDomainFilters(&t.trace, nullptr, &platform, true);
    std::vector<ProcFilterSensorsList*> procs = t.FilterProcs();
    ASSERT_EQ(procs.size(), 1u);
    // A refused or missing file does not stop the processor from being created; its filters merely
    // keep the low-pass of 0.
    EXPECT_EQ(procs[0]->GetFilter(t.eeg1)->GetLoPassFreq(), c.loaded ? 33.0 : 0.0) << c.name;
  }
  // Spaces and dots inside a name do not disqualify it.
  EXPECT_TRUE(tracecore::IsBareFileName("my filters.v2.xml"));
  EXPECT_FALSE(tracecore::IsBareFileName(""));
}

// ------------------------------------------------------------------ running

TEST(ProcFilterSensorsList, SetFilterAllByTypeMask) {
  Trace t(500);
  ProcFilterSensorsList proc(Filter::Recursive, "test", 1, 0, true);
  proc.Init(nullptr, &t.trace);
  // A sensor is chosen when its type shares a bit with the mask: 0x40002 and 0x40004 both contain
  // 0x40000, while 0x20001 does not.
  proc.SetFilterAll(0x40000, 1, 20, false, true, 500);
  EXPECT_DOUBLE_EQ(proc.GetFilter(t.eog)->GetLoPassFreq(), 20.0);
  EXPECT_DOUBLE_EQ(proc.GetFilter(t.ecg)->GetLoPassFreq(), 20.0);
  EXPECT_DOUBLE_EQ(proc.GetFilter(t.eeg1)->GetLoPassFreq(), 0.0);
  // Every sensor but the channels of codes (a trigger), which stay unfiltered.
  proc.SetFilterAll(-1, 2, 25, false, true, 500);
  // A mask of -1 has every bit set and so matches the trigger's type too; the trigger is left out
  // because it is a code channel, not because of the mask.
  for (auto const& entry : proc.GetFilters())
    EXPECT_DOUBLE_EQ(entry.second->GetLoPassFreq(), tracecore::IsCodeChannel(*entry.first) ? 0.0 : 25.0)
        << entry.first->GetName();
}

TEST(ProcFilterSensorsList, ExecuteFiltersEachSensorInTheChain) {
  Trace t(200, 400);
  auto* proc = new ProcFilterSensorsList(Filter::FIR, "test", 1, 0, true);
  // Append, initialise, then set the band: the filters that SetFilterAll changes are created when
  // the chain's initialisation reaches the processor.
  t.trace.GetProcessors().AppendProcessor(proc);
  t.trace.ProcessingInit(nullptr);
  // This mask takes in the two EEG sensors only, so the EOG stays without a band and must come
  // through unchanged.
  proc->SetFilterAll(0x20000, 0, 30, false, true, 200);
  auto* fir = dynamic_cast<FilterFIRSignal*>(proc->GetFilter(t.eeg1));
  ASSERT_NE(fir, nullptr);

  // A filter without an owner, given the same rate and low-pass, provides the expected output
  // independently of the chain.
  FilterFIRSignal alone(nullptr);
  alone.Init(200);
  alone.SetLoPassFreq(30);
  const std::valarray<float> block = filtertest::RefBlock(400, 200);
  const std::valarray<float> want = filtertest::Filtered(alone, block);

  t.trace.ProcessingExecute();
  EXPECT_TRUE(filtertest::Same(t.eeg1->Signal(), want));
  EXPECT_TRUE(filtertest::Same(t.eeg2->Signal(), want));
  EXPECT_TRUE(filtertest::Same(t.eog->Signal(), block)) << "switched on, but no band";
  EXPECT_TRUE(filtertest::Same(t.trigger->Signal(), block));

  // A sensor replaced without a new Init keeps no filter running on the old one.
  t.trace.AddSensor(1, new SensorType("Cz", 200, 0x20001, true, Sensor::Physical));
  // The filters are keyed by sensor pointer, so a new sensor with the same name and type is still
  // a different key. Execute has to cope with that and report 0.
  EXPECT_EQ(proc->Execute(&t.trace), 0);
  EXPECT_EQ(proc->Execute(nullptr), 0);
}

// Filters the five sensors of t, each scaled differently, through a new
// processor of the kind with a 1 to 30 Hz band and the notch (the ECG's
// low-pass at 20 Hz), after `adjust` has seen every filter (and `own` the
// filter of each sensor, with its place, after the band is set). Returns what
// each sensor's own filter gives it alone (a copy of it run on the sensor by
// itself), in the order of the sensors.
std::vector<std::valarray<float>> FilterTogether(
    Trace& t, Filter::enType kind, bool zeroPhase, std::function<void(FilterSignalBase&)> const& adjust = {},
    std::function<void(size_t, FilterSignalBase&)> const& own = {}) {
  // The scales run 1, 1.5, 2, 2.5 and 3. They make the equal blocks differ, so a result written to
  // the wrong sensor is noticed.
  float scale = 1.0f;
  for (SensorType* s : t.All()) {
    s->Signal() *= scale;
    scale += 0.5f;
  }
  auto* proc = new ProcFilterSensorsList(kind, "test", 1, 0, true);
  t.trace.GetProcessors().AppendProcessor(proc);
  t.trace.ProcessingInit(nullptr);
  if (adjust)
    for (auto const& [sensor, filter] : proc->GetFilters()) adjust(*filter);
  proc->SetFilterAll(-1, 1, 30, true, true, 250);
  // Gives one sensor a design of its own, so that the processor cannot treat all its filters as
  // one group.
  proc->GetFilter(t.ecg)->SetLoPassFreq(20);
  // Has to come after SetFilterAll, which would overwrite a band set here with 1 to 30 Hz.
  if (own)
    for (size_t k = 0; k < t.All().size(); ++k) own(k, *proc->GetFilter(t.All()[k]));
  // Set before the filters are cloned, so that the clones run in the same mode as the chain.
  proc->SetZeroPhase(zeroPhase);
  std::vector<std::valarray<float>> want;
  // The expected values must be taken before ProcessingExecute, which replaces the input samples.
  // Running a clone keeps the reference pass from leaving state behind in the filter the chain is
  // about to use.
  for (SensorType* s : t.All()) {
    std::unique_ptr<FilterSignalBase> alone = proc->GetFilter(s)->Clone();
    want.push_back(filtertest::Filtered(*alone, s->Signal()));
  }
  t.trace.ProcessingExecute();
  return want;
}

// Recursive filters with the same design run side by side (a lane each); each
// sensor still gets exactly what its own filter gives it alone, also when the
// sensors do not fill the last group of lanes and one sensor has its own band.
TEST(ProcFilterSensorsList, RecursiveFiltersTogetherGiveWhatEachGivesAlone) {
  for (Filter::enType kind : {Filter::ChebyshevNotch, Filter::Chebyshev, Filter::Recursive}) {
    for (bool zeroPhase : {true, false}) {
      SCOPED_TRACE(std::to_string(kind) + (zeroPhase ? " zero phase" : " one pass"));
      Trace t(250, 900);
      // Fz, Cz and EOG share the 1 to 30 Hz design, the ECG has 1 to 20 Hz, and the trigger keeps
      // its empty band.
      const std::vector<std::valarray<float>> want = FilterTogether(t, kind, zeroPhase);
      size_t i = 0;
      for (SensorType* s : t.All()) EXPECT_TRUE(filtertest::Same(s->Signal(), want[i++])) << s->GetName();
    }
  }
}

// Sensors whose filters each have a design of their own still share vectors
// (and, over long blocks, threads): each gets exactly what its own filter
// gives it alone.
TEST(ProcFilterSensorsList, RecursiveFiltersOfTheirOwnDesignsGiveWhatEachGivesAlone) {
  for (Filter::enType kind : {Filter::ChebyshevNotch, Filter::Recursive}) {
    for (size_t n : {size_t{900}, size_t{250000}}) {
      SCOPED_TRACE(std::to_string(kind) + ", " + std::to_string(n) + " samples");
      Trace t(250, n);
      const std::vector<std::valarray<float>> want =
          FilterTogether(t, kind, true, {}, [](size_t k, FilterSignalBase& filter) {
            // The places 0 to 4 give high-passes of 0.5, 0.75, 1, 1.25 and 1.5 Hz, so no two
            // filters have the same design.
            filter.SetHiPassFreq(0.5 + 0.25 * static_cast<double>(k));
          });
      size_t i = 0;
      for (SensorType* s : t.All()) EXPECT_TRUE(filtertest::Same(s->Signal(), want[i++])) << s->GetName();
    }
  }
}

// FIR filters with the same design are convolved together (their pieces
// share the lanes of the transforms, and some go through a transform's
// imaginary part); each sensor gets what its own filter gives it alone, within
// rounding, also next to a sensor with its own band.
TEST(ProcFilterSensorsList, FirFiltersTogetherGiveWhatEachGivesAlone) {
  // 900 samples: two pieces a sensor, the pieces of four sensors in one
  // transform; 20000: long enough to share the sensors among threads.
  for (size_t n : {size_t{900}, size_t{20000}}) {
    for (bool zeroPhase : {false, true}) {
      SCOPED_TRACE(std::to_string(n) + (zeroPhase ? " zero phase" : " one pass"));
      Trace t(250, n);
      const std::vector<std::valarray<float>> want =
          FilterTogether(t, Filter::FIR, zeroPhase, [](FilterSignalBase& filter) {
            auto& fir = dynamic_cast<FilterFIRSignal&>(filter);
            fir.SetFIRLength(256);  // 513 taps with the notch
            // With 1024 points and 513 taps a transform yields 1024 - 513 + 1 = 512 valid samples,
            // hence two pieces for 900 samples.
            fir.GetConvolver().ForceTransformLength(1024);
          });
      size_t i = 0;
      for (SensorType* s : t.All()) {
        std::valarray<float> const& w = want[i++];
        const float peak = std::abs(w).max();
        // The tolerance below is relative to the peak, for instance 0.001 for a peak of 100. A
        // peak of 0 would leave no tolerance and would mean comparing silence with silence.
        ASSERT_GT(peak, 0.0f) << s->GetName();
        for (size_t k = 0; k < w.size(); ++k)
          ASSERT_NEAR(s->Signal()[k], w[k], 1e-5 * peak) << s->GetName() << " " << k;
      }
    }
  }
}

// The average reference and field power are computed from the filtered
// sensors after the chain; their own filters are not run, and the result is
// what filtering every sensor and averaging afterwards gives.
TEST(ProcFilterSensorsList, AverageReferenceIsComputedAfterFiltering) {
  EEGTraceInfoType trace;
  trace.SetMemDataSR(250);
  auto* a = new SensorType("Fz", 250, 0x20001, true, Sensor::Physical);
  auto* b = new SensorType("Cz", 250, 0x20001, true, Sensor::Physical);
  auto* ar = new SensorType("AR", 250, 0x20001, true, Sensor::Virtual);
  auto* gfp = new SensorType("GFP", 250, 0x20001, true, Sensor::Virtual);
  trace.AddSensor(0, a);
  trace.AddSensor(1, b);
  // The two computed sensors sit at negative indexes, apart from the measured ones at 0 and 1, and
  // are given no samples here.
  trace.AddSensor(-3, ar);
  trace.AddSensor(-5, gfp);
  trace.AllocMemory(600);
  trace.m_nLoadedSmpl = 600;
  const std::valarray<float> block = filtertest::RefBlock(600, 250);
  a->SetSignal(block);
  // Doubling the block makes the two inputs differ, so the average equals neither of them.
  b->SetSignal(block * 2.0f);
  auto* proc = new ProcFilterSensorsList(Filter::ChebyshevNotch, "test", 1, 0, true);
  trace.GetProcessors().AppendProcessor(proc);
  trace.ProcessingInit(nullptr);
  proc->SetFilterAll(-1, 1, 30, true, true, 250);
  // One clone serves both sensors, since they have the same type, rate and band.
  std::unique_ptr<FilterSignalBase> alone = proc->GetFilter(a)->Clone();
  const std::valarray<float> fa = filtertest::Filtered(*alone, block);
  const std::valarray<float> fb = filtertest::Filtered(*alone, block * 2.0f);
  trace.ProcessingExecute();
  for (size_t j = 0; j < 600; ++j) {
    // Compared exactly, so the processor must also sum in double and round to float once at the
    // end. Filtered values of 2 and 4 give an average of 3 and a field power of sqrt((4 + 16) / 2)
    // = 3.162; the average is not subtracted before squaring.
    ASSERT_EQ(ar->Signal()[j], static_cast<float>((static_cast<double>(fa[j]) + fb[j]) / 2.0)) << j;
    const double ss = static_cast<double>(fa[j]) * fa[j] + static_cast<double>(fb[j]) * fb[j];
    ASSERT_EQ(gfp->Signal()[j], static_cast<float>(std::sqrt(ss / 2.0))) << j;
  }
  // This trace is not held by the fixture, whose destructor would otherwise close the chain.
  trace.ProcessingClose();
}

TEST(ProcFilterSensorsList, FlushRaisesTheProcessorFlag) {
  Trace t(500);
  ProcFilterSensorsList proc(Filter::FIR, "test", 1, 0, true);
  proc.Init(nullptr, &t.trace);
  CountingListener listener(proc.m_mfProcBaseFlag);
  // A new band makes the filter's design out of date, and the filter passes this on to the
  // processor that owns it, whose flag then fires once.
  proc.GetFilter(t.eeg1)->SetLoPassFreq(30);
  EXPECT_EQ(listener.calls, 1);
  proc.GetFilter(t.eeg1)->SetZeroPhase(true);
  EXPECT_EQ(listener.calls, 1) << "zero phase stores without design";
}

TEST(ProcFilterSensorsList, CopiesAndAssignment) {
  Trace t(500);
  ProcEditorBase editor;
  ProcFilterSensorsList proc(Filter::FFT, "source", 1, 0, false);
  proc.SetEditor(&editor);
  proc.Init(nullptr, &t.trace);
  proc.SetFilterAll(-1, 1, 40, true, true, 500);
  proc.SetZeroPhase(true);

  ProcFilterSensorsList copy(proc);
  EXPECT_STREQ(copy.GetName(), "FFT");
  EXPECT_STREQ(copy.GetDescr(), "source");
  EXPECT_FALSE(copy.GetEnable());
  // The editor and the number of signals are not carried over, although the filters are.
  EXPECT_EQ(copy.GetEditor(), nullptr);
  EXPECT_EQ(copy.GetNumSignals(), 0u);
  ASSERT_EQ(copy.GetFilters().size(), 5u);
  EXPECT_TRUE(copy.GetZeroPhase());
  for (auto const& [sensor, filter] : copy.GetFilters()) {
    // Each filter must be a separate object that names the copy as its owner; a shared one would
    // let a change to the copy alter the source and raise the source's flag.
    EXPECT_NE(filter.get(), proc.GetFilter(sensor));
    EXPECT_EQ(filter->GetOwner(), &copy);
    EXPECT_DOUBLE_EQ(filter->GetLoPassFreq(), tracecore::IsCodeChannel(*sensor) ? 0.0 : 40.0);
  }

  // Assigning a processor that covers fewer sensors.
  Trace small(500);
  ProcFilterSensorsList few(Filter::Recursive, "few", 1, 0, true);
  few.Init(nullptr, &small.trace);
  // Setting null removes a sensor's entry, which leaves three of the five.
  few.SetFilter(small.eeg1, nullptr);
  few.SetFilter(small.eeg2, nullptr);
  // Assignment replaces the kind and the whole set of filters: the keys are now sensors of small,
  // and none of t remain.
  copy = few;
  EXPECT_EQ(copy.GetFilterType(), Filter::Recursive);
  EXPECT_STREQ(copy.GetDescr(), "source") << "the processor's own settings stay";
  // The name still says FFT although the filters are recursive now, because assignment does not
  // renew what Init had set.
  EXPECT_STREQ(copy.GetName(), "FFT");
  ASSERT_EQ(copy.GetFilters().size(), 3u);
  for (auto const& [sensor, filter] : copy.GetFilters()) {
    EXPECT_NE(few.GetFilter(sensor), nullptr);
    EXPECT_NE(dynamic_cast<FilterRecursive*>(filter.get()), nullptr);
  }

  // Without Init there are no filters, so the queries that depend on them must answer with false
  // and 0.
  ProcFilterSensorsList none(Filter::FIR, "none", 1, 0, true);
  EXPECT_FALSE(none.GetZeroPhase());
  EXPECT_EQ(none.GetInvalidPreSamples(), 0u);
  // For a value outside the known kinds CreateFilter gives null, and Init then leaves the map
  // empty instead of storing null filters that later loops would dereference.
  ProcFilterSensorsList unknown(static_cast<Filter::enType>(7), "x", 1, 0, true);
  EXPECT_EQ(unknown.CreateFilter(), nullptr);
  EXPECT_STREQ(unknown.GetName(), "-");
  unknown.Init(nullptr, &t.trace);
  EXPECT_TRUE(unknown.GetFilters().empty());
}

}  // namespace
