// The CSP and ICA editors: component switches against the weight tables numpy
// computes (component_reference.txt, made by make_component_reference.py),
// Cancel and OK, the source map of the mappable inputs, the clipboard text,
// the ICA grids and what "View All..." hands to "CSP Filters".
#include "formkit/filters/componenteditors.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QTreeWidget>
#include <fstream>
#include <map>
#include <sstream>

#include "formkit/filters/cspmaps.h"
#include "formkit/helpers/gridcells.h"
#include "formkit/helpers/numbertext.h"
#include "formkit_fixture.h"
#include "scalpplot/map2d.h"
#include "tracecore/spatialfilters_fixture.h"

namespace {

using Matrix = qextest::Matrix;

std::map<std::string, Matrix> const& Reference() {
  static const std::map<std::string, Matrix> tables = [] {
    std::map<std::string, Matrix> out;
    std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/component_reference.txt");
    std::string name;
    size_t rows = 0, cols = 0;
    while (in >> name >> rows >> cols) {
      Matrix m(rows, std::vector<double>(cols));
      for (auto& row : m)
        for (double& v : row) in >> v;
      out[name] = m;
    }
    return out;
  }();
  return tables;
}

Matrix Ref(char const* name) {
  auto it = Reference().find(name);
  EXPECT_NE(it, Reference().end()) << name;
  return it == Reference().end() ? Matrix() : it->second;
}

// A trace with inputs A (EEG), B (EOG), C (EEG), D (ECG) and a decomposing
// filter over them read from the stored matrices: only A and C are electrodes.
// A `type` other than 0 is every input's (a recording whose labels named no
// kind of signal has them all Unknown).
struct Decomposition {
  explicit Decomposition(std::string const& kind, bool placed = true, int type = 0) {
    SensorType::BuildTypeStrings();
    trace.SetMemDataSR(500);
    const std::vector<std::pair<char const*, int>> sensors = {
        {"A", 0x20001}, {"B", 0x40002}, {"C", 0x20001}, {"D", 0x40001}};
    for (size_t i = 0; i < sensors.size(); ++i) {
      auto* s =
          new SensorType(sensors[i].first, 500, type ? type : sensors[i].second, true, Sensor::Physical);
      if (placed) s->SetCoords2D({i == 0 ? -0.5 : 0.5, 0.0});
      trace.AddSensor(static_cast<int>(i), s);
      inputs.push_back(s);
    }
    qextest::FilterXml f;
    f.type = kind;
    for (auto const& s : sensors) f.labels.push_back(s.first);
    f.components = 4;
    f.w = Ref("W");
    f.invw = Ref(kind == "CSP" ? "InvCSP" : "InvICA");
    if (kind == "ICA") f.sphere = Ref("Sphere");
    const std::list<SensorType const*> in(inputs.begin(), inputs.end());
    if (kind == "CSP")
      filter = std::make_unique<CSPSpatialFilter>("CSP", in, "csp", true);
    else
      filter = std::make_unique<ICASpatialFilter>("ICA", in, "ica", true);
    pugi::xml_node node = qextest::BuildFilter(doc, f);
    EXPECT_EQ(filter->Read(&trace, node), 0);
    EXPECT_EQ(filter->UpdateWeights(), 0);
  }
  ~Decomposition() { trace.ProcessingClose(); }

  Matrix Table() const {
    std::vector<VectorSensPair> table;
    filter->GetWeights(table);
    Matrix m;
    for (auto const& row : table) {
      m.emplace_back();
      for (auto const& w : row.weights) m.back().push_back(w.value);
    }
    return m;
  }
  std::unique_ptr<TComponentEditorForm> Form() {
    if (auto* csp = dynamic_cast<CSPSpatialFilter*>(filter.get()))
      return std::make_unique<TCSPEditorForm>(nullptr, csp, &trace);
    return std::make_unique<TICAEditorForm>(nullptr, dynamic_cast<ICASpatialFilter*>(filter.get()), &trace);
  }

