/*
 * Tests how ICA filters take their matrices from XML, combine them and rebuild the sensor signals
 * without the components that are switched off. Read loads the matrices, Init forms the product of
 * weights and sphere together with the sensor table, and Execute fills the component signals and
 * overwrites the sensors. The cases go from identity matrices, whose results can be seen by eye,
 * through matrices that do not fit and a write and read cycle, to data computed by numpy. Since
 * Execute changes its own input, tests that run it repeatedly load the samples again in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tracecore/reference/refdata.h"
#include "tracecore/spatialfilters_fixture.h"

namespace {

using qextest::Identity;
using qextest::Matrix;

class ICAFilterTest : public qextest::DecomposingFixture {};

TEST_F(ICAFilterTest, IdentityMatricesAndTheFirstComponentOff) {
  MakeSensors(2, 3);
  ICASpatialFilter filter("ICA", Inputs(), "", true);
  EXPECT_STREQ(filter.GetFamilyName(), "ICA");
  ASSERT_EQ(Read(filter, Xml("ICA", Identity(2), Identity(2))), 0);
  // The table is the identity before Init has run. Identity matrices keep it so afterwards, so the
  // second check shows that Init succeeds without disturbing it.
  EXPECT_EQ(Table(filter), (std::vector<double>{1, 0, 0, 1}));
  ASSERT_EQ(filter.Init(nullptr, &m_trace), 0);
  EXPECT_EQ(Table(filter), (std::vector<double>{1, 0, 0, 1}));
  std::vector<VectorSensPair> product;
  // The product has one row per component, here W times sphere = identity, and each row lists the
  // inputs in the order the filter was given them.
  filter.GetWSph(product);
  ASSERT_EQ(product.size(), 2u);
  EXPECT_EQ(product[1].sensor, m_sensors[1]);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(product[1].weights[j].sensor, m_sensors[j]) << "inputs in list order";
    EXPECT_EQ(product[1].weights[j].value, j == 1 ? 1.0 : 0.0);
  }

  filter.Execute(&m_trace);
  const std::vector<ComponentType*> comps = filter.GetComponents();
  EXPECT_EQ(comps[0]->GetType(), 0x80001);
  // Sample 2 of E1 is 10 + 2 = 12 and of E2 20 + 2 = 22; identity unmixing copies them into the
  // components.
  EXPECT_EQ(comps[0]->Signal()[2], 12);
  EXPECT_EQ(comps[1]->Signal()[2], 22);
  EXPECT_EQ(m_sensors[1]->Signal()[2], 22);

  EXPECT_EQ(filter.SetComponentStatus(comps[0], false), 0);
  // The table follows the status at once, without another Init: identity times diag(0, 1) times
  // identity leaves {0, 0, 0, 1}.
  EXPECT_EQ(Table(filter), (std::vector<double>{0, 0, 0, 1}));
  Fill();
  filter.Execute(&m_trace);
  // E1 was made up of the first component alone, so nothing of its 12 remains, while E2 keeps its
  // value.
  EXPECT_EQ(m_sensors[0]->Signal()[2], 0);
  EXPECT_EQ(m_sensors[1]->Signal()[2], 22);
}

TEST_F(ICAFilterTest, ASphereRowOfTheWrongLengthFailsTheRead) {
  MakeSensors(2, 3);
  ICASpatialFilter filter("ICA", Inputs(), "", true);
  qextest::FilterXml f = Xml("ICA", Identity(2), Identity(2));
  // The second row has three values for two inputs. The fixture labels the third one "none", as
  // there are just two sensor names.
  f.sphere = {{1, 0}, {0, 1, 0}};
  ASSERT_EQ(Read(filter, f), -110);
  // The failure comes from the sphere, and the two weight matrices remain readable after it.
  std::vector<VectorSensPair> w, invw;
  filter.GetConstW(w);
  filter.GetConstInvW(invw);
  EXPECT_EQ(w.size(), 2u);
  EXPECT_EQ(invw.size(), 2u);
  EXPECT_LT(filter.Init(nullptr, &m_trace), 0) << "no sphere: no product";
  // After the failed Init the table is still the identity, so the filter would pass the sensors
  // through unchanged.
  EXPECT_EQ(Table(filter), (std::vector<double>{1, 0, 0, 1}));

  // Without "InvertedWeights" the sphere rows cannot fit either.
  ICAInfoMax other("ICA", Inputs(), "", true);
  // An empty matrix makes the fixture leave the element out. The code is the same as for a bad
  // sphere row, but Init then reports -10.
  ASSERT_EQ(Read(other, Xml("ICA", Identity(2), {})), -110);
  EXPECT_EQ(other.Init(nullptr, &m_trace), -10);
}

TEST_F(ICAFilterTest, MatricesThatDoNotFitKeepTableAndProduct) {
  MakeSensors(2, 3);
  // Builds a row by hand, without "Index" or "Name", because the fixture derives the component
  // count from the weights and these cases need the two to disagree.
  auto row = [](std::vector<double> const& v) {
    std::string t = "<Comp>";
    for (size_t i = 0; i < v.size(); ++i)
      t += "<Sensor Label='E" + std::to_string(i + 1) + "' Value='" + platform::FormatDouble(v[i]) + "'/>";
    return t + "</Comp>";
  };
  // In each case Read accepts the XML and the misfit comes to light in Init. In the first, a 1 x 2
  // W times a 2 x 2 sphere is a valid product, but its single row does not match two components.
  struct Case {
    const char* what;
    std::string xml;
    int code;
  } cases[] = {
      {"W of one row of two: a 1 x 2 product",
       "<Components><Comp/><Comp/></Components><Weights>" + row({1, 2}) + "</Weights><Sphere>" + row({1, 0}) +
           row({0, 1}) + "</Sphere><InvertedWeights>" + row({1, 0}) + row({0, 1}) + "</InvertedWeights>",
       -200},
      {"one component for two inputs",
       "<Components><Comp/></Components><Weights>" + row({1}) + "</Weights><Sphere>" + row({1}) +
           "</Sphere><InvertedWeights>" + row({1}) + "</InvertedWeights>",
       -20},
      {"no weights",
       "<Components><Comp/><Comp/></Components><Sphere>" + row({1, 0}) + row({0, 1}) +
           "</Sphere><InvertedWeights>" + row({1, 0}) + row({0, 1}) + "</InvertedWeights>",
       -20},
  };
  for (Case const& c : cases) {
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(("<SpatialFilter Type='ICA'>" + c.xml + "</SpatialFilter>").c_str()))
        << c.what;
    // A new filter for each case keeps the matrices of the previous one out of the result.
    ICASpatialFilter filter("ICA", Inputs(), "", true);
    ASSERT_EQ(filter.Read(&m_trace, doc.child("SpatialFilter")), 0) << c.what;
    EXPECT_EQ(filter.Init(nullptr, &m_trace), c.code) << c.what;
    EXPECT_EQ(Table(filter), (std::vector<double>{1, 0, 0, 1})) << c.what;
    std::vector<VectorSensPair> product;
    filter.GetWSph(product);
    EXPECT_TRUE(product.empty()) << c.what;
    // This filter was read directly and not through the fixture's Read, so the buffers are sized
    // and filled here.
    m_trace.AllocMemory(m_samples);
    Fill();
    EXPECT_EQ(filter.Execute(&m_trace), 0);
    // Sample 1 of E2 is 20 + 1 = 21 as loaded: Execute still returns 0 and leaves the signal
    // alone.
    EXPECT_EQ(m_sensors[1]->Signal()[1], 21) << c.what;
  }
}

TEST_F(ICAFilterTest, WriteAndReadBackGiveTheSameFilter) {
  MakeSensors(3, 4);
  ICAFastICA filter("ICA", Inputs(), "", true);
  // Thirds, sevenths, a tiny and a huge value lose bits if they are written with too few digits,
  // which the bitwise comparison below would show.
  qextest::FilterXml f = Xml("ICA", {{0.1, 1.0 / 3, -2e-17}, {1e300, 0.5, 0.25}, {-7, 3, 1.0 / 7}},
                             {{1.0 / 9, 2, 3}, {4, 5, 6}, {7, 8, std::sqrt(2.0)}});
  f.sphere = {{2, 0, 0}, {0, 1.0 / 11, 0}, {0, 0, 3}};
  // The empty entries leave attributes out, so the same filter covers given and default names,
  // aliases and states.
  f.compNames = {"IC_1", "", "Blink"};
  f.aliases = {"eye", "", ""};
  f.enabled = {"", "false", ""};
  f.method = "FastICA";
  f.version = "1.7";
  ASSERT_EQ(Read(filter, f), 0);
  pugi::xml_document out;
  pugi::xml_node root = out.append_child("DOC");
  ASSERT_EQ(filter.Write(&m_trace, root), 0);
  pugi::xml_node written = root.child("SpatialFilter");
  EXPECT_STREQ(written.attribute("Type").value(), "ICA");
  EXPECT_STREQ(written.child("Method").attribute("Name").value(), "FastICA");
  EXPECT_STREQ(written.child("Method").attribute("Version").value(), "1.7");
  EXPECT_FALSE(written.child("Weights").child("Comp").attribute("Name")) << "rows carry no name";
  EXPECT_STREQ(written.child("Components").child("Comp").next_sibling().attribute("Enabled").value(),
               "false");

  // The element is read into the general ICA class although an ICAFastICA wrote it, so the
  // matrices must not depend on the class.
  ICASpatialFilter back("ICA", Inputs(), "", true);
  ASSERT_EQ(back.Read(&m_trace, written), 0);
  std::vector<VectorSensPair> a, b;
  filter.GetConstW(a);
  back.GetConstW(b);
  // An ASSERT inside this lambda leaves the lambda but not the test, so a difference in size is
  // reported and the later comparisons still run.
  auto same = [&](std::vector<VectorSensPair> const& x, std::vector<VectorSensPair> const& y,
                  char const* what) {
    ASSERT_EQ(x.size(), y.size()) << what;
    for (size_t r = 0; r < x.size(); ++r) {
      ASSERT_EQ(x[r].weights.size(), y[r].weights.size()) << what;
      for (size_t c = 0; c < x[r].weights.size(); ++c) {
        // Comparing the bytes is stricter than ==, which would take 0.0 and -0.0 for equal.
        EXPECT_EQ(std::memcmp(&x[r].weights[c].value, &y[r].weights[c].value, sizeof(double)), 0)
            << what << " " << r << "," << c;
        EXPECT_EQ(x[r].weights[c].sensor, y[r].weights[c].sensor);
      }
    }
  };
  same(a, b, "weights");
  filter.GetConstInvW(a);
  back.GetConstInvW(b);
  same(a, b, "inverted weights");
  // Written rows fall back on the default names and the IC_ form.
  EXPECT_EQ(b[0].sensor, back.GetComponents()[0]);
  EXPECT_EQ(b[1].sensor, back.GetComponents()[1]);
  EXPECT_EQ(b[2].sensor, nullptr) << "'Blink' is neither ICA:3 nor IC_3";
  // The product exists once Init has run, so both filters need it before they are compared.
  filter.Init(nullptr, &m_trace);
  back.Init(nullptr, &m_trace);
  filter.GetWSph(a);
  back.GetWSph(b);
  same(a, b, "unmixing product (W and sphere)");
  const std::vector<ComponentType*> comps = back.GetComponents();
  const char* names[] = {"IC_1", "ICA:2", "Blink"};
  // A missing alias becomes the default ICA:n and not the component's own name: "Blink" gets the
  // alias ICA:3.
  const char* aliases[] = {"eye", "ICA:2", "ICA:3"};
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(comps[k]->GetOriginalName(), names[k]);
    EXPECT_EQ(comps[k]->GetAliasName(), aliases[k]);
    EXPECT_EQ(back.GetComponentStatus(comps[k]), k != 1);
  }
}

// The independent check: numpy reconstructs the data from a known unmixing
// matrix without the switched-off components (reference/ica_reference.py).
TEST_F(ICAFilterTest, ReconstructionWithoutComponentsMatchesNumpy) {
  const auto ref = qextest::ReadReference("ica.txt");
  const std::vector<double> w = qextest::RefValues(ref, "w"), sphere = qextest::RefValues(ref, "sphere"),
                            invw = qextest::RefValues(ref, "invw"), x = qextest::RefValues(ref, "x"),
                            comps = qextest::RefValues(ref, "comps");
  ASSERT_EQ(w.size(), 16u) << "reference file not read";
  ASSERT_EQ(x.size(), 64u);
  // The values are stored row after row: value 6 goes to row 1, column 2.
  auto matrix = [](std::vector<double> const& v) {
    Matrix m(4, std::vector<double>(4));
    for (size_t i = 0; i < 16; ++i) m[i / 4][i % 4] = v[i];
    return m;
  };
  MakeSensors(4, 16);
  ICASpatialFilter filter("ICA", Inputs(), "", true);
  qextest::FilterXml f = Xml("ICA", matrix(w), matrix(invw));
  f.sphere = matrix(sphere);
  ASSERT_EQ(Read(filter, f), 0);
  ASSERT_EQ(filter.Init(nullptr, &m_trace), 0);
  // Replaces the fixture's samples by the reference data, stored sensor after sensor: sample 3 of
  // the second sensor is x[19]. It runs before each Execute, which leaves the cleaned signals in
  // the sensors.
  auto load = [&] {
    for (size_t s = 0; s < 4; ++s) {
      std::valarray<float> v(16);
      for (size_t k = 0; k < 16; ++k) v[k] = static_cast<float>(x[s * 16 + k]);
      m_sensors[s]->SetSignal(v);
    }
  };
  // The tolerance is close to absolute near zero and relative for large values, to suit float
  // signals: 2e-5 for 0 and 2e-3 for 99.
  auto expectNear = [](std::valarray<float> const& got, std::vector<double> const& want, size_t s,
                       char const* what) {
    for (size_t k = 0; k < 16; ++k)
      EXPECT_NEAR(got[k], want[s * 16 + k], 2e-5 * (1.0 + std::fabs(want[s * 16 + k])))
          << what << s << "," << k;
  };
  const std::vector<ComponentType*> components = filter.GetComponents();
  // Each text lists the components to switch off, counted from 1, and is also the end of the
  // reference key: "1_3" switches off components[0] and components[2] and is compared with
  // "clean.1_3".
  for (char const* off : {"2", "1_3"}) {
    // Without this, component 2 would still be off from the first pass when 1 and 3 are tested.
    for (ComponentType* c : components) filter.SetComponentStatus(c, true);
    for (char const* p = off; *p; ++p)
      if (*p != '_') filter.SetComponentStatus(components[*p - '1'], false);
    load();
    ASSERT_EQ(filter.Execute(&m_trace), 0);
    const std::vector<double> clean = qextest::RefValues(ref, std::string("clean.") + off);
    ASSERT_EQ(clean.size(), 64u) << off;
    for (size_t s = 0; s < 4; ++s) {
      expectNear(m_sensors[s]->Signal(), clean, s, off);
      // The component signals are compared with the same values in both passes: a component that
      // is off still gets its signal and is just left out of the sensors.
      expectNear(components[s]->Signal(), comps, s, "component ");
    }
  }
}

}  // namespace
