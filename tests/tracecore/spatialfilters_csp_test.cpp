// The decomposing filter's reader and component switches, through the CSP
// filter that uses them unchanged.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

#include "tracecore/spatialfilters_fixture.h"

namespace {

using qextest::Identity;
using qextest::Matrix;

class CSPFilterTest : public qextest::DecomposingFixture {};

TEST_F(CSPFilterTest, ReadCreatesAndRegistersTheComponents) {
  MakeSensors(3, 4);
  CSPSpatialFilter filter("CSP", Inputs(), "", true);
  qextest::FilterXml f = Xml("CSP", Identity(3), Identity(3));
  f.aliases = {"", "second"};
  f.enabled = {"", "false", "yes"};
  f.method = "CSP-Method";
  f.version = "2.3";
  ASSERT_EQ(Read(filter, f), 0);
  EXPECT_STREQ(filter.GetMethod(), "CSP-Method");
  EXPECT_STREQ(filter.GetVersion(), "2.3");
  EXPECT_STREQ(filter.GetParams(), "p");
  EXPECT_EQ(filter.GetTypeText(), "CSP");

  const std::vector<ComponentType*> comps = filter.GetComponents();
  ASSERT_EQ(comps.size(), 3u);
  EXPECT_EQ(filter.GetNumComponents(), 3u);
  const char* names[] = {"CSP:1", "CSP:2", "CSP:3"};
  const char* aliases[] = {"CSP:1", "second", "CSP:3"};
  const bool states[] = {true, false, true};
  for (int k = 0; k < 3; ++k) {
    ASSERT_NE(comps[k], nullptr);
    EXPECT_EQ(comps[k]->GetName(), names[k]);
    EXPECT_EQ(comps[k]->GetOriginalName(), names[k]);
    EXPECT_EQ(comps[k]->GetAliasName(), aliases[k]);
    EXPECT_EQ(filter.GetComponentStatus(comps[k]), states[k]) << k;
    EXPECT_EQ(comps[k]->GetType(), 0x80002);
    EXPECT_EQ(comps[k]->GetParent(), &filter);
    EXPECT_EQ(comps[k]->GetAcqSR(), 500u);
    EXPECT_TRUE(comps[k]->IsVirtual());
    // One filter on a trace: position k at k - 6 - N.
    EXPECT_EQ(m_trace.TODO_REMOVE_GetSensorByIndex(k - 6 - 3), comps[k]);
    EXPECT_EQ(filter.GetComponentIndex(k), k - 9);
  }
  // Rows without "Name" belong to the components of the default names.
  std::vector<VectorSensPair> w;
  filter.GetConstW(w);
  ASSERT_EQ(w.size(), 3u);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(w[k].sensor, comps[k]);
    EXPECT_EQ(w[k].weights[k].sensor, m_sensors[k]) << "labels found by name";
  }
}

TEST_F(CSPFilterTest, RowsMatchGivenNamesThenTheICForm) {
  MakeSensors(3, 4);
  CSPSpatialFilter filter("CSP", Inputs(), "", true);
  qextest::FilterXml f = Xml("CSP", Identity(3), Identity(3));
  f.compNames = {"IC_1", "IC_2", "Alpha"};
  f.rowNames = {"", "", "Alpha"};  // rows 1 and 2 fall back to IC_1, IC_2
  ASSERT_EQ(Read(filter, f), 0);
  const std::vector<ComponentType*> comps = filter.GetComponents();
  EXPECT_EQ(comps[0]->GetName(), "CSP:1") << "the sensor keeps the default name";
  EXPECT_EQ(comps[0]->GetOriginalName(), "IC_1");
  std::vector<VectorSensPair> invw;
  filter.GetConstInvW(invw);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(invw[k].sensor, comps[k]) << k;

  // The inverted-weights row of a component; zeros for one without a row.
  EXPECT_EQ(filter.GetWeightsForComponent(comps[1]), (std::vector<double>{0, 1, 0}));
  ComponentType stranger("X", &filter, 500, 0x80002);
  EXPECT_EQ(filter.GetWeightsForComponent(&stranger), (std::vector<double>{0, 0, 0}));
}