  TraceInfoType trace;
  pugi::xml_document doc;
  std::vector<SensorType*> inputs;
  std::unique_ptr<DecomposingFilter> filter;
};

struct FlagCounter : FlagListener {
  explicit FlagCounter(ManagedFlag& flag) : FlagListener("count", flag) {}
  void PerformAction() override { ++count; }
  int count = 0;
};

void SetChecked(QTreeWidget* list, int row, bool on) {
  list->topLevelItem(row)->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

TEST(ComponentEditors, SwitchingAComponentOffGivesTheReferenceTable) {
  for (std::string kind : {"CSP", "ICA"}) {
    SCOPED_TRACE(kind);
    Decomposition d(kind);
    const Matrix expected = Ref(kind == "CSP" ? "TableCSPOff2" : "TableICAOff2");
    FlagCounter flag(d.filter->m_mfProcBaseFlag);
    auto form = d.Form();
    form->show();
    ASSERT_EQ(form->lvComponents->topLevelItemCount(), 4);
    EXPECT_EQ(form->lvComponents->topLevelItem(1)->text(0), QString::fromStdString(kind + ":2"));
    EXPECT_EQ(form->lvSourceMap->topLevelItemCount(), 4);

    SetChecked(form->lvComponents, 1, false);
    const Matrix table = d.Table();
    ASSERT_EQ(table.size(), 4u);
    // CSP rows are the table's entries from cell (1, 1); ICA rows the inputs
    // from (2, 2) under their names.
    const int first = kind == "CSP" ? 1 : 2;
    for (size_t r = 0; r < 4; ++r) {
      for (size_t c = 0; c < 4; ++c) {
        EXPECT_NEAR(table[r][c], expected[r][c], 1e-12) << r << "," << c;
        EXPECT_EQ(
            formkit::GridCell(form->sgWeights, static_cast<int>(c) + first, static_cast<int>(r) + first),
            formkit::GroupedText(expected[r][c], 5, 2));
      }
    }
    EXPECT_FALSE(d.filter->GetComponentStatus(d.filter->GetComponents()[1]));

    // Cancel puts the component back and raises nothing.
    form->BitBtnCancelClick();
    EXPECT_TRUE(d.filter->GetComponentStatus(d.filter->GetComponents()[1]));
    EXPECT_EQ(flag.count, 0);

    // OK keeps the change and raises the flag once.
    auto again = d.Form();
    again->show();
    SetChecked(again->lvComponents, 1, false);
    again->BitBtnOKClick();
    EXPECT_EQ(again->result(), QDialog::Accepted);
    EXPECT_FALSE(d.filter->GetComponentStatus(d.filter->GetComponents()[1]));
    EXPECT_EQ(flag.count, 1);

    // Closing the window is a Cancel too.
    auto closed = d.Form();
    closed->show();
    SetChecked(closed->lvComponents, 0, false);
    closed->close();
    EXPECT_FALSE(d.filter->GetComponentStatus(d.filter->GetComponents()[1]));
    EXPECT_TRUE(d.filter->GetComponentStatus(d.filter->GetComponents()[0]));
  }
}

TEST(ComponentEditors, SourceMapTakesTheMappableInputsAndCopiesAsText) {
  Decomposition d("CSP");
  auto form = d.Form();
  form->show();
  // A second showing fills nothing twice.
  form->hide();
  form->show();
  EXPECT_EQ(form->lvComponents->topLevelItemCount(), 4);
  ASSERT_EQ(form->GetElectrodes().size(), 2u);
  ASSERT_NE(form->GetMap(), nullptr);

  form->lvSourceMap->topLevelItem(2)->setSelected(true);
  const std::vector<double> w = d.filter->GetWeightsForComponent(d.filter->GetComponents()[2]);
  ASSERT_EQ(form->GetValues().size(), 2u);
  EXPECT_EQ(form->GetValues()[0], w[0]);  // A
  EXPECT_EQ(form->GetValues()[1], w[2]);  // C: B is no electrode

  QApplication::clipboard()->setText("kept");
  form->ButtonClipboardClick();
  const QString text = QApplication::clipboard()->text();
  const QStringList lines = text.split("\r\n");
  ASSERT_EQ(lines.size(), 3);  // two lines, each ending with CR LF
  EXPECT_TRUE(lines[2].isEmpty());
  const QStringList fields = lines[0].split('\t');
  ASSERT_EQ(fields.size(), 5);
  EXPECT_EQ(fields[0], "A");
  EXPECT_EQ(fields[1], formkit::GeneralText(w[0]));
  EXPECT_EQ(fields[2], "-0.5");
  EXPECT_EQ(fields[4], "0");

  // Without electrodes there is no map and the clipboard stays.
  TraceInfoType empty;
  TCSPEditorForm bare(nullptr, dynamic_cast<CSPSpatialFilter*>(d.filter.get()), &empty);
  bare.show();
  EXPECT_EQ(bare.GetMap(), nullptr);
  QApplication::clipboard()->setText("kept");
  bare.ButtonClipboardClick();
  EXPECT_EQ(QApplication::clipboard()->text(), "kept");
}

// Electrodes none of which has a position, or inputs typed Unknown (none an
// electrode): the source map page says so in place of a map, whichever
// component is chosen.
TEST(ComponentEditors, SourceMapOfElectrodesWithoutPositionsSaysSo) {
  struct Case {
    char const* kind;
    bool placed;
    int type;
  };
  for (Case c : {Case{"CSP", false, 0}, Case{"ICA", false, 0}, Case{"ICA", true, 0x2000000},
                 Case{"CSP", true, 0x2000000}}) {
    SCOPED_TRACE(std::string(c.kind) + (c.type ? " unknown" : " unplaced"));
    Decomposition d(c.kind, c.placed, c.type);
    auto form = d.Form();
    form->show();
    EXPECT_EQ(form->GetMap(), nullptr);
    form->lvSourceMap->topLevelItem(2)->setSelected(true);
    form->pbMap->resize(300, 300);
    const QImage shown = form->pbMap->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 64;
    EXPECT_GT(dark, 50) << "no words drawn";
  }
}

TEST(ComponentEditors, IcaGridsFollowTheInputAndOutputCounts) {
  // An ICA filter of 19 inputs whose outputs are the first 10 of them.
  struct TenOutputs : ICASpatialFilter {
    using ICASpatialFilter::ICASpatialFilter;
    void KeepOutputs(size_t n) { m_sensorsOut.resize(n); }
  };
  TraceInfoType trace;
  std::list<SensorType const*> inputs;
  for (int i = 0; i < 19; ++i) {
    auto* s = new SensorType(("E" + std::to_string(i + 1)).c_str(), 500, 0x20001, true, Sensor::Physical);
    trace.AddSensor(i, s);
    inputs.push_back(s);
  }
  TenOutputs filter("ICA", inputs, "ica", true);
  filter.Init(nullptr, &trace);
  filter.KeepOutputs(10);
  TICAEditorForm form(nullptr, &filter, &trace);
  form.FormActivate();
  EXPECT_EQ(formkit::GridRows(form.sgWeights), 21);
  EXPECT_EQ(formkit::GridColumns(form.sgWeights), 12);
  EXPECT_EQ(formkit::GridRows(form.sgICAMatrix), 20);
  EXPECT_EQ(formkit::GridColumns(form.sgICAMatrix), 11);
  EXPECT_EQ(formkit::GridRows(form.sgICAInvWeights), 20);
  EXPECT_EQ(formkit::GridColumns(form.sgICAInvWeights), 11);
  EXPECT_EQ(formkit::GridCell(form.sgWeights, 1, 2), "E1");
  EXPECT_EQ(formkit::GridCell(form.sgWeights, 2, 1), "E1");
  EXPECT_EQ(formkit::GridCell(form.sgWeights, 11, 1), "E10");
  EXPECT_EQ(formkit::GridCell(form.sgWeights, 1, 20), "E19");
  // No component of the trace: the inverse grid stays empty.
  EXPECT_EQ(formkit::GridCell(form.sgICAInvWeights, 1, 1), "");
  // The identity table: input 1's weight on output 1.
  EXPECT_EQ(formkit::GridCell(form.sgWeights, 2, 2), formkit::GroupedText(1.0, 5, 2));
  ASSERT_EQ(form.PageControl1->count(), 4);
  EXPECT_EQ(form.PageControl1->tabText(3), "Inv W Matrix (A exp(-1))");
}

TEST(ComponentEditors, ViewAllHandsTheMatricesToTheMaps) {
  Decomposition d("CSP");
  TCSPEditorForm form(nullptr, dynamic_cast<CSPSpatialFilter*>(d.filter.get()), &d.trace);
  form.show();
  EasyMat<double> W, A;
  std::list<SensorType const*> brain;
  form.PrepareViewAll(W, A, brain);
  EXPECT_EQ(brain.size(), 2u);
  // The grid by inputs and outputs, from row and column 2.
  EXPECT_EQ(formkit::GridRows(form.sgWeights), 6);
  EXPECT_EQ(formkit::GridColumns(form.sgWeights), 6);
  const Matrix table = d.Table();
  EXPECT_EQ(formkit::GridCell(form.sgWeights, 2, 2), formkit::GroupedText(table[0][0], 5, 2));
  EXPECT_EQ(formkit::GridCell(form.sgWeights, 1, 1), "");
  // The matrices as they are, over the electrodes (inputs A and C): W one row
  // a component, A one row an electrode, so that column k is pattern k.
  const Matrix w = Ref("W"), inv = Ref("InvCSP");
  ASSERT_EQ(W.GetRowCount(), 4u);
  ASSERT_EQ(W.GetColCount(), 2u);
  ASSERT_EQ(A.GetRowCount(), 2u);
  ASSERT_EQ(A.GetColCount(), 4u);
  const size_t input[2] = {0, 2};
  for (size_t k = 0; k < 4; ++k)
    for (size_t e = 0; e < 2; ++e) {
      EXPECT_DOUBLE_EQ(W[k][e], w[k][input[e]]);
      EXPECT_DOUBLE_EQ(A[e][k], inv[input[e]][k]);
    }

  // The modal maps window opens over the editor and closes.
  QTimer::singleShot(0, [] {
    if (auto* maps = dynamic_cast<TCSPFiltersMapForm*>(QApplication::activeModalWidget())) maps->accept();
  });
  form.ButtonView->click();
  EXPECT_EQ(form.lvComponents->topLevelItemCount(), 4);
}

TEST(ComponentEditors, EditTakesOnlyItsKind) {
  Decomposition csp("CSP");
  Decomposition ica("ICA");
  CSPEditor cspEditor(nullptr);
  ICAEditor icaEditor(nullptr);
  EXPECT_FALSE(cspEditor.Edit(ica.filter.get(), &ica.trace, nullptr));
  EXPECT_FALSE(icaEditor.Edit(csp.filter.get(), &csp.trace, nullptr));
  EXPECT_FALSE(cspEditor.Edit(nullptr, &csp.trace, nullptr));
  // Closes the editor form about to run modally with OK or Cancel.
  auto closeWith = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      if (auto* form = dynamic_cast<TComponentEditorForm*>(QApplication::activeModalWidget()))
        ok ? form->BitBtnOK->click() : form->BitBtnCancel->click();
    });
  };
  for (bool ok : {true, false}) {
    closeWith(ok);
    EXPECT_EQ(cspEditor.Edit(csp.filter.get(), &csp.trace, nullptr), ok);
    closeWith(ok);
    EXPECT_EQ(icaEditor.Edit(ica.filter.get(), &ica.trace, nullptr), ok);
  }
}

