/*
 * Runs independent component analysis on synthetic recordings of known mixtures and checks what
 * becomes of the resulting matrices. One test appends them to the recording's own header, saves,
 * reopens and reads the elements back. Another writes the data matrix to a file, has a new
 * recording of component activations made from it, and compares that with the product computed
 * here. The last feeds small hand-made matrices to the inversion and checks its return codes. The
 * first two share Decompose, which must run before anything can be written.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "componentsplitter/mixture.h"
#include "support/test_support.h"
#include "tools/componentsplitter/icaresults.h"
#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"

namespace {

using componentsplitter::Matrix;
using namespace icatest;

// X holds one row per sample and one column per chosen sensor. In M a row is a component and a
// column a sensor, so component i at sample t is row i of M times row t of X.
struct Decomposed {
  Matrix X, W, K, M, Minv;
};

// FastICA of the chosen sensors, the matrices transposed back.
Decomposed Decompose(QexFileInfoType& rec, componentsplitter::Selection const& sel) {
  Decomposed d;
  // Failures here are recorded with EXPECT because gtest's ASSERT macros need a function returning
  // void; the caller therefore gets a result even after a failed step.
  EXPECT_EQ(componentsplitter::LoadDataMatrix(rec, sel, d.X), 0);
  Matrix Kt, Wt;
  // The column count is passed twice to get as many components as sensors, which keeps the
  // unmixing matrix square and so invertible.
  EXPECT_EQ(componentsplitter::ComputeFastICA(d.X, d.X.rows, d.X.cols, d.X.cols, Kt, Wt, 1000, 1e-4), 0);
  d.W = componentsplitter::Transpose(Wt);
  d.K = componentsplitter::Transpose(Kt);
  EXPECT_EQ(componentsplitter::UnmixingAndInverse(d.W, d.K, d.M, d.Minv), 0);
  return d;
}

componentsplitter::FilterTexts Texts() { return {"FastICA", "Version: 1.2.3.4", "", "a comment"}; }

TEST(IcaResultsTest, TheHeaderFilterKeepsUnchosenSensorsAsIdentityAndLoadsOnReopening) {
  const std::string dir = qextest::MakeTempDir("icaheader");
  // "EOG" between the mixtures' sensors is left out.
  const std::string path = WriteMixture(dir, "rec", {"EOG"}, [](int, long long k) { return float(k % 7); });
  int rc = 0;
  {
    // The inner block ends the first recording's life before the file is opened again, so the
    // checks below see what was saved and not what was in memory.
    auto rec = qextest::OpenNative(path, rc);
    ASSERT_EQ(rc, 0);
    auto sel = componentsplitter::SelectSensors(*rec, {true, true, true, true, false});
    ASSERT_EQ(sel.names.size(), 4u);
    Decomposed d = Decompose(*rec, sel);
    componentsplitter::AppendSpatialFilter(rec->GetHelper()->GetXMLDocRoot(), sel, d.W, d.K, d.Minv, Texts(),
                                           false, "IC_", true);
    EXPECT_GE(rec->SaveData(), 0);
    rec->FileClose();
  }
  auto rec = qextest::OpenNative(path, rc);
  ASSERT_EQ(rc, 0);
  pugi::xml_node f = rec->GetHelper()->GetXMLDocRoot().child("SpatialFilter");
  ASSERT_TRUE(f);
  EXPECT_STREQ(f.attribute("Type").as_string(), "ICA");
  EXPECT_FALSE(f.attribute("Name")) << "the input's element has no name";
  EXPECT_STREQ(f.attribute("Comment").as_string(), "a comment");
  EXPECT_STREQ(f.child("Method").attribute("Name").as_string(), "FastICA");
  EXPECT_STREQ(f.child("Method").attribute("Version").as_string(), "Version: 1.2.3.4");
  size_t comps = 0;
  for (auto c : f.child("Components").children("Comp")) {
    ++comps;
    EXPECT_EQ(std::string(c.attribute("Name").as_string()), "IC_" + std::to_string(comps));
    EXPECT_STREQ(c.attribute("Alias").as_string(), c.attribute("Name").as_string());
  }
  // Four components plus one entry for the sensor left out.
  EXPECT_EQ(comps, 5u);
  for (char const* name : {"Weights", "Sphere", "InvertedWeights"}) {
    size_t r = 0;
    for (auto row : f.child(name).children("Comp")) {
      size_t c = 0;
      for (auto s : row.children("Sensor")) {
        // WriteMixture puts extra sensors after the four mixtures, so index 4 is EOG. Its row and
        // column must be exactly 0 except for the 1 where they cross: (4, 4) is 1, (4, 2) and (1,
        // 4) are 0.
        if (r == 4 || c == 4) {
          EXPECT_EQ(s.attribute("Value").as_double(), r == c ? 1.0 : 0.0) << name << r << c;
        }
        if (c == 4) {
          EXPECT_STREQ(s.attribute("Label").as_string(), "EOG");
        }
        ++c;
      }
      EXPECT_EQ(c, 5u) << name;
      ++r;
    }
    EXPECT_EQ(r, 5u) << name;
  }
  EXPECT_TRUE(rec->HasSpatialFilter("ICA"));
  std::map<std::string, ProcEditorBase*> editors;
  EXPECT_EQ(rec->LoadSpatialFilters(editors, nullptr), 1) << "the workbench loads the filter";
  rec->FileClose();
}

TEST(IcaResultsTest, TheActivationRecordingHasOneFramePerStoredSample) {
  const std::string dir = qextest::MakeTempDir("icaoutput");
  // A pause in the middle; the output leaves it out.
  const std::string path = WriteMixture(dir, "rec", {}, {}, {{1024, 1536}});
  int rc = 0;
  auto rec = qextest::OpenNative(path, rc);
  ASSERT_EQ(rc, 0);
  // An empty choice list takes every sensor, here the four mixtures.
  auto sel = componentsplitter::SelectSensors(*rec, {});
  Decomposed d = Decompose(*rec, sel);
  // The first frame is made all zeros: its activations must be zeros.
  for (size_t c = 0; c < 4; ++c) d.X.at(0, c) = 0;
  const std::string data = dir + "/ICA.dat";
  // Written after the first frame was zeroed, while the matrices come from the data before that;
  // d.X thus still matches the file when frame 500 is checked.
  ASSERT_EQ(componentsplitter::WriteDataFile(data, d.X), 0);
  componentsplitter::OutputOptions o;
  o.path = dir + "/rec_ica.qex";
  o.dataFile = data;
  ASSERT_EQ(
      componentsplitter::WriteActivationRecording(*rec, sel, d.M, d.W, d.K, d.Minv, Texts(), o, nullptr), 0);
  EXPECT_TRUE(rec->GetTIT()) << "the input keeps its trace";

  auto out = qextest::OpenNative(o.path, rc);
  ASSERT_EQ(rc, 0);
  std::list<SensorType const*> sensors;
  out->GetTIT()->GetSensorsList(sensors, Sensor::All);
  std::vector<std::string> names;
  for (auto const* s : sensors)
    if (s->GetName().rfind("IC_", 0) == 0) names.push_back(s->GetName());
  EXPECT_EQ(names, (std::vector<std::string>{"IC_1", "IC_2", "IC_3", "IC_4"}));
  // 256 Hz for 60 s makes 15360 frames; the pause adds none.
  EXPECT_EQ(out->GetTIT()->GetNumSamples(Sample::Real, 0), kSamples);
  pugi::xml_node f = out->GetHelper()->GetXMLDocRoot().child("SpatialFilter");
  ASSERT_TRUE(f);
  EXPECT_STREQ(f.attribute("Name").as_string(), "ICA");

  TraceInfoType* t = out->GetTIT();
  // The view must span the whole recording before LoadData, since the signals are then read over
  // all kSamples.
  t->m_nViewStartSmpl = 0;
  t->m_nViewLenSmpl = kSamples;
  ASSERT_EQ(out->LoadData(), 0);
  std::vector<std::vector<double>> comps;
  for (auto const& name : names) {
    auto const& v = t->GetSensorByName(name.c_str())->Signal();
    ASSERT_GE(v.size(), kSamples);
    EXPECT_EQ(v[0], 0.0f) << name;
    comps.emplace_back(std::begin(v), std::begin(v) + kSamples);
    // This component was just appended to comps, so size() - 1 is its row in M: 0 for IC_1.
    const double expected = [&] {
      double a = 0;
      for (size_t k = 0; k < 4; ++k) a += d.M.at(comps.size() - 1, k) * d.X.at(500, k);
      return a;
    }();
    // The tolerance grows with the value: 0.021 for an expected 20.
    EXPECT_NEAR(v[500], expected, 1e-3 * (1 + std::fabs(expected))) << name;
  }
  // The analysis leaves order, sign and scale open, so each source is matched to its best
  // component by absolute correlation.
  EXPECT_GT(MinBestCorrelation(comps), 0.99);
}

TEST(IcaResultsTest, AnUnmixingMatrixThatCannotBeInvertedIsRefused) {
  Matrix W(2, 2), K(2, 2), M, Minv;
  W.v = {1, 0, 0, 1};
  EXPECT_EQ(componentsplitter::UnmixingAndInverse(W, K, M, Minv), -2) << "a missing sphere: zeros";
  // The second row is twice the first, so the determinant is 1*4 - 2*2 = 0.
  K.v = {1, 2, 2, 4};
  EXPECT_EQ(componentsplitter::UnmixingAndInverse(W, K, M, Minv), -2);
  // With W the identity, the inverse is diagonal with 1/2 and 1/4.
  K.v = {2, 0, 0, 4};
  ASSERT_EQ(componentsplitter::UnmixingAndInverse(W, K, M, Minv), 0);
  EXPECT_DOUBLE_EQ(Minv.at(1, 1), 0.25);
  // Shapes that do not fit give -1, apart from the -2 for a singular product.
  EXPECT_EQ(componentsplitter::UnmixingAndInverse(W, Matrix(3, 3), M, Minv), -1);
}

}  // namespace
