// GDF events on the road to the Average Builder: File > "ERP Mode Open", the
// Average Manager's "New", and the builder's Triggering Events list. A start
// closed by its end mark is a trigger once, its end mark none; a stimulus an
// exporter writes for one sample is a trigger as a spot is.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTreeWidget>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "erp_workbench.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "viewers/average/building/formaverager.h"

namespace {

template <typename T>
void Put(std::string& s, size_t at, T v) {
  std::memcpy(&s[at], &v, sizeof v);
}

// A GDF 2.10 file of one 16-bit channel "Cz" at 100 Hz for 10 s, whose event
// table (mode 3, at 100 Hz) holds each entry for one sample.
std::string OneSampleStimuli(std::vector<std::pair<uint32_t, uint16_t>> const& entries) {
  std::string f(512, '\0');
  std::memcpy(&f[0], "GDF 2.10", 8);
  Put<uint16_t>(f, 184, 2);
  Put<int64_t>(f, 236, 10);
  Put<uint32_t>(f, 244, 1);
  Put<uint32_t>(f, 248, 1);
  Put<uint16_t>(f, 252, 1);
  std::memcpy(&f[256], "Cz", 2);
  std::memcpy(&f[256 + 96], "uV", 2);
  Put<double>(f, 256 + 104, -3276.8);
  Put<double>(f, 256 + 112, 3276.7);
  Put<double>(f, 256 + 120, -32768);
  Put<double>(f, 256 + 128, 32767);
  Put<uint32_t>(f, 256 + 216, 100);  // samples a record
  Put<uint32_t>(f, 256 + 220, 3);    // int16
  for (int i = 0; i < 1000; ++i) {
    const int16_t v = static_cast<int16_t>((i % 50) * 10);
    f.append(reinterpret_cast<char const*>(&v), 2);
  }
  const uint32_t n = static_cast<uint32_t>(entries.size());
  std::string t(8, '\0');
  t[0] = 3;
  t[1] = static_cast<char>(n);
  Put<float>(t, 4, 100.0f);
  for (auto const& e : entries) t.append(reinterpret_cast<char const*>(&e.first), 4);
  for (auto const& e : entries) t.append(reinterpret_cast<char const*>(&e.second), 2);
  t.append(2 * n, '\0');
  const uint32_t one = 1;
  for (size_t i = 0; i < n; ++i) t.append(reinterpret_cast<char const*>(&one), 4);
  return f + t;
}

// The Triggering Events list of the builder that "New" opens for the
// recording: each name with its count.
std::map<std::string, std::string> Triggers(std::string const& path) {
  std::map<std::string, std::string> rows;
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  qextest::InteractiveScope interactive;
  bool built = false;
  qextest::AnswerLater<TFormMacro>([&](TFormMacro* manager) {
    // The workbench's own word on the screen's size comes before: only the
    // recording's boxes count.
    boxes.boxes.clear();
    qextest::AnswerLater<TFormAverager>([&](TFormAverager* form) {
      built = true;
      for (int i = 0; i < form->lvSpots->topLevelItemCount(); ++i)
        rows[form->lvSpots->topLevelItem(i)->text(0).toStdString()] =
            form->lvSpots->topLevelItem(i)->text(1).toStdString();
      form->reject();
    });
    manager->BitBtnNew->click();
    for (QPushButton* button : manager->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Cancel")) button->click();
  });
  EXPECT_TRUE(erptest::OpenErp(wb, path));
  EXPECT_TRUE(built);
  for (auto const& box : boxes.boxes) ADD_FAILURE() << box.caption << ": " << box.text;
  return rows;
}

}  // namespace

TEST(ErpGdfTriggers, ClosedStartsOfABciLibraryAreTriggersOnce) {
  const std::string shared = rawtest::SharedFile("gdf/libgdf_MI128.gdf");
  QEX_SKIP_OR_FAIL_WITHOUT(shared);
  const std::string path = qextest::MakeTempDir("erpgdfpairs") + "/mi.gdf";
  std::filesystem::copy_file(shared, path);
  EXPECT_EQ(Triggers(path), (std::map<std::string, std::string>{{"Beep (acoustic stimulus)", "40"},
                                                                {"Cross on screen", "40"},
                                                                {"Down - cue onset", "20"},
                                                                {"Trigger, start of trial", "40"},
                                                                {"Up - cue onset", "20"}}));
}

TEST(ErpGdfTriggers, OneSampleStimuliOfAnExporterAreTriggers) {
  const std::string path = qextest::MakeTempDir("erpgdfone") + "/stimuli.gdf";
  qextest::WriteFile(
      path, OneSampleStimuli({{201, 0x0301}, {301, 0x0302}, {401, 0x0301}, {501, 0x0302}, {601, 0x0301}}));
  EXPECT_EQ(Triggers(path),
            (std::map<std::string, std::string>{{"Left - cue onset", "3"}, {"Right - cue onset", "2"}}));
}
