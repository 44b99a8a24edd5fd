#pragma once
// "CSP Filters": the spatial patterns of a set of common-spatial-pattern
// filters as a grid of scalp maps, one a component (the columns of the inverse
// matrix A over the electrodes), with the first components in the top row and
// the last ones backwards in the row below, so that both ends of the
// decomposition stand one above the other; and the matrices W and A as number
// tables. Map size, palette, colour scaling, iso lines, electrode marks and
// component scores are chosen on the form and not kept.

#include <QDialog>
#include <QStringList>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/vxengine/easymat.h"
#include "scalpplot/electinfo.h"

class Map2d;
class QBoxLayout;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QPainter;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class SensorType;
class UserType;

class TCSPFiltersMapForm : public QDialog {
 public:
  using Scores = std::vector<std::pair<int, double>>;

  // W (one row a component, one column an electrode), A (one row an
  // electrode, one column a component) and the sensors, one electrode each,
  // in order; all copied. The profile (may be null) goes
  // to the map's configuration dialog.
  TCSPFiltersMapForm(QWidget* owner, UserType* user, EasyMat<double> const& W, EasyMat<double> const& A,
                     std::list<SensorType const*> const& sensors);
  // The same with each component's (component index, score) and the number of
  // components "Global (selected)" takes from each end.
  TCSPFiltersMapForm(QWidget* owner, UserType* user, EasyMat<double> const& W, EasyMat<double> const& A,
                     std::list<SensorType const*> const& sensors, Scores const& scores, int numSelected);
  ~TCSPFiltersMapForm() override;

  // The component a map cell shows: c in the top row, from the last backwards
  // in the other.
  int ComponentOfCell(int column, int row) const;
  // Draws the map of a cell into its rectangle with its label; an empty cell
  // (no such component) is left blank.
  void dgDrawCell(int column, int row, QRect const& rect, QPainter& painter);
  // The label of a cell: the component number, or with "Show Scores" also its
  // score and, for a filter that sorting moved, its place before.
  QString CellLabel(int component) const;

  void FormActivate();
  void CBShowElectrodesClick();
  void rgPaletteClick();
  void rgScalingClick();
  void CBMapSizeChange();
  void BitBtn2Click();
  void CBShowScoresClick();
  void CBIsoLinesClick();
  void udIsoLinesChanging();

  Map2d* GetMap() const { return m_map.get(); }
  std::vector<double> const& GetValues() const { return m_values; }
  double GetMin() const { return m_min; }
  double GetMax() const { return m_max; }

  QTabWidget* PageControl1;
  QTableWidget* dg;
  QCheckBox* CBShowElectrodes;
  QComboBox* CBMapSize;
  QPushButton* BitBtn2;
  QButtonGroup* rgPalette;
  QButtonGroup* rgScaling;
  QCheckBox* CBShowScores;
  QCheckBox* CBIsoLines;
  QSpinBox* udIsoLines;
  QTableWidget* sg_w;
  QTableWidget* sg_a;
  QPushButton* BitBtn1;
  // Shown over the map grid, in place of maps, when no sensor has a position.
  QLabel* lbNoPositions;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Build();
  void FillMatrix(QTableWidget* grid, EasyMat<double> const& m, bool range);
  // Names the rows and columns of a matrix table: sensors down and components
  // across (A), or components down and sensors across (W).
  void LabelMatrix(QTableWidget* grid, bool sensorRows);
  // The value of A at (electrode, component); false outside A.
  bool AValue(size_t electrode, size_t component, double& value) const;
  void Repaint();

  EasyMat<double> m_W;
  EasyMat<double> m_A;
  std::list<SensorType const*> m_sensors;
  Scores m_scores;
  std::unique_ptr<Map2d> m_map;
  UserType* m_user;  // not owned
  std::vector<ElectInfo> m_electrodes;
  std::vector<double> m_values;
  double m_max;
  double m_min;
  int m_numSelected;
};

namespace formkit {
// A titled group of radio buttons, ids 0, 1, ..., laid out in `columns`
// columns and added to the layout.
QButtonGroup* MakeRadioGroup(QWidget* parent, QBoxLayout* into, QString const& title,
                             QStringList const& items, int checked, int columns);
// The head-mask bitmap of the scalp maps of the editors, in the program folder.
std::string EditorMaskFile();
// One electrode a sensor, at its 2-D position, appended in the sensors' order.
void AppendElectrodes(std::list<SensorType const*> const& sensors, std::vector<ElectInfo>& electrodes);
// The scalp map of the editors over `electrodes`: the editors' head mask, a
// white background, set up on `window`, drawn with `palette`.
std::unique_ptr<Map2d> MakeEditorMap(QWidget* window, std::vector<ElectInfo> const& electrodes, int palette);
// The words that stand in the editors in place of a map of sensors none of
// which has a position on the head.
void DrawNoPositions(QPainter& painter, QRect const& rect);
}  // namespace formkit
