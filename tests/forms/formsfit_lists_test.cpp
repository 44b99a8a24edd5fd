// The tools' lists on a BCI2000 speller's names, on the screen this run was started with: every
// name and figure of the columns a user reads whole and in sight, within a form that fits.
// clang-format off
// The native driver's headers come before Qt's, whose keyword macros clash with them.
#include <gtest/gtest.h>
#include "qexformat/native_fixture.h"
#include "tools/patterncleaner/cleanerform.h"
#include "tools/qexinspector/inspectorform.h"
#include "tools/ratebench/mainformmetrics.h"
// clang-format on

#include <QHeaderView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "forms/formsfit.h"
#include "support/test_support.h"
#include "platform/vxengine/confusionmatrix.h"

namespace {

using formsfit::CutColumns;
using formsfit::ExpectFits;
using formsfit::FormsFit;

// A native recording with the sensors and spot types of a BCI2000 P300 speller
// (P3SpellerS001R01.dat as the converter writes it): names that differ at their ends.
std::string SpellerNative() {
  qextest::NativeSpec spec;
  spec.rate = 256;
  spec.seconds = 20;
  spec.sensors = {"Ch0",           "Ch1",          "Ch2",          "Ch3",           "Running",
                  "Recording",     "SourceTime",   "StimulusCodeRes", "StimulusTypeRes", "StimulusCode",
                  "StimulusType",  "StimulusBegin", "PhaseInSequence", "PauseApplication", "SelectedTarget",
                  "SelectedRow",   "SelectedColumn", "SpellerMenu",  "StimulusTime"};
  for (int k = 1; k <= 12; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "StimulusCode_%02d", k);
    for (int n = 0; n < 3; ++n) spec.events.push_back({name, Event::Class::Spot, k * 300 + n * 40, k * 300 + n * 40});
  }
  const std::string path = qextest::MakeTempDir("formsfit_lists") + "/speller.qex";
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  return path;
}

TEST_F(FormsFit, PatternCleanerShowsEveryEventNameAndFigureWhole) {
  const std::string path = SpellerNative();
  TForm1 form;
  form.SetDataChooser([&](std::string& p) {
    p = path;
    return true;
  });
  form.BitBtnLoadData->click();
  ASSERT_EQ(form.lvSpots->topLevelItemCount(), 12);
  ExpectFits(&form, "PatternCleanerLoaded");
  EXPECT_EQ(CutColumns(form.lvSpots), std::vector<std::string>()) << formsfit::ScreenName();
}

TEST_F(FormsFit, QexInspectorShowsEverySensorNameWhole) {
  const std::string path = SpellerNative();
  TQexInspectorForm form;
  form.SetOpenChooser([&](std::string& chosen) {
    chosen = path;
    return true;
  });
  form.Button1->click();
  ASSERT_EQ(form.lvSensors->topLevelItemCount(), 19);
  ExpectFits(&form, "QexInspectorLoaded");
  EXPECT_EQ(CutColumns(form.lvSensors), std::vector<std::string>()) << formsfit::ScreenName();
}

// Matrices named as MatrixForge names them: the names, the chi-square and p-value whole.
TEST_F(FormsFit, RateBenchShowsEveryMatrixNameAndFigureWhole) {
  const std::string dir = qextest::MakeTempDir("formsfit_rb");
  std::vector<std::string> files;
  for (char const* name : {"L3Weighted First Errors And Indet.-E10I10", "L5Equal Errors And Indet.-E10I10"}) {
    Vx::VxLogicalAlphabet a("L", nullptr, new Vx::TLogicalSymbolCreator<std::string>());
    for (const char* s : {"A", "B", "C"}) a.AddSymbol(new Vx::TLogicalSymbol<std::string>(s));
    Vx::ConfusionMatrix cm;
    cm.SetLSA(&a, false);
    EasyMat<int> counts;
    for (std::vector<int> row : {std::vector<int>{950, 30, 20, 0}, {25, 960, 15, 0}, {10, 20, 970, 0}})
      counts.push_back(row);
    ASSERT_TRUE(cm.SetMatrix(counts));
    files.push_back(dir + "/" + name + ".cm");
    ASSERT_TRUE(cm.Write(files.back().c_str()));
  }
  TFormMetrics form;
  ASSERT_EQ(form.LoadFiles(files, TFormMetrics::ReaderCM), 0);
  ASSERT_EQ(form.lvChiSquared->topLevelItemCount(), 2);
  ExpectFits(&form, "RateBenchLoaded");
  EXPECT_EQ(CutColumns(form.lvChiSquared, 3), std::vector<std::string>()) << formsfit::ScreenName();
}

}  // namespace
