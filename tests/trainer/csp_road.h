#pragma once
// The CSP form's controls driven as a user drives them: rows of its lists
// selected by caption, and one SWLDA classifier added from the program
// folder's plug-in.
#include <gtest/gtest.h>

#include <QTreeWidget>
#include <algorithm>
#include <filesystem>
#include <list>
#include <vector>

#include "platform/os/folders.h"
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

}  // namespace csproad
