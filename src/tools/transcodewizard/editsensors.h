#pragma once
// "Sensors Edit": renames sensors, sets their types and gives them 2-D map
// coordinates, typed into a grid or laid out on a rotated rectangular grid.
// It works on the recording's own sensors; OK stores names and coordinates.
#include <QDialog>
#include <QStringList>
#include <list>
#include <map>
#include <vector>

class QListWidget;
class QLineEdit;
class QSpinBox;
class QCheckBox;
class QTableWidget;
class QTreeWidget;
class SensorType;
class GenericPlatform;
class QChart;
class QGraphicsSimpleTextItem;
class QScatterSeries;

// The labels of a sensor-label file: each line that is not blank, trimmed,
// in file order; none for a file that cannot be read.
QStringList ReadSensorLabels(QString const& path);

class TFormEditSensors : public QDialog {
  Q_OBJECT

 public:
  TFormEditSensors(QWidget* owner, std::list<SensorType const*> const& sensors,
                   GenericPlatform* platform = nullptr);

  // The buttons, for the window and the tests.
  void AddSelected();
  void AddAll();
  void RemoveSelected();
  void SetTypeOfSelected(QString const& typeName);
  void ApplyLayout();
  void AutoRename();
  void RemoveText(QString const& text);
  void StoreAndClose();
  // Names from a text file, one a line (empty lines skipped); false with a
  // message when the count differs from the unplaced sensors.
  bool LoadLabels(QString const& path);
  // One line an unplaced sensor: name, 2-D x, y, 3-D x, y, z, tab-separated.
  QString CopyText() const;
  // The placed sensors' positions from the electrode position files.
  void ResetCoordinates();

  QTreeWidget* Unplaced() const { return m_list; }
  QTableWidget* Grid() const { return m_grid; }
  QSpinBox* Rows() const { return m_rows; }
  QLineEdit* Cols() const { return m_cols; }
  QListWidget* Types() const { return m_types; }
  // The plot of the grid rows: one point a row at its X and Y, named by the row's sensor.
  QScatterSeries* Points() const { return m_points; }
  QStringList PointLabels() const;

 private:
  void RefreshLists();
  void PlotSensors();
  void PlaceLabels();
  GenericPlatform* m_platform;
  std::vector<SensorType*> m_sensors;
  std::vector<SensorType*> m_placed;
  std::map<void*, QString> m_captions;
  QTreeWidget* m_list;
  QTableWidget* m_grid;
  QListWidget* m_types;
  QSpinBox* m_rows;
  QLineEdit* m_cols;
  QLineEdit* m_width;
  QLineEdit* m_height;
  QLineEdit* m_cx;
  QLineEdit* m_cy;
  QSpinBox* m_angle;
  QCheckBox* m_mirrorX;
  QCheckBox* m_mirrorY;
  QChart* m_chart;
  QScatterSeries* m_points;
  std::vector<QGraphicsSimpleTextItem*> m_labels;  // owned by the chart's scene
};