TEST_F(CSPFilterTest, RowsOfTheWrongLengthFailTheRead) {
  MakeSensors(3, 4);
  const Matrix shortRow{{1, 0, 0}, {0, 1}, {0, 0, 1}};
  struct Case {
    const char* what;
    Matrix w, invw;
    int code;
    size_t wRows, invRows;
  } cases[] = {
      {"weights", shortRow, Identity(3), -100, 0, 0},
      {"inverted weights", Identity(3), shortRow, -120, 3, 0},
  };
  for (Case const& c : cases) {
    CSPSpatialFilter filter("CSP", Inputs(), "", true);
    ASSERT_EQ(Read(filter, Xml("CSP", c.w, c.invw)), c.code) << c.what;
    std::vector<VectorSensPair> w, invw;
    filter.GetConstW(w);
    filter.GetConstInvW(invw);
    EXPECT_EQ(w.size(), c.wRows) << c.what;
    EXPECT_EQ(invw.size(), c.invRows) << c.what;
    EXPECT_EQ(filter.GetComponents().size(), 3u) << "created components stay";
    EXPECT_EQ(filter.Init(nullptr, &m_trace), -10) << c.what;
    EXPECT_EQ(Table(filter), Table(SpatialFilter("I", "I", Inputs(), "", true))) << "identity kept";
  }
}

TEST_F(CSPFilterTest, IdentityMatricesAndSwitchingAComponentOff) {
  MakeSensors(2, 3);
  CSPSpatialFilter filter("CSP", Inputs(), "", true);
  ASSERT_EQ(Read(filter, Xml("CSP", Identity(2), Identity(2))), 0);
  ASSERT_EQ(filter.Init(nullptr, &m_trace), 0);
  EXPECT_EQ(Table(filter), (std::vector<double>{1, 0, 0, 1}));
  ASSERT_EQ(filter.Execute(&m_trace), 0);
  const std::vector<ComponentType*> comps = filter.GetComponents();
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(m_sensors[i]->Signal()[2], (i + 1) * 10 + 2);
    EXPECT_EQ(comps[i]->Signal()[2], (i + 1) * 10 + 2) << "component = copy of the input";
  }

  EXPECT_EQ(filter.SetComponentStatus(comps[1], false), 0);
  EXPECT_EQ(Table(filter), (std::vector<double>{1, 0, 0, 0}));
  Fill();
  filter.Execute(&m_trace);
  EXPECT_EQ(m_sensors[0]->Signal()[1], 11);
  EXPECT_EQ(m_sensors[1]->Signal()[1], 0) << "the second input is dropped";
  EXPECT_EQ(comps[1]->Signal()[1], 21) << "components come from the unfiltered inputs";

  // The same state again returns it without recomputing: a table set by hand stays.
  filter.SetWeights(m_sensors[0], {{m_sensors[0], 7.0}});
  EXPECT_EQ(filter.SetComponentStatus(comps[1], false), 0);
  EXPECT_EQ(filter.SetComponentStatus(comps[0], true), 1);
  EXPECT_EQ(filter.GetWeights(m_sensors[0]).size(), 1u);
  EXPECT_EQ(filter.SetComponentStatus(comps[1], true), 0);
  EXPECT_EQ(Table(filter), (std::vector<double>{1, 0, 0, 1}));
}

TEST_F(CSPFilterTest, WithoutInvertedWeightsTheTableStaysTheIdentity) {
  MakeSensors(2, 3);
  CSPSpatialFilter filter("CSP", Inputs(), "", true);
  ASSERT_EQ(Read(filter, Xml("CSP", {{2, 0}, {0, 2}}, {})), 0);
  EXPECT_EQ(filter.Init(nullptr, &m_trace), -10);
  filter.Execute(&m_trace);
  EXPECT_EQ(m_sensors[1]->Signal()[0], 20);
  EXPECT_EQ(filter.GetComponents()[1]->Signal()[0], 40) << "components still computed from W";
}

