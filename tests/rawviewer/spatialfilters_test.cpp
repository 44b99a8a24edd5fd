// The spatial filters a native recording keeps (a CSP and an ICA filter),
// driven as a user drives them in the recording viewer: the side bar's
// Processors page, Tools > "Processors..." and the filters' editors, the maps
// of their components, and what closing the file writes back. The tables are
// numpy's (spatial_filters_reference.txt, made by make_spatial_filters.py);
// the recording is written by the native writer with the filter elements laid
// out as the ICA program and the classifier write them.
#include "tracecore/spatialfilters.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QMenu>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <sstream>

#include "formkit/filters/componenteditors.h"
#include "formkit/filters/cspmaps.h"
#include "formkit/filters/processorsform.h"
#include "formkit/helpers/gridcells.h"
#include "formkit/helpers/numbertext.h"
#include "qexformat/native_fixture.h"
#include "support/test_modal.h"
#include "support/test_shots.h"
#include "tracecore/recording/montage.h"
#include "tracecore/spatialfilters_fixture.h"
#include "viewers/shared/sidebar/formlistenerproc.h"
#include "viewers/shared/sidebar/liveforms.h"
#include "viewers/shared/sidebar/sidebartrax.h"
#include "viewers/shared/tracewindow/tracceex.h"
#include "workbench_fixture.h"

