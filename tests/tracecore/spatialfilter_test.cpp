/*
 * Tests the spatial filter, which replaces each input sensor's samples by a weighted sum of all
 * inputs, and its user-defined variant, which also reads descriptive texts from XML. Weights are
 * held as rows, one target sensor with a list of sensor and weight pairs. A new filter, or one
 * after Init, is the identity, so weights have to be set after Init. Execute writes back into the
 * sensors, and a test that runs it twice refills them in between.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "tracecore/spatialfilters.h"

namespace {

class SpatialFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 3; ++i) {
      // The trace receives the sensors, and m_sensors keeps plain pointers to them for direct
      // access.
      m_sensors[i] = new SensorType(kNames[i], 256, 0x20001, true, Sensor::Physical);
      m_trace.AddSensor(i, m_sensors[i]);
    }
    Fill();
  }
  // A: 1 2 3, B: 10 20 30, C: 100 200 300.
  void Fill() {
    for (int i = 0; i < 3; ++i) {
      // Each sensor uses its own decimal place (1, 10, 100), so a wrong input in a sum shows
      // directly in the digits of the result.
      const float base = std::pow(10.0f, static_cast<float>(i));
      m_sensors[i]->SetSignal(std::valarray<float>{base, 2 * base, 3 * base});
    }
  }
  std::list<SensorType const*> Inputs() const { return {m_sensors[0], m_sensors[1], m_sensors[2]}; }
  std::valarray<float> const& X(int i) const { return m_sensors[i]->Signal(); }

  static constexpr char const* kNames[3] = {"A", "B", "C"};
  TraceInfoType m_trace;
  SensorType* m_sensors[3] = {};
};

// Compares exactly, without a tolerance; this works because the sums tested give small whole
// numbers.
void ExpectSamples(std::valarray<float> const& x, std::vector<float> const& expected, char const* what) {
  ASSERT_EQ(x.size(), expected.size()) << what;
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(x[i], expected[i]) << what << " [" << i << "]";
}

TEST_F(SpatialFilterTest, NewFilterIsTheIdentity) {
  SpatialFilter filter("SF", "Spatial", Inputs(), "descr", true);
  EXPECT_TRUE(filter.IsInPlace());
  EXPECT_EQ(filter.GetSensorsOut(), Inputs());
  EXPECT_STREQ(filter.GetVersionInfo().c_str(), "1.0");
  std::vector<VectorSensPair> table;
  EXPECT_EQ(filter.GetWeights(table), 0);
  ASSERT_EQ(table.size(), 3u);
  // Row and weight positions both follow the order of the inputs: row 1 is B, with 1 for B itself
  // and 0 for the others.
  EXPECT_EQ(table[1].weights[1].value, 1.0);
  EXPECT_EQ(table[1].weights[0].value, 0.0);
  EXPECT_EQ(filter.Execute(&m_trace), 0);
  ExpectSamples(X(0), {1, 2, 3}, "A");
  ExpectSamples(X(2), {100, 200, 300}, "C");
}

TEST_F(SpatialFilterTest, EveryOutputComesFromTheUnfilteredInputs) {
  SpatialFilter filter("SF", "Spatial", Inputs(), "", true);
  // A = A - B, B = B - A: B must see A's samples before A was filtered.
  filter.SetWeights(m_sensors[0], {{m_sensors[0], 1.0}, {m_sensors[1], -1.0}});
  filter.SetWeights(m_sensors[1], {{m_sensors[1], 1.0}, {m_sensors[0], -1.0}});
  filter.Execute(&m_trace);
  ExpectSamples(X(0), {-9, -18, -27}, "A");
  // B is 10 - 1 = 9. Had A been overwritten first, B would have become 10 - (-9) = 19.
  ExpectSamples(X(1), {9, 18, 27}, "B");
  ExpectSamples(X(2), {100, 200, 300}, "C");
}

TEST_F(SpatialFilterTest, RowsOutsideTheInputsAndMissingRows) {
  SensorType outsider("D", 256, 0x20001, true, Sensor::Physical);
  outsider.SetSignal(std::valarray<float>{5, 5, 5});
  SpatialFilter filter("SF", "Spatial", Inputs(), "", true);
  // The table has a row for a sensor outside the inputs and none for B. The outside row has no
  // effect, and B becomes zero instead of passing through unchanged.
  std::vector<VectorSensPair> table{
      {m_sensors[0], {{m_sensors[0], 2.0}}},
      {&outsider, {{m_sensors[0], 1.0}}},
      {m_sensors[2], {{m_sensors[2], 1.0}}},
  };
  // Setting a whole table replaces the identity rows, which is why B ends up without one.
  filter.SetWeights(table);
  filter.Execute(&m_trace);
  ExpectSamples(X(0), {2, 4, 6}, "A");
  ExpectSamples(X(1), {0, 0, 0}, "B has no row");
  ExpectSamples(outsider.Signal(), {5, 5, 5}, "not an input");
  EXPECT_TRUE(filter.GetWeights(m_sensors[1]).empty());
}

TEST_F(SpatialFilterTest, ZeroAndNotANumberWeightsArePassedOver) {
  SpatialFilter filter("SF", "Spatial", Inputs(), "", true);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // A NaN weight multiplied in would turn all of A into NaN, so it has to be skipped rather than
  // summed.
  filter.SetWeights(m_sensors[0], {{m_sensors[0], 1.0}, {m_sensors[1], nan}, {m_sensors[2], 0.0}});
  // The pair with a null sensor is skipped as well, which leaves B = 0.5 * 10 = 5.
  filter.SetWeights(m_sensors[1], {{m_sensors[1], 0.5}, {nullptr, 3.0}});
  filter.Execute(&m_trace);
  ExpectSamples(X(0), {1, 2, 3}, "A");
  ExpectSamples(X(1), {5, 10, 15}, "B");
}

TEST_F(SpatialFilterTest, WeightsOfSeveralRowsAndInitAfterSetWeights) {
  SpatialFilter filter("SF", "Spatial", Inputs(), "", true);
  SensorType stranger("E", 256, 0x20001, true, Sensor::Physical);
  // Setting weights for a sensor that has no row is dropped silently; the table keeps its three
  // rows.
  filter.SetWeights(&stranger, {{m_sensors[0], 9.0}});
  std::vector<VectorSensPair> table;
  filter.GetWeights(table);
  EXPECT_EQ(table.size(), 3u) << "no row added";

  // Adds a second row for A. Rows of the same sensor add up: the identity row gives 1 and this one
  // 100 / 4 = 25, so the first sample is 26.
  table.push_back({m_sensors[0], {{m_sensors[2], 0.25}}});
  filter.SetWeights(table);
  const std::vector<SensAndDouble> weights = filter.GetWeights(m_sensors[0]);
  // Three weights from the identity row and one from the added row, so the new one is at position
  // 3.
  ASSERT_EQ(weights.size(), 4u) << "both rows of A, one after the other";
  EXPECT_EQ(weights[3].value, 0.25);
  filter.Execute(&m_trace);
  ExpectSamples(X(0), {26, 52, 78}, "A + C / 4");

  // Init throws away the weights set by hand and returns to the identity.
  EXPECT_EQ(filter.Init(nullptr, &m_trace), 0);
  Fill();
  filter.Execute(&m_trace);
  ExpectSamples(X(0), {1, 2, 3}, "identity again");
}

TEST_F(SpatialFilterTest, ReadTakesTypeParamsAndComment) {
  pugi::xml_document doc;
  pugi::xml_node bare = doc.append_child("SpatialFilter");
  // The description passed in is not used; this filter always reports "User Defined", also when
  // copied.
  CustomSpatialFilter filter("SF", "Spatial", Inputs(), "ignored", true);
  EXPECT_STREQ(filter.GetDescr(), "User Defined");
  // An element without attributes is no error: the read returns 0 and the texts are empty.
  EXPECT_EQ(filter.Read(&m_trace, bare), 0);
  EXPECT_EQ(filter.GetTypeText(), "");
  EXPECT_STREQ(filter.GetParams(), "");
  EXPECT_STREQ(filter.GetComment(), "");

  pugi::xml_node full = doc.append_child("SpatialFilter");
  full.append_attribute("Type") = "ICA";
  full.append_attribute("Name") = "ica run";
  full.append_attribute("Params") = "n=3";
  full.append_attribute("Comment") = "from the tool";
  filter.Read(&m_trace, full);
  EXPECT_EQ(filter.GetTypeText(), "ICA");
  EXPECT_STREQ(filter.GetParams(), "n=3");
  EXPECT_STREQ(filter.GetComment(), "from the tool");
  EXPECT_EQ(filter.Write(&m_trace, full), 0);
  EXPECT_EQ(filter.Load("x"), 0);
  EXPECT_EQ(filter.Save("x"), 0);

  // The copy takes along the type text that came from the XML, not just the constructor arguments.
  CustomSpatialFilter copy(filter);
  EXPECT_EQ(copy.GetTypeText(), "ICA");
  EXPECT_STREQ(copy.GetDescr(), "User Defined");
}

}  // namespace
