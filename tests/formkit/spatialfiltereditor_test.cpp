/*
 * Tests the grid dialog in which a spatial filter's weights are viewed, pasted, copied and
 * changed, and the registry of editors for the kinds of filter. Most form tests build a small
 * filter with MakeFilter, call the button handlers directly and read the outcome back from the
 * filter through Weights. The grid is filled from the filter when the form is shown, and the
 * filter changes when OK finds a number in all cells, so grid text and stored weights are checked
 * separately. The clipboard, the default QLocale and the registry are shared by all tests run in
 * one process.
 */
#include "formkit/filters/spatialfiltereditor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "formkit_fixture.h"
#include "tracecore/filters/filterprocessor.h"
#include "tracecore/spatialfilters/laplacian.h"

using formkittest::SmallTrace;
using formkittest::TestPlatform;
using qextest::BoxRecorder;

namespace {

// A user-defined filter over the first n EEG sensors, its weights set to
// 1, 2, 3, ... row by row.
std::unique_ptr<CustomSpatialFilter> MakeFilter(SmallTrace& t, size_t n) {
  std::list<SensorType const*> sensors(t.eeg.begin(), t.eeg.begin() + static_cast<long>(n));
  auto filter = std::make_unique<CustomSpatialFilter>("User", "", sensors, "", false);
  filter->Init(nullptr, &t.trace);
  std::vector<VectorSensPair> table;
  // The table read from the initialised filter already has its rows and sensors, so just the
  // values are replaced: n = 2 gives {1, 2} and {3, 4}.
  filter->GetWeights(table);
  double v = 1;
  for (auto& row : table)
    for (auto& w : row.weights) w.value = v++;
  filter->SetWeights(table);
  return filter;
}

std::vector<double> Weights(SpatialFilter const& filter) {
  std::vector<VectorSensPair> table;
  filter.GetWeights(table);
  std::vector<double> out;
  for (auto const& row : table)
    for (auto const& w : row.weights) out.push_back(w.value);
  return out;
}

// Swaps the default locale for the life of the object. m_saved is default-constructed before the
// constructor body runs, so it holds the old default, and the destructor puts that back even when
// an ASSERT leaves the test early.
class LocaleScope {
 public:
  explicit LocaleScope(QLocale const& locale) { QLocale::setDefault(locale); }
  ~LocaleScope() { QLocale::setDefault(m_saved); }

 private:
  QLocale m_saved;
};

}  // namespace

TEST(SpatialFilterEditors, RegistryHoldsFourKindsAndFreesWhatItReplaces) {
  EXPECT_EQ(DeleteSpatialFilterEditors(nullptr), static_cast<int>(GetSpatialFilterEditors().size()));
  TestPlatform platform;
  EXPECT_EQ(CreateSpatialFilterEditors(&platform), 4);
  SpatialFilterEditorMap& registry = GetSpatialFilterEditors();
  ASSERT_EQ(registry.size(), 4u);
  auto* user = dynamic_cast<SpatialFilterEditor*>(registry["User Defined"]);
  auto* laplacian = dynamic_cast<SpatialFilterEditor*>(registry["Small Laplacian"]);
  ASSERT_TRUE(user && laplacian);
  EXPECT_TRUE(user->IsEditable());
  EXPECT_FALSE(laplacian->IsEditable());
  EXPECT_TRUE(dynamic_cast<ICAEditor*>(registry["ICA"]));
  EXPECT_TRUE(dynamic_cast<CSPEditor*>(registry["CSP"]));
  // A second call replaces (and, under the leak checker, frees) the editors.
  EXPECT_EQ(CreateSpatialFilterEditors(&platform), 4);
  EXPECT_EQ(DeleteSpatialFilterEditors(&platform), 4);
  for (auto const& [key, editor] : registry) EXPECT_EQ(editor, nullptr) << key;
}

TEST(SpatialFilterEditors, EditOnlyTakesSpatialFilters) {
  SmallTrace t;
  ProcFilterSensorsList notSpatial(Filter::FIR, "f", 1, 0, true);
  SpatialFilterEditor editor(nullptr, true);
  // No timer is queued for these calls, so one that opened its modal form would hang the test.
  EXPECT_FALSE(editor.Edit(&notSpatial, &t.trace, nullptr));
  EXPECT_FALSE(editor.Edit(nullptr, &t.trace, nullptr));
  EXPECT_FALSE(ICAEditor(nullptr).Edit(nullptr, &t.trace, nullptr));

  // A spatial filter gets the modal form; Cancel changes nothing.
  auto filter = MakeFilter(t, 2);
  QTimer::singleShot(0, [] {
    if (auto* form = dynamic_cast<TSpatialFilterEditorForm*>(QApplication::activeModalWidget()))
      form->reject();
  });
  EXPECT_FALSE(editor.Edit(filter.get(), &t.trace, nullptr));
  EXPECT_EQ(Weights(*filter), (std::vector<double>{1, 2, 3, 4}));
}