namespace {

using Matrix = qextest::Matrix;

// Gives a table of the reference file by name, as a copy. An unknown name or a file that cannot be
// read fails the test and gives an empty matrix.
Matrix Ref(char const* name) {
  // The lambda runs on the first call only; later calls use the tables already read.
  static const std::map<std::string, Matrix> tables = [] {
    std::map<std::string, Matrix> out;
    std::ifstream in(std::string(QEX_TEST_SOURCE_DIR) + "/spatial_filters_reference.txt");
    std::string key;
    size_t rows = 0, cols = 0;
    // Each table is a name, its numbers of rows and columns, then its values row by row. Line
    // breaks do not matter, and reading stops at the first head that is not complete.
    while (in >> key >> rows >> cols) {
      Matrix m(rows, std::vector<double>(cols));
      for (auto& row : m)
        for (double& v : row) in >> v;
      out[key] = m;
    }
    return out;
  }();
  auto it = tables.find(name);
  EXPECT_NE(it, tables.end()) << name;
  return it == tables.end() ? Matrix() : it->second;
}

// The order is that of the rows in the inverse tables: row 0 belongs to Fz, row 3 to Pz.
const std::vector<std::string> kElectrodes = {"Fz", "C3", "C4", "Pz"};

// Changes the CSP element before the header is written.
using Spoil = std::function<void(pugi::xml_node csp)>;

// rec.qex in dir: four electrodes, 4 s at 256 Hz, an ICA filter as the ICA
// program lays it out (components and rows named IC_1 ...) and a CSP filter
// with the components' default names. Its path. Other `labels` and `type`
// are those of every sensor and of the filters' inputs.
std::string WriteRecording(std::string const& dir, Spoil const& spoil = {},
                           std::vector<std::string> const& labels = kElectrodes,
                           int type = tracecore::TypeCode::EEG) {
  qextest::NativeSpec spec;
  spec.seconds = 4;
  spec.sensors = labels;
  spec.sensorType = type;
  // A sine of its own frequency for each sensor, so no two channels are alike. Sensor 0 at sample
  // 10 is 20 * sin(0.5), about 9.59.
  spec.value = [](int i, long long k) { return static_cast<float>(20.0 * std::sin(0.05 * (i + 1) * k)); };
  const std::string path = dir + "/rec.qex";
  EXPECT_EQ(qextest::WriteNative(path, spec), 0);
  int result = -1;
  // The plain recording is written first and opened again, because the filters are added to the
  // XML header of an open recording.
  auto r = qextest::OpenNative(path, result);
  EXPECT_EQ(result, 0);
  pugi::xml_node doc = r->GetHelper()->GetXMLDocRoot();
  // ICA is built before CSP, and the tests depend on that order: they expect ICA as the first
  // filter in the header and the names "1:ICA" and "2:CSP" in the messages.
  qextest::FilterXml ica;
  ica.type = "ICA";
  ica.labels = labels;
  ica.components = 4;
  // The chained assignment gives components, aliases and rows the same four names. The CSP filter
  // below sets none of them and takes the defaults.
  ica.compNames = ica.aliases = ica.rowNames = {"IC_1", "IC_2", "IC_3", "IC_4"};
  ica.method = "FastICA";
  ica.version = "1.0";
  ica.w = Ref("WICA");
  ica.sphere = Ref("Sphere");
  ica.invw = Ref("AICA");
  qextest::BuildFilter(doc, ica);
  qextest::FilterXml csp;
  csp.type = "CSP";
  csp.labels = labels;
  csp.components = 4;
  csp.method = "CSP";
  csp.w = Ref("WCSP");
  csp.invw = Ref("ACSP");
  pugi::xml_node element = qextest::BuildFilter(doc, csp);
  // An empty function tests as false, so by default the element stays as built. A spoiler has to
  // run before the close below, which writes the header.
  if (spoil) spoil(element);
  r->FileClose();
  return path;
}

// The header file as it is on disk now.
struct Header {
  // Reads the XML directly, without the recording classes, so the tests see what was saved and not
  // how the viewer understands it.
  explicit Header(std::string const& path) { loaded = doc.load_file(path.c_str()); }
  // The filter elements under the root, in file order. The nodes are handles into doc, so they are
  // good only as long as this Header exists.
  std::vector<pugi::xml_node> Filters() const {
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node f = doc.first_child().child("SpatialFilter"); f; f = f.next_sibling("SpatialFilter"))
      out.push_back(f);
    return out;
  }
  // One matrix row for each Comp element and one value for each Sensor in it. Rows may differ in
  // length, so a table with a missing value shows up in a comparison.
  static Matrix Table(pugi::xml_node element) {
    Matrix m;
    for (pugi::xml_node row = element.child("Comp"); row; row = row.next_sibling("Comp")) {
      m.emplace_back();
      for (pugi::xml_node s = row.child("Sensor"); s; s = s.next_sibling("Sensor"))
        m.back().push_back(s.attribute("Value").as_double());
    }
    return m;
  }
  // The attributes as text, so the spelling "true" or "false" is checked too.
  static std::vector<std::string> Enabled(pugi::xml_node filter) {
    std::vector<std::string> out;
    for (pugi::xml_node c = filter.child("Components").child("Comp"); c; c = c.next_sibling("Comp"))
      out.push_back(c.attribute("Enabled").value());
    return out;
  }
  pugi::xml_document doc;
  bool loaded = false;
};

// The recording opened through File > "EEG Mode Open", its trace window in front.
class SpatialFilters : public ::testing::Test {
 protected:
  bool Open(std::string const& file) {
    path = file;
    if (!wb.Open(path) || GW().GetNumWindows() < 1) return false;
    window = dynamic_cast<TracceEx*>(*GW().GetWinBegin());
    if (!window) return false;
    recording = window->GetRecording();
    // Set by hand so that the commands a test runs later find this window as the current one.
    GW().m_pCurrentChild = window;
    if (!window->GetSideBar()) window->CreateSideBar();
    QApplication::processEvents();
    return recording != nullptr;
  }
  // Closing is what saves the changes, so the tests call this before they read the header. The
  // pointers are cleared since they must not be used once the file is closed. TearDown calls it as
  // well, for tests that end with the file open.
  void Close() {
    if (wb.client()) wb.client()->CmFileClose();
    QApplication::processEvents();
    window = nullptr;
    recording = nullptr;
  }
  void TearDown() override { Close(); }