// The two pages of each editor as they first show: every component listed and switched on, and
// the chosen component's map coloured high on the side of its larger weight (A at the left, C at
// the right).
TEST(ComponentEditors, PicturesListTheComponentsAndMapTheChosenOne) {
  for (std::string kind : {"CSP", "ICA"}) {
    SCOPED_TRACE(kind);
    Decomposition d(kind);
    auto form = d.Form();
    form->show();
    form->lvSourceMap->topLevelItem(0)->setSelected(true);
    formkittest::SaveScreenshot(*form, kind + "EditorWeights");
    ASSERT_EQ(form->lvComponents->topLevelItemCount(), 4);
    for (int i = 0; i < 4; ++i) {
      QTreeWidgetItem* item = form->lvComponents->topLevelItem(i);
      EXPECT_EQ(item->text(0).toStdString(), kind + ":" + std::to_string(i + 1));
      EXPECT_EQ(item->checkState(0), Qt::Checked);
      EXPECT_TRUE(form->lvComponents->viewport()->rect().contains(form->lvComponents->visualItemRect(item)));
    }

    form->PageControl1->setCurrentIndex(1);
    const QImage page = form->grab().toImage();
    formkittest::SaveScreenshot(*form, kind + "EditorSourceMode");
    const QRect map(form->pbMap->mapTo(form.get(), QPoint()), form->pbMap->size());
    ASSERT_TRUE(form->rect().contains(map));
    EXPECT_GT(formkittest::CountPixels(page, map, [](QColor const& c) { return c.saturation() > 120; }),
              map.width() * map.height() / 4);
    const std::vector<double> w = d.filter->GetWeightsForComponent(d.filter->GetComponents()[0]);
    ASSERT_EQ(w.size(), 4u);
    ASSERT_NE(w[0], w[2]);
    // The rainbow runs from red (low) to blue (high).
    const int y = map.center().y();
    const int left = page.pixelColor(map.left() + map.width() * 3 / 10, y).hue();
    const int right = page.pixelColor(map.left() + map.width() * 7 / 10, y).hue();
    EXPECT_EQ(left > right, w[0] > w[2]) << "hues " << left << " and " << right << " for " << w[0] << ", " << w[2];
  }
}