// The components are the rows of W applied to the inputs, as the ICA filter's
// are the rows of its unmixing product: not the rows of the inverted weights.
TEST_F(CSPFilterTest, ComponentsAndBackProjectionAgreeWithTheICAFilter) {
  MakeSensors(2, 3);
  const Matrix w{{2, 1}, {1, 1}};
  const Matrix inv{{1, -1}, {-1, 2}};  // the inverse of w
  CSPSpatialFilter csp("CSP", Inputs(), "", true);
  ICASpatialFilter ica("ICA", Inputs(), "", true);
  ASSERT_EQ(Read(csp, Xml("CSP", w, inv)), 0);
  ASSERT_EQ(Read(ica, Xml("ICA", w, inv)), 0);  // sphere = identity
  for (DecomposingFilter* f :
       {static_cast<DecomposingFilter*>(&csp), static_cast<DecomposingFilter*>(&ica)}) {
    ASSERT_EQ(f->Init(nullptr, &m_trace), 0);
    ASSERT_EQ(f->SetComponentStatus(f->GetComponents()[0], false), 0);
  }
  // x1 = 10 + k, x2 = 20 + k: c1 = 2 x1 + x2, c2 = x1 + x2; without c1 the
  // inputs are column 2 of the inverse times c2: (-c2, 2 c2).
  const float c1 = 2 * 11 + 21, c2 = 11 + 21;
  for (DecomposingFilter* f :
       {static_cast<DecomposingFilter*>(&csp), static_cast<DecomposingFilter*>(&ica)}) {
    Fill();
    ASSERT_EQ(f->Execute(&m_trace), 0);
    const std::vector<ComponentType*> comps = f->GetComponents();
    EXPECT_EQ(comps[0]->Signal()[1], c1) << f->GetFamilyName();
    EXPECT_EQ(comps[1]->Signal()[1], c2) << f->GetFamilyName();
    EXPECT_EQ(m_sensors[0]->Signal()[1], -c2) << f->GetFamilyName();
    EXPECT_EQ(m_sensors[1]->Signal()[1], 2 * c2) << f->GetFamilyName();
  }
  EXPECT_EQ(Table(csp), Table(ica));
}

TEST_F(CSPFilterTest, MatricesThatDoNotFitKeepTheTable) {
  MakeSensors(3, 4);
  struct Case {
    const char* what;
    Matrix w, invw;
  } cases[] = {
      {"two components for three inputs", Identity(2), Identity(2)},
      {"no weights", {}, Identity(3)},
  };
  for (Case const& c : cases) {
    CSPSpatialFilter filter("CSP", Inputs(), "", true);
    qextest::FilterXml f = Xml("CSP", c.w, c.invw);
    f.components = 3;
    // Rows of the wrong length fail the read itself; build rows of three.
    for (auto& row : f.w) row.resize(3, 0.0);
    for (auto& row : f.invw) row.resize(3, 0.0);
    ASSERT_EQ(Read(filter, f), 0) << c.what;
    EXPECT_LT(filter.Init(nullptr, &m_trace), 0) << c.what;
    EXPECT_EQ(Table(filter), Table(SpatialFilter("I", "I", Inputs(), "", true))) << c.what;
    filter.Execute(&m_trace);
    EXPECT_EQ(m_sensors[2]->Signal()[3], 33) << c.what;
  }
}

TEST_F(CSPFilterTest, TwoFiltersOnOneTraceKeepTheirComponentsApart) {
  MakeSensors(2, 3);
  CSPSpatialFilter first("A", Inputs(), "", true);
  CSPSpatialFilter second("B", Inputs(), "", true);
  ASSERT_EQ(Read(first, Xml("CSP", Identity(2), Identity(2))), 0);
  m_trace.AddSensor(-9, new SensorType("X", 500, 0x800000, true, Sensor::Virtual));
  ASSERT_EQ(Read(second, Xml("CSP", {{2, 0}, {0, 3}}, {{0.5, 0}, {0, 1.0 / 3}})), 0);
  // A component already at the place the second filter would take is stepped over.
  EXPECT_EQ(first.GetComponentIndex(0), -8);
  EXPECT_EQ(second.GetComponentIndex(1), -10);
  EXPECT_EQ(second.GetComponentIndex(0), -11);
  EXPECT_EQ(m_trace.TODO_REMOVE_GetSensorByIndex(-9)->GetName(), "X") << "not replaced";
  first.Init(nullptr, &m_trace);
  second.Init(nullptr, &m_trace);
  first.Execute(&m_trace);
  Fill();
  second.Execute(&m_trace);
  EXPECT_EQ(first.GetComponents()[1]->Signal()[0], 20);
  EXPECT_EQ(second.GetComponents()[1]->Signal()[0], 60);
  EXPECT_EQ(m_trace.GetNumSensors(Sensor::Virtual), 5u);
}

