#pragma once
#include <QImage>
#include <QPoint>
#include <string>
#include <utility>
#include <vector>

#include "scalpplot/abstractmap.h"

// The 2-D scalp map: a head mask (a bitmap, or drawn from the "Maps" settings)
// decides which points of the picture belong to the head; every head point
// takes the weights of its nearest electrodes; a paint colours the points from
// the electrode values, draws the iso lines and the electrode marks into the
// picture and puts it into the painter's rectangle with the head's proportions.
class Map2d : public AbstractMap {
 public:
  Map2d(QWidget* window, std::vector<ElectInfo> const& electrodes, int nearest, char const* file,
        char const* section, int palette);
  Map2d(Map2d const&) = default;
  Map2d& operator=(Map2d const&) = default;
  ~Map2d() override;

  bool Setup(QWidget* window) override;
  bool Draw(QPainter* painter, QRect const& rect, std::vector<double> const& values) override;
  bool SelectPalette(int palette) override;
  bool ShowElectrodes(bool show) override;
  // The electrode switched on within 5 picture pixels of the point; -10 when
  // the positions are not made, -20 when none is near.
  int FindElectrode(QPoint const& point) const override;
  std::string GetCoords(QPoint const& point) const override;
  void RecomputeHead() override;
  void RecomputeColors() override;
  void ComputeIsoCurves() override;
  void InitVisual(QPainter* painter, QRect const& rect) override;
  void ComputeWeights() override;

  double GetDistance(QPoint const& point, int i, int j) const;
  double GetDistance(Vx::Point3D const& a, Vx::Point3D const& b) const;

  // The head mask (W x H as loaded or drawn) and its points.
  int GetWidth() const { return m_maskWidth; }
  int GetHeight() const { return m_maskHeight; }
  bool IsHeadPoint(int x, int y) const;
  // The picture, its colour indexes and the electrode positions in it: computed
  // on a grid of the mask's size, or smaller when the rectangle it is drawn into
  // is smaller (the mask resampled to that size, nearest neighbour).
  QImage const& GetPicture() const { return m_picture; }
  int GetGridWidth() const { return m_width; }
  int GetGridHeight() const { return m_height; }
  bool IsGridHeadPoint(int x, int y) const;
  // The grid a picture for a rectangle of that size is computed on: the mask's
  // size, scaled down (with the head's proportions) to fit the rectangle.
  static std::pair<int, int> GridFor(QRect const& rect, int maskWidth, int maskHeight);
  double GetColorIndex(int x, int y) const;
  std::vector<QPoint> const& GetElectrodePositions() const { return m_electPos; }
  int GetMarginX() const { return m_marginX; }
  int GetMarginY() const { return m_marginY; }

 protected:
  // The share of the drawing's width and height left free on each side of the
  // head for the nose and the ears.
  static constexpr double kFeatureRoom = 0.08;
  // The nose (front, up) and the ears around the head drawn in that rectangle.
  void DrawNoseAndEars(QPainter& painter, QRect const& head) const;
  std::pair<int, int> WeightGrid() const override { return {m_gridWidth, m_gridHeight}; }

 private:
  void MaskFromSettings();
  bool MaskFromBitmap(QImage const& bitmap);
  void DrawPath(std::vector<QPoint> const& path);
  void ShrinkToViewport(QRect const& rect);

  QImage m_picture;
  int m_width = 0;
  int m_height = 0;
  int m_maskWidth = 0;
  int m_maskHeight = 0;
  std::vector<bool> m_headMask;  // the mask at its own size, kept when the grid is smaller
  int m_gridWidth = 0;
  int m_gridHeight = 0;
  int m_clientWidth = 0;
  int m_clientHeight = 0;
  int m_marginX = 0;
  int m_marginY = 0;
  std::vector<QPoint> m_electPos;
  // The position of an electrode that has no place on the head.
  static constexpr QPoint kNoPlace{-1000000, -1000000};
  // W x H grids stored column by column: index x * H + y.
  std::vector<int> m_mask;
  std::vector<int> m_bands;
  std::vector<double> m_colorIndex;
  std::vector<int> m_topProfile;
  std::vector<int> m_leftProfile;
};
