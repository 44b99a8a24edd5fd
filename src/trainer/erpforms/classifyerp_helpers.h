#pragma once
// Helpers shared by the files of the evoked-response classification form
// (its building, settings, training, files and validation).
#include <QAbstractButton>
#include <QButtonGroup>
#include <QString>
#include <QTreeWidget>
#include <QVariant>
#include <algorithm>
#include <list>
#include <string>

class ClassifierProgress;
class FeatureMatrix;
class SensorType;
namespace Vx {
class ClassifierBase;
}

namespace erpforms {

inline QString Q(std::string const& s) { return QString::fromStdString(s); }

template <class T>
T* DataOf(QTreeWidgetItem const* item) {
  return reinterpret_cast<T*>(item->data(0, Qt::UserRole).value<quintptr>());
}

inline void SetIndex(QButtonGroup* group, int index) {
  if (QAbstractButton* b = group->button(index)) b->setChecked(true);
}

inline int IndexOf(QButtonGroup const* group) { return std::max(0, group->checkedId()); }

// "Perform testing" uses a training once: each data preparation clears the
// data set's training flag, and a testing run prepares the data of every
// asked symbol it tests.
inline constexpr char const* kTestOnce =
    "Classifies the asked symbols selected now with the last training; another testing run then needs "
    "\"Perform training\" again";
inline constexpr char const* kWeightsSaveTip =
    "Writes the selected classifier's weights to a text file (.wts), one weight a line and its offset last";
inline constexpr char const* kNotTrained =
    "Nothing is trained to test yet: select the asked symbols to train on and click \"Perform training\"";
inline constexpr char const* kTrainAgain =
    "A testing run uses its training once: to test other asked symbols (another run's too), select the asked "
    "symbols to train on, click \"Perform training\" again, then select those to test and click \"Perform "
    "testing\"";

inline int SelectedCount(QTreeWidget* list) { return static_cast<int>(list->selectedItems().size()); }

// Trains one classifier on the rows of a matrix (features over the sensors
// in list order, labels from the records) and reports the time it took.
// Empty when it trained; otherwise why it has no classifier to show.
std::string TrainOn(Vx::ClassifierBase* c, FeatureMatrix const& now,
                    std::list<SensorType const*> const& sensors, bool binary, ClassifierProgress* progress);

}  // namespace erpforms
