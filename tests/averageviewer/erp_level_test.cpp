// The level of an average and the t test between two, on the user's road:
// an EDF+ of one-second data records with a known evoked response opened
// through File > "ERP Mode Open", averaged by two macros in the Average
// Manager, with baseline correction on and off (the Builder's default), and
// the viewer's default processors on. Both are checked against numpy and
// scipy on the trials as averaged (erp_level_reference.py beside this file).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QTreeWidget>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <tuple>

#include "../formats_edf/edf_fixture.h"
#include "erp_workbench.h"
#include "plotpanes/traxep.h"
#include "studio/studiocommands.h"
#include "studio/theframe.h"
#include "viewers/average/sidebar/formlistenererp.h"
#include "widgets/widgetextras/commands.h"

namespace {

constexpr int kRate = 250, kTrials = 80, kFirst = 250, kStep = 300;
constexpr long long kRecords = (kFirst + kStep * kTrials + kRate) / kRate;
char const* const kNames[] = {"Fz", "Cz", "Pz", "Oz"};

std::uint64_t SplitMix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// Sample t of electrode s, in microvolts: its DC offset, noise, and on Cz and
// Pz a triangle of 12 uV peak 300 ms after every "A" spot.
long long Value(int s, long long t) {
  long long v =
      50 * (s + 1) + static_cast<long long>(SplitMix(static_cast<std::uint64_t>(s) * 1000003 + t) % 21) - 10;
  if ((s == 1 || s == 2) && t >= kFirst) {
    const long long j = (t - kFirst) / kStep, d = (t - kFirst) % kStep;
    if (j % 2 == 0 && j < kTrials) v += std::max(0LL, 12 - std::llabs(d - 75));
  }
  return v;
}

std::string WriteRecording(std::string const& dir) {
  edftest::FileSpec spec;
  spec.reserved = "EDF+C";
  spec.records = kRecords;
  spec.signals.clear();
  for (char const* name : kNames)
    spec.signals.push_back(edftest::SignalSpec{name, "uV", "-32768", "32767", "-32768", "32767", kRate, ""});
  spec.signals.push_back(edftest::SignalSpec{"EDF Annotations", "", "-1", "1", "-32768", "32767", 60, ""});
  spec.value = [](int s, long long r, long long i) { return Value(s, r * kRate + i); };
  const int annotations = static_cast<int>(std::size(kNames));
  for (long long r = 0; r < kRecords; ++r) {
    std::string tal = "+" + std::to_string(r) + "\x14\x14";
    tal += '\0';
    for (int j = 0; j < kTrials; ++j) {
      const long long onset = kFirst + kStep * j;
      if (onset / kRate != r) continue;
      std::ostringstream at;
      at << static_cast<double>(onset) / kRate;
      tal += "+" + at.str() + "\x14" + (j % 2 == 0 ? "A" : "B") + "\x14";
      tal += '\0';
    }
    spec.text[{annotations, r}] = tal;
  }
  const std::string path = dir + "/evoked.edf";
  qextest::WriteFile(path, edftest::MakeFile(spec));
  return path;
}

struct Reference {
  // (setting, condition, sensor) -> average; (setting, sensor) -> p values.
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<double>> avg;
  std::map<std::pair<std::string, std::string>, std::vector<double>> p;
};

Reference ReadReference() {
  Reference ref;
  std::ifstream in(QEX_TEST_SOURCE_DIR + "/erp_level_reference.txt");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string kind, setting, cond, sensor;
    size_t k = 0;
    double v = 0;
    f >> kind >> setting;
    if (kind == "avg") f >> cond;
    f >> sensor >> k >> v;
    std::vector<double>& values = kind == "avg" ? ref.avg[{setting, cond, sensor}] : ref.p[{setting, sensor}];
    if (values.size() <= k) values.resize(k + 1);
    values[k] = v;
  }
  return ref;
}

AvgBuffer const* BufferNamed(AverageTypeBase const& average, std::string const& name) {
  for (auto const& [sensor, buffer] : average.GetSensorBuffers())
    if (sensor->GetName() == name) return &buffer;
  return nullptr;
}

}  // namespace