  // The first processor of exactly that class or one derived from it, or null if there is none, as
  // when the recording's filter was refused. The recording must be open.
  template <class Filter>
  Filter* Find() const {
    for (ProcBase* p : recording->GetTIT()->GetProcessors())
      if (auto* f = dynamic_cast<Filter*>(p)) return f;
    return nullptr;
  }
  std::vector<std::string> SensorNames() const {
    std::list<SensorType const*> all;
    // Asks for all sensors, so those a spatial filter adds for its components are in the list as
    // well.
    recording->GetTIT()->GetSensorsList(all, Sensor::All);
    std::vector<std::string> names;
    for (SensorType const* s : all) names.push_back(s->GetName());
    return names;
  }
  std::vector<std::string> UnipolarLabels() const {
    std::vector<std::string> labels;
    MontageType* uni = recording->GetMontageList().GetUniMtg();
    for (auto it = uni->BeginChn(); it != uni->EndChn(); ++it) labels.push_back(it->GetLabel());
    return labels;
  }
  // The side bar's Processors page with the row of that family chosen.
  TFormListenerProc* ChooseOnSideBar(char const* family) {
    // Choosing the row also makes the page build its live form, which the tests then get from
    // GetLiveForm. If no row has the family, the choice stays as it was.
    TFormListenerProc* page = window->GetProcPage();
    if (!page) return nullptr;
    for (int i = 0; i < page->lvProcessors->topLevelItemCount(); ++i)
      if (page->lvProcessors->topLevelItem(i)->text(1) == family)
        page->lvProcessors->setCurrentItem(page->lvProcessors->topLevelItem(i));
    return page;
  }
  // Tools > "Processors...", the row of that family, "Edit...": `answer` runs
  // on the editor, which it must close; the processors window closes after.
  bool EditThroughTools(char const* family, std::function<void(TComponentEditorForm*)> answer) {
    QMenu* tools = wb.ToolsMenu();
    if (!tools) return false;
    // Brings the menu's enabled states up to date first, because trigger does nothing on a
    // disabled QAction.
    wb.frame()->UpdateCommands();
    QAction* item = nullptr;
    // The ampersand that marks the shortcut letter is taken out before the texts are compared.
    for (QAction* a : tools->actions())
      if (a->text().remove('&') == "Processors...") item = a;
    if (!item) return false;
    bool edited = false;
    // Set up before the item is triggered, since the trigger returns only when the processors
    // window has closed. The editor is modal in turn, so its answer is set up inside this one,
    // just before the click on the edit button.
    qextest::AnswerNextModal<TFormProcessors>([&](TFormProcessors* form) {
      for (int i = 0; i < form->lvMonopolar->topLevelItemCount(); ++i)
        if (form->lvMonopolar->topLevelItem(i)->text(1) == family)
          form->lvMonopolar->setCurrentItem(form->lvMonopolar->topLevelItem(i));
      // If the button is disabled no editor opens, edited stays false and the caller's check
      // fails, but the window is still closed below.
      if (form->BtnMonoEdit->isEnabled()) {
        qextest::AnswerNextModal<TComponentEditorForm>([&](TComponentEditorForm* editor) {
          edited = true;
          answer(editor);
        });
        form->BtnMonoEdit->click();
      }
      form->BitBtn1->click();
    });
    item->trigger();
    QApplication::processEvents();
    return edited;
  }

  // Declared before the workbench and so destroyed after it, which keeps it alive for boxes shown
  // while the workbench goes down.
  rawtest::Boxes boxes;
  rawtest::Workbench wb;
  std::string path;
  TracceEx* window = nullptr;
  EEGFileInfoType* recording = nullptr;
};

// Part of the question asked on closing. Its presence or absence tells whether a change to the
// processors was noticed.
constexpr char kModified[] = "Some Processors have been modified";

