#pragma once
// A child window holding one scalp map (a 2-D map or a lit 3-D head), with a
// label under the map and an optional vertical colour bar at its right edge.
#include <QFont>
#include <QPoint>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "scalpplot/abstractmap.h"
#include "scalpplot/electinfo.h"
#include "scalpplot/map3d.h"

class GenericPlatform;

namespace plotpanes {
// The text cut to at most max bytes (whole UTF-8 characters); null gives "".
std::string CutText(char const* text, size_t max);
// A head-mesh or head-mask file of the settings as found in the program's
// folder: only its file name is kept, never a folder or drive of the setting.
std::string ProgramDataFile(std::string const& configured);
// Lets go of a mouse grab, whoever holds it: a dialog opened while a map
// window holds the mouse would get no clicks.
void ReleaseMouseGrab();
// The font at least kReadablePixels high: the child font follows the window's
// height and gets too small to read on the scale of a colour bar.
constexpr int kReadablePixels = 12;
QFont ReadableFont(QFont font);
}  // namespace plotpanes

class TMapWindow : public QWidget {
 public:
  // What the window tells its parent; each notice carries the window's number.
  enum Notice : int {
    MsgActiveMap = 16329,  // the left button went down on the map
    MsgMouseUp = 16332,    // the left button was released (when asked for)
    CmPaintMap = 16338,    // the window is about to paint
  };
  using NoticeFn = std::function<void(Notice notice, int number)>;

  TMapWindow(QWidget* parent, GenericPlatform* platform, std::vector<ElectInfo> const& electrodes, bool is3D,
             bool notifyMouse, int numNear, char const* file, int number, int palette);
  ~TMapWindow() override;

  void SetNotify(NoticeFn fn) { m_notify = std::move(fn); }

  bool SetValues(std::vector<double> const& values, char const* label, bool render);
  std::vector<double> GetValues() const { return m_values; }
  void SetLabel(char const* label);
  char const* GetLabel() const { return m_label.c_str(); }
  // A map of no data (a step without a spectrum) is drawn empty: its label
  // alone, no head coloured as if it held values, no colour bar.
  void SetNoData(bool none);
  bool HasNoData() const { return m_noData; }
  void SetMeasureUnit(char const* unit);
  char const* GetMeasureUnit() const { return m_measureUnit.c_str(); }
  void SetRange(double min, double max, bool autoScale, bool zeroMin);
  bool GetRange(double& min, double& max, bool& autoScale, bool& zeroMin) const;
  bool SetPalette(int palette);
  int GetPalette() const { return m_palette; }
  void ShowPalette(bool show);
  bool GetShowPalette() const { return m_showPalette; }
  virtual void SetInvertPaletteColors(bool invert);
  bool GetInvertPaletteColors() const { return m_invertPaletteColors; }
  virtual void SetInvertPaletteMinMax(bool invert) { m_invertPaletteMinMax = invert; }
  bool GetInvertPaletteMinMax() const { return m_invertPaletteMinMax; }
  bool SetActive(bool active);
  bool GetActive() const { return m_active; }
  void SetFont(QFont const& font);
  QFont GetFont() const { return m_font; }
  bool ShowElectrodes(bool show);
  bool SetTransp(int percent);
  bool SetPosition(scalpplot::Vec3 const& position);
  scalpplot::Vec3 GetPosition() const { return {0, 0, 0}; }
  // The head's turn: spin holds (yaw, pitch) in degrees, extra its zoom in x.
  bool SetOrientation(scalpplot::Vec3 const& spin, scalpplot::Vec3 const& extra, bool render);
  bool GetOrientation(scalpplot::Vec3& spin, scalpplot::Vec3& extra) const;
  void SetMapHome();
  double GetDiag() const;
  void NotifyMouseMove(int notify) { m_notifyMouseUp = notify; }
  void ReSize(QRect const& rect);
  char const* GetName() const { return m_name.c_str(); }
  AbstractMap* GetMap() { return m_map.get(); }
  Map3DX* Get3D() { return m_is3D ? static_cast<Map3DX*>(m_map.get()) : nullptr; }
  bool Is3D() const { return m_is3D; }
  int GetNumber() const { return m_number; }
  char const* GetFileName() const { return m_file.c_str(); }
  QRect GetViewport() const { return m_viewport; }
  QPoint GetLabelPos() const { return m_labelPos; }
  // Where the label goes for the current size and font.
  QPoint ComputeLabelPos() const;
  // How the label is drawn for the current size: on one line centred below
  // the map; a label wider than the window over an empty map (the reason it
  // is empty) word-wrapped over the window instead, in a font small enough
  // for all of it. `bounds` is the rectangle its text takes.
  struct LabelLayout {
    QFont font;
    QRect box;
    int flags = 0;
    QRect bounds;
  };
  LabelLayout GetLabelLayout() const;
  // The colour bar's rectangle (top above bottom) for the current size.
  QRect PaletteRect() const;

  // Paints the whole window (map, label, colour bar) onto any painter; the
  // window's own paint and its printing use it.
  void PaintOn(QPainter& painter);

 protected:
  virtual void DrawExtraInfo(QPainter& painter);
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void Notify(Notice notice);
  // Ends a drag and gives the mouse back.
  void EndDrag();

 private:
  QRect ViewportOf(QRect const& rect) const;
  void ApplyViewport(QRect const& rect);

  GenericPlatform* m_platform;
  std::vector<double> m_values;
  std::vector<ElectInfo> m_electrodes;
  bool m_dragging = false;
  bool m_active = false;
  bool m_invertPaletteColors = false;
  bool m_invertPaletteMinMax = false;
  bool m_notifyMouse;
  bool m_showPalette = true;
  bool m_noData = false;
  bool m_is3D;
  int m_palette;
  int m_notifyMouseUp = 0;
  int m_number;
  int m_numNear;
  std::string m_file;
  std::string m_name;
  std::string m_label;
  std::string m_measureUnit;
  std::unique_ptr<AbstractMap> m_map;
  QPoint m_labelPos;
  QPoint m_lastMouse;
  QColor m_backColor = Qt::white;
  QRect m_viewport;
  QFont m_font;
  NoticeFn m_notify;
};
