#pragma once
#include <QImage>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "scalpplot/abstractmap.h"
#include "scalpplot/headmesh.h"

// A point that a caller keeps with the 3-D map (a mark of its own); the map
// stores the points and draws nothing of them.
struct ExtraPoint {
  Vx::Point3D position;
  std::string label;
  std::uint32_t color = 0xFFFFFFFF;
};

namespace scalpplot {
struct Vec3 {
  float x, y, z;
};
}  // namespace scalpplot

// The 3-D head: a head mesh whose scalp vertices take the values interpolated
// from the electrodes, lit by four directional lights and drawn with a
// perspective camera that the user turns, zooms and makes translucent.
class Map3DX : public AbstractMap {
 public:
  Map3DX(QWidget* window, std::vector<ElectInfo> const& electrodes, int nearest, char const* file,
         char const* section, int palette);
  Map3DX(Map3DX const&) = default;
  Map3DX& operator=(Map3DX const&) = default;
  ~Map3DX() override;

  bool Draw(QPainter* painter, QRect const& rect, std::vector<double> const& values) override;
  void ResizeViewport(QRect const& rect) override;
  bool SelectPalette(int palette) override;
  void ChangeElectrode(std::vector<ElectInfo> const& electrodes, int nearest, bool recompute) override;
  bool ShowElectrodes(bool show) override;
  int FindElectrode(QPoint const& point) const override { (void)point; return -1; }
  std::string GetCoords(QPoint const&) const override { return {}; }
  double GetValueFromPoint(QPoint const&) const override { return 0.0; }
  void RecomputeHead() override;
  void RecomputeColors() override;
  void ComputeWeights() override;

  void InitD3D(QWidget* window);
  void CleanD3D();
  void InitLight();
  void InitGraphics();
  void Render();

  bool SetTransp(int percent);
  void SetSpin(float yaw, float pitch);
  void ViewTop() { SetSpin(0, 90); }
  void ViewLeft() { SetSpin(270, 0); }
  void ViewRight() { SetSpin(90, 0); }
  void ViewFront() { SetSpin(180, 0); }
  void ViewBack() { SetSpin(0, 0); }
  void ZoomIn() { m_zoom += 1.0f; }
  void ZoomOut() { m_zoom -= 1.0f; }
  float GetZoom() const { return m_zoom; }
  float GetSpinYaw() const { return m_spinYaw; }
  float GetSpinPitch() const { return m_spinPitch; }
  double GetOpacity() const { return m_opacity; }
  float GetDiag() const { return static_cast<float>(m_diag); }
  int GetNumVertices() const { return static_cast<int>(m_headVertices.size()); }
  int GetNumFaces() const { return static_cast<int>(m_headIndexes.size()); }
  CUSTOMVERTEX const* GetHeadVertices() const { return m_headVertices.data(); }
  CUSTOMVERTEX* GetHeadVertices() { return m_headVertices.data(); }
  std::int32_t const* GetHeadIndexes() const { return m_headIndexes.data(); }
  int UpdateVertices(std::vector<CUSTOMVERTEX> const& vertices);
  void Reset() { InitGraphics(); }
  void RecomputeFacesOK();
  float GetDistance2D3D(scalpplot::Vec3 const& a, scalpplot::Vec3 const& b) const;
  void Get3DCoordsFrom2D(scalpplot::Vec3& vector, QPoint const& point) const;
  int AddExtraPoint(ExtraPoint const& point);
  int FindExtra(QPoint const&) const { return -1; }
  int RedrawExtraPoints() { return 0; }
  void ClearExtraPoint() { m_extraPoints.clear(); }
  size_t GetNumExtraPoints() const { return m_extraPoints.size(); }

  int LoadFile(char const* file);
  int LoadFileXML(char const* file);
  int LoadFilePLY(char const* file);
  int LoadFileOBJ(char const* file);

  std::vector<std::uint32_t> const& GetArgbColors() const { return m_argbColors; }
  std::vector<CUSTOMVERTEX> const& GetRenderVertices() const { return m_renderVertices; }
  std::vector<std::int32_t> const& GetRenderIndexes() const { return m_renderIndexes; }
  std::vector<CUSTOMVERTEX> const& GetMeshVertices() const { return m_meshVertices; }
  std::vector<std::int32_t> const& GetMeshIndexes() const { return m_meshIndexes; }
  // The last frame, the size of the viewport.
  QImage const& GetFrame() const { return m_frame; }

 protected:
  // One weight table a mesh: keyed by its vertex count.
  std::pair<int, int> WeightGrid() const override { return {-1, static_cast<int>(m_headVertices.size())}; }

 private:
  void MakeRenderLists();
  QSize FrameSize() const;

  bool m_deviceReady = false;
  std::vector<CUSTOMVERTEX> m_renderVertices;
  std::vector<CUSTOMVERTEX> m_headVertices;
  std::vector<CUSTOMVERTEX> m_markerVertices;
  std::vector<CUSTOMVERTEX> m_meshVertices;
  std::vector<std::int32_t> m_meshIndexes;
  std::vector<std::int32_t> m_renderIndexes;
  std::vector<std::int32_t> m_headIndexes;
  std::vector<std::int32_t> m_markerIndexes;
  double m_diag = 100.0;
  std::vector<std::uint32_t> m_argbColors;
  std::vector<ExtraPoint> m_extraPoints;
  double m_opacity = 1.0;
  double m_scaleY = 1.0, m_scaleZ = 1.0;
  double m_lowY = -0.5, m_highY = 1.2, m_highZ = 1.65;
  float m_spinYaw = -2.0f, m_spinPitch = -8.0f;
  float m_zoom = 5.0f;
  // Directions the four lights shine in, and their diffuse strength.
  std::array<scalpplot::Vec3, 4> m_lights{};
  float m_lightDiffuse = 0.5f;
  QImage m_frame;
};