TEST(SpatialFilterEditorForm, GridShowsTheWeightsOnceAShowing) {
  SmallTrace t;
  auto filter = MakeFilter(t, 3);
  TSpatialFilterEditorForm form(filter.get(), true);
  form.show();
  ASSERT_EQ(form.RowCount(), 4);
  ASSERT_EQ(form.ColCount(), 4);
  EXPECT_EQ(form.CellText(1, 1), QLocale().toString(1.0, 'f', 2));
  // Column comes first, then row: the weights of row 2 are 4, 5, 6, so column 3 holds 6.
  EXPECT_EQ(form.CellText(3, 2), QLocale().toString(6.0, 'f', 2));
  EXPECT_TRUE(form.CellText(0, 1).isEmpty()) << "the header column stays empty";
  EXPECT_EQ(form.Grid()->editTriggers(), QAbstractItemView::AllEditTriggers);

  // Coming back to the form (after a message box, say) keeps what was typed.
  form.SetCellText(1, 1, "42");
  QEvent activate(QEvent::WindowActivate);
  QApplication::sendEvent(&form, &activate);
  EXPECT_EQ(form.CellText(1, 1), "42");
  // A new showing starts from the filter again.
  form.hide();
  form.show();
  EXPECT_EQ(form.CellText(1, 1), QLocale().toString(1.0, 'f', 2));

  TSpatialFilterEditorForm readOnly(filter.get(), false);
  EXPECT_EQ(readOnly.Grid()->editTriggers(), QAbstractItemView::NoEditTriggers);
  formkittest::SaveScreenshot(form, "spatial_filter_editor");
}

TEST(SpatialFilterEditorForm, PasteFillsRowByRowWhateverTheLineBreaks) {
  SmallTrace t;
  // The same four numbers with spaces and a line break, with tabs on one line, and with a blank
  // line and two surplus values, which are dropped.
  for (QString text : {"0.5 -1\n2 3.25", "0.5\t-1\t2\t3.25", "0.5\r\n-1\r\n\r\n2 3.25 99 100"}) {
    auto filter = MakeFilter(t, 2);
    // A form that is not editable by typing still takes a paste and stores it on OK.
    TSpatialFilterEditorForm form(filter.get(), false);
    form.show();
    QApplication::clipboard()->setText(text);
    form.BitBtnPasteClick();
    // Column 2 of row 1, the second value, kept as pasted and not rewritten as "-1.00".
    EXPECT_EQ(form.CellText(2, 1), "-1") << text.toStdString();
    form.BitBtnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted) << text.toStdString();
    EXPECT_EQ(Weights(*filter), (std::vector<double>{0.5, -1, 2, 3.25})) << text.toStdString();
  }
}

TEST(SpatialFilterEditorForm, InvalidCellKeepsTheFormOpenAndTheWeights) {
  SmallTrace t;
  auto filter = MakeFilter(t, 2);
  TSpatialFilterEditorForm form(filter.get(), true);
  form.show();
  // Three values for four cells leave column 2 of row 2 empty, and that one cell keeps OK from
  // storing any of 7, 8 and 9.
  QApplication::clipboard()->setText("7 8 9");
  form.BitBtnPasteClick();
  EXPECT_TRUE(form.CellText(2, 2).isEmpty()) << "cells past the last value are emptied";
  BoxRecorder boxes;
  form.BitBtnOKClick();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, "Invalid text format");
  EXPECT_EQ(boxes.boxes[0].caption, "Paste operation failed");
  EXPECT_TRUE(form.isVisible()) << "the user can mend the cell";
  EXPECT_EQ(Weights(*filter), (std::vector<double>{1, 2, 3, 4}));

  form.SetCellText(2, 2, "10");
  form.BitBtnOKClick();
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(Weights(*filter), (std::vector<double>{7, 8, 9, 10}));

  QApplication::clipboard()->clear();
  TSpatialFilterEditorForm again(filter.get(), true);
  again.show();
  again.BitBtnPasteClick();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, "There is no text on the Clipboard");
  EXPECT_EQ(again.CellText(1, 1), QLocale().toString(7.0, 'f', 2));
}

TEST(SpatialFilterEditorForm, IdentityAndCopyInTheUsersNotation) {
  SmallTrace t;
  for (QLocale locale : {QLocale(QLocale::English, QLocale::UnitedStates), QLocale(QLocale::German)}) {
    LocaleScope scope(locale);
    auto filter = MakeFilter(t, 2);
    TSpatialFilterEditorForm form(filter.get(), false);
    form.show();
    form.BitBtnCopyClick();
    const QString mark = locale.decimalPoint();
    // arg replaces all four %1 marks, so with the German comma the text is 1,00 and 2,00, then
    // 3,00 and 4,00, with no line break after the last row.
    EXPECT_EQ(QApplication::clipboard()->text(), QString("1%1\t2%1\r\n3%1\t4%1").arg(mark + "00"))
        << locale.name().toStdString();
    form.BitBtnSetIdentityClick();
    EXPECT_EQ(form.CellText(1, 2), "0" + mark + "0");
    // OK reads the cells in the same locale, so "0,0" counts as zero under German.
    form.BitBtnOKClick();
    EXPECT_EQ(form.result(), QDialog::Accepted) << locale.name().toStdString();
    EXPECT_EQ(Weights(*filter), (std::vector<double>{1, 0, 0, 1}));
  }
}

TEST(SpatialFilterEditorForm, FilterWithoutRows) {
  SmallTrace t;
  // Without sensors the grid is just its header row and column, and OK has no cell to refuse.
  CustomSpatialFilter empty("User", "", {}, "", false);
  TSpatialFilterEditorForm form(&empty, true);
  form.show();
  EXPECT_EQ(form.RowCount(), 1);
  EXPECT_EQ(form.ColCount(), 1);
  form.BitBtnCopyClick();
  EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
  form.BitBtnSetIdentityClick();
  form.BitBtnOKClick();
  EXPECT_EQ(form.result(), QDialog::Accepted);
}