TEST_F(SpatialFilters, SavingTheSideBarsChoiceKeepsBothFiltersWhole) {
  const std::string dir = qextest::MakeTempDir("sidebar");
  ASSERT_TRUE(Open(WriteRecording(dir)));
  ASSERT_NE(Find<CSPSpatialFilter>(), nullptr);
  ASSERT_NE(Find<ICASpatialFilter>(), nullptr);

  // Processors page: ICA chosen, its second component switched off, Apply.
  TFormListenerProc* page = ChooseOnSideBar("ICA");
  ASSERT_NE(page, nullptr);
  // The cast also checks that the chosen row brought up the ICA form and not that of another
  // filter.
  auto* live = dynamic_cast<TFormICA*>(page->GetLiveForm());
  ASSERT_NE(live, nullptr);
  live->lvComponents->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
  live->ButtonApply->click();
  // The apply button changes only the open recording. The header is written during the close, so
  // it is read after this.
  Close();
  EXPECT_TRUE(boxes.Saw(kModified));

  const Header header(path);
  ASSERT_TRUE(header.loaded);
  const std::vector<pugi::xml_node> filters = header.Filters();
  ASSERT_EQ(filters.size(), 2u) << "a save drops no filter";
  EXPECT_STREQ(filters[0].attribute("Type").value(), "ICA");
  EXPECT_STREQ(filters[1].attribute("Type").value(), "CSP");
  // Only the second ICA component is off. The CSP flags must not change along with it, although
  // both filters are saved together.
  EXPECT_EQ(Header::Enabled(filters[0]), (std::vector<std::string>{"true", "false", "true", "true"}));
  EXPECT_EQ(Header::Enabled(filters[1]), (std::vector<std::string>{"true", "true", "true", "true"}));
  // The CSP filter is written back whole, to the last digit.
  EXPECT_EQ(Header::Table(filters[1].child("Weights")), Ref("WCSP"));
  EXPECT_EQ(Header::Table(filters[1].child("InvertedWeights")), Ref("ACSP"));
  EXPECT_STREQ(filters[1].child("Method").attribute("Name").value(), "CSP");

  // Opened again, both filters are there and the choice is kept.
  ASSERT_TRUE(Open(path));
  ICASpatialFilter* ica = Find<ICASpatialFilter>();
  CSPSpatialFilter* csp = Find<CSPSpatialFilter>();
  ASSERT_NE(ica, nullptr);
  ASSERT_NE(csp, nullptr);
  EXPECT_FALSE(ica->GetComponentStatus(ica->GetComponents()[1]));
  std::vector<VectorSensPair> a;
  csp->GetConstInvW(a);
  ASSERT_EQ(a.size(), 4u);
  // The inverse comes as one entry for each electrode with a weight for each component, so entry
  // 2, weight 1 is row 2, column 1 of the table. Exact equality shows that no digit was lost in
  // the file.
  EXPECT_EQ(a[2].weights[1].value, Ref("ACSP")[2][1]);
}

