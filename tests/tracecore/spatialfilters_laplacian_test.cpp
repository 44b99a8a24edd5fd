#include <gtest/gtest.h>

#include <array>
#include <list>
#include <vector>

#include "tracecore/recording/traceinfo.h"
#include "tracecore/sensors.h"
#include "tracecore/spatialfilters.h"

namespace {

constexpr double kUnset = SensorType::kNoCoord;

class SmallLaplacianTest : public ::testing::Test {
 protected:
  // One sensor per position, named S0, S1, ...; sample k of sensor i is (i + 1) * 10 + k.
  void Make(std::vector<std::array<double, 2>> const& positions) {
    for (size_t i = 0; i < positions.size(); ++i) {
      auto* s = new SensorType(("S" + std::to_string(i)).c_str(), 256, 0x20001, true, Sensor::Physical);
      if (positions[i][0] != kUnset) s->SetCoords2D(positions[i]);
      m_trace.AddSensor(static_cast<int>(i), s);
      m_sensors.push_back(s);
    }
    Fill();
  }
  void Fill() {
    for (size_t i = 0; i < m_sensors.size(); ++i)
      m_sensors[i]->SetSignal(
          std::valarray<float>{static_cast<float>((i + 1) * 10), static_cast<float>((i + 1) * 10 + 1)});
  }
  std::list<SensorType const*> Inputs() const { return {m_sensors.begin(), m_sensors.end()}; }
  std::vector<double> Row(SpatialFilter const& f, size_t i) const {
    std::vector<double> v;
    for (SensAndDouble const& w : f.GetWeights(m_sensors[i])) v.push_back(w.value);
    return v;
  }

  TraceInfoType m_trace;
  std::vector<SensorType*> m_sensors;
};

const std::vector<std::array<double, 2>> kCross{{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};

TEST_F(SmallLaplacianTest, CentreMinusTheMeanOfItsFourNeighbours) {
  Make(kCross);
  SmallLaplacian filter("Lap", Inputs(), 4, "", true);
  EXPECT_STREQ(filter.GetFamilyName(), "Small Laplacian");
  EXPECT_EQ(Row(filter, 0), (std::vector<double>{1, 0, 0, 0, 0})) << "no neighbours before Init";
  ASSERT_EQ(filter.Init(nullptr, &m_trace), 0);
  EXPECT_EQ(Row(filter, 0), (std::vector<double>{1, -0.25, -0.25, -0.25, -0.25}));
  // (1, 0): the centre at 1, the others at sqrt(2), sqrt(2) and 2.
  EXPECT_EQ(Row(filter, 1), (std::vector<double>{-0.25, 1, -0.25, -0.25, -0.25}));
  filter.Execute(&m_trace);
  // 10 - (20 + 30 + 40 + 50) / 4
  EXPECT_EQ(m_sensors[0]->Signal()[0], -25.0f);
}

TEST_F(SmallLaplacianTest, NoNeighboursForZeroOrAtLeastAllSensors) {
  Make(kCross);
  for (unsigned k : {0u, 5u, 9u}) {
    SmallLaplacian filter("Lap", Inputs(), k, "", true);
    ASSERT_EQ(filter.Init(nullptr, &m_trace), 0);
    for (size_t i = 0; i < 5; ++i) {
      std::vector<double> identity(5, 0.0);
      identity[i] = 1.0;
      EXPECT_EQ(Row(filter, i), identity) << "K " << k << " row " << i;
    }
    Fill();
    filter.Execute(&m_trace);
    EXPECT_EQ(m_sensors[3]->Signal()[1], 41.0f);
  }
}

TEST_F(SmallLaplacianTest, TiesAndSharedPositions) {
  // S0 at the origin; S1 and S2 both at distance 1; S3 shares S0's position;
  // S4 without a position carries the unset value and lies far away.
  Make({{0, 0}, {0, 1}, {1, 0}, {0, 0}, {kUnset, kUnset}});
  SmallLaplacian filter("Lap", Inputs(), 2, "", true);
  filter.Init(nullptr, &m_trace);
  // Sorted distances of S0: 0, 0 (S3), 1, 1, far: the threshold (position 2)
  // is 1, so S1 and S2 are taken and S3 never.
  EXPECT_EQ(Row(filter, 0), (std::vector<double>{1, -0.5, -0.5, 0, 0}));
  // K = 1: threshold at position 1 is 0 (S3): nothing passes 0 < d <= 0, and
  // the row keeps only itself.
  filter.SetNumNearest(1);
  EXPECT_EQ(Row(filter, 0), (std::vector<double>{1, 0, 0, 0, 0}));
  // S1 with K = 1: S0 and S3 both at 1, S2 at sqrt(2): the first in input order.
  EXPECT_EQ(Row(filter, 1), (std::vector<double>{-1, 1, 0, 0, 0}));
  // S4's distances come from the unset value like any others: S0 and S3 are
  // nearest (equal), S0 comes first.
  EXPECT_EQ(Row(filter, 4), (std::vector<double>{-1, 0, 0, 0, 1}));
}

TEST_F(SmallLaplacianTest, SetNumNearestInAChainRecomputesAtOnce) {
  Make(kCross);
  auto* filter = new SmallLaplacian("Lap", Inputs(), 4, "", true);
  m_trace.GetProcessors().AppendProcessor(filter);
  m_trace.ProcessingInit(nullptr);
  EXPECT_EQ(filter->SetNumNearest(2), 0);
  EXPECT_EQ(filter->GetNumNearest(), 2u);
  // Centre: the four at distance 1 tie; the first two in input order.
  EXPECT_EQ(Row(*filter, 0), (std::vector<double>{1, -0.5, -0.5, 0, 0}));
  m_trace.GetProcessors().Execute(&m_trace);
  EXPECT_EQ(m_sensors[0]->Signal()[0], 10.0f - 25.0f);
  SmallLaplacian copy(*filter);
  EXPECT_EQ(copy.GetNumNearest(), 2u);
  EXPECT_EQ(Row(copy, 0), Row(*filter, 0));
  m_trace.ProcessingClose();
}

}  // namespace