// With baseline correction on, each trial is taken less its baseline mean;
// off, less its own mean (the viewer's mean remover, on by default): the
// averages hold exactly that, wherever the trial falls in the file's data
// records, and the t test compares exactly those values.
TEST(ErpLevel, AveragesAndTheTestTakeTheTrialsAsAveraged) {
  const Reference ref = ReadReference();
  ASSERT_EQ(ref.p.size(), 8u);
  for (bool baseline : {true, false}) {
    const std::string setting = baseline ? "on" : "off";
    SCOPED_TRACE("baseline correction " + setting);
    rawtest::Boxes boxes;
    rawtest::Workbench wb;
    wb.frame()->resize(1400, 1000);
    const std::string path = WriteRecording(qextest::MakeTempDir("erplevel" + setting));
    for (char const* name : {"A", "B"})
      erptest::SaveMacro(name, name, [baseline](ErpMacroType& macro) { macro.m_BaselineEnable = baseline; });
    {
      qextest::InteractiveScope interactive;
      erptest::ChooseMacros({"A", "B"}, averageviewer::ChoiceAutomatic);
      ASSERT_TRUE(erptest::OpenErp(wb, path));
    }
    TracceEP* window = erptest::TraceWindow();
    ASSERT_NE(window, nullptr);
    TFormListenerErp* page = window->GetErpPage();
    ASSERT_NE(page, nullptr);
    std::map<std::string, AverageTypeBase*> averages;
    for (AverageTypeBase* a : window->GetAverages()) averages[a->GetName()] = a;
    ASSERT_TRUE(averages["A"] && averages["B"]);
    ASSERT_EQ(averages["A"]->GetNumAccepted(0), static_cast<size_t>(kTrials / 2));

    for (char const* cond : {"A", "B"})
      for (char const* name : kNames) {
        std::vector<double> const& expected = ref.avg.at({setting, cond, name});
        AvgBuffer const* b = BufferNamed(*averages[cond], name);
        ASSERT_NE(b, nullptr) << name;
        ASSERT_EQ(b->size(), expected.size()) << cond << " " << name;
        for (size_t k = 0; k < expected.size(); ++k)
          ASSERT_NEAR((*b)[k].GetMean(), expected[k], 1e-3) << cond << " " << name << " sample " << k;
      }

    // The main average is the last made (B): A chosen on the page, B second, "t-test".
    for (int i = 0; i < page->lvErpList->topLevelItemCount(); ++i)
      page->lvErpList->topLevelItem(i)->setSelected(page->lvErpList->topLevelItem(i)->text(0) == "A");
    QApplication::processEvents();
    ASSERT_EQ(window->GetAverages().GetMainAvg(), averages["A"]);
    ASSERT_GT(page->lvErpSecondList->topLevelItemCount(), 0);
    page->lvErpSecondList->topLevelItem(0)->setSelected(true);
    QApplication::processEvents();
    page->cbErpStat->click();
    QApplication::processEvents();
    ASSERT_TRUE(page->cbErpStat->isChecked());
    int compared = 0;
    for (auto const& [sensor, p] : window->GetTraxEP()->GetSensorStat()) {
      auto it = ref.p.find({setting, sensor->GetName()});
      if (it == ref.p.end()) continue;
      ASSERT_EQ(p.size(), it->second.size()) << sensor->GetName();
      for (size_t k = 0; k < p.size(); ++k) {
        ASSERT_NEAR(std::log10(std::max<double>(p[k], 1e-30)), std::log10(std::max(it->second[k], 1e-30)),
                    0.02)
            << sensor->GetName() << " sample " << k << ": " << p[k] << " against " << it->second[k];
        ++compared;
      }
    }
    EXPECT_EQ(compared, 4 * 126);
    if (QAction* close = widgetextras::FindCommand(wb.frame()->GetMenu(), studio::CM_FILECLOSE))
      close->trigger();
    QApplication::processEvents();
  }
}