TEST_F(SpatialFilters, AnEditorsOkIsSavedWithTheRecording) {
  // Both editors derive from the same form, so the same steps run for each. Every turn writes a
  // recording of its own.
  for (char const* family : {"ICA", "CSP"}) {
    SCOPED_TRACE(family);
    // Cleared so that the check after the close sees only this turn's boxes. The second half of
    // the turn does it again, because the question from the first would still be there.
    boxes.boxes.clear();
    ASSERT_TRUE(Open(WriteRecording(qextest::MakeTempDir(family))));
    // Unticked in the editor and kept with OK; the grid never shows "-0.00".
    QStringList minusZero;
    const bool edited = EditThroughTools(family, [&](TComponentEditorForm* editor) {
      editor->lvComponents->topLevelItem(2)->setCheckState(0, Qt::Unchecked);
      // A weight such as -0.001 rounds to zero at two decimals and could keep its minus sign. The
      // unwanted text is built with the same formatter, so the check follows its width and decimal
      // mark.
      for (int r = 0; r < editor->sgWeights->rowCount(); ++r)
        for (int c = 0; c < editor->sgWeights->columnCount(); ++c)
          if (formkit::GridCell(editor->sgWeights, c, r) == "-" + formkit::GroupedText(0.0, 5, 2))
            minusZero << QString("%1,%2").arg(c).arg(r);
      editor->BitBtnOK->click();
    });
    ASSERT_TRUE(edited);
    EXPECT_TRUE(minusZero.isEmpty()) << minusZero.join(' ').toStdString();
    Close();
    EXPECT_TRUE(boxes.Saw(kModified)) << "the close asks, as it does after the side bar";
    const Header header(path);
    ASSERT_EQ(header.Filters().size(), 2u);
    // The filter's place in the header is the order of writing: ICA 0, CSP 1.
    const pugi::xml_node filter = header.Filters()[std::string(family) == "ICA" ? 0 : 1];
    EXPECT_EQ(Header::Enabled(filter), (std::vector<std::string>{"true", "true", "false", "true"}));

    // Cancel keeps nothing and the close does not ask.
    boxes.boxes.clear();
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(EditThroughTools(family, [](TComponentEditorForm* editor) {
      // The tick is changed on purpose before cancelling. Without a change, the missing question
      // would prove nothing about Cancel.
      editor->lvComponents->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
      editor->BitBtnCancel->click();
    }));
    Close();
    EXPECT_FALSE(boxes.Saw(kModified));
  }
}

// Each case damages the CSP element in one way. The recording must still open, name the reason,
// leave out the filter with its sensors and channels, keep the ICA filter, and save the damaged
// element unchanged.
TEST_F(SpatialFilters, ARefusedFilterSaysWhyAndTakesItsChannelsWithIt) {
  struct Case {
    char const* name;
    Spoil spoil;
    char const* why;
  };
  // Finds a table cell by row and column counted from 0, while the messages count rows from 1: row
  // 1 here is "row 2" in the text expected below.
  auto sensor = [](pugi::xml_node csp, char const* table, int row, int column) {
    pugi::xml_node r = csp.child(table).child("Comp");
    for (int i = 0; i < row; ++i) r = r.next_sibling("Comp");
    pugi::xml_node s = r.child("Sensor");
    for (int i = 0; i < column; ++i) s = s.next_sibling("Sensor");
    return s;
  };
  const std::vector<Case> cases = {
      {"short row",
       [&](pugi::xml_node csp) {
         pugi::xml_node s = sensor(csp, "Weights", 1, 3);
         // Takes the last of four values out of the row, which leaves the three that the message
         // reports.
         s.parent().remove_child(s);
       },
       "row 2 of its \"Weights\" table holds 3 values where it has 4 components"},
      {"inverse not matching",
       [](pugi::xml_node csp) {
         pugi::xml_node inv = csp.child("InvertedWeights");
         // Drops the last row of the inverse. Each remaining row is complete, so only the
         // comparison of the two tables can find it.
         inv.remove_child(inv.last_child());
       },
       "its tables do not fit together"},
      {"infinite value",
       [&](pugi::xml_node csp) {
         // 1e400 is beyond the range of a double, about 1.8e308, so it reads as infinity although
         // it is written like a number.
         sensor(csp, "InvertedWeights", 0, 2).attribute("Value").set_value("1e400");
       },
       "the value \"1e400\" in row 1 of its \"InvertedWeights\" table is not a finite number"},
      {"undefined value",
       [&](pugi::xml_node csp) { sensor(csp, "Weights", 3, 0).attribute("Value").set_value("nan"); },
       "the value \"nan\" in row 4 of its \"Weights\" table is not a finite number"},
      {"text value",
       [&](pugi::xml_node csp) { sensor(csp, "Weights", 2, 1).attribute("Value").set_value("abc"); },
       "the value \"abc\" in row 3 of its \"Weights\" table is not a finite number"},
      {"number followed by text",
       [&](pugi::xml_node csp) { sensor(csp, "InvertedWeights", 1, 0).attribute("Value").set_value("0.5x"); },
       "the value \"0.5x\" in row 2 of its \"InvertedWeights\" table is not a finite number"},
      {"sensor the recording lacks",
       [&](pugi::xml_node csp) { sensor(csp, "Weights", 1, 2).attribute("Label").set_value("Zz9"); },
       "row 2 of its \"Weights\" table names the sensor \"Zz9\", which the recording does not hold"},
  };
  for (Case const& c : cases) {
    SCOPED_TRACE(c.name);
    boxes.boxes.clear();
    ASSERT_TRUE(Open(WriteRecording(qextest::MakeTempDir(c.name), c.spoil)));
    EXPECT_EQ(Find<CSPSpatialFilter>(), nullptr);
    ASSERT_NE(Find<ICASpatialFilter>(), nullptr);
    // The box may hold other text too, so the filter's name and the reason are looked for as part
    // of it, in any box shown.
    bool said = false;
    for (auto const& box : boxes.boxes)
      if (box.text.find("\"2:CSP\" is not used: " + std::string(c.why)) != std::string::npos) said = true;
    EXPECT_TRUE(said) << (boxes.boxes.empty() ? std::string("no box") : boxes.boxes.back().text);
    // Component sensors and their channels carry the filter's name, so no name may contain "CSP"
    // once the filter is refused.
    for (std::string const& name : SensorNames()) EXPECT_EQ(name.find("CSP"), std::string::npos) << name;
    for (std::string const& label : UnipolarLabels())
      EXPECT_EQ(label.find("CSP"), std::string::npos) << label;

    // A save keeps the element it could not use, as it was.
    const std::string before = [&] {
      std::ostringstream os;
      // The element is printed to text to compare it whole. The temporary Header lives to the end
      // of this statement, so its node is still good while it prints.
      Header(path).Filters()[1].print(os);
      return os.str();
    }();
    // The ICA filter is changed only to make the close save the file. Without a save the CSP
    // element would be unchanged in any case.
    TFormListenerProc* page = ChooseOnSideBar("ICA");
    ASSERT_NE(page, nullptr);
    auto* live = dynamic_cast<TFormICA*>(page->GetLiveForm());
    ASSERT_NE(live, nullptr);
    live->lvComponents->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    live->ButtonApply->click();
    Close();
    const Header header(path);
    ASSERT_EQ(header.Filters().size(), 2u);
    std::ostringstream after;
    header.Filters()[1].print(after);
    EXPECT_EQ(after.str(), before);
    // Shows that the save really took place, so the equality above is about a header written anew.
    EXPECT_EQ(Header::Enabled(header.Filters()[0]).front(), "false");
  }
}

