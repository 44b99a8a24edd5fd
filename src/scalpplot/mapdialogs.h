#pragma once
#include <QDialog>

#include <vector>

#include "scalpplot/electinfo.h"

class AbstractMap;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace scalpplot {

// "Map Setup": the electrodes that take part, the nearest count, the
// algorithm, the iso lines and the inverted colours of a map. Controls carry
// their numbers as object names ("302" the electrode list, "304" the nearest
// count, "306" the algorithms, "307" Invert Colors, "309" the iso lines).
class MapSetupDialog : public QDialog {
 public:
  MapSetupDialog(AbstractMap* map, QWidget* owner);
  static constexpr char const* kNearestHint =
      "Few nearest neighbors leave straight seams between the electrodes' regions: raise Nearest "
      "Neighbors to smooth them.";
  // OK: applies the choices to the map and closes with Accepted.
  void Confirm();

 private:
  AbstractMap* m_map;
  std::vector<ElectInfo> m_electrodes;
  QListWidget* m_algorithms;
  QListWidget* m_list;
  QSpinBox* m_nearest;
  QSpinBox* m_iso;
  QCheckBox* m_invert;
};

// "Set Scale Range": the colour range or automatic scaling, kept in the
// per-user settings file ("310" Automatic scaling, "311" low, "312" high).
class ScaleRangeDialog : public QDialog {
 public:
  ScaleRangeDialog(AbstractMap* map, QWidget* owner);
  // OK: checks the limits ("Invalid range" keeps the dialog open), stores
  // them and closes with Accepted; false when the range was refused.
  bool Confirm();
  // A limit as the dialog shows it: two decimals, trailing zeros removed.
  static std::string LimitText(double value);

 private:
  AbstractMap* m_map;
  QCheckBox* m_auto;
  QLineEdit* m_low;
  QLineEdit* m_high;
};

}  // namespace scalpplot
