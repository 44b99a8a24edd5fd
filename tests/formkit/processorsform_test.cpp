// The processors dialog: order moves take effect at once, check marks only
// through "&Close".
#include "formkit/filters/processorsform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <vector>

#include "support/synthetic_recording.h"
#include "support/test_shots.h"
#include "tracecore/processors.h"

namespace {

// Runs the processors dialog on a recording whose chain is filled with numbered processors, P0
// upwards, and reads the effect back from the recording and not from the dialog. Chain sets up the
// recording and reports the current order, while this editor counts how often the dialog asks for
// an edit. Edit is const in the base class, hence the mutable counter, and it returns false to
// report no change.
class CountingEditor : public ProcEditorBase {
 public:
  bool Edit(ProcBase*, TraceInfoType*, GenericWindow*) const override {
    ++edits;
    return false;
  }
  mutable int edits = 0;
};

struct Chain {
  explicit Chain(int n) {
    EXPECT_EQ(rec.Open(), 0);
    for (int i = 0; i < n; ++i) {
      auto* proc = new ProcBase(("P" + std::to_string(i)).c_str(), "Family", "Description", 1, i, true);
      rec.GetTIT()->GetProcessors().AppendProcessor(proc);
      procs.push_back(proc);
    }
  }
  // Closes the recording explicitly; forms are declared after the Chain in the tests and so are
  // gone by then.
  ~Chain() { rec.FileClose(); }
  std::vector<std::string> Order() const {
    std::vector<std::string> names;
    for (ProcBase* p : rec.GetTIT()->GetProcessors()) names.push_back(p->GetName());
    return names;
  }
  qextest::SyntheticRecording rec;
  // Stays in creation order whatever the dialog moves, so procs[1] is P1 throughout; Order() gives
  // the order in the recording.
  std::vector<ProcBase*> procs;
};

void Select(TFormProcessors& form, int row) { form.lvMonopolar->topLevelItem(row)->setSelected(true); }

}  // namespace

TEST(ProcessorsForm, MovesTakeEffectAtOnceAndLeaveNoSelection) {
  Chain chain(3);
  TFormProcessors form(nullptr, &chain.rec);
  ASSERT_EQ(form.lvMonopolar->topLevelItemCount(), 3);
  // P0 was created with the numbers 1 and 0, shown joined as "1.0".
  EXPECT_EQ(form.lvMonopolar->topLevelItem(0)->text(3), "1.0");
  // Nothing chosen yet: every button off.
  EXPECT_FALSE(form.BtnMonoEdit->isEnabled());
  EXPECT_FALSE(form.BtnMonoUp->isEnabled());
  EXPECT_FALSE(form.BtnMonoDown->isEnabled());

  // The first row can only go down and, further below, the last can only go up.
  Select(form, 0);
  EXPECT_FALSE(form.BtnMonoUp->isEnabled());
  EXPECT_TRUE(form.BtnMonoDown->isEnabled());
  form.BtnMonoDown->click();
  EXPECT_EQ(chain.Order(), (std::vector<std::string>{"P1", "P0", "P2"}));
  EXPECT_EQ(form.lvMonopolar->topLevelItem(1)->text(0), "P0");
  EXPECT_TRUE(form.lvMonopolar->selectedItems().isEmpty());
  EXPECT_FALSE(form.BtnMonoDown->isEnabled());

  // The move cleared the selection, so a row has to be chosen again. P2 goes up past P0: P1, P0,
  // P2 becomes P1, P2, P0.
  Select(form, 2);
  EXPECT_FALSE(form.BtnMonoDown->isEnabled());
  form.BtnMonoUp->click();
  EXPECT_EQ(chain.Order(), (std::vector<std::string>{"P1", "P2", "P0"}));
  qextest::SaveShot(&form, "processors_dialog");
}

TEST(ProcessorsForm, OneProcessorCannotMoveAndOnlyEditableOnesEdit) {
  // A single row is first and last at once, which rules out both moves.
  Chain chain(1);
  CountingEditor editor;
  TFormProcessors form(nullptr, &chain.rec);
  Select(form, 0);
  EXPECT_FALSE(form.BtnMonoUp->isEnabled());
  EXPECT_FALSE(form.BtnMonoDown->isEnabled());
  EXPECT_FALSE(form.BtnMonoEdit->isEnabled());
  // A double click on a processor without an editor opens nothing.
  Q_EMIT form.lvMonopolar->itemDoubleClicked(form.lvMonopolar->topLevelItem(0), 0);
  EXPECT_EQ(editor.edits, 0);

  chain.procs[0]->SetEditor(&editor);
  // The editor was attached after the form was built, so the list is refilled and the row selected
  // anew before the button is checked.
  form.FillMonopolarList();
  Select(form, 0);
  EXPECT_TRUE(form.BtnMonoEdit->isEnabled());
  form.BtnMonoEdit->click();
  Q_EMIT form.lvMonopolar->itemDoubleClicked(form.lvMonopolar->topLevelItem(0), 0);
  // One edit from the button and one from the double click; the false returned by the first does
  // not block the second.
  EXPECT_EQ(editor.edits, 2);
}

TEST(ProcessorsForm, CloseAppliesChecksAndTheFrameDoesNot) {
  Chain chain(3);
  {
    TFormProcessors form(nullptr, &chain.rec);
    form.lvMonopolar->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
    // Delivers a close event as the window frame would; sendEvent handles it before returning, and
    // the unchecked mark is dropped.
    QCloseEvent frame;
    QApplication::sendEvent(&form, &frame);
  }
  EXPECT_TRUE(chain.procs[1]->GetEnable());

  TFormProcessors form(nullptr, &chain.rec);
  form.lvMonopolar->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  form.BitBtn1->click();
  // Only the unchecked processor is switched off; all three were created enabled.
  EXPECT_FALSE(chain.procs[1]->GetEnable());
  EXPECT_TRUE(chain.procs[0]->GetEnable());
  EXPECT_EQ(form.result(), QDialog::Accepted);
}