TEST_F(SpatialFilters, AnICAWeightThatIsNoNumberIsNamedAsSuch) {
  // The sphere is sized by the weights: a refused weight must be the reason
  // given, not the sphere's size that follows from it.
  struct Case {
    char const* table;
    int row;
    char const* value;
  };
  // Rows count from 0 here and from 1 in the message, so "abc" in row 1 is reported in row 2.
  const Case cases[] = {{"Weights", 1, "abc"}, {"Weights", 0, "nan"}, {"InvertedWeights", 2, "1e400"}};
  for (Case const& c : cases) {
    SCOPED_TRACE(std::string(c.table) + " " + c.value);
    boxes.boxes.clear();
    const std::string dir = qextest::MakeTempDir("icaword");
    ASSERT_TRUE(Open(WriteRecording(dir, [&](pugi::xml_node csp) {
      // The spoiler is handed the CSP element. The ICA element was written just before it, so it
      // is reached as the previous sibling.
      pugi::xml_node row = csp.previous_sibling("SpatialFilter").child(c.table).child("Comp");
      for (int i = 0; i < c.row; ++i) row = row.next_sibling("Comp");
      // The second value of the row is replaced. The others stay good, so the message can only
      // come from this one.
      row.child("Sensor").next_sibling("Sensor").attribute("Value").set_value(c.value);
    })));
    EXPECT_EQ(Find<ICASpatialFilter>(), nullptr);
    // A refused ICA filter must not take the CSP filter after it along.
    EXPECT_NE(Find<CSPSpatialFilter>(), nullptr);
    const std::string why = "\"1:ICA\" is not used: the value \"" + std::string(c.value) + "\" in row " +
                            std::to_string(c.row + 1) + " of its \"" + c.table +
                            "\" table is not a finite number.";
    bool said = false;
    for (auto const& box : boxes.boxes)
      if (box.text.find(why) != std::string::npos) said = true;
    EXPECT_TRUE(said) << (boxes.boxes.empty() ? std::string("no box") : boxes.boxes.back().text);
    Close();
  }
}

