#pragma once
// The CSP form's controls driven as a user drives them: rows of its lists
// selected by caption, and one SWLDA classifier added from the program
// folder's plug-in.
#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "platform/os/folders.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "trainer/classifierpanel.h"
#include "trainer/classifierselect.h"
#include "trainer/classifycsp.h"
#include "trainer/dataloader.h"

namespace csproad {

// "Load File..." of the loader answered with `path` under the dialog's first
// filter: the file's name and content choose its reader.
inline void LoadFile(TFormDataLoader& loader, std::string const& path) {
  loader.Loader().SetChooser(
      [path](std::vector<std::string> const&, auto const&, std::string& chosen, int& index) {
        chosen = path;
        index = 1;
        return true;
      });
  loader.Button1Click();
}

inline void SelectRows(QTreeWidget* list, std::vector<QString> const& captions) {
  list->clearSelection();
  for (int i = 0; i < list->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = list->topLevelItem(i);
    item->setSelected(std::find(captions.begin(), captions.end(), item->text(0)) != captions.end());
  }
}

// One SWLDA classifier, from the program folder's plug-in.
inline void AddSwlda(TFormClassifyCSP& form) {
  std::list<Vx::ClassifierBuilder*>& builders = form.panel->m_ClassifierBuilders;
  auto swlda = [&] {
    for (Vx::ClassifierBuilder* b : builders)
      if (b->GetShortName() == "SWLDA") return b;
    return static_cast<Vx::ClassifierBuilder*>(nullptr);
  };
  if (!swlda()) {
    const std::string dir = qextest::MakeTempDir("cspbciplugins");
    std::filesystem::copy_file(std::filesystem::path(platform::ProgramFolder()) / "StepDiscriminant.vxc",
                               std::filesystem::path(dir) / "StepDiscriminant.vxc",
                               std::filesystem::copy_options::overwrite_existing);
    LoadClassifierBuilders(nullptr, builders, dir);
  }
  ASSERT_NE(swlda(), nullptr);
  form.panel->AddClassifier(swlda()->CreateInstance());
  form.panel->lvClassifiers->setCurrentItem(form.panel->lvClassifiers->topLevelItem(0));
  form.UpdateControls();
}

// The trials of a training on two states, as the CSP form takes them from the
// recording: each trial's width and its first channel's first and last sample.
struct TrainedTrials {
  bool shown = false;  // the CSP form showed
  // The rows "State 1" lists ("<type> <count>"), and whether the form said
  // the recording lacks state events.
  std::vector<std::string> states;
  bool saidNoStates = false;
  std::vector<int> widths;
  std::vector<double> firsts, lasts;
};

// Presses the loader's CSP button, and in the form that shows trains one SWLDA
// classifier on the channels (C3, Cz and C4 unless told) with the two states,
// then closes it.
inline TrainedTrials TrainOnStates(QPushButton* button, QString const& state1, QString const& state2,
                                   std::vector<QString> const& channels = {"C3", "Cz", "C4"}) {
  TrainedTrials got;
  qextest::AnswerNextModal<QDialog>([&](QDialog* d) {
    auto* form = dynamic_cast<TFormClassifyCSP*>(d);
    got.shown = form != nullptr;
    if (!form) return d->reject();
    for (int i = 0; i < form->lvState1->topLevelItemCount(); ++i) {
      QTreeWidgetItem const* row = form->lvState1->topLevelItem(i);
      got.states.push_back((row->text(0) + " " + row->text(1)).toStdString());
    }
    got.saidNoStates = form->LabelNoStates->isVisibleTo(form);
    AddSwlda(*form);
    SelectRows(form->lvChannels, channels);
    SelectRows(form->lvState1, {state1});
    SelectRows(form->lvState2, {state2});
    form->BitBtnManualTrain->click();
    for (NEWMAT::Matrix const& trial : form->m_TrainingSet.m_Trials) {
      got.widths.push_back(trial.Ncols());
      if (trial.Ncols() > 0) {
        got.firsts.push_back(trial.element(0, 0));
        got.lasts.push_back(trial.element(0, trial.Ncols() - 1));
      }
    }
    d->reject();
  });
  button->click();
  return got;
}

// Runs of `run` samples after `rest` samples each, the two states taking
// turns (state 1 first): the trained trials, state 1's then state 2's, each in
// time order, are `runs` whole runs whose first and last columns are the runs'
// first and last samples of channel 0 (`value`), as the form's default scaling
// maps them (min-max of the trials to [-1, 1]).
inline void ExpectTrialsAreTheRuns(TrainedTrials const& trained, int runs, int run, int rest,
                                   std::function<double(size_t)> const& value) {
  ASSERT_EQ(trained.widths.size(), static_cast<size_t>(runs));
  EXPECT_EQ(trained.widths, std::vector<int>(static_cast<size_t>(runs), run));
  ASSERT_EQ(trained.lasts.size(), static_cast<size_t>(runs));
  auto beginOf = [&](int j) {
    const int k = j < runs / 2 ? 2 * j : 2 * (j - runs / 2) + 1;
    return static_cast<size_t>(k * (rest + run) + rest);
  };
  double lo = 1e9, hi = -1e9;
  for (int j = 0; j < runs; ++j)
    for (size_t s = beginOf(j); s < beginOf(j) + static_cast<size_t>(run); ++s) {
      lo = std::min(lo, value(s));
      hi = std::max(hi, value(s));
    }
  auto scaled = [&](size_t s) { return (value(s) - lo) * 2.0 / (hi - lo) - 1.0; };
  for (int j = 0; j < runs; ++j) {
    EXPECT_DOUBLE_EQ(trained.firsts[static_cast<size_t>(j)], scaled(beginOf(j))) << "trial " << j;
    EXPECT_DOUBLE_EQ(trained.lasts[static_cast<size_t>(j)], scaled(beginOf(j) + static_cast<size_t>(run) - 1))
        << "trial " << j;
  }
}

}  // namespace csproad