// A spatial-filter file is outside input: every cut of a good document, and
// garbage values, must read to a clear result and filter without harm.
TEST_F(CSPFilterTest, TruncatedAndGarbageElementsNeverCrash) {
  MakeSensors(3, 4);
  pugi::xml_document good;
  qextest::FilterXml f =
      Xml("CSP", {{1, 2, 3}, {0, 1, 4}, {5, 6, 0}}, {{-24, 18, 5}, {20, -15, -4}, {-5, 4, 1}});
  qextest::BuildFilter(good, f);
  std::ostringstream out;
  good.save(out, "", pugi::format_raw);
  const std::string text = out.str();
  std::set<int> seen;
  for (size_t cut = 0; cut < text.size(); cut += 7) {
    pugi::xml_document doc;
    doc.load_string(text.substr(0, cut).c_str());  // a partial tree at best
    CSPSpatialFilter filter("CSP", Inputs(), "", true);
    const int read = filter.Read(&m_trace, doc.child("SpatialFilter"));
    // A number cut short is no number: -130.
    EXPECT_TRUE(read == 0 || read == -100 || read == -120 || read == -130) << cut;
    seen.insert(read);
    m_trace.AllocMemory(m_samples);
    Fill();
    filter.Init(nullptr, &m_trace);
    filter.Execute(&m_trace);
    for (SensorType* s : m_sensors) EXPECT_EQ(s->Signal().size(), m_samples);
  }
  EXPECT_EQ(seen, (std::set<int>{-130, -120, -100, 0})) << "every outcome met";

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(
      "<SpatialFilter Type='CSP'><Components><Comp/><Comp Enabled='maybe'/><Comp/><Comp/></Components>"
      "<Weights><Comp><Sensor Label='E1' Value='abc'/><Sensor/><Sensor Label='nope' Value='7'/>"
      "<Sensor Value='--1'/></Comp></Weights></SpatialFilter>"));
  CSPSpatialFilter filter("CSP", Inputs(), "", true);
  // A value beyond the doubles, and words that are no number, are refused in
  // the same words, and the table is emptied; a missing value reads as 0.
  pugi::xml_node row = doc.child("SpatialFilter").child("Weights").child("Comp");
  pugi::xml_attribute seven = row.last_child().previous_sibling().attribute("Value");
  seven.set_value("1e999");
  // A label naming a sensor the trace lacks is refused as well, naming it:
  // read by its place, its weight would go to another input.
  struct Refused {
    char const* value;
    std::function<void()> mend;
    int code = -130;
  };
  auto valueWords = [](std::string const& value) {
    return "the value \"" + value + "\" in row 1 of its \"Weights\" table is not a finite number";
  };
  pugi::xml_node nope = row.last_child().previous_sibling();
  for (Refused const& r : {Refused{"abc", [&] { row.first_child().remove_attribute("Value"); }},
                           Refused{"nope", [&] { nope.remove_attribute("Label"); }, -100},
                           Refused{"1e999", [&] { seven.set_value("7"); }},
                           Refused{"--1", [&] { row.last_child().attribute("Value").set_value("-1"); }}}) {
    EXPECT_EQ(filter.Read(&m_trace, doc.child("SpatialFilter")), r.code) << r.value;
    std::vector<VectorSensPair> refused;
    filter.GetConstW(refused);
    EXPECT_TRUE(refused.empty()) << r.value;
    const std::string words =
        r.code == -100
            ? "row 1 of its \"Weights\" table names the sensor \"nope\", which the recording does not hold"
            : valueWords(r.value);
    EXPECT_NE(filter.GetReadProblem().find(words), std::string::npos) << filter.GetReadProblem();
    r.mend();
  }
  EXPECT_EQ(filter.Read(&m_trace, doc.child("SpatialFilter")), 0);
  EXPECT_TRUE(filter.GetReadProblem().empty());
  std::vector<VectorSensPair> w;
  filter.GetConstW(w);
  ASSERT_EQ(w.size(), 1u);
  EXPECT_EQ(w[0].weights[0].value, 0.0) << "a missing value reads as 0";
  EXPECT_EQ(w[0].weights[3].value, -1.0);
  EXPECT_EQ(w[0].weights[2].sensor, nullptr);
  EXPECT_FALSE(filter.GetComponentStatus(filter.GetComponents()[1]));
  EXPECT_LT(filter.Init(nullptr, &m_trace), 0);
  m_trace.AllocMemory(m_samples);
  Fill();
  EXPECT_EQ(filter.Execute(&m_trace), 0);
  EXPECT_EQ(m_sensors[0]->Signal()[0], 10) << "inputs unchanged";
  EXPECT_EQ(filter.Read(nullptr, doc.child("SpatialFilter")), -1);
}

}  // namespace