// Inputs typed Unknown, as a conversion leaves labels such as "EEG Fp2-Ref":
// the source map of a chosen component says why there is no map.
TEST_F(SpatialFilters, ASourceMapOfUnknownInputsSaysWhyItIsEmpty) {
  ASSERT_TRUE(Open(WriteRecording(qextest::MakeTempDir("unknownmaps"), {},
                                  {"EEG Fz-Ref", "EEG C3-Ref", "EEG C4-Ref", "EEG Pz-Ref"},
                                  tracecore::TypeCode::Unknown)));
  // Starts below any possible count, so if the answer never ran the check at the end would fail
  // too.
  int dark = -1;
  ASSERT_TRUE(EditThroughTools("ICA", [&](TComponentEditorForm* editor) {
    editor->PageControl1->setCurrentIndex(1);
    editor->lvSourceMap->topLevelItem(0)->setSelected(true);
    QApplication::processEvents();
    const QImage shown = editor->pbMap->grab().toImage();
    dark = 0;
    // Counts the pixels darker than a quarter of the grey range; each comparison adds 0 or 1. Text
    // drawn in a dark colour gives many of them, an empty picture none.
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x) dark += qGray(shown.pixel(x, y)) < 64;
    qextest::SaveShot(editor, "ica-editor-source-unknown");
    editor->BitBtnCancel->click();
  }));
  EXPECT_GT(dark, 50) << "no words drawn";
}

