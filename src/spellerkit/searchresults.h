#pragma once
// What the encoder searches share: the rated results as a sortable table
// model, the permutation text of a logical-symbol order, and the stepped
// histogram with its statistics.
#include <QAbstractTableModel>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/vxengine/encoder.h"

namespace speller {

// One rated coding or symbol order.
struct SearchResult {
  std::string name;        // the encoder's name
  int index = 0;           // permutation number from 1; 0 shows "-"
  std::string ssa;         // the semantic alphabet's name
  std::string order;       // the permutation text
  double efficiency = 0;   // 1 / expected selection cost; NaN when none
  std::string why;         // why there is no figure (the cells' tip)
  int encoder = -1;        // the caller's encoder number
  std::uint32_t seed = 0;  // the random state that made the coding (random search)
};

// The symbols' texts joined, the one at undo (the undo symbol's place in the
// order; none when negative) wrapped in "[" and "]".
std::string PermutationText(const Vx::LogicalSequence& order, int undo);

// Why a rated encoder has no figure (NaN, as for an encoder without an undo
// symbol through a matrix that errs: its cells show "-"); empty when it has one.
std::string NoFigureReason(const Vx::TEncoder& encoder, double efficiency);

// Results as rows: "Name", "Index", "SSA", "LSA", "Efficiency" and the cost
// column (named by the caller), read-only.
class SearchResultsModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  SearchResultsModel(const char* costCaption, QObject* parent = nullptr);
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  // Ascending by the column: names by character code, "SSA" and "LSA"
  // case-blind, index and figures by value.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  void Clear();
  void SetResults(std::vector<SearchResult> results);
  const SearchResult& At(int row) const { return m_rows[static_cast<std::size_t>(row)]; }
  int SortColumn() const { return m_sortColumn; }
  // The text of a cell as the list shows it.
  QString Cell(int row, int column) const;

 private:
  QString m_costCaption;
  std::vector<SearchResult> m_rows;
  int m_sortColumn = -1;
};

// A histogram of rated values with its statistics.
struct Histogram {
  std::vector<double> centres;  // bin centres
  std::vector<int> counts;
  double width = 0;
  // Statistics; valid is false without values, sdValid with fewer than two.
  bool valid = false, sdValid = false;
  double min = 0, max = 0, mean = 0, median = 0, sd = 0;
};

// floor(iterations^0.4) bins from the smallest to the largest value (the
// largest in the last bin); one bin when every value is the same; none
// without values.
Histogram MakeHistogram(std::vector<double> values, long long iterations);

}  // namespace speller
