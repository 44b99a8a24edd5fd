#pragma once
// The CSP form's controls driven as a user drives them: rows of its lists
// selected by caption, and one SWLDA classifier added from the program
// folder's plug-in.
#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <list>
#include <vector>

#include "platform/os/folders.h"
#include "support/test_modal.h"
#include "support/test_support.h"
#include "trainer/classifierpanel.h"
#include "trainer/classifierselect.h"
#include "trainer/classifycsp.h"

namespace csproad {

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
  std::vector<int> widths;
  std::vector<double> firsts, lasts;
};

// Presses the loader's CSP button, and in the form that shows trains one SWLDA
// classifier on C3, Cz and C4 with the two states, then closes it.
inline TrainedTrials TrainOnStates(QPushButton* button, QString const& state1, QString const& state2) {
  TrainedTrials got;
  qextest::AnswerNextModal<QDialog>([&](QDialog* d) {
    auto* form = dynamic_cast<TFormClassifyCSP*>(d);
    got.shown = form != nullptr;
    if (!form) return d->reject();
    AddSwlda(*form);
    SelectRows(form->lvChannels, {"C3", "Cz", "C4"});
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

}  // namespace csproad