TEST_F(SpatialFilters, AComponentsMapShowsItsPattern) {
  ASSERT_TRUE(Open(WriteRecording(qextest::MakeTempDir("maps"))));
  // ICA:3 on the source page: column 3 of the inverse, an electrode a row.
  const Matrix aica = Ref("AICA");
  // The results are kept out here because the editor is closed by the time they are compared with
  // the reference.
  std::vector<double> values;
  QStringList clipboard;
  bool blankBefore = false, drawnAfter = false;
  int paletteRows = 0;
  ASSERT_TRUE(EditThroughTools("ICA", [&](TComponentEditorForm* editor) {
    editor->PageControl1->setCurrentIndex(1);
    QApplication::processEvents();
    // Nothing is drawn before a component is chosen.
    const QImage before = editor->pbMap->grab().toImage();
    blankBefore = true;
    // One pixel that is not pure white is enough to say that something was drawn.
    for (int y = 0; y < before.height(); ++y)
      for (int x = 0; x < before.width(); ++x)
        if (before.pixel(x, y) != qRgb(255, 255, 255)) blankBefore = false;
    qextest::SaveShot(editor, "ica-editor-source-before");
    // A set keeps each vertical position once, so its size is the number of button rows.
    std::set<int> rows;
    for (QAbstractButton* b : editor->rgPalette->buttons()) rows.insert(b->y());
    paletteRows = static_cast<int>(rows.size());

    // The items count from 0, so item 2 is the third component, ICA:3.
    editor->lvSourceMap->topLevelItem(2)->setSelected(true);
    QApplication::processEvents();
    values = editor->GetValues();
    const QImage after = editor->pbMap->grab().toImage();
    // The outer condition ends the search after the first row with a coloured pixel.
    for (int y = 0; y < after.height() && !drawnAfter; ++y)
      for (int x = 0; x < after.width(); ++x)
        if (after.pixel(x, y) != qRgb(255, 255, 255)) drawnAfter = true;
    qextest::SaveShot(editor, "ica-editor-source-ica3");
    editor->ButtonClipboard->click();
    // Empty parts are skipped, so a line end after the last electrode does not count as a fifth
    // line.
    clipboard = QApplication::clipboard()->text().split("\r\n", Qt::SkipEmptyParts);
    editor->PageControl1->setCurrentIndex(0);
    qextest::SaveShot(editor, "ica-editor-weights");
    // Cancelled, so that looking at the maps leaves the recording unchanged.
    editor->BitBtnCancel->click();
  }));
  EXPECT_TRUE(blankBefore);
  EXPECT_TRUE(drawnAfter);
  EXPECT_EQ(paletteRows, 1) << "three columns: one row of choices";
  // Fatal, as the loop below indexes both lists by electrode.
  ASSERT_EQ(values.size(), 4u);
  ASSERT_EQ(clipboard.size(), 4);
  for (size_t e = 0; e < 4; ++e) {
    // Column 2 of the inverse, read down the electrodes. Reading along row 2 instead would give
    // one electrode's weights for all components.
    EXPECT_DOUBLE_EQ(values[e], aica[e][2]) << kElectrodes[e];
    const QStringList fields = clipboard[static_cast<int>(e)].split('\t');
    // The first two of the five fields are compared: the electrode's name and its value in the
    // general number format.
    ASSERT_EQ(fields.size(), 5);
    EXPECT_EQ(fields[0].toStdString(), kElectrodes[e]);
    EXPECT_EQ(fields[1], formkit::GeneralText(aica[e][2]));
  }

  // CSP: "View All..." shows A as it is, one row an electrode, and W one row
  // a component, as the classifier's maps do.
  const Matrix acsp = Ref("ACSP"), wcsp = Ref("WCSP");
  bool shown = false;
  std::vector<double> cspValues;
  ASSERT_TRUE(EditThroughTools("CSP", [&](TComponentEditorForm* editor) {
    // The button for all maps is found only on the CSP editor, so the common form is cast to it.
    auto* csp = dynamic_cast<TCSPEditorForm*>(editor);
    ASSERT_NE(csp, nullptr);
    csp->PageControl1->setCurrentIndex(1);
    csp->lvSourceMap->topLevelItem(0)->setSelected(true);
    QApplication::processEvents();
    cspValues = csp->GetValues();
    qextest::SaveShot(csp, "csp-editor-source-csp1");
    // Set up before the click on the view button below, which returns only when the maps window
    // has closed.
    qextest::AnswerNextModal<TCSPFiltersMapForm>([&](TCSPFiltersMapForm* maps) {
      shown = true;
      qextest::SaveShot(maps, "csp-filters-maps");
      for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
          // Row 0 and column 0 of the grids are left for headings, hence the + 1, and GridCell
          // takes the column first. The value acsp[2][1] is therefore looked for in column 2, row
          // 3.
          EXPECT_EQ(formkit::GridCell(maps->sg_a, j + 1, i + 1), formkit::FixedText(acsp[i][j], 6, 3))
              << i << "," << j;
          EXPECT_EQ(formkit::GridCell(maps->sg_w, j + 1, i + 1), formkit::FixedText(wcsp[i][j], 6, 3))
              << i << "," << j;
        }
      maps->accept();
    });
    csp->ButtonView->click();
    csp->BitBtnCancel->click();
  }));
  // The checks on the two grids sit inside the answer, so without this a maps window that never
  // opened would pass unseen.
  EXPECT_TRUE(shown);
  ASSERT_EQ(cspValues.size(), 4u);
  // Item 0 is the first component, so its map is column 0 of the inverse, again one value for each
  // electrode.
  for (size_t e = 0; e < 4; ++e) EXPECT_DOUBLE_EQ(cspValues[e], acsp[e][0]) << kElectrodes[e];
}

}  // namespace
